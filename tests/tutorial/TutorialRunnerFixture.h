// A lesson runner over a fake engine that records every request and lets
// the test deliver the replies, with every event the runner raises logged.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../core/RulesFixture.h"
#include "U_TutorialLoader.h"
#include "U_TutorialRunner.h"

// Stands in for the engine and wraps a runner, so that a test can play through a lesson without a
// real search. A test writes its steps as JSON, passes them to Open, makes moves and answers the
// stored requests through Reply whenever it likes. The runner's callbacks copy what they receive
// into the fixture's fields, which the tests then compare. Open has to come before any use of
// Runner, which is null until then.
class TFakeTutorialEngine : public ITutorialEngine {
 public:
  struct TRequest {
    int Id;
    // The position to search comes last, after the earlier positions of the game.
    std::vector<TBoard> Positions;
    int Side;
    TEngineLimits Limits;
    TEngineDone Done;
  };

  // Nothing is answered inside the call. The callback is stored, so a test can look at the runner
  // while it waits. Ids start at 1 and rise by one.
  int Search(std::vector<TBoard> positions, int side, TEngineLimits limits, TEngineDone done) override {
    Requests.push_back({++LastId, std::move(positions), side, limits, std::move(done)});
    return LastId;
  }
  void Cancel() override { ++Cancels; }
  void NewGame() override { ++NewGames; }

  // Answers the newest request as the adapter would.
  void Reply(const TMove& move, int score) {
    ASSERT_FALSE(Requests.empty());
    const TRequest& request = Requests.back();
    request.Done(request.Id, move, score);
  }

  std::vector<TRequest> Requests;
  int LastId = 0;
  int Cancels = 0;
  int NewGames = 0;
};

// One lesson read from the JSON text of its steps.
inline TLesson LessonOf(const std::string& steps) {
  const std::string json = R"({"id": "c", "title": "C", "lessons": [{"id": "l", "title": "L", "objective": "O",
      "steps": [)" + steps +
                           "]}]}";
  std::vector<std::string> errors;
  TCourse course;
  EXPECT_TRUE(ParseCourseText(json, "T", errors, course));
  for (const std::string& error : errors) ADD_FAILURE() << error;
  return course.Lessons.empty() ? TLesson{} : course.Lessons[0];
}

class TutorialRunnerTest : public ::testing::Test {
 protected:
  std::shared_ptr<TFakeTutorialEngine> Engine = std::make_shared<TFakeTutorialEngine>();
  std::unique_ptr<TLessonRunner> Runner;
  std::vector<std::string> Log;
  std::vector<TOverlayItem> Overlays;
  TFeedbackMark Mark = fmNone;
  std::string Feedback;
  TBoard Shown{};
  std::vector<int> Completed;  // stars of each step completion
  int LessonStarsGot = -1;

  // Can be called several times in one test. The runner is replaced, but Engine with its requests
  // and Completed carry over, which is why tests read Completed.back().
  void Open(const std::string& steps, bool withEngine = true) {
    Runner = std::make_unique<TLessonRunner>(LessonOf(steps), withEngine ? Engine : nullptr);
    Runner->OnStepStarted = [this](int index) { Log.push_back("step " + std::to_string(index)); };
    Runner->OnPosition = [this](const TBoard& board, int, const TMove&, bool) {
      Shown = board;
      Log.push_back("position");
    };
    Runner->OnText = [this](const std::string& text) { Log.push_back("text " + text); };
    Runner->OnFeedback = [this](TFeedbackMark mark, const std::string& text) {
      Mark = mark;
      Feedback = text;
      Log.push_back("feedback " + std::to_string(mark));
    };
    Runner->OnOverlays = [this](const std::vector<TOverlayItem>& items) {
      Overlays = items;
      Log.push_back("overlays");
    };
    Runner->OnStepCompleted = [this](int, int stars) { Completed.push_back(stars); };
    Runner->OnLessonCompleted = [this](int stars) { LessonStarsGot = stars; };
    // The handlers are in place before Start, so the first step's events already fill Shown, Mark
    // and Overlays. Clearing the log afterwards leaves only what the test itself causes.
    Runner->Start();
    Log.clear();
  }

  void Move(std::string_view text) { Runner->MoveAttempted(Coord(text)); }

  TMove LegalOn(const std::string& fen, std::string_view text) { return LegalMove(FromFEN(fen), text); }
};

// keys is raw JSON: one or more further members of the step, spliced in after fen.
inline std::string FindMoveStep(const std::string& fen, const std::string& keys) {
  return R"({"kind": "findMove", "text": "t", "fen": ")" + fen + "\", " + keys + "}";
}

inline std::string PlayOutStep(const std::string& fen, const std::string& goal) {
  return R"({"kind": "playOut", "text": "t", "fen": ")" + fen + R"(", "goal": ")" + goal + "\"}";
}
