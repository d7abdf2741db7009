/*
 * Plays short games on an engine and checks what its position history concludes from them:
 * repetitions, the halfmove clock, the search path and the draws that end a game. Most tests put a
 * position on the board, restart the history there, and then change the board and record it once
 * per ply, since the history learns of a move only when the new board is recorded. The side passed
 * along is the side to move, and it counts as part of the position. The search tests push the
 * position being left before each move, so path and game history together form one line of plies.
 * GoogleTest builds a new fixture, and with it a new engine, for each test.
 */
#include <gtest/gtest.h>

#include "EngineBoardSupport.h"
#include "EngineTestAccess.h"
#include "U_TimeControl.h"

using A = TEngineTestAccess;

namespace {

class EngineHistory : public ::testing::Test {
 protected:
  std::unique_ptr<TEngine> Engine = TEngine::CreateDetached(1);

  // Writes straight into the engine's board, so the history must be restarted afterwards;
  // otherwise the new board would be compared with boards of the previous game. A bad FEN fails
  // the test, but the fatal assertion leaves only this helper and the caller runs on.
  void SetPosition(const char* fen) {
    int side = 0;
    ASSERT_TRUE(ParseFEN(fen, Engine->CurrentBoard, side)) << fen;
    Engine->Player = side;
    Engine->ResetPositionHistory(side);
  }

  // Moves a piece by hand (no engine board rules needed here) and records the
  // position with the other side to move.
  bool Play(int from, int to, int8_t piece = 0) {
    // Only the two squares and the en passant byte change. Castling rights and the king squares
    // keep their old values, and a double pawn step sets no en passant square, so tests that need
    // those go through PlayEngineMove. A nonzero piece replaces the mover, as in a promotion.
    TBoard& b = Engine->CurrentBoard;
    b[to] = piece != 0 ? piece : b[from];
    b[from] = Empty;
    // The en passant square is part of a position's identity, so one left over from the FEN would
    // keep equal positions from matching.
    b[BoardEnPassant] = -1;
    // The side changes before recording, because the position is stored with the player who moves
    // next. The result is true once that position has occurred three times.
    Engine->Player = -Engine->Player;
    return Engine->RecordCurrentPosition(Engine->Player);
  }
};

// Squares count from a1 = 0 along the ranks, rank * 8 + file with both from zero: f3 is 2 * 8 + 5
// = 21 and g8 is 7 * 8 + 6 = 62.
constexpr int G1 = 6, F3 = 21, H3 = 23, G8 = 62, F6 = 45, H6 = 47;

}  // namespace

TEST_F(EngineHistory, ThirdOccurrenceIsAThreefoldRepetition) {
  Engine->Init();
  bool repeated = false;
  // Init records the start position once and each round of four plies brings it back once, so the
  // last ply of the second round makes the third occurrence. The eight knight moves are all
  // reversible, which leaves the clock at 8.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(repeated);
    EXPECT_FALSE(Play(G1, F3));
    EXPECT_FALSE(Play(G8, F6));
    EXPECT_FALSE(Play(F3, G1));
    repeated = Play(F6, G8);
  }
  EXPECT_TRUE(repeated);
  EXPECT_TRUE(Engine->IsThreefoldRepetition(White));
  EXPECT_FALSE(Engine->IsThreefoldRepetition(Black)) << "the side to move is part of the position";
  EXPECT_EQ(Engine->HalfmoveClock(), 8);
}

TEST_F(EngineHistory, EnPassantSquareAndCastlingRightsTellPositionsApart) {
  Engine->Init();
  TBoard withSquare = Engine->CurrentBoard;
  // The history holds just the start position here. Each altered copy differs from it in one byte,
  // so a count of 0 or 1 shows whether that byte belongs to the position.
  withSquare[BoardEnPassant] = 20;
  EXPECT_EQ(A::CountPositionRepetitions(*Engine, Engine->CurrentBoard, White), 1);
  EXPECT_EQ(A::CountPositionRepetitions(*Engine, withSquare, White), 0);
  TBoard noRights = Engine->CurrentBoard;
  noRights[BoardBlackLong] = 0;
  EXPECT_EQ(A::CountPositionRepetitions(*Engine, noRights, White), 0);
  TBoard otherClock = Engine->CurrentBoard;
  otherClock[BoardHalfmove] = 37;
  EXPECT_EQ(A::CountPositionRepetitions(*Engine, otherClock, White), 1) << "the clock is not part of the position";
}

TEST_F(EngineHistory, HalfmoveClock) {
  SetPosition("r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R w KQkq - 7 20");
  EXPECT_EQ(Engine->HalfmoveClock(), 7);
  Play(4, 6);  // castling by hand: king and rook move, nothing irreversible
  Engine->CurrentBoard[7] = Empty;
  Engine->CurrentBoard[5] = Rook;
  // Play has already recorded the board with only the king moved. This second record, with the
  // rook in place, counts as another ply, so the clock runs from 7 over 8 to 9.
  Engine->RecordCurrentPosition(Black);
  EXPECT_EQ(Engine->HalfmoveClock(), 9);
  EXPECT_EQ(Engine->CurrentBoard[BoardHalfmove], 9);
  Play(51, 11);  // queen d7 takes d2
  EXPECT_EQ(Engine->HalfmoveClock(), 0);
  Play(6, 7);
  EXPECT_EQ(Engine->HalfmoveClock(), 1);
  Play(50, 42);  // pawn push
  EXPECT_EQ(Engine->HalfmoveClock(), 0);

  SetPosition("4k3/1P6/8/8/8/8/8/4K3 w - - 99 80");
  EXPECT_EQ(Engine->HalfmoveClock(), 99);
  Play(4, 5);
  EXPECT_EQ(Engine->HalfmoveClock(), 100);
  Play(60, 61);
  EXPECT_EQ(Engine->HalfmoveClock(), 100) << "capped at 100";
  EXPECT_EQ(Engine->CurrentBoard[BoardHalfmove], 100);
  // The pawn leaves b7 and a queen appears on b8. No piece is captured, so the pawn's departure
  // alone has to reset the clock.
  Play(49, 57, Queen);  // promotion
  EXPECT_EQ(Engine->HalfmoveClock(), 0);
}

TEST_F(EngineHistory, ResetTakesTheClockFromTheBoard) {
  Engine->GameOver = true;
  Engine->SetTbConvertSide(1);
  // A clock outside 0 to 100 is clamped and written back to the board: 120 becomes 100, and -4
  // becomes 0 further down. The flags set above show that a reset also reopens a finished game and
  // drops the conversion side.
  Engine->CurrentBoard[BoardHalfmove] = 120;
  EXPECT_FALSE(Engine->ResetPositionHistory(White));
  EXPECT_FALSE(Engine->GameOver);
  EXPECT_EQ(Engine->TbConvertSide(), 0);
  EXPECT_EQ(Engine->HalfmoveClock(), 100);
  EXPECT_EQ(Engine->CurrentBoard[BoardHalfmove], 100);
  EXPECT_EQ(Engine->PositionHistoryCount(), 1);
  Engine->CurrentBoard[BoardHalfmove] = -4;
  Engine->ResetPositionHistory(Black);
  EXPECT_EQ(Engine->HalfmoveClock(), 0);
}

TEST_F(EngineHistory, MarksCutTheHistoryBack) {
  Engine->Init();
  int count = 0, clock = 0;
  // The mark is the pair of history length and clock, here 1 and 0. Restoring it shortens the
  // history without touching the board, which the caller has to put back itself.
  Engine->SavePositionHistoryMark(count, clock);
  Play(G1, F3);
  Play(G8, F6);
  EXPECT_EQ(Engine->PositionHistoryCount(), 3);
  Engine->RestorePositionHistoryMark(count, clock);
  EXPECT_EQ(Engine->PositionHistoryCount(), 1);
  EXPECT_EQ(Engine->HalfmoveClock(), 0);
  Engine->RestorePositionHistoryMark(5, 42);  // beyond the history: the count stays
  EXPECT_EQ(Engine->PositionHistoryCount(), 1);
  EXPECT_EQ(Engine->HalfmoveClock(), 42);
  // A negative count leaves the length alone, just as one beyond the end does, whereas 0 is valid
  // and empties the history.
  Engine->RestorePositionHistoryMark(-1, 3);
  EXPECT_EQ(Engine->PositionHistoryCount(), 1);
  Engine->RestorePositionHistoryMark(0, 3);
  EXPECT_EQ(Engine->PositionHistoryCount(), 0);
}

// A full history drops its oldest board and still recognises repetitions.
TEST_F(EngineHistory, FullHistoryDropsTheOldestBoard) {
  Engine->Init();
  const TBoard start = Engine->CurrentBoard;
  Play(G1, F3);
  Play(G8, F6);
  // Knights shuttle between f3/h3 and f6/h6, never back to the start.
  int white = F3, black = F6;
  auto shuttle = [&] {
    // The reference is bound before Play, which flips Engine->Player. The assignment after the
    // move therefore still updates the knight that moved and not the opponent's.
    int& knight = Engine->Player == White ? white : black;
    const int target = knight == F3 ? H3 : knight == H3 ? F3 : knight == F6 ? H6 : F6;
    const bool repeated = Play(knight, target);
    knight = target;
    return repeated;
  };
  while (Engine->PositionHistoryCount() < PositionHistoryCapacity) shuttle();
  EXPECT_EQ(A::CountPositionRepetitions(*Engine, start, White), 1);
  // At capacity one more record pushes out the start board, so its count falls from 1 to 0. The
  // boards left, apart from the one after Nf3, cycle through four positions, hence about a quarter
  // of the capacity for the newest.
  EXPECT_TRUE(shuttle());
  EXPECT_EQ(Engine->PositionHistoryCount(), PositionHistoryCapacity);
  EXPECT_EQ(A::CountPositionRepetitions(*Engine, start, White), 0);
  EXPECT_EQ(A::CountPositionRepetitions(*Engine, Engine->CurrentBoard, Engine->Player), PositionHistoryCapacity / 4);
}

// The game start, Nf3 is followed in the search by ...Nf6 Ng1 Ng8 Nf3: the
// start position comes back once, then the position after Nf3.
TEST_F(EngineHistory, SearchPathRepetitionsWithinTheHalfmoveBudget) {
  Engine->Init();
  Play(G1, F3);
  TEngine& e = *Engine;
  auto searchMove = [&e](int from, int to) {
    // The push comes before the board changes, so the path holds the positions left behind and not
    // the one just reached.
    A::PushSearchPath(e, e.Player);
    e.CurrentBoard[to] = e.CurrentBoard[from];
    e.CurrentBoard[from] = Empty;
    e.Player = -e.Player;
  };
  // Restoring with the current length changes only the clock, which limits how many plies back the
  // repetition checks look. A match n plies back is found with a budget of n and missed with n -
  // 1.
  auto budget = [&e](int plies) { e.RestorePositionHistoryMark(e.PositionHistoryCount(), plies); };
  searchMove(G8, F6);
  searchMove(F3, G1);
  searchMove(F6, G8);
  // The start position: three path entries, then the game's two boards.
  budget(5);
  // A single earlier occurrence in the played game does not make a search repetition, while one on
  // the search path does, as the check after the next move shows. MayBeRepetition already answers
  // true for the single game occurrence.
  EXPECT_FALSE(A::IsSearchRepetition(e, White)) << "once in the game history is not enough";
  EXPECT_TRUE(A::MayBeRepetition(e, White));
  budget(4);
  EXPECT_FALSE(A::MayBeRepetition(e, White)) << "the start position lies five plies back";

  searchMove(G1, F3);  // the position after Nf3 again, four plies up the path
  budget(4);
  EXPECT_TRUE(A::IsSearchRepetition(e, Black));
  budget(3);
  EXPECT_FALSE(A::IsSearchRepetition(e, Black));
  A::PushSearchPath(e, Black);  // the node's own entry is skipped
  budget(4);
  EXPECT_TRUE(A::MayBeRepetition(e, Black));
  budget(3);
  EXPECT_FALSE(A::MayBeRepetition(e, Black));
}

TEST_F(EngineHistory, SearchPathHoldsSixtyFourKeys) {
  Engine->Init();
  // Six of the 70 pushes exceed the capacity and leave the count at its limit. The 70 pops then
  // stop at zero, so surplus calls on either side never drive the count out of range.
  for (int i = 0; i < 70; ++i) A::PushSearchPath(*Engine, White);
  EXPECT_EQ(Engine.get()->*A::SearchPathCount, SearchPathCapacity);
  for (int i = 0; i < 70; ++i) A::PopSearchPath(*Engine);
  EXPECT_EQ(Engine.get()->*A::SearchPathCount, 0);
  A::PushSearchPath(*Engine, White);
  Engine->ResetPositionHistory(White);
  EXPECT_EQ(Engine.get()->*A::SearchPathCount, 0);
}

TEST_F(EngineHistory, QueenArrivedLastMove) {
  SetPosition("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 2 3");
  EXPECT_FALSE(A::QueenArrivedLastMove(*Engine, White, 3)) << "fewer than three boards";
  Play(3, 39);   // Qh5
  Play(62, 45);  // ...Nf6
  // Three boards now exist: before Qh5, after it and after the reply. The queen stands on h5 (39)
  // now but did not two plies ago, which is what makes it a fresh arrival.
  EXPECT_TRUE(A::QueenArrivedLastMove(*Engine, White, 39));
  EXPECT_FALSE(A::QueenArrivedLastMove(*Engine, White, 3));
  EXPECT_FALSE(A::QueenArrivedLastMove(*Engine, Black, 39));
  EXPECT_FALSE(A::QueenArrivedLastMove(*Engine, White, 64));
  Play(8, 16);  // a3: the queen's move is no longer the last one of White
  Play(45, 62);
  EXPECT_FALSE(A::QueenArrivedLastMove(*Engine, White, 39));
}

TEST_F(EngineHistory, EndGameIfDrawnByRepetition) {
  Engine->Init();
  for (int round = 0; round < 2; ++round) {
    // At the start of the second round the start position has occurred only twice, so the game
    // must still be open.
    EXPECT_FALSE(Engine->EndGameIfDrawn());
    for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8"}) PlayEngineMove(*Engine, move);
  }
  Engine->Searching = true;
  EXPECT_TRUE(Engine->EndGameIfDrawn());
  EXPECT_TRUE(Engine->GameOver);
  EXPECT_FALSE(Engine->Searching);
  EXPECT_EQ(Engine->LastDrawReason, "threefold repetition");
  EXPECT_FALSE(Engine->EndGameIfDrawn()) << "a game ends once";
}

TEST_F(EngineHistory, EndGameIfDrawnByTheFiftyMoveRule) {
  const struct {
    const char* Fen;
    const char* Reason;  // nullptr: the game goes on
  } cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", nullptr},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 100 80", "the fifty-move rule"},
      {"R3k3/8/4K3/8/8/8/8/8 b - - 100 80", nullptr},                  // checkmated: the mate stands
      {"k7/2Q5/1K6/8/8/8/8/8 b - - 100 80", "the fifty-move rule"},    // stalemated
      {"4k3/8/8/8/8/8/4r3/R3K3 w - - 100 80", "the fifty-move rule"},  // in check, not mated
  };
  for (const auto& c : cases) {
    SetPosition(c.Fen);
    EXPECT_EQ(Engine->EndGameIfDrawn(), c.Reason != nullptr) << c.Fen;
    EXPECT_EQ(Engine->LastDrawReason, c.Reason != nullptr ? c.Reason : "") << c.Fen;
    // The engine is shared by all cases, and a case without a draw expects an empty reason, so the
    // text of the last draw must not linger. SetPosition reopens the game through the history
    // reset; without that, later cases would return false at once.
    Engine->LastDrawReason.clear();
  }
}

TEST_F(EngineHistory, EndGameIfDrawnByInsufficientMaterial) {
  // Bishops confined to one square colour cannot mate, whoever owns them. With file and rank
  // counted from zero, an even sum is dark: c1 gives 2 + 0 and d6 gives 3 + 5, a draw, but c6
  // gives 2 + 5 = 7, light, and play goes on.
  const struct {
    const char* Fen;
    bool Drawn;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", true},
      {"4k3/8/3b4/8/8/8/8/2B1K3 w - - 0 1", true},   // c1 and d6: both dark squares
      {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", true},    // c1 and f8: both dark
      {"4k3/8/2b5/8/8/8/8/2B1K3 w - - 0 1", false},  // c6 is light
      {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", false},   // two knights
      {"4k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", true},    // a1 and c1: both dark
      {"4k3/8/8/8/8/8/8/BB2K3 w - - 0 1", false},    // a1 dark, b1 light
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
      {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", false},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false},
  };
  for (const auto& c : cases) {
    SetPosition(c.Fen);
    EXPECT_EQ(Engine->EndGameIfDrawn(), c.Drawn) << c.Fen;
    EXPECT_EQ(Engine->LastDrawReason, c.Drawn ? "insufficient material" : "") << c.Fen;
    Engine->LastDrawReason.clear();
  }
}

// The history is full of shuttling moves; a fresh position then stands at a
// halfmove clock of 100 without a repetition.
TEST_F(EngineHistory, DrawRulesAfterTheHistoryIsFull) {
  SetPosition("4k3/8/8/8/8/8/8/R3K1N1 w - - 0 1");
  const char* shuttle[4] = {"g1f3", "e8d8", "f3g1", "d8e8"};
  for (int i = 0; Engine->PositionHistoryCount() < PositionHistoryCapacity; ++i) {
    PlayEngineMove(*Engine, shuttle[i % 4]);
  }
  // The shuttled positions have occurred many times, so repetition would be the reason for the
  // draw. The rook on a2 makes a position not seen before and leaves only the clock to end the
  // game.
  PlayEngineMove(*Engine, "a1a2");
  EXPECT_EQ(Engine->PositionHistoryCount(), PositionHistoryCapacity);
  EXPECT_EQ(Engine->HalfmoveClock(), 100);
  EXPECT_FALSE(Engine->IsThreefoldRepetition(Engine->Player));
  EXPECT_TRUE(Engine->EndGameIfDrawn());
  EXPECT_EQ(Engine->LastDrawReason, "the fifty-move rule");
}

// Only the global engine drives the global clock.
TEST(EngineDraws, OnlyTheGlobalEngineStopsTheGlobalClock) {
  TEngine global(false);
  auto detached = TEngine::CreateDetached(1);
  TEngine helper(true);
  TChessTimeControl& clock = GlobalTimeControl();
  for (TEngine* e : {detached.get(), &helper, &global}) {
    // The clock is set up and started again for each engine, so a stop caused by one cannot be
    // mistaken for the next one's. Bare kings make EndGameIfDrawn succeed at once.
    clock.ConfigureFischer(60000, 1000);
    clock.StartGame(White);
    clock.StartTurn(White);
    ASSERT_TRUE(clock.Running());
    SetEnginePosition(*e, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_TRUE(e->EndGameIfDrawn());
    EXPECT_EQ(clock.Running(), e != &global);
  }
}

TEST_F(EngineHistory, RecoverFromSearchException) {
  Engine->Init();
  PlayEngineMove(*Engine, "e2e4");
  const TBoard root = Engine->CurrentBoard;
  Engine->Searching = true;
  // These lines imitate a search broken off in mid-tree: the hash is on, the path has an entry, a
  // move is on the board and the side has changed. MakeMove does not record, so the game history
  // still holds only the start and the position after e4.
  Engine.get()->*A::HashActive = true;
  A::PushSearchPath(*Engine, Black);
  Engine->MakeMove(EngineMove(*Engine, "e7e5"));
  Engine->Player = White;
  Engine->RecoverFromSearchException(root, Black);
  EXPECT_EQ(Engine->CurrentBoard, root);
  EXPECT_EQ(Engine->Player, Black);
  EXPECT_EQ(Engine.get()->*A::BoardHash, ComputeZobristKey(root));
  EXPECT_FALSE(Engine.get()->*A::HashActive);
  EXPECT_EQ(Engine.get()->*A::SearchPathCount, 0);
  EXPECT_TRUE(Engine->TimeIsUp);
  EXPECT_FALSE(Engine->Searching);
  EXPECT_EQ(Engine->PositionHistoryCount(), 2) << "the game history is left as it was";
}
