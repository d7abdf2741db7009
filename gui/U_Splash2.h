// The start-up picture shown while the main window is prepared: the picture
// with a shine gliding over it and, when start-up found something to warn
// about, a plate with the warning. It fades out after a set time, or at once
// when the picture is clicked, and then runs what it was handed, once.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "U_TimeControl.h"

class QGraphicsOpacityEffect;
class QLabel;
class QTimer;
class TGlassSweep;

class TSplashForm : public QWidget {
 public:
  static constexpr int FadeMs = 500;

  // The timer and the fade read the millisecond tick.
  explicit TSplashForm(TTickSource tick);

  // Shows the splash with the warning (no plate for an empty one); onDone
  // runs once the splash has faded, durationMs later or after a click.
  void ShowStartup(int durationMs, const std::string& warning, std::function<void()> onDone);

  void Timer1Timer();
  void Image1Click();

  // Run once, from the event loop, after the picture was first painted: what
  // start-up still has to do waits here, so the splash is on screen first.
  std::function<void()> OnFirstPaint;

  bool Closing() const { return FClosing; }
  bool TimerEnabled() const { return FTimerEnabled; }
  double Opacity() const;
  QWidget* Image() const;
  // Null until a warning was first shown.
  QLabel* WarningLabel() const { return FWarningLabel; }
  bool WarningShown() const;
  TGlassSweep* Sweep() const { return FSweep; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BeginFade();
  void FadeAnimationFinish();
  void ShowWarning(const std::string& text);
  void Poll();

  std::function<void()> FOnDone;
  bool FClosing = false;
  QWidget* FWarningPlate = nullptr;
  QLabel* FWarningLabel = nullptr;
  TGlassSweep* FSweep = nullptr;

  TTickSource FTick;
  QLabel* FImage;
  QGraphicsOpacityEffect* FFade;
  // Serves the timer and the fade while either runs.
  QTimer* FPoll;
  bool FTimerEnabled = false;
  bool FPainted = false;
  uint64_t FTimerDue = 0;
  uint64_t FFadeStart = 0;
  double FFadeFrom = 1;
};
