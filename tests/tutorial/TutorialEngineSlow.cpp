/*
 * Exercises the tutorial's engine integration with real searches instead of a scripted searcher,
 * which is why the waits allow up to 60000. Searches through TTutorialEngine answer by callback,
 * so a test has to keep serving the fake queue until its result or state change arrives, while
 * RunAt skips that path and calls a searcher directly. The last test goes one layer higher and
 * lets a lesson runner start the searches itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "../core/RulesFixture.h"
#include "FakeMainThreadQueue.h"
#include "U_TutorialEngine.h"
#include "U_TutorialLoader.h"
#include "U_TutorialRunner.h"

namespace {

struct TResult {
  TMove Move;
  int Score;
};

TResult SearchOnce(TTutorialEngine& adapter, TFakeQueue& queue, const std::vector<TBoard>& positions, int side,
                   TEngineLimits limits) {
  std::optional<TResult> result;
  adapter.Search(positions, side, limits, [&](int, const TMove& move, int score) { result = TResult{move, score}; });
  // The answer is delivered through the queue, so serving it is what makes the wait end. On a
  // timeout the expectation fails without ending the test, and the caller gets NoMove with score
  // 0.
  EXPECT_TRUE(queue.ServeUntil([&] { return result.has_value(); }, 60000));
  return result.value_or(TResult{NoMove, 0});
}

// Runs on the calling thread and returns the whole answer, including the Level that the adapter's
// callback does not pass on.
TSearchAnswer RunAt(ITutorialSearcher& searcher, const TBoard& board, int side, const TEngineLimits& limits) {
  TEngineRequest request;
  request.Positions = {board};
  request.Side = side;
  request.Limits = limits;
  return searcher.Run(request);
}

}  // namespace

TEST(TutorialEngineSearch, FindsMatesAndScoresThemByDistance) {
  const auto queue = std::make_shared<TFakeQueue>();
  TTutorialEngine adapter(16, queue);

  const TFenPosition mateInOne = FromFEN("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  const TResult mate = SearchOnce(adapter, *queue, {mateInOne.Board}, White, OpponentLimits(opBest));
  EXPECT_TRUE(mate.Move == LegalMove(mateInOne, "a1a8"));
  EXPECT_EQ(mate.Score, 99998);

  // After Re8+ the defender is mated in two: the reply search must score
  // exactly at the inclusive bound 2N - 100001 of a mate in N = 2.
  const TFenPosition start = FromFEN("1r4k1/5ppp/8/8/8/8/4RPPP/4R1K1 w - - 0 1");
  TBoard after = start.Board;
  int side = start.Side;
  PlayMove(after, side, LegalMove(start, "e2e8"));
  // The search gets both positions, oldest first, together with the side to move in the last one.
  // The expected score is 4 - 100001 = -99997, negative because it is seen from the side being
  // mated.
  const TResult reply = SearchOnce(adapter, *queue, {start.Board, after}, side, JudgeLimits(6));
  EXPECT_EQ(reply.Score, 2 * 2 - 100001);
  EXPECT_TRUE(adapter.Shutdown(20000));
}

TEST(TutorialEngineSearch, TheEngineMovesTheAdaptiveLevel) {
  const auto searcher = MakeEngineSearcher(1);
  const TFenPosition winning = FromFEN("4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1");
  // White is two queens up, so an adaptive search at level 3 reports 2: winning lowers the level
  // by one.
  const TSearchAnswer ahead = RunAt(*searcher, winning.Board, White, {3, true, 1000, std::nullopt});
  EXPECT_GT(ahead.Score, 0);
  EXPECT_EQ(ahead.Level, 2);
  // The losing side starts at 99 and must stay there, neither dropping nor running past it.
  const TSearchAnswer behind = RunAt(*searcher, winning.Board, Black, {99, true, 200, std::nullopt});
  EXPECT_EQ(behind.Level, 99);
  const TSearchAnswer fixed = RunAt(*searcher, winning.Board, White, {3, false, 1000, std::nullopt});
  EXPECT_EQ(fixed.Level, 3);
}

TEST(TutorialEngineSearch, TheRunnerPlaysTheEnginesRepliesAndJudgesWithIt) {
  const auto queue = std::make_shared<TFakeQueue>();
  const auto adapter = std::make_shared<TTutorialEngine>(16, queue);
  std::vector<std::string> errors;
  TCourse course;
  // The raw string is closed and reopened around StartPositionFEN to splice the constant into the
  // JSON. The 100000 window is wider than the mate score of 99998 above, so the verdict on the
  // second step does not hinge on small differences in engine scores.
  ASSERT_TRUE(ParseCourseText(std::string(R"({"id": "c", "title": "C", "lessons": [{"id": "l", "title": "L",
      "objective": "O", "steps": [
        {"kind": "playOut", "text": "t", "fen": ")") +
                                  StartPositionFEN + R"(", "goal": "fullGame"},
        {"kind": "findMove", "text": "t", "fen": "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
         "acceptEngine": {"withinCp": 100000}}]}]})",
                              "T", errors, course));
  ASSERT_TRUE(errors.empty());
  TLessonRunner runner(course.Lessons.at(0), adapter);
  runner.Start();
  runner.MoveAttempted(Coord("e2e4"));
  ASSERT_EQ(runner.State(), rsOpponentMoving);
  ASSERT_TRUE(queue->ServeUntil([&] { return runner.State() != rsOpponentMoving; }, 60000));
  EXPECT_EQ(runner.State(), rsAwaitingInput);
  // White being to move again shows that the engine's reply was played, not merely received.
  EXPECT_EQ(runner.Side(), White);
  EXPECT_TRUE(runner.CanTakeBack());

  runner.Resign();
  runner.Next();
  // The findMove step lists no accepted moves of its own, so this move has to be judged by the
  // engine and the runner passes through rsEvaluating.
  runner.MoveAttempted(Coord("e1d1"));
  ASSERT_EQ(runner.State(), rsEvaluating);
  ASSERT_TRUE(queue->ServeUntil([&] { return runner.State() != rsEvaluating; }, 60000));
  EXPECT_EQ(runner.State(), rsStepComplete);
  EXPECT_TRUE(adapter->Shutdown(20000));
}
