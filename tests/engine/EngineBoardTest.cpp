#include <gtest/gtest.h>

#include "EngineBoardSupport.h"
#include "EngineTestAccess.h"

using A = TEngineTestAccess;

namespace {

// Both generators of one engine each.
struct TGenerators {
  std::unique_ptr<TEngine> Bitboard = DetachedEngineWith({});
  std::unique_ptr<TEngine> Legacy = DetachedEngineWith({"--legacy-movegen"});
  TEngine* Both[2] = {Bitboard.get(), Legacy.get()};
};

const char* GeneratorName(const TEngine& e) { return e.UseBitboardMoveGeneration ? "bitboard" : "legacy"; }

// Walks the tree below the engine's position and compares, at every node,
// the legal moves and every attack answer with the bitboard position's.
void ExpectAgreement(TEngine& engine, int depth, const char* name, int& nodes) {
  ++nodes;
  const TPosition position = TPosition::FromMailbox(engine.CurrentBoard, engine.Player);
  const std::vector<TMoveKey> legal = EngineLegalMoves(engine);
  ASSERT_EQ(legal, SortedKeys(position.GenerateLegalMoves())) << name << " node " << nodes;
  for (const int side : {White, Black}) {
    const int king = position.KingSquare(side);
    ASSERT_EQ(engine.IsCheck(side), king >= 0 && position.IsSquareAttacked(side, king)) << name << " node " << nodes;
    for (int s = 0; s < 64; ++s) {
      ASSERT_EQ(engine.IsAttacked(side, s), position.IsSquareAttacked(side, s)) << name << " square " << s;
    }
  }
  if (depth == 0) return;
  for (const TMoveKey& key : legal) {
    const TBoard saved = engine.CurrentBoard;
    engine.MakeMove(TMove{static_cast<int8_t>(std::get<0>(key)), static_cast<int8_t>(std::get<1>(key)),
                          static_cast<int8_t>(std::get<2>(key)), 0});
    engine.Player = -engine.Player;
    ExpectAgreement(engine, depth - 1, name, nodes);
    engine.Player = -engine.Player;
    engine.CurrentBoard = saved;
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace

TEST(EngineBoard, AgreesWithTheBitboardPositionOverThePerftPositions) {
  TGenerators g;
  for (TEngine* engine : g.Both) {
    for (const TPerftCase& c : PerftCases()) {
      SetEnginePosition(*engine, c.Fen);
      int nodes = 0;
      ExpectAgreement(*engine, 2, c.Name, nodes);
      ASSERT_FALSE(HasFatalFailure()) << GeneratorName(*engine);
      EXPECT_EQ(nodes, static_cast<int>(1 + c.Counts[0] + c.Counts[1])) << c.Name;
    }
  }
}

TEST(EngineBoard, PerftMatchesPublishedCounts) {
  TGenerators g;
  for (TEngine* engine : g.Both) {
    for (const TPerftCase& c : PerftCases()) {
      for (int depth = 1; depth <= 3; ++depth) {
        SetEnginePosition(*engine, c.Fen);
        const TBoard before = engine->CurrentBoard;
        EXPECT_EQ(engine->Perft(depth), static_cast<int64_t>(c.Counts[depth - 1]))
            << GeneratorName(*engine) << " " << c.Name << " " << depth;
        EXPECT_EQ(engine->NumberOfNodes, static_cast<int64_t>(c.Counts[depth - 1]));
        EXPECT_EQ(engine->CurrentBoard, before) << "perft leaves the board as it found it";
      }
    }
  }
}

TEST(EngineBoard, PerftCountsForTheSideToMove) {
  auto engine = TEngine::CreateDetached(1);
  // Kiwipete with Black to move: the bitboard position's own count is the reference.
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1";
  SetEnginePosition(*engine, fen);
  TPosition position = TPosition::FromMailbox(engine->CurrentBoard, Black);
  for (int depth = 1; depth <= 3; ++depth) {
    EXPECT_EQ(engine->Perft(depth), static_cast<int64_t>(position.Perft(depth))) << depth;
  }
  EXPECT_NE(engine->Perft(1), 48) << "White's count";
  EXPECT_EQ(engine->Player, Black);
}

TEST(EngineBoard, StartPositionMovesAreAllQuiet) {
  TGenerators g;
  for (TEngine* engine : g.Both) {
    for (const bool sort : {false, true}) {
      const TListMoves moves = engine->GenMoves(engine->CurrentBoard, White, 0, sort);
      int count = 0;
      for (; !moves[count].IsNone(); ++count) EXPECT_EQ(moves[count].Key, 0) << GeneratorName(*engine);
      EXPECT_EQ(count, 20) << GeneratorName(*engine);
    }
  }
}

TEST(EngineBoard, TacticalMovesComeFirstInKeyOrder) {
  TGenerators g;
  // White: pawn b7 can promote on a8 (capture) or b8; Nxd5 (queen), exd5, Bxa4 (pawn).
  const char* fen = "r3k3/1P6/8/3q4/p3P3/2N5/8/3BK3 w - - 0 1";
  for (TEngine* engine : g.Both) {
    SetEnginePosition(*engine, fen);
    const TListMoves moves = engine->GenMoves(engine->CurrentBoard, White, 1, true);
    int tactical = 0;
    for (; !moves[tactical].IsNone() && moves[tactical].Key != 0; ++tactical) {
      EXPECT_EQ(moves[tactical].Key, TEngine::MvvLvaKey(engine->CurrentBoard, moves[tactical]));
      if (tactical > 0) {
        EXPECT_GE(moves[tactical - 1].Key, moves[tactical].Key) << GeneratorName(*engine);
      }
    }
    // bxa8 in four pieces, b8 in four (the legacy generator keeps b8=R/B/N
    // quiet), Nxd5, Nxa4, exd5 and Bxa4.
    const int expected = engine->UseBitboardMoveGeneration ? 12 : 9;
    EXPECT_EQ(tactical, expected) << GeneratorName(*engine);
    EXPECT_EQ(KeyOf(moves[0]), KeyOf(TMove{49, 56, Queen, 0})) << "bxa8=Q ranks first";
    for (int i = tactical; !moves[i].IsNone(); ++i) {
      EXPECT_EQ(moves[i].Key, 0);
      EXPECT_EQ(engine->CurrentBoard[moves[i].To], Empty);
    }
  }
}

TEST(EngineBoard, MvvLvaKeys) {
  auto engine = TEngine::CreateDetached(1);
  SetEnginePosition(*engine, "4k3/1P6/8/3q4/3pPp2/2N5/8/3QK3 b - e3 0 1");
  const TBoard& b = engine->CurrentBoard;
  const struct {
    TMove Move;
    int Key;
  } cases[] = {
      {TMove{28, 35, Pawn, 0}, 8 * Queen + 6},  // exd5: pawn takes queen
      {TMove{18, 35, Knight, 0}, 8 * Queen + 5},   {TMove{3, 35, Queen, 0}, 8 * Queen + 2},
      {TMove{27, 20, -Pawn, 0}, 8 * Pawn + 6},                                                 // dxe3 en passant
      {TMove{29, 20, -Pawn, 0}, 8 * Pawn + 6},     {TMove{49, 57, Queen, 0}, 64 + 8 * Queen},  // b8=Q
      {TMove{49, 57, Knight, 0}, 64 + 8 * Knight}, {TMove{4, 5, King, 0}, 1},  // quiet king move: at least 1
  };
  for (const auto& c : cases) EXPECT_EQ(TEngine::MvvLvaKey(b, c.Move), c.Key) << TEngine::MoveToText(c.Move);

  TListMoves list{};
  list[0] = TMove{3, 35, Queen, 0};
  list[1] = TMove{18, 35, Knight, 0};
  list[2] = TMove{28, 35, Pawn, 0};
  list[3] = TMove{4, 5, King, 0};  // not sorted: beyond the count
  TEngine::SortTacticalMoves(list, 3, b);
  EXPECT_EQ(TEngine::MoveToText(list[0]), "e4d5");
  EXPECT_EQ(TEngine::MoveToText(list[1]), "c3d5");
  EXPECT_EQ(TEngine::MoveToText(list[2]), "d1d5");
  EXPECT_EQ(list[3].Key, 0);
}

TEST(EngineBoard, LegacyGeneratorBringsKillersAndThePVMoveForward) {
  auto engine = DetachedEngineWith({"--legacy-movegen"});
  const TMove a3{8, 16, Pawn, 0};
  const TMove h3{15, 23, Pawn, 0};
  const TMove nf3{6, 21, Knight, 0};
  engine->MaxDepth = 10;
  engine->KillerMove[2] = h3;
  engine->KillerMove2[2] = nf3;
  auto firstMoves = [&](int depth) {
    const TListMoves m = engine->GenMoves(engine->CurrentBoard, engine->Player, depth, true);
    return std::vector<std::string>{TEngine::MoveToText(m[0]), TEngine::MoveToText(m[1]), TEngine::MoveToText(m[2])};
  };
  // Without a capture the killers stay where the generator put them.
  EXPECT_EQ(firstMoves(2), (std::vector<std::string>{"b1c3", "b1a3", "g1h3"}));
  // With one (1.e4 d5: exd5 available) they follow it, the second killer first.
  PlayEngineMove(*engine, "e2e4");
  PlayEngineMove(*engine, "d7d5");
  EXPECT_EQ(firstMoves(2), (std::vector<std::string>{"e4d5", "g1f3", "h2h3"}));
  EXPECT_EQ(firstMoves(3)[1], "b1c3") << "other plies have no killers";
  engine->MaxDepth = 2;
  EXPECT_EQ(firstMoves(2)[1], "b1c3") << "killers only below the ply limit";
  engine->PV[0][0] = a3;
  EXPECT_EQ(firstMoves(0)[0], "a2a3");
  EXPECT_EQ(firstMoves(1)[0], "e4d5") << "the principal move counts at the root only";
}

TEST(EngineBoard, MakeMoveRules) {
  auto engine = TEngine::CreateDetached(1);
  TEngine& e = *engine;

  // A capture of the rook on h8 takes Black's short castling right.
  SetEnginePosition(e, "r3k2r/6P1/8/8/8/8/8/R3K2R w KQkq - 0 1");
  e.MakeMove(EngineMove(e, "g7h8q"));
  EXPECT_EQ(e.CurrentBoard[63], Queen);
  EXPECT_EQ(e.CurrentBoard[BoardBlackShort], 0);
  EXPECT_EQ(e.CurrentBoard[BoardBlackLong], 1);
  EXPECT_EQ(e.CurrentBoard[BoardEnPassant], -1);
  EXPECT_EQ(e.CurrentBoard[55], Empty);

  // Castling moves the rook; a king move takes both rights, a rook move one.
  SetEnginePosition(e, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  e.MakeMove(EngineMove(e, "e1g1"));
  EXPECT_EQ(e.CurrentBoard[6], King);
  EXPECT_EQ(e.CurrentBoard[5], Rook);
  EXPECT_EQ(e.CurrentBoard[7], Empty);
  EXPECT_EQ(e.CurrentBoard[BoardWhiteKing], 6);
  EXPECT_EQ(e.CurrentBoard[BoardWhiteShort] + e.CurrentBoard[BoardWhiteLong], 0);
  e.MakeMove(EngineMove(e, "e8c8"));
  EXPECT_EQ(e.CurrentBoard[58], -King);
  EXPECT_EQ(e.CurrentBoard[59], -Rook);
  EXPECT_EQ(e.CurrentBoard[56], Empty);
  EXPECT_EQ(e.CurrentBoard[BoardBlackKing], 58);
  SetEnginePosition(e, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  e.MakeMove(EngineMove(e, "a1a2"));
  e.MakeMove(EngineMove(e, "h8h7"));
  EXPECT_EQ(e.CurrentBoard[BoardWhiteShort], 1);
  EXPECT_EQ(e.CurrentBoard[BoardWhiteLong], 0);
  EXPECT_EQ(e.CurrentBoard[BoardBlackShort], 0);
  EXPECT_EQ(e.CurrentBoard[BoardBlackLong], 1);

  // En passant: the push sets the square passed over, the capture removes the pawn behind it.
  SetEnginePosition(e, "4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
  e.MakeMove(EngineMove(e, "d7d5"));
  EXPECT_EQ(e.CurrentBoard[BoardEnPassant], 43);
  e.MakeMove(EngineMove(e, "e5d6"));
  EXPECT_EQ(e.CurrentBoard[43], Pawn);
  EXPECT_EQ(e.CurrentBoard[35], Empty);
  EXPECT_EQ(e.CurrentBoard[BoardEnPassant], -1);
  EXPECT_EQ(KeyOf(e.*A::LastGameMove), KeyOf(TMove{36, 43, Pawn, 0}));
}

// While a search runs MakeMove keeps the board key; otherwise it leaves it.
TEST(EngineBoard, MakeMoveKeepsTheBoardKeyWhileTheHashIsOn) {
  auto engine = TEngine::CreateDetached(1);
  TEngine& e = *engine;
  SetEnginePosition(e, "r3k2r/1P4P1/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  e.*A::BoardHash = ComputeZobristKey(e.CurrentBoard);
  e.*A::HashActive = true;
  // En passant, a corner rook taken with its right still held, castling both
  // ways, a promotion capture, a king capture and a rook leaving its corner.
  for (const char* move : {"e5d6", "b7a8q", "e8g8", "e1c1", "g7f8q", "g8f8", "h1h8", "f8e7"}) {
    e.MakeMove(EngineMove(e, move));
    ASSERT_EQ(e.*A::BoardHash, ComputeZobristKey(e.CurrentBoard)) << move;
  }
  e.*A::HashActive = false;
  const uint64_t frozen = e.*A::BoardHash;
  e.MakeMove(EngineMove(e, "h8h1"));
  EXPECT_EQ(e.*A::BoardHash, frozen);
}

TEST(EngineBoard, CastlingLegality) {
  TGenerators g;
  const struct {
    const char* Fen;
    const char* Move;
    bool Legal;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
      {"4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", "e1g1", false},  // f1 attacked, g1 free
      {"4k3/8/8/8/8/8/6r1/4K2R w K - 0 1", "e1g1", false},  // g1 attacked
      {"4k3/8/8/8/8/8/4r3/4K2R w K - 0 1", "e1g1", false},  // out of check
      {"4k3/8/8/8/8/8/1r6/R3K3 w Q - 0 1", "e1c1", true},   // b1 attacked does not matter
      {"4k3/8/8/8/8/8/3r4/R3K3 w Q - 0 1", "e1c1", false},  // d1 attacked
      {"r3k3/8/8/8/8/8/8/3RK3 b q - 0 1", "e8c8", false},   // d8 attacked
      {"4k2r/8/8/8/8/8/8/4KR2 b k - 0 1", "e8g8", false},   // f8 attacked
      {"4k2r/8/8/8/8/8/8/4K3 b k - 0 1", "e8g8", true},
  };
  for (TEngine* engine : g.Both) {
    for (const auto& c : cases) {
      SetEnginePosition(*engine, c.Fen);
      const TMove move = EngineMove(*engine, c.Move);
      const std::vector<TMoveKey> generated =
          SortedKeys(engine->GenMoves(engine->CurrentBoard, engine->Player, 0, false));
      EXPECT_TRUE(std::count(generated.begin(), generated.end(), KeyOf(move)) == 1) << c.Fen << " is generated";
      engine->MakeMove(move);
      EXPECT_EQ(engine->IsMoveLegal(engine->Player, move), c.Legal) << GeneratorName(*engine) << " " << c.Fen;
    }
  }
}

TEST(EngineBoard, SideWithoutAKingIsNeverInCheck) {
  auto engine = TEngine::CreateDetached(1);
  TEngine& e = *engine;
  // No White king: byte 64 is -1, and a Black rook rakes the first rank.
  SetEnginePosition(e, "4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
  e.CurrentBoard[4] = Empty;
  e.CurrentBoard[BoardWhiteKing] = -1;
  EXPECT_FALSE(e.IsCheck(White));
  EXPECT_FALSE(e.IsAttacked(White, -1));
  EXPECT_FALSE(e.IsAttacked(White, 64));
  EXPECT_TRUE(e.IsAttacked(White, 4));
  e.CurrentBoard[60] = Empty;
  e.CurrentBoard[BoardBlackKing] = -1;
  EXPECT_FALSE(e.IsCheck(Black));
  EXPECT_TRUE(e.IsMoveLegal(White, TMove{0, 1, -Rook, 0}));
}

TEST(EngineBoard, HasNonPawnMaterial) {
  auto engine = TEngine::CreateDetached(1);
  SetEnginePosition(*engine, "4k3/pppp4/8/8/8/8/4PPPP/4K1N1 w - - 0 1");
  EXPECT_TRUE(engine->HasNonPawnMaterial(White));
  EXPECT_FALSE(engine->HasNonPawnMaterial(Black));
}

// While a search runs on its bitboard position, the board questions are
// answered from that position.
TEST(EngineBoard, AnswersFromTheSearchPositionWhileItIsActive) {
  auto engine = TEngine::CreateDetached(1);
  TEngine& e = *engine;
  SetEnginePosition(e, PerftCases()[1].Fen);  // kiwipete, White to move
  const TPosition live = TPosition::FromMailbox(e.CurrentBoard, White);
  e.*A::SearchBitboardPosition = live;
  e.*A::SearchBitboardsActive = true;

  const TListMoves moves = e.GenMoves(e.CurrentBoard, White, 3, true);
  EXPECT_EQ(SortedKeys(moves), SortedKeys(live.GenerateLegalMoves())) << "legal moves only";
  int tactical = 0;
  for (; !moves[tactical].IsNone() && moves[tactical].Key != 0; ++tactical) {
    if (tactical > 0) {
      EXPECT_GE(moves[tactical - 1].Key, moves[tactical].Key);
    }
  }
  EXPECT_EQ(tactical, 8) << "the eight captures come first, sorted";
  EXPECT_GT(SortedKeys(e.GenMoves(e.CurrentBoard, Black, 3, true)).size(), 0u) << "the other side: from the board";
  EXPECT_TRUE(e.IsMoveLegal(White, TMove{4, 3, King, 0}));

  // The board and the search position now disagree: a Black rook checks the
  // White king in the search position only.
  TBoard board = e.CurrentBoard;
  board[12] = -Rook;  // e2 holds a Black rook next to the White king
  e.*A::SearchBitboardPosition = TPosition::FromMailbox(board, White);
  EXPECT_TRUE(e.IsCheck(White));
  EXPECT_TRUE(e.IsAttacked(White, 12 + 8));
  e.*A::SearchBitboardsActive = false;
  EXPECT_FALSE(e.IsCheck(White));

  board = e.CurrentBoard;
  for (int s = 0; s < 64; ++s) {
    if (board[s] < -Pawn && board[s] != -King) board[s] = Empty;
  }
  e.*A::SearchBitboardPosition = TPosition::FromMailbox(board, White);
  e.*A::SearchBitboardsActive = true;
  EXPECT_FALSE(e.HasNonPawnMaterial(Black));
  EXPECT_TRUE(e.HasNonPawnMaterial(White));
}

TEST(EngineBoard, RepetitionKeyComesFromTheRunningSearch) {
  auto engine = TEngine::CreateDetached(1);
  TEngine& e = *engine;
  e.*A::BoardHash = 12345;  // not the board's key
  EXPECT_EQ(A::CountPositionRepetitions(e, e.CurrentBoard, White), 1);
  e.*A::SearchBitboardsActive = true;
  EXPECT_EQ(A::CountPositionRepetitions(e, e.CurrentBoard, White), 1) << "the incremental hash is off";
  e.*A::HashActive = true;
  EXPECT_EQ(A::CountPositionRepetitions(e, e.CurrentBoard, White), 0);
  e.*A::BoardHash = ComputeZobristKey(e.CurrentBoard);
  EXPECT_EQ(A::CountPositionRepetitions(e, e.CurrentBoard, White), 1);
}
