// The two chess clocks side by side in the sidebar: White's on a light panel,
// Black's on a dark one, the side to move in the palette's active colour, a
// fallen flag in red, a clock running low turning red and pulsing. It shows
// the global clock, or the times an outside engine match reports, refreshes
// itself ten times a second and never changes the clock.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "U_FormTheme.h"
#include "U_TimeControl.h"

class QTimer;

// "m:ss" or "h:mm:ss" from 10 s on (whole seconds rounded up), "m:ss.t"
// below (tenths rounded up).
std::string ClockTimeText(int64_t milliseconds);
// Red, green and blue each moved p of the way from base to target; alpha FF.
TAlphaColor MixColour(TAlphaColor base, TAlphaColor target, double p);
// The opacity of a clock under time pressure p (0..1): a pulse down to
// 1 - 0.45 p^2 every 1.2 s.
double PulseOpacity(double p, uint64_t nowMs);

// Where the panels and texts go in a frame of width x height.
struct TClocksLayout {
  bool Valid = false;
  double Half = 0;  // White's panel width
  double TitleHeight = 0;
  double TimeFontSize = 0;
};
TClocksLayout LayoutClocks(double width, double height);

// What one clock shows.
struct TClockFace {
  std::string Text;
  TAlphaColor Colour = 0;
  double Opacity = 1;
};
struct TClockReading {
  int64_t Ms = 0;
  bool Flagged = false;
  bool Active = false;
  double Pressure = 0;
};
// White's face (white = true) or Black's for the reading under the palette.
TClockFace ClockFace(const TClockReading& reading, bool white, const TBoardPalette& palette, uint64_t nowMs);

class TClockPanel;

class TClocksFrame : public QWidget {
  Q_OBJECT

 public:
  // Clock is the global clock; tick the millisecond tick of the display.
  TClocksFrame(QWidget* parent, TChessTimeControl& clock, TTickSource tick);

  void UpdateClocks();
  void ApplyPalette();
  void SetExternalTimes(int64_t whiteMs, int64_t blackMs, int activeSide);
  void ClearExternalTimes();

  // What each clock shows now (for the window's tests and the help pictures).
  TClockFace Face(int side) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();
  TClockReading ExternalReading(int side, uint64_t now) const;

  TChessTimeControl& FClock;
  TTickSource FTick;
  TClockPanel* FWhitePanel;
  TClockPanel* FBlackPanel;
  QTimer* FTimer;
  bool FUseExternalTimes = false;
  int64_t FExternalWhiteMs = 0;
  int64_t FExternalBlackMs = 0;
  int FExternalActiveSide = 0;
  uint64_t FExternalSyncTick = 0;
};
