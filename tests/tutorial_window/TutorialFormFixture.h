// The tutorial window over a small test course, a fake clock, fake engine
// adapters (or the real one), a trace log and scripted message boxes.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../ui/ScriptedDialogs.h"
#include "../tutorial/TutorialRunnerFixture.h"
#include "U_Settings.h"
#include "U_TutorialBoard.h"
#include "U_TutorialForm.h"

inline constexpr const char* KingsFEN = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";

// A demonstration, an answer the engine judges, an answer from a list, and a
// lesson not written yet.
inline std::string TestCourse() {
  return std::string(R"({"id": "course1", "title": "Basics", "lessons": [
    {"id": "b.demo", "title": "Watch", "objective": "O", "steps": [
      {"kind": "demo", "fen": ")") +
         KingsFEN + R"(", "line": [{"move": "e1e2"}, {"move": "e8e7"}, {"move": "e2e3"}]}]},
    {"id": "b.judge", "title": "Judge", "objective": "O", "steps": [)" +
         FindMoveStep("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", R"("acceptEngine": {"withinCp": 30})") + R"(]},
    {"id": "b.find", "title": "Find", "objective": "O", "steps": [)" +
         FindMoveStep(KingsFEN, R"("accept": ["e1e2"])") + R"(]},
    {"id": "b.soon", "title": "Soon", "objective": "O", "planned": ["explain"]}]})";
}

class TutorialFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove(SettingsFileName());
    std::filesystem::remove(ProgressFileName());
  }

  // The window over the test course (and a faulty second course), a fake
  // clock, fake engine adapters and a trace log; shown, so that the board is
  // laid out and slides its moves.
  void Open(bool realEngine = false) {
    TTutorialSeams seams;
    if (!realEngine)
      seams.MakeEngine = [this] {
        Engines.push_back(std::make_shared<TFakeTutorialEngine>());
        return TTutorialEngineHandle{Engines.back(), [this](int timeoutMs) {
                                       ShutdownTimeouts.push_back(timeoutMs);
                                       return ShutdownAnswer;
                                     }};
      };
    seams.Courses = [this](std::string_view name) -> std::optional<std::string_view> {
      if (name == "TUTORIAL_COURSE1") return Course;
      if (name == "TUTORIAL_COURSE2") return std::string_view(R"({"id": "course2"})");
      return std::nullopt;
    };
    seams.Clock = [this] { return Now; };
    seams.Trace = [this](const std::string& line) { Trace.push_back(line); };
    seams.ProgressFile = ProgressFile;
    seams.ProgressWriter = ProgressWriter;
    seams.Dialogs = Dialogs;
    Form = std::make_unique<TTutorialForm>(std::move(seams));
    Form->PaceTimer()->stop();  // the test ticks it at the times it sets
    Form->show();
  }

  TFakeTutorialEngine& Engine() { return *Engines.back(); }
  void Move(std::string_view text) { Form->Board()->OnMoveAttempted(Coord(text)); }
  // Lets the board finish its slides at the current time.
  void Settle() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->Board()->Sliding(); }, 20000));
  }
  void TickAt(int64_t now) {
    Now = now;
    Form->TimerTick();
  }
  // The timer at Now + Ms, once the board's slides up to then are over.
  void SettledTick(int64_t ms) {
    Now += ms;
    Settle();
    Form->TimerTick();
  }
  void Key(Qt::Key key, QWidget* target = nullptr) { QTest::keyClick(target ? target : Form.get(), key); }

  std::string Course = TestCourse();
  std::string ProgressFile;
  TProgressWriter ProgressWriter;
  int64_t Now = 10000;
  bool ShutdownAnswer = true;
  std::vector<int> ShutdownTimeouts;
  std::vector<std::shared_ptr<TFakeTutorialEngine>> Engines;
  std::vector<std::string> Trace;
  std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
  std::unique_ptr<TTutorialForm> Form;
};
