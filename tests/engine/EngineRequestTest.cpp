/*
 * Runs whole search requests through a detached engine and checks the lines that come back, then
 * checks the helpers that load a game, play and take back moves and judge a move's legality. A
 * request carries its positions, side and limits, and what it leaves out is taken from the engine.
 * For several lines the engine is searched repeatedly, with the moves already found left out each
 * time. The later tests compare the engine's board, side, history length and clock after each
 * helper, since these have to change together.
 */
#include "U_EngineRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "EngineBoardSupport.h"
#include "U_Engine.h"
#include "U_FEN.h"

namespace {

constexpr TEngineLimits SmallSearch{99, false, 600000, 20000};

// The single board gives the search no earlier game to repeat. EXPECT is used because GoogleTest's
// ASSERT macros work only in functions returning void, so after a bad FEN the request is still
// returned.
TEngineRequest RequestAt(std::string_view fen, int multiPV) {
  TEngineRequest request;
  TBoard board{};
  EXPECT_TRUE(ParseFEN(fen, board, request.Side)) << fen;
  request.Positions = {board};
  request.Limits = SmallSearch;
  request.MultiPV = multiPV;
  return request;
}

constexpr std::string_view StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class EngineRequest : public ::testing::Test {
 protected:
  std::unique_ptr<TEngine> Engine = TEngine::CreateDetached(4);
  // The piece is read from the request's last board and not from the engine's, which may hold
  // another position until the request runs.
  TMove Move(const TEngineRequest& request, std::string_view text) {
    return UncheckedMove(request.Positions.back(), text);
  }
};

TEST_F(EngineRequest, LinesAreDistinctLeaveOutTheExcludedMovesAndStartTheirLines) {
  TEngineRequest request = RequestAt(StartFen, 3);
  const TMove excluded = Move(request, "e2e4");
  request.ExcludedMoves = {excluded};
  const TEngineResult result = RunEngineSearch(*Engine, request);
  ASSERT_EQ(result.Lines.size(), 3u);
  // One search is run per line, with the excluded move and the moves of earlier lines left out.
  // The start position has 20 moves, so 19 remain without e2e4 and all three lines can be filled.
  EXPECT_EQ(result.Searches, 3);
  EXPECT_GT(result.Nodes, 0);
  EXPECT_EQ(result.Best.Move, result.Lines[0].Move);
  EXPECT_EQ(result.Best.Score, result.Lines[0].Score);
  for (size_t i = 0; i < result.Lines.size(); ++i) {
    const TEngineLine& line = result.Lines[i];
    EXPECT_FALSE(line.Move == excluded);
    ASSERT_FALSE(line.PV.empty());
    EXPECT_EQ(line.PV.front(), line.Move);
    EXPECT_GT(line.Depth, 0);
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(line.Move == result.Lines[j].Move) << i << " " << j;
  }
  EXPECT_EQ(Engine->RootExclusionCount(), 0) << "nothing stays left out after the request";
}

// The first search returns Kxg2 and that move is then left out, so the second has nothing to
// return. It still counts in Searches, which is why one line comes with two searches.
TEST_F(EngineRequest, LinesEndWhenEveryMoveIsLeftOut) {
  // The king must take the queen: one legal move.
  const TEngineRequest request = RequestAt("7k/8/8/8/8/8/6q1/7K w - - 0 1", 3);
  const TEngineResult result = RunEngineSearch(*Engine, request);
  ASSERT_EQ(result.Lines.size(), 1u);
  EXPECT_EQ(result.Lines[0].Move, Move(request, "h1g2"));
  EXPECT_EQ(result.Searches, 2) << "the second search finds no move and ends the lines";
}

TEST_F(EngineRequest, TheLineEventMaySearchAgainOrStop) {
  TEngineRequest request = RequestAt(StartFen, 3);
  int lines = 0;
  // The nested request uses the same engine and replaces its position and left-out moves, so the
  // outer request has to set up both again before its next line. The nested search does not add to
  // the outer count. The handler returns true for the first line (1 < 2) and false for the second
  // (2 < 2).
  request.OnLine = [&](const TEngineLine&) {
    // A search of its own in between: the next line still leaves the first out.
    RunEngineSearch(*Engine, RequestAt("7k/8/8/8/8/8/6q1/7K w - - 0 1", 1));
    return ++lines < 2;
  };
  const TEngineResult result = RunEngineSearch(*Engine, request);
  ASSERT_EQ(result.Lines.size(), 2u) << "the event's False ends the lines";
  EXPECT_FALSE(result.Lines[0].Move == result.Lines[1].Move);
  EXPECT_EQ(result.Searches, 2);
}

TEST_F(EngineRequest, WithoutPositionsAndLimitsTheEngineSearchesWhatItHolds) {
  SetEnginePosition(*Engine, StartFen);
  PlayEngineMove(*Engine, "e2e4");
  Engine->AutoLevel = false;
  Engine->Level = 2;
  // The time is made generous so that the fixed level, and not the clock, ends the search at depth
  // 2.
  Engine->TimePerMove = 600000;
  TEngineRequest request;
  // The side is still taken from the request, so it has to match the board held: after e2e4 Black
  // is to move.
  request.Side = Black;
  const TEngineResult result = RunEngineSearch(*Engine, request);
  EXPECT_EQ(result.Level, 2);
  EXPECT_EQ(Engine->TimePerMove, 600000);
  EXPECT_EQ(result.Best.Depth, 2) << "the engine's own level limits the search";
  ASSERT_FALSE(result.Best.PV.empty());
  EXPECT_EQ(Engine->CurrentBoard[Sq("e4")], Pawn) << "the search ran on the board the engine held";
}

// The side to move in the FEN is parsed but dropped, so callers pass it on their own.
TBoard BoardOf(std::string_view fen) {
  TBoard board{};
  int side = White;
  EXPECT_TRUE(ParseFEN(fen, board, side)) << fen;
  return board;
}

// The knights out and back twice: the start position occurs three times.
std::vector<TBoard> KnightsOutAndBack(TEngine& engine) {
  SetEnginePosition(engine, StartFen);
  std::vector<TBoard> positions = {engine.CurrentBoard};
  for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}) {
    PlayEngineMove(engine, move);
    // Each board is copied after the engine has recorded the move, so it carries the updated
    // halfmove clock. The result is nine boards, the start and one per ply.
    positions.push_back(engine.CurrentBoard);
  }
  return positions;
}

TEST_F(EngineRequest, ALoadedGameIsTheEnginesGameWithItsRepetitions) {
  auto player = TEngine::CreateDetached(1);
  const std::vector<TBoard> positions = KnightsOutAndBack(*player);
  Engine->GameOver = true;
  // Eight plies were played, so White is to move again. The whole list goes into the history,
  // which is how a freshly loaded engine knows of the two earlier occurrences of its current
  // board.
  LoadEngineGame(*Engine, positions, White);
  EXPECT_FALSE(Engine->GameOver);
  EXPECT_EQ(Engine->Player, White);
  EXPECT_EQ(Engine->CurrentBoard, positions.back());
  EXPECT_EQ(Engine->PositionHistoryCount(), 9);
  EXPECT_EQ(Engine->HalfmoveClock(), 8);
  EXPECT_TRUE(Engine->IsThreefoldRepetition(White));
}

// Loading a position forgets the side the tablebases convert for; loading the
// same game again keeps it.
TEST_F(EngineRequest, AReloadedGameKeepsTheTablebaseConversionSide) {
  const std::vector<TBoard> start = {BoardOf(StartFen)};
  Engine->SetTbConvertSide(Black);
  // The reload has to be checked first: LoadEngineGame sets the side to 0, after which keeping it
  // and clearing it would look the same.
  ReloadEngineGame(*Engine, start, White);
  EXPECT_EQ(Engine->TbConvertSide(), Black);
  LoadEngineGame(*Engine, start, White);
  EXPECT_EQ(Engine->TbConvertSide(), 0);
}

TEST_F(EngineRequest, PlayedMovesAndTakeBacksKeepTheGameHistory) {
  SetEnginePosition(*Engine, StartFen);
  const TBoard start = Engine->CurrentBoard;
  // The mark is taken before the first move, while the history holds one board and the clock is 0.
  // Taking back to it later undoes both plies at once.
  const TEngineMark mark = MarkEngineGame(*Engine);
  EXPECT_FALSE(PlayEngineMove(*Engine, EngineMove(*Engine, "g1f3"), White));
  EXPECT_EQ(Engine->Player, Black);
  EXPECT_EQ(Engine->HalfmoveClock(), 1);
  // A move the caller applied on its own board.
  TBoard after = Engine->CurrentBoard;
  after[Sq("g8")] = Empty;
  after[Sq("f6")] = -Knight;
  // The board passed in still has a halfmove clock of 1, copied before the knight moved. The
  // engine works out 2 for itself while recording, so callers need not maintain that byte.
  EXPECT_FALSE(PlayEngineMove(*Engine, after, Black));
  EXPECT_EQ(Engine->Player, White);
  EXPECT_EQ(Engine->CurrentBoard[BoardHalfmove], 2) << "the engine keeps the halfmove clock on its board";
  EXPECT_EQ(Engine->PositionHistoryCount(), 3);

  TakeEngineBack(*Engine, after, White, std::nullopt);
  EXPECT_EQ(Engine->PositionHistoryCount(), 3) << "without a mark the history stays";
  TakeEngineBack(*Engine, start, White, mark);
  EXPECT_EQ(Engine->CurrentBoard, start);
  EXPECT_EQ(Engine->Player, White);
  EXPECT_EQ(Engine->PositionHistoryCount(), 1);
  EXPECT_EQ(Engine->HalfmoveClock(), 0);
}

TEST_F(EngineRequest, MoveLegalityIsJudgedOnTheBoardGivenAndLeavesTheEnginesOwn) {
  SetEnginePosition(*Engine, StartFen);
  const TBoard held = Engine->CurrentBoard;
  const TBoard pinned = BoardOf("4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1");
  // The bishop on e2 shields its king on e1 from the rook on e7, so leaving the file for d3 is
  // illegal, while the king may step to d1. The engine holds the start position throughout, so an
  // answer taken from its own board would be wrong.
  EXPECT_FALSE(IsEngineMoveLegal(*Engine, pinned, White, UncheckedMove(pinned, "e2d3")));
  EXPECT_TRUE(IsEngineMoveLegal(*Engine, pinned, White, UncheckedMove(pinned, "e1d1")));
  EXPECT_EQ(Engine->CurrentBoard, held);
}

}  // namespace
