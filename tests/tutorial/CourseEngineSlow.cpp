// The engine checks of the course files: every answer a find-move step
// accepts, and the engine's own best move of a mate in N, must pass the
// judging the lesson runner does, with the real engine at the runner's
// limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CourseLint.h"
#include "U_LocalGameRules.h"
#include "U_TutorialEngine.h"
#include "U_TutorialLoader.h"

namespace {

std::string Name(const TBoard& board, const TMove& move) {
  const TCoordMove coord = MoveToCoord(board, move);
  std::string text = SquareToText(coord.FromSquare) + SquareToText(coord.ToSquare);
  if (coord.Promotion != 0) text += " nbrq"[coord.Promotion - 1];
  return text;
}

// Each step is judged by an engine of its own, as a learner opening the
// lesson meets it: the verdicts then do not hang on the steps before.
class TEngineLint {
 public:
  explicit TEngineLint(std::vector<std::string>& faults) : FFaults(faults) {}

  void Run(const std::string& resource, const TCourse& course) {
    for (const TLesson& lesson : course.Lessons) {
      for (size_t index = 0; index < lesson.Steps.size(); ++index) {
        const TLessonStep& step = lesson.Steps[index];
        if (step.Kind != skFindMove) continue;
        FPrefix = StepPlace(resource, lesson, index);
        FSearcher = MakeEngineSearcher(16);
        if (step.EngineAccept == eaMateIn && step.EngineValue >= 2) CheckMate(step);
        if (step.EngineAccept == eaWithinCp) CheckWithin(step);
      }
    }
  }

 private:
  TSearchAnswer Search(const TBoard& board, int side, int level) {
    TEngineRequest request;
    request.Positions = {board};
    request.Side = side;
    request.Limits = JudgeLimits(level);
    return FSearcher->Run(request);
  }

  // The score of the best reply once Move is played, for the side replying.
  int ReplyScore(const TLessonStep& step, const TMove& move, int level) {
    TBoard after = step.Board;
    int side = step.SideToMove;
    PlayMove(after, side, move);
    return Search(after, side, level).Score;
  }

  std::vector<TMove> AcceptedMoves(const TLessonStep& step) {
    std::vector<TMove> moves;
    for (const TCoordMove& coord : step.Accept) {
      TMove move;
      if (FindLegalMove(step.Board, step.SideToMove, coord, move)) moves.push_back(move);
    }
    return moves;
  }

  void CheckMate(const TLessonStep& step) {
    const int moves = step.EngineValue;
    const int level = 2 * moves + 2;
    const int64_t bound = 2 * static_cast<int64_t>(moves) - 100001;
    const std::string mate = " does not keep the mate in " + std::to_string(moves) + " (reply score ";
    for (const TMove& move : AcceptedMoves(step)) {
      const int score = ReplyScore(step, move, level);
      if (score > bound) Fail("accept move " + Name(step.Board, move) + mate + std::to_string(score) + ")");
    }
    const TSearchAnswer best = Search(step.Board, step.SideToMove, level);
    if (best.Move.IsNone()) {
      Fail("the engine finds no move");
      return;
    }
    const int score = ReplyScore(step, best.Move, level);
    if (score > bound)
      Fail("the engine's best move " + Name(step.Board, best.Move) + mate + std::to_string(score) + ")");
  }

  void CheckWithin(const TLessonStep& step) {
    const TSearchAnswer best = Search(step.Board, step.SideToMove, 8);
    for (const TMove& move : AcceptedMoves(step)) {
      if (move == best.Move) continue;
      const int64_t loss = static_cast<int64_t>(best.Score) + ReplyScore(step, move, 7);
      if (loss > step.EngineValue) {
        Fail("accept move " + Name(step.Board, move) + " is " + std::to_string(loss) + " centipawns below the best " +
             Name(step.Board, best.Move) + " (at most " + std::to_string(step.EngineValue) + ")");
      }
    }
  }

  void Fail(const std::string& message) { FFaults.push_back(FPrefix + message); }

  std::shared_ptr<ITutorialSearcher> FSearcher;
  std::vector<std::string>& FFaults;
  std::string FPrefix;
};

TEST(CourseEngine, EveryEngineJudgedAnswerOfTheCoursesPasses) {
  std::vector<std::string> errors;
  const std::vector<TCourse> courses = LoadAllCourses(EmbeddedCourseResource, errors);
  ASSERT_EQ(Joined(errors), "");
  std::vector<std::string> faults;
  TEngineLint lint(faults);
  for (size_t i = 0; i < courses.size(); ++i) lint.Run(CourseResourceNames[i], courses[i]);
  EXPECT_EQ(Joined(faults), "");
}

TEST(CourseEngine, AnswersTheEngineWouldRejectAreNamed) {
  struct TFixture {
    const char* Name;
    const char* Step;
    const char* Fault;
  };
  // King f6 and rook a1 against king h8: Kg6 and Kf7 mate in two, Ra2 only in
  // three. Rook h4 takes the rook a4 for nothing; Rh5 leaves it.
  const std::vector<TFixture> fixtures = {
      {"mate in 2 whose accept move mates in 3",
       R"({"kind": "findMove", "text": "t", "fen": "7k/8/5K2/8/8/8/8/R7 w - - 0 1", "accept": ["f6g6", "a1a2"],
           "acceptEngine": {"mateIn": 2}})",
       "accept move a1a2 does not keep the mate in 2 (reply score "},
      {"accept move far below the best",
       R"({"kind": "findMove", "text": "t", "fen": "4k3/8/8/8/r6R/8/8/4K3 w - - 0 1", "accept": ["h4a4", "h4h5"],
           "acceptEngine": {"withinCp": 50}})",
       "accept move h4h5 is"},
  };
  for (const TFixture& fixture : fixtures) {
    std::vector<std::string> errors;
    TCourse course;
    const std::string text = std::string(R"({"id": "c", "title": "C", "lessons": [{"id": "l", "title": "L",
        "objective": "O", "steps": [)") +
                             fixture.Step + "]}]}";
    ASSERT_TRUE(ParseCourseText(text, "R", errors, course)) << fixture.Name;
    ASSERT_EQ(Joined(errors), "") << fixture.Name;
    std::vector<std::string> faults;
    TEngineLint(faults).Run("R", course);
    ASSERT_EQ(faults.size(), 1u) << fixture.Name << "\n" << Joined(faults);
    EXPECT_EQ(faults[0].rfind(std::string("R: lesson \"l\", step 1: ") + fixture.Fault, 0), 0u) << fixture.Name << "\n"
                                                                                                << faults[0];
  }
}

}  // namespace
