// The real main window offscreen over the shared engine and the global clock,
// with scripted dialogs and a tick the test moves on itself.
#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "GameControllerFixture.h"
#include "../ui/ScriptedDialogs.h"
#include "U_ClocksFrame.h"
#include "U_EngineComputerPlayer.h"
#include "U_FEN.h"
#include "U_GUI.h"
#include "U_HistoryFrame.h"
#include "U_QtMainThreadQueue.h"
#include "U_Settings.h"

// The image without its alpha channel, for comparing pictures by their pixels.
inline QImage Opaque(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

class GUIFormTest : public ::testing::Test {
 protected:
  TEngine& engine = SharedTestEngine();
  TChessTimeControl& clock = GlobalTimeControl();
  TQtMainThreadQueue queue;
  TEngineComputerPlayer computer{engine, clock};
  TScriptedDialogs dialogs;
  uint64_t tick = 1'000'000;
  std::unique_ptr<TGUIForm> form;

  void SetUp() override {
    std::filesystem::remove_all(SettingsFileName());
    GUIBoardFlipped = false;
    GUICustomLight = 0xFFEEEED2;
    GUICustomDark = 0xFF769656;
    clock.ConfigureSuddenDeath(600000);
    clock.StartGame(White);
    engine.SetSearchNodeLimit(3000);
  }

  void TearDown() override {
    if (form) form->Game().CloseQuery(nullptr);
    form.reset();
    engine.SetSearchNodeLimit(0);
    std::filesystem::remove_all(SettingsFileName());
  }

  TGUIForm& Create() {
    form = std::make_unique<TGUIForm>(
        TGUIServices{engine, clock, queue, computer, &dialogs, [this] { return tick; }, nullptr});
    return *form;
  }

  // The window shown, a new game started, the intro cut short by no click.
  TGUIForm& Open() {
    Create();
    form->resize(1100, 790);
    form->RevealAfterSplash();
    form->Game().NewGame();
    form->Game().Go();
    return *form;
  }

  // Serves the events, moving the tick on, until done holds; false after a
  // limit that only catches a hang.
  bool WaitFor(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > limitMs) return false;
      tick += 20;
      QTest::qWait(5);
    }
    return true;
  }

  bool WaitIdle() {
    return WaitFor([this] { return !form->Busy() && !form->Game().Animating() && !form->DragImage()->isVisible(); });
  }

  QPoint At(const char* square) const { return At(*form, square); }
  static QPoint At(const TGUIForm& window, const char* square) {
    const double cell = window.BoardImage()->width() / 8.0;
    const TPointF centre = CellCentre(SquareToCell(Sq(square), GUIBoardFlipped), cell);
    return QPoint(static_cast<int>(centre.X), static_cast<int>(centre.Y));
  }

  void Drag(const char* from, QPoint to) {
    QWidget* image = form->BoardImage();
    QTest::mousePress(image, Qt::LeftButton, {}, At(from));
    QTest::mouseMove(image, to);
    QTest::mouseRelease(image, Qt::LeftButton, {}, to);
  }
  void Drag(const char* from, const char* to) { Drag(from, At(to)); }

  // Starts the game from the position with the sides given.
  void Position(const std::string& fen, bool whiteComputer, bool blackComputer) {
    TGameController& game = form->Game();
    game.WhiteIsComputer = whiteComputer;
    game.BlackIsComputer = blackComputer;
    game.ApplyClockRoles();
    StartGameAt(engine, game, fen);
    form->ShowPosition(game.Board);
  }
};
