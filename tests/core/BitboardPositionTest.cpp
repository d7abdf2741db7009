#include <gtest/gtest.h>

#include <cstring>

#include "PositionTestSupport.h"

namespace {

void ExpectSamePosition(const TPosition& a, const TPosition& b, const std::string& where) {
  EXPECT_EQ(a.FLinkedBoard, b.FLinkedBoard) << where;
  EXPECT_EQ(a.Squares, b.Squares) << where;
  EXPECT_EQ(0, std::memcmp(a.PieceBitboards.Sets, b.PieceBitboards.Sets, sizeof a.PieceBitboards.Sets)) << where;
  EXPECT_EQ(a.WhiteOccupancy, b.WhiteOccupancy) << where;
  EXPECT_EQ(a.BlackOccupancy, b.BlackOccupancy) << where;
  EXPECT_EQ(a.Occupied, b.Occupied) << where;
  EXPECT_EQ(a.SideToMove, b.SideToMove) << where;
  EXPECT_EQ(a.CastlingRights, b.CastlingRights) << where;
  EXPECT_EQ(a.EnPassantSquare, b.EnPassantSquare) << where;
  EXPECT_EQ(a.WhiteKingSquare, b.WhiteKingSquare) << where;
  EXPECT_EQ(a.BlackKingSquare, b.BlackKingSquare) << where;
}

// The linked board mirrors the squares and bytes 64..70 of the position.
void ExpectMirrored(const TPosition& p, const TBoard& board, const std::string& where) {
  TBoard expected = board;
  for (int s = 0; s < 64; ++s) expected[s] = p.Squares[s];
  expected[BoardWhiteKing] = p.WhiteKingSquare;
  expected[BoardBlackKing] = p.BlackKingSquare;
  for (int i = 0; i < 4; ++i) expected[BoardWhiteShort + i] = (p.CastlingRights >> i) & 1;
  expected[BoardEnPassant] = p.EnPassantSquare;
  EXPECT_EQ(board, expected) << where;
}

// Every legal move, recursively, is made and unmade; the position and its
// linked board come back byte for byte.
void CheckMakeUnmake(TPosition& p, TBoard& board, int depth, const std::string& path) {
  const TPosition before = p;
  const TBoard boardBefore = board;
  const TListMoves moves = p.GenerateLegalMoves();
  for (const TMove& move : moves) {
    if (move.From == -1) break;
    const std::string where = path + " " + MoveText(p, move);
    TPositionUndo undo;
    ASSERT_TRUE(p.MakeMove(move, undo)) << where;
    ASSERT_TRUE(p.IsConsistent()) << where;
    ExpectMirrored(p, board, where);
    if (depth > 1) CheckMakeUnmake(p, board, depth - 1, where);
    p.UnmakeMove(undo);
    ExpectSamePosition(p, before, where);
    ASSERT_EQ(board, boardBefore) << where;
  }
}

// MoveGivesCheck against making the move and asking whether the opponent's
// king is attacked, for every legal move down to Depth.
int CheckMoveGivesCheck(TPosition& p, int depth) {
  int checks = 0;
  const TListMoves moves = p.GenerateLegalMoves();
  for (const TMove& move : moves) {
    if (move.From == -1) break;
    const bool predicted = p.MoveGivesCheck(move);
    TPositionUndo undo;
    EXPECT_TRUE(p.MakeMove(move, undo));
    const bool actual = p.IsSquareAttacked(p.SideToMove, p.KingSquare(p.SideToMove));
    if (depth > 1) checks += CheckMoveGivesCheck(p, depth - 1);
    p.UnmakeMove(undo);
    EXPECT_EQ(predicted, actual) << MoveText(p, move);
    checks += actual;
  }
  return checks;
}

TMove Move(int from, int to, int piece) {
  return TMove{static_cast<int8_t>(from), static_cast<int8_t>(to), static_cast<int8_t>(piece), 0};
}

}  // namespace

TEST(BitboardPosition, FromMailboxAndBack) {
  int side = White;
  TBoard board = BoardFromFen("r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq d6 12 40", side);
  board[20] = 7;  // codes outside -6..6 read as empty squares
  board[21] = -100;
  board[BoardWhiteKing] = 33;  // the king bytes are not trusted
  const TPosition p = TPosition::FromMailbox(board, side);
  EXPECT_TRUE(p.IsConsistent());
  EXPECT_EQ(p.Squares[20], 0);
  EXPECT_EQ(p.WhiteKingSquare, 4);
  EXPECT_EQ(p.BlackKingSquare, 60);
  EXPECT_EQ(p.CastlingRights, CastleWhiteShort | CastleBlackLong);
  EXPECT_EQ(p.EnPassantSquare, 43);
  EXPECT_EQ(p.Occupied, p.WhiteOccupancy | p.BlackOccupancy);
  EXPECT_EQ(p.PieceBitboards[-Rook], SquareBit[56] | SquareBit[63]);

  const TBoard back = p.ToMailbox();
  EXPECT_EQ(back[20], 0);
  EXPECT_EQ(back[BoardWhiteKing], 4);
  EXPECT_EQ(back[BoardHalfmove], 0);
  EXPECT_EQ(back[BoardWhiteShort], 1);
  EXPECT_EQ(back[BoardWhiteLong], 0);
  for (int i = 72; i < 128; ++i) EXPECT_EQ(back[i], 0);

  board[100] = 9;
  EXPECT_EQ(TPosition::FromMailboxLinked(board, side).ToMailbox(), board);
}

TEST(BitboardPosition, MakeAndUnmakeRestoreEverythingOverThePerftPositions) {
  for (const TPerftCase& c : PerftCases()) {
    int side = White;
    TBoard board = BoardFromFen(c.Fen, side);
    board[BoardHalfmove] = 17;
    board[90] = 5;  // bytes the position does not own stay as they are
    TPosition p = TPosition::FromMailboxLinked(board, side);
    CheckMakeUnmake(p, board, 3, c.Name);
    EXPECT_EQ(board[BoardHalfmove], 17);
    EXPECT_EQ(board[90], 5);
  }
}

TEST(BitboardPosition, CastlingMovesTheRookAndClearsRights) {
  TPosition p = PositionFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  TPositionUndo undo;
  ASSERT_TRUE(p.MakeMove(MoveFromText(p, "e1g1"), undo));
  EXPECT_EQ(p.Squares[5], Rook);
  EXPECT_EQ(p.Squares[7], 0);
  EXPECT_EQ(p.WhiteKingSquare, 6);
  EXPECT_EQ(p.CastlingRights, CastleBlackShort | CastleBlackLong);
  ASSERT_TRUE(p.MakeMove(MoveFromText(p, "e8c8"), undo));
  EXPECT_EQ(p.Squares[59], -Rook);
  EXPECT_EQ(p.CastlingRights, 0);

  // Without the right the move still castles: rights are the generator's.
  TPosition noRight = PositionFromFen("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
  ASSERT_TRUE(noRight.MakeMove(MoveFromText(noRight, "e1g1"), undo));
  EXPECT_EQ(noRight.Squares[5], Rook);
}

TEST(BitboardPosition, OnlyASameRankKingStepIsCastling) {
  // e1g2 is an ordinary king step: the h1 rook stays.
  TPosition p = PositionFromFen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  const TPosition before = p;
  TPositionUndo undo;
  ASSERT_TRUE(p.MakeMove(Move(4, 14, King), undo));
  EXPECT_EQ(p.Squares[14], King);
  EXPECT_EQ(p.Squares[7], Rook);
  EXPECT_EQ(p.Squares[5], 0);
  p.UnmakeMove(undo);
  ExpectSamePosition(p, before, "e1g2");

  // f1h1 has no rook square on its rank; the a2 rook must not take part.
  TPosition edge = PositionFromFen("4k3/8/8/8/8/8/R7/5K2 w - - 0 1");
  const TPosition edgeBefore = edge;
  EXPECT_FALSE(edge.MakeMove(Move(5, 7, King), undo));
  ExpectSamePosition(edge, edgeBefore, "f1h1");
}

TEST(BitboardPosition, RightsFollowCornersAndRookCaptures) {
  TPosition p = PositionFromFen("r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1");
  TPositionUndo undo;
  ASSERT_TRUE(p.MakeMove(MoveFromText(p, "g2h1"), undo));  // takes the h1 rook
  EXPECT_EQ(p.CastlingRights, CastleWhiteLong | CastleBlackShort | CastleBlackLong);
  ASSERT_TRUE(p.MakeMove(MoveFromText(p, "a1a8"), undo));  // leaves a1, takes a8
  EXPECT_EQ(p.CastlingRights, CastleBlackShort);
}

TEST(BitboardPosition, EnPassantSquareAndCapture) {
  TPosition p = PositionFromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  TPositionUndo undo;
  ASSERT_TRUE(p.MakeMove(MoveFromText(p, "e2e4"), undo));
  EXPECT_EQ(p.EnPassantSquare, 20);
  ASSERT_TRUE(p.MakeMove(MoveFromText(p, "e8d8"), undo));
  EXPECT_EQ(p.EnPassantSquare, -1);

  int side = White;
  TBoard board = BoardFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", side);
  TPosition ep = TPosition::FromMailboxLinked(board, side);
  const TPosition before = ep;
  ASSERT_TRUE(ep.MakeMove(MoveFromText(ep, "e5d6"), undo));
  EXPECT_EQ(undo.CapturedSquare, 35);
  EXPECT_EQ(undo.CapturedPiece, -Pawn);
  EXPECT_EQ(ep.Squares[35], 0);
  EXPECT_EQ(board[35], 0);
  EXPECT_EQ(ep.Squares[43], Pawn);
  ep.UnmakeMove(undo);
  ExpectSamePosition(ep, before, "e5d6");
  EXPECT_EQ(board[35], -Pawn);
}

TEST(BitboardPosition, CapturedKingLeavesNoSquareUntilUnmade) {
  // An illegal position the lenient reader accepts: White can take the king.
  int side = White;
  TBoard board = BoardFromFen("4k3/8/8/8/8/8/8/4RK2 w - - 0 1", side);
  TPosition p = TPosition::FromMailboxLinked(board, side);
  TPositionUndo undo;
  ASSERT_TRUE(p.MakeMove(MoveFromText(p, "e1e8"), undo));
  EXPECT_EQ(p.BlackKingSquare, -1);
  EXPECT_EQ(board[BoardBlackKing], -1);
  EXPECT_EQ(p.GenerateLegalMoves()[0].From, -1);
  p.UnmakeMove(undo);
  EXPECT_EQ(p.BlackKingSquare, 60);
  EXPECT_EQ(board[BoardBlackKing], 60);
  EXPECT_EQ(board[60], -King);
}

TEST(BitboardPosition, RefusedMovesWriteNothing) {
  // a1 knight, e1 king, f1 bishop, h1 rook, b7 and e5 and e2 pawns; d6 is the
  // en-passant target. Each move is refused before anything is written.
  const char* fen = "r3k3/1P6/8/3pP3/8/8/4P3/N3KB1R w K d6 0 1";
  struct Case {
    const char* Name;
    TMove Move;
    int EnPassant;  // the en-passant byte for the case
  };
  const Case cases[] = {
      {"from off the board", Move(-1, 20, Pawn), 43},
      {"to off the board", Move(12, 64, Pawn), 43},
      {"empty from", Move(20, 28, Pawn), 43},
      {"enemy piece", Move(35, 27, -Pawn), 43},
      {"castling without rook", Move(4, 2, King), 43},
      {"castling across a piece", Move(4, 6, King), 43},
      {"own piece on target", Move(4, 5, King), 43},
      {"promotion to nothing", Move(49, 57, 0), 43},
      {"promotion to a pawn", Move(49, 57, Pawn), 43},
      {"promotion to a king", Move(49, 57, King), 43},
      {"promotion to the other colour", Move(49, 57, -Queen), 43},
      {"capturing promotion to nothing", Move(49, 56, 0), 43},
      {"en passant without victim", Move(36, 45, Pawn), 45},
      {"en passant behind rank 1", Move(12, 3, Pawn), 3},
  };
  for (const Case& c : cases) {
    int side = White;
    TBoard board = BoardFromFen(fen, side);
    board[BoardEnPassant] = static_cast<int8_t>(c.EnPassant);
    TPosition p = TPosition::FromMailboxLinked(board, side);
    const TPosition before = p;
    const TBoard boardBefore = board;
    const TPositionUndo untouched{{1, 2, 3, 4}, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    TPositionUndo undo = untouched;
    EXPECT_FALSE(p.MakeMove(c.Move, undo)) << c.Name;
    ExpectSamePosition(p, before, c.Name);
    EXPECT_EQ(board, boardBefore) << c.Name;
    EXPECT_EQ(0, std::memcmp(&undo, &untouched, sizeof undo)) << c.Name;
  }
}

TEST(BitboardPosition, EnPassantTargetOnAnEdgeRankIsNeverCaptured) {
  // Black to move with the byte on rank 8 has no square behind it either.
  int side = White;
  TBoard board = BoardFromFen("4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", side);
  const struct {
    int Side;
    int Target;
    TMove Move;
  } cases[] = {{White, 3, Move(12, 3, Pawn)}, {White, 5, Move(12, 5, Pawn)}, {Black, 59, Move(52, 59, -Pawn)}};
  for (const auto& c : cases) {
    board[BoardEnPassant] = static_cast<int8_t>(c.Target);
    TPosition p = TPosition::FromMailbox(board, c.Side);
    for (const TMove& m : p.GeneratePseudoLegalMoves()) {
      if (m.From == -1) break;
      EXPECT_FALSE(m.From == c.Move.From && m.To == c.Target) << MoveText(p, m);
    }
    EXPECT_EQ(p.StaticExchangeEvaluation(c.Move), 0);
    EXPECT_FALSE(p.MoveGivesCheck(c.Move));
    TPositionUndo undo;
    EXPECT_FALSE(p.MakeMove(c.Move, undo));
  }
}

TEST(BitboardPosition, PromotionPlacesTheChosenPiece) {
  TPosition p = PositionFromFen("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  TPositionUndo undo;
  ASSERT_TRUE(p.MakeMove(MoveFromText(p, "b7a8n"), undo));
  EXPECT_EQ(p.Squares[56], Knight);
  EXPECT_EQ(p.PieceBitboards[Pawn], 0u);
  EXPECT_EQ(undo.CapturedPiece, -Rook);
  EXPECT_TRUE(p.IsConsistent());
}

TEST(BitboardPosition, AttackQueries) {
  const TPosition p = PositionFromFen("4k3/8/8/3p4/8/8/8/R3K3 w Q - 0 1");
  EXPECT_EQ(p.AttackMaskFrom(-1), 0u);
  EXPECT_EQ(p.AttackMaskFrom(64), 0u);
  EXPECT_EQ(p.AttackMaskFrom(20), 0u);
  EXPECT_EQ(p.AttackMaskFrom(35), SquareBit[26] | SquareBit[28]);  // black pawn d5: c4, e4
  EXPECT_TRUE(p.AttackMaskFrom(0) & SquareBit[4]);                 // own king included
  EXPECT_FALSE(p.AttackMaskFrom(0) & SquareBit[5]);
  EXPECT_TRUE(p.IsSquareAttacked(White, 28));
  EXPECT_FALSE(p.IsSquareAttacked(White, 27));
  EXPECT_TRUE(p.IsSquareAttacked(Black, 48));  // a7 by the a1 rook
  EXPECT_FALSE(p.IsSquareAttacked(Black, -1));
  EXPECT_FALSE(p.IsSquareAttacked(Black, 64));
}

TEST(BitboardPosition, MoveGivesCheckMatchesMakingTheMove) {
  const char* fens[] = {
      "4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1",   // knight leaves the rook's file
      "7k/8/8/8/8/2N5/1B6/K7 w - - 0 1",     // knight leaves the bishop's diagonal
      "5k2/8/8/8/8/8/8/4K2R w K - 0 1",      // short castling checks
      "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1",      // long castling checks
      "2k5/4P3/8/8/8/8/8/4K3 w - - 0 1",     // promotions
      "1n2k3/2P5/8/8/8/8/8/4K3 w - - 0 1",   // capturing promotions
      "8/8/8/1k1pP2R/8/8/8/4K3 w - d6 0 1",  // en passant opens the rank
      "6k1/8/8/3pP3/8/8/B7/K7 w - d6 0 1",   // en passant opens the diagonal
      "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1",   // en passant uncovering own king
      "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1",
  };
  int checks = 0;
  for (const char* fen : fens) {
    TPosition p = PositionFromFen(fen);
    checks += CheckMoveGivesCheck(p, 3);
  }
  for (const TPerftCase& c : PerftCases()) {
    TPosition p = PositionFromFen(c.Fen);
    checks += CheckMoveGivesCheck(p, 2);
  }
  EXPECT_GT(checks, 1000);
}

TEST(BitboardPosition, StaticExchange) {
  struct Case {
    const char* Fen;
    const char* Move;
    int Value;
  };
  const Case cases[] = {
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 320},         // undefended knight
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 100 - 900},  // pawn defended by a pawn
      {"4k3/4n3/8/3r4/8/8/8/3RR1K1 w - - 0 1", "d1d5", 500},      // the defender is pinned
      {"4k3/4n3/8/3r4/8/8/8/3R2K1 w - - 0 1", "d1d5", 0},         // the defender recaptures
      {"4k3/8/8/8/4p3/8/8/4K1N1 w - - 0 1", "g1f3", -320},        // quiet move, taken
      {"4kr2/8/8/8/8/8/6P1/4K1N1 w - - 0 1", "g1f3", 0},          // taking it loses the rook
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},       // the rook behind joins in
      {"3rk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", 100 - 500},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},          // en passant
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 800},           // promotion bonus
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 800 - 900},    // the new queen is taken
      {"4k3/8/8/3p4/4K3/8/8/8 w - - 0 1", "e4d5", 100},            // king takes a free pawn
      {"4k3/2p5/3p4/4K3/8/8/8/8 w - - 0 1", "e5d6", 100 - 20000},  // the king is taken back
  };
  for (const Case& c : cases) {
    const TPosition p = PositionFromFen(c.Fen);
    EXPECT_EQ(p.StaticExchangeEvaluation(MoveFromText(p, c.Move)), c.Value) << c.Fen << " " << c.Move;
  }
  const TPosition p = PositionFromFen(cases[0].Fen);
  EXPECT_EQ(p.StaticExchangeEvaluation(Move(-1, 3, Pawn)), 0);
  EXPECT_EQ(p.StaticExchangeEvaluation(Move(20, 28, Pawn)), 0);
}

TEST(BitboardPosition, KingAttackPressure) {
  const TKingPressureWeights weights{6, 10, 10, 14, 22, 3};
  struct Case {
    const char* Fen;
    int White;  // pressure against the White king
  };
  const Case cases[] = {
      // Queen and knight in the zone: 10 + 22, two attackers + 10, queen with
      // a helper + 6 + 4, three king neighbours held + 9.
      {"6k1/8/8/8/6nq/8/5PPP/6K1 w - - 0 1", 61},
      // One inner bishop and four outer pieces with a queen: 10 + 4 * 3, the
      // outer rook + 1, the outer queen + 3, five in all + 70, queen with a
      // helper + 6 + 4 + 8.
      {"6k1/8/4q3/2b1n3/7p/r7/5PPP/6K1 w - - 0 1", 114},
      // Without the queen the outer ring counts for nothing.
      {"6k1/8/8/2b1n3/7p/r7/5PPP/6K1 w - - 0 1", 10},
      {"6k1/8/8/8/8/r7/5PPP/6K1 w - - 0 1", 0},
  };
  for (const Case& c : cases) {
    const TPosition p = PositionFromFen(c.Fen);
    EXPECT_EQ(p.KingAttackPressure(White, nullptr, weights), c.White) << c.Fen;
    TSquareAttackMasks attacks{};
    for (int s = 0; s < 64; ++s) attacks[s] = p.AttackMaskFrom(s);
    EXPECT_EQ(p.KingAttackPressure(White, &attacks, weights), c.White) << c.Fen;
  }
  int side = White;
  TBoard board = BoardFromFen(cases[0].Fen, side);
  board[6] = 0;
  EXPECT_EQ(TPosition::FromMailbox(board, side).KingAttackPressure(White, nullptr, weights), 0);
}
