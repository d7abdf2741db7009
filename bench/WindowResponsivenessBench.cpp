// How long the window stops answering while a person uses it: the whole
// program started as a person starts it (offscreen, with a fresh home
// folder), then a scripted session: the splash clicked at once, a new game,
// 40 of the person's moves against the engine at the easiest level, every
// board style, the review of the game, the lessons' home and one lesson, and
// a match of two games against fairymax through cutechess-cli. A timer asks
// the main thread's event loop for a turn every 10 ms; how late each turn
// comes is a gap a person feels. Prints, per step, the worst gaps, the main
// thread's processor time and the wall time, the most processor time the main
// thread spent between two turns, then the worst gap of all.
// Run it on one core, as a busy machine gives the window:
//   taskset -c 3 build/bin/bench_window_responsiveness [moves]
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <time.h>

#include "U_ChessTypes.h"
#include "U_CommandLine.h"
#include "U_Engine.h"
#include "U_GUI.h"
#include "U_GUIProgram.h"
#include "U_GUI_Geometry.h"
#include "U_GameController.h"
#include "U_LocalGameRules.h"
#include "U_ProgramWindows.h"
#include "U_Settings.h"
#include "U_Splash2.h"
#include "U_Startup.h"
#include "U_TutorialForm.h"
#include "U_TutorialHome.h"

namespace fs = std::filesystem;

namespace {

constexpr int TurnMs = 10;
constexpr const char* CuteChess = "/work/shared/tools/cutechess-cli";
constexpr const char* Fairymax = "/usr/games/fairymax";

double MainThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The lateness of the main thread's turns, kept per step of the session.
class TGapMeter {
 public:
  struct TStep {
    std::string Name;
    std::vector<double> Gaps;   // lateness of every turn, ms
    double WorstTurnCpuMs = 0;  // the most processor time between two turns
    std::string WorstTurnEnd;   // when that turn came, on the monotonic clock
    double CpuMs = 0;
    double WallMs = 0;
  };

  TGapMeter() {
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(TurnMs);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Turn(); });
  }

  void Begin(const std::string& name) {
    if (!FTimer.isActive()) FTimer.start();
    Close();
    FSteps.push_back({});
    FSteps.back().Name = name;
    FStepCpu = MainThreadCpuMs();
    FStepWall.start();
    FLast.start();
    FLastCpu = FStepCpu;
  }

  void Close() {
    if (FSteps.empty() || FSteps.back().WallMs > 0) return;
    Turn();
    FSteps.back().CpuMs = MainThreadCpuMs() - FStepCpu;
    std::fprintf(stderr, "most processor time between two turns in \"%s\": %.0f ms, ending at %s\n",
                 FSteps.back().Name.c_str(), FSteps.back().WorstTurnCpuMs, FSteps.back().WorstTurnEnd.c_str());
    FSteps.back().WallMs = static_cast<double>(FStepWall.nsecsElapsed()) / 1e6;
  }

  void Report() const {
    std::printf("%-34s %8s %8s %8s  %s\n", "step", "wall ms", "cpu ms", "turn cpu",
                "worst gaps (ms late), turns over 100 ms");
    double worst = 0, worstCpu = 0;
    std::string worstStep;
    int over = 0;
    for (const TStep& step : FSteps) {
      std::vector<double> gaps = step.Gaps;
      std::sort(gaps.rbegin(), gaps.rend());
      const auto late = static_cast<int>(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 100; }));
      over += late;
      std::string worstGaps;
      for (size_t i = 0; i < std::min<size_t>(5, gaps.size()); ++i) worstGaps += fmt::format("{:6.0f}", gaps[i]);
      std::printf("%-34s %8.0f %8.0f %8.0f  %s  (%d)\n", step.Name.c_str(), step.WallMs, step.CpuMs,
                  step.WorstTurnCpuMs, worstGaps.c_str(), late);
      worstCpu = std::max(worstCpu, step.WorstTurnCpuMs);
      if (!gaps.empty() && gaps[0] > worst) {
        worst = gaps[0];
        worstStep = step.Name;
      }
    }
    std::printf(
        "worst gap %.0f ms in \"%s\"; %d turns over 100 ms late; at most %.0f ms of the main thread's "
        "processor time between two turns\n",
        worst, worstStep.c_str(), over, worstCpu);
  }

 private:
  // A long gap, and the turn of each step after the most processor time, are
  // also told with when they ended on the monotonic clock, for a profile
  // recorded on that clock (perf record -k CLOCK_MONOTONIC). The processor
  // time the main thread spent between two turns is the gap's part that load
  // on the machine does not inflate.
  void Turn() {
    const double since = static_cast<double>(FLast.nsecsElapsed()) / 1e6;
    FLast.start();
    const double cpu = MainThreadCpuMs();
    const double spent = cpu - FLastCpu;
    FLastCpu = cpu;
    if (FSteps.empty()) return;
    const double gap = std::max(0.0, since - TurnMs);
    FSteps.back().Gaps.push_back(gap);
    if (gap <= 100 && spent <= FSteps.back().WorstTurnCpuMs) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string end = fmt::format("{}.{:06}", now.tv_sec, now.tv_nsec / 1000);
    if (spent > FSteps.back().WorstTurnCpuMs) {
      FSteps.back().WorstTurnCpuMs = spent;
      FSteps.back().WorstTurnEnd = end;
    }
    if (gap > 100)
      std::fprintf(stderr, "gap of %.0f ms (%.0f ms of processor time) ending at %s in \"%s\"\n", gap, spent,
                   end.c_str(), FSteps.back().Name.c_str());
  }

  QTimer FTimer;
  QElapsedTimer FLast, FStepWall;
  double FStepCpu = 0, FLastCpu = 0;
  std::vector<TStep> FSteps;
};

// Serves the events until done holds; false after the limit.
bool Wait(const std::function<bool()>& done, int limitMs = 120000) {
  QElapsedTimer since;
  since.start();
  while (!done()) {
    if (since.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void Settle(int ms) {
  QElapsedTimer since;
  since.start();
  Wait([&] { return since.elapsed() >= ms; });
}

// Runs the action on the modal window once one is open.
void WhenModal(std::function<void(QWidget&)> action) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, action = std::move(action)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    action(*modal);
  });
  poll->start();
}

// Answers the window's questions as the script says; anything not scripted is
// answered Yes, and a message is only printed.
class TScriptDialogs : public TDialogSeam {
 public:
  std::deque<int> Answers;
  std::deque<std::vector<std::string>> Typed;
  std::deque<std::string> Files;
  std::vector<std::string> Told;

  void Information(const std::string& text) override {
    Told.push_back(text);
    std::fprintf(stderr, "told: %s\n", text.substr(0, text.find('\n')).c_str());
  }
  int Question(const std::string& text, TMsgDlgButtons) override {
    std::fprintf(stderr, "asked: %s\n", text.substr(0, text.find('\n')).c_str());
    return Take(Answers, static_cast<int>(mrYes));
  }
  bool Input(const std::string&, const std::string&, const std::vector<std::string>&,
             std::vector<std::string>& values) override {
    if (Typed.empty()) return false;
    values = Take(Typed, {});
    return true;
  }
  std::string OpenFile(const std::string&, const std::string&, const std::string& = {}) override {
    return Take(Files, {});
  }
  std::string SaveFile(const std::string&, const std::string&, const std::string&) override { return {}; }

 private:
  template <typename T>
  static T Take(std::deque<T>& queue, T otherwise) {
    if (queue.empty()) return otherwise;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }
};

QPoint SquareAt(const TGUIForm& form, int square) {
  const double cell = form.BoardImage()->width() / 8.0;
  const TPointF centre = CellCentre(SquareToCell(square, GUIBoardFlipped), cell);
  return {static_cast<int>(centre.X), static_cast<int>(centre.Y)};
}

// The person's move dragged with the mouse: one of the legal moves, chosen
// by the seeded generator, never a promotion (it would ask for the piece).
bool DragAMove(TGUIForm& form, std::mt19937& random) {
  TGameController& game = form.Game();
  std::vector<TMove> moves = LegalMoves(game.Board, form.Engine().Player);
  std::erase_if(moves, [&](const TMove& move) { return move.Piece != game.Board[move.From]; });
  if (moves.empty()) return false;
  const TMove move = moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(random)];
  QWidget* board = form.BoardImage();
  const QPoint to = SquareAt(form, move.To);
  QTest::mousePress(board, Qt::LeftButton, {}, SquareAt(form, move.From));
  QTest::mouseMove(board, to);
  QTest::mouseRelease(board, Qt::LeftButton, {}, to);
  return true;
}

bool PersonToMove(TGUIForm& form) {
  return form.Game().CanPlayerMove() && form.Game().SideIsHuman(form.Engine().Player) && !form.DragImage()->isVisible();
}

void NewGame(TGUIForm& form) {
  WhenModal([](QWidget& dialog) {
    Settle(300);
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  form.NewGameCommand();
}

class TSession {
 public:
  TSession(TScriptDialogs& dialogs, int moves) : FDialogs(dialogs), FMoves(moves) {}

  // Runs before the splash is shown: the meter starts, and the script runs
  // from the event loop's first timer turn.
  void Start(TProgramForms& forms) {
    FMeter.Begin("start: splash shown");
    FScript.setSingleShot(true);
    QObject::connect(&FScript, &QTimer::timeout, [this, &forms] { Run(forms); });
    FScript.start(0);
  }

 private:
  void Run(TProgramForms& forms) {
    Wait([&] { return forms.Splash->isVisible(); });
    Settle(50);
    FMeter.Begin("splash clicked -> main window");
    QTest::mouseClick(forms.Splash->Image(), Qt::LeftButton);
    Wait([&] { return forms.Main && forms.Main->Revealed(); });
    TGUIForm& form = *forms.Main;
    FMeter.Begin("intro glide");
    Wait([&] { return form.IntroPending() == 0; });
    Settle(500);

    FMeter.Begin("new game");
    form.MenuAction("1 - Easiest")->trigger();
    NewGame(form);
    Settle(300);
    PlayGame(form);

    for (int style : {1, 2, 3, 4, 0}) {
      FMeter.Begin(fmt::format("board style {}", style));
      form.ApplyBoardStyle(style);
      Settle(1500);
    }

    Review(form);
    Lessons(form);
    Match(form);

    FMeter.Begin("quit");
    form.close();
    FMeter.Close();
    FMeter.Report();
    std::fflush(stdout);
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  }

  void PlayGame(TGUIForm& form) {
    std::mt19937 random(20261216);
    FMeter.Begin("game: 40 moves");
    for (int played = 0; played < FMoves;) {
      if (!Wait([&] { return PersonToMove(form) || form.Engine().GameOver; })) {
        std::fprintf(stderr, "the person never got the move\n");
        return;
      }
      if (form.Engine().GameOver) {
        FMeter.Begin("game: another new game");
        NewGame(form);
        Settle(300);
        FMeter.Begin("game: moves");
        continue;
      }
      if (!DragAMove(form, random)) return;
      ++played;
    }
    Wait([&] { return PersonToMove(form) || form.Engine().GameOver; });
  }

  void Review(TGUIForm& form) {
    FMeter.Begin("review: first opening");
    WhenModal([this](QWidget& review) {
      Settle(1500);
      FMeter.Begin("review: stepping through moves");
      for (int i = 0; i < 30; ++i) {
        QTest::keyClick(&review, Qt::Key_Left);
        Settle(150);
      }
      Settle(3000);
      FMeter.Begin("review: closing");
      QTest::keyClick(&review, Qt::Key_Escape);
      if (review.isVisible()) review.close();
    });
    form.ReviewCurrentGame();
    Settle(500);
  }

  void Lessons(TGUIForm& form) {
    FMeter.Begin("lessons: home");
    WhenModal([this](QWidget& window) {
      Settle(1500);
      auto* tutorial = dynamic_cast<TTutorialForm*>(&window);
      if (tutorial && !tutorial->Home()->Flows().empty() && !tutorial->Home()->Flows()[0]->Cards().empty()) {
        FMeter.Begin("lessons: one lesson");
        QTest::mouseClick(tutorial->Home()->Flows()[0]->Cards()[0], Qt::LeftButton);
        Settle(3000);
      }
      FMeter.Begin("lessons: closing");
      window.close();
    });
    form.LearnClick();
    Settle(500);
  }

  void Match(TGUIForm& form) {
    FMeter.Begin("match: two games");
    if (!fs::exists(CuteChess) || !fs::exists(Fairymax)) {
      std::fprintf(stderr, "no match: %s or %s is missing\n", CuteChess, Fairymax);
      return;
    }
    FDialogs.Files = {CuteChess, Fairymax};
    FDialogs.Answers = {mrNo};  // fairymax speaks xboard
    FDialogs.Typed = {{"2"}, {"10+0.1"}};
    form.MenuAction("Play engine match with CuteChess CLI...")->trigger();
    Wait([&] { return form.Match.ProcessHandle != 0; }, 10000);
    if (!Wait([&] { return form.Match.ProcessHandle == 0; }, 600000)) std::fprintf(stderr, "the match did not end\n");
    Settle(500);
  }

  TScriptDialogs& FDialogs;
  TGapMeter FMeter;
  QTimer FScript;
  int FMoves;
};

}  // namespace

int main(int argc, char** argv) {
  const int moves = argc > 1 ? std::atoi(argv[1]) : 40;
  const fs::path home = fs::temp_directory_path() / fmt::format("vessick-responsiveness-{}", getpid());
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int code = 0;
  {
    char* programArguments[] = {argv[0], nullptr};
    SetCommandLineArguments(1, programArguments);
    StartProgram(CommandLineArguments());
    WriteBoolSetting("WelcomeTourShown", true);
    TScriptDialogs dialogs;
    TSession session(dialogs, moves);
    TProgramDriver driver;
    driver.Dialogs = &dialogs;
    driver.OnStart = [&session](TProgramForms& forms) { session.Start(forms); };
    int one = 1;
    code = RunWindowProgram(one, programArguments, MakeWindowServices(), StartupStatusMessage, driver);
  }
  fs::remove_all(home);
  return code;
}
