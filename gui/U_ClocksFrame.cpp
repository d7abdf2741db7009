/*
 * Two panels show a white and a black clock, and a 100 ms timer keeps them current while the frame
 * is visible. UpdateClocks is the hub: it takes one tick, builds a reading per side from the clock
 * or from reported times, turns each into a text, colour and opacity, and stores that face in the
 * panel. Painting only uses what was stored, so a change of palette, times or size ends with
 * UpdateClocks. The helper functions keep no state; the frame holds the reported times and the
 * tick at which they arrived.
 */
#include "U_ClocksFrame.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <fmt/core.h>
#include <numbers>

namespace {

// LayoutClocks and the panel's paintEvent share the two margins, so the font size is worked out
// for the same space the time is drawn in.
constexpr double PanelGap = 8, TitleTopMargin = 6, TimeBottomMargin = 6;
constexpr TAlphaColor LowTimeRed = 0xFFFF3030;

QColor ToQColor(TAlphaColor c) { return QColor::fromRgba(c); }

}  // namespace

// Rounding up means zero appears only when no time is left: 1 ms gives "0:00.1". The two formats
// meet at ten seconds: 9950 ms becomes 100 tenths, "0:10.0", and 10000 ms becomes "0:10".
std::string ClockTimeText(int64_t ms) {
  ms = std::max<int64_t>(ms, 0);
  if (ms >= 10000) {
    const int64_t s = (ms + 999) / 1000;
    if (s < 3600) return fmt::format("{}:{:02d}", s / 60, s % 60);
    return fmt::format("{}:{:02d}:{:02d}", s / 3600, s / 60 % 60, s % 60);
  }
  const int64_t d = (ms + 99) / 100;
  return fmt::format("{}:{:02d}.{}", d / 600, d / 10 % 60, d % 10);
}

// The clamp keeps a p outside 0..1 from spilling into a neighbouring channel. White halfway to
// LowTimeRed has green 255 + 0.5 * (48 - 255) = 151.5, rounded to 152, giving FFFF9898.
TAlphaColor MixColour(TAlphaColor base, TAlphaColor target, double p) {
  TAlphaColor result = 0xFF000000;
  for (int shift : {16, 8, 0}) {
    const double from = (base >> shift) & 0xFF, to = (target >> shift) & 0xFF;
    const auto channel = static_cast<TAlphaColor>(std::clamp(std::nearbyint(from + p * (to - from)), 0.0, 255.0));
    result |= channel << shift;
  }
  return result;
}

double PulseOpacity(double p, uint64_t nowMs) {
  // The remainder is taken in integers, so a large tick loses no precision as a double. At p = 1
  // the opacity is 1 at tick 0 and 0.55 at tick 600.
  const double phase = 2 * std::numbers::pi * static_cast<double>(nowMs % 1200) / 1200;
  return 1 - 0.45 * p * p * (1 - std::cos(phase)) / 2;
}

TClocksLayout LayoutClocks(double width, double height) {
  TClocksLayout layout;
  layout.Half = (width - PanelGap) / 2;
  // A frame narrower than 10 pixels has no usable half; the result stays invalid and Layout then
  // keeps the former geometry.
  if (layout.Half < 1) return layout;
  layout.Valid = true;
  // The inner max keeps the upper bound from falling below 20 in a low frame; std::clamp requires
  // ordered bounds.
  layout.TitleHeight = std::clamp(height / 4, 20.0, std::max(20.0, height / 3));
  const double room = height - layout.TitleHeight - TimeBottomMargin - TitleTopMargin;
  // The smaller of the height and width limits wins. For 208 x 100, Half is 100 and room 63, so
  // 34.65 meets 23.33 and the font size is 23.33.
  layout.TimeFontSize = std::max(14.0, std::min(0.55 * room, (layout.Half - 16) / 3.6));
  return layout;
}

TClockFace ClockFace(const TClockReading& reading, bool white, const TBoardPalette& palette, uint64_t nowMs) {
  TClockFace face;
  face.Text = ClockTimeText(reading.Ms);
  if (reading.Flagged)
    face.Colour = white ? 0xFFFF0000 : 0xFFFF6464;
  else if (reading.Active)
    face.Colour = white ? palette.ActiveWhite : palette.ActiveBlack;
  else
    face.Colour = white ? 0xFF000000 : 0xFFFFFFFF;
  // A fallen flag outranks both the active colour and the pressure, so its red stays unmixed and
  // fully opaque.
  if (!reading.Flagged && reading.Pressure > 0) {
    face.Colour = MixColour(face.Colour, LowTimeRed, reading.Pressure);
    face.Opacity = PulseOpacity(reading.Pressure, nowMs);
  }
  return face;
}

// One clock: a rounded panel with its title and its time.
class TClockPanel : public QWidget {
 public:
  TClockPanel(QWidget* parent, const char* title, TAlphaColor stroke)
      : QWidget(parent), FTitle(QString::fromLatin1(title)), FStroke(stroke) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  TAlphaColor Fill = 0;
  TAlphaColor TitleColour = 0;
  TClockFace Face;
  double TitleHeight = 20;
  double FontSize = 14;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // The half-pixel inset centres the one-pixel outline on pixels and keeps it inside the widget.
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(panel, ToQColor(Fill));
    p.setPen(QPen(ToQColor(FStroke), 1));
    p.drawPath(panel);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(ToQColor(TitleColour));
    p.drawText(QRectF(0, TitleTopMargin, width(), TitleHeight), Qt::AlignCenter, FTitle);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setBold(true);
    // Qt accepts only a pixel size above zero.
    mono.setPixelSize(std::max(1, static_cast<int>(std::lround(FontSize))));
    p.setFont(mono);
    // Opacity is set after the panel and title are drawn, so only the time pulses.
    p.setOpacity(Face.Opacity);
    p.setPen(ToQColor(Face.Colour));
    const double top = TitleTopMargin + TitleHeight;
    p.drawText(QRectF(0, top, width(), height() - top - TimeBottomMargin), Qt::AlignCenter,
               QString::fromStdString(Face.Text));
  }

 private:
  QString FTitle;
  TAlphaColor FStroke;
};

TClocksFrame::TClocksFrame(QWidget* parent, TChessTimeControl& clock, TTickSource tick)
    : QWidget(parent),
      FClock(clock),
      FTick(std::move(tick)),
      FWhitePanel(new TClockPanel(this, "WHITE", 0x33000000)),
      FBlackPanel(new TClockPanel(this, "BLACK", 0x40FFFFFF)),
      FTimer(new QTimer(this)) {
  // The tick source must be callable from here on, and the referenced clock must outlive the
  // frame. ApplyPalette comes last because it refreshes both panels.
  FExternalSyncTick = FTick();
  FTimer->setInterval(100);
  connect(FTimer, &QTimer::timeout, this, [this] {
    if (isVisible()) UpdateClocks();
  });
  FTimer->start();
  ApplyPalette();
}

void TClocksFrame::ApplyPalette() {
  FWhitePanel->Fill = BoardPalette.LightPanel;
  FBlackPanel->Fill = BoardPalette.DarkPanel;
  FWhitePanel->TitleColour = BoardPalette.TitleOnLight;
  FBlackPanel->TitleColour = BoardPalette.TitleOnDark;
  UpdateClocks();
}

void TClocksFrame::SetExternalTimes(int64_t whiteMs, int64_t blackMs, int activeSide) {
  FUseExternalTimes = true;
  FExternalWhiteMs = std::max<int64_t>(whiteMs, 0);
  FExternalBlackMs = std::max<int64_t>(blackMs, 0);
  // Any side but 1 and -1 becomes 0, which matches neither panel, so both reported times stand
  // still.
  FExternalActiveSide = activeSide == 1 || activeSide == -1 ? activeSide : 0;
  FExternalSyncTick = FTick();
  UpdateClocks();
}

void TClocksFrame::ClearExternalTimes() {
  FUseExternalTimes = false;
  FExternalActiveSide = 0;
  FExternalSyncTick = FTick();
  UpdateClocks();
}

// The countdown is derived from the reported time and its arrival tick and is not written back, so
// repeated refreshes add no drift: 5000 ms reported at tick 1000 reads 2500 at tick 3500. Zero
// counts as a fallen flag, and the pressure of 0 leaves out the pulse.
TClockReading TClocksFrame::ExternalReading(int side, uint64_t now) const {
  int64_t ms = side > 0 ? FExternalWhiteMs : FExternalBlackMs;
  if (side == FExternalActiveSide) ms -= static_cast<int64_t>(now - FExternalSyncTick);
  ms = std::max<int64_t>(ms, 0);
  return {ms, ms == 0, side == FExternalActiveSide, 0};
}

void TClocksFrame::UpdateClocks() {
  const uint64_t now = FTick();
  TClockReading white, black;
  {
    // One hold of the monitor covers both sides' readings; it is released before the faces are
    // built.
    std::lock_guard lock(FClock.Monitor());
    if (FUseExternalTimes) {
      white = ExternalReading(1, now);
      black = ExternalReading(-1, now);
    } else {
      const int active = FClock.Running() ? FClock.ActiveSide() : 0;
      white = {FClock.RemainingMilliseconds(1), FClock.HasFlagged(1), active == 1, FClock.TimePressure(1)};
      black = {FClock.RemainingMilliseconds(-1), FClock.HasFlagged(-1), active == -1, FClock.TimePressure(-1)};
    }
  }
  FWhitePanel->Face = ClockFace(white, true, BoardPalette, now);
  FBlackPanel->Face = ClockFace(black, false, BoardPalette, now);
  FWhitePanel->update();
  FBlackPanel->update();
}

TClockFace TClocksFrame::Face(int side) const { return side > 0 ? FWhitePanel->Face : FBlackPanel->Face; }

void TClocksFrame::resizeEvent(QResizeEvent*) {
  Layout();
  UpdateClocks();
}

void TClocksFrame::Layout() {
  // The black panel takes the width left over after rounding: at width 209 White gets 100 pixels
  // and Black starts at 108 with 101.
  const TClocksLayout layout = LayoutClocks(width(), height());
  if (!layout.Valid) return;
  const int half = static_cast<int>(layout.Half);
  FWhitePanel->setGeometry(0, 0, half, height());
  FBlackPanel->setGeometry(half + static_cast<int>(PanelGap), 0, width() - half - static_cast<int>(PanelGap), height());
  for (TClockPanel* panel : {FWhitePanel, FBlackPanel}) {
    panel->TitleHeight = layout.TitleHeight;
    panel->FontSize = layout.TimeFontSize;
  }
}
