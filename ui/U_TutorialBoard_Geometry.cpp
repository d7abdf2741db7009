/*
 * Computes the board's geometry without keeping state. LayoutBoard yields the cell size with which
 * BoardSquareRect and BoardSquareAt map squares to rectangles and points back to squares. Squares
 * run from 0 at a1 to 63 at h8, eight to a rank.
 */
#include "U_TutorialBoard_Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

QRectF BoardSquareRect(int square, double cell, bool inverted) {
  const int column = inverted ? 7 - FileOf(square) : FileOf(square);
  const int row = inverted ? RankOf(square) : 7 - RankOf(square);
  return QRectF(column * cell, row * cell, cell, cell);
}

int BoardSquareAt(QPointF point, double cell, bool inverted) {
  const double side = 8 * cell;
  // The right and bottom edges already count as outside. With a cell of 50, point (120, 30) is
  // column 2, row 0: square 58, or 5 when inverted.
  if (cell <= 0 || point.x() < 0 || point.y() < 0 || point.x() >= side || point.y() >= side) return NoSquare;
  const int column = std::clamp(int(point.x() / cell), 0, 7);
  const int row = std::clamp(int(point.y() / cell), 0, 7);
  return inverted ? row * 8 + (7 - column) : (7 - row) * 8 + column;
}

TBoardLayout LayoutBoard(double width, double height, double scale, int traySlots) {
  if (scale <= 0) scale = 1;
  const bool tray = traySlots > 0;
  // With a tray, board and band share the height: 608 leaves 560, and 560 / 1.12 gives a side of
  // 500 and a band of 60.
  const double side = tray ? std::min(width - BoardMargin, (height - BoardMargin) / (1 + TrayBandShare))
                           : std::min(width - BoardMargin, height - BoardMargin);
  TBoardLayout layout;
  if (side < MinBoardPixels) return layout;
  // Rounded down so that each cell is a whole number of device pixels: side 452 at scale 1.5 gives
  // 678, then 672, which is 448 units.
  const int pixels = int(side * scale) / 8 * 8;
  if (pixels < MinBoardPixels) return layout;
  const double b = pixels / scale;
  const double band = tray ? TrayBandShare * b : 0;
  const double left = int((width - b) / 2 * scale) / scale;
  const double top = int((height - b - band) / 2 * scale) / scale;
  layout.Pixels = pixels;
  layout.Board = QRectF(left, top, b, b);
  layout.Cell = b / 8;
  if (tray) {
    // Up to eight slots get the band's full height; from nine on they shrink to fit the board's
    // width.
    const double slot = std::min(band, b / traySlots);
    const double x0 = left + (b - traySlots * slot) / 2;
    for (int i = 0; i < traySlots; ++i) layout.TraySlots.emplace_back(x0 + i * slot, top + b + TrayGap, slot, slot);
  }
  return layout;
}

std::string RankLabel(int row, bool inverted) { return std::to_string(inverted ? row + 1 : 8 - row); }

std::string FileLabel(int column, bool inverted) {
  return std::string(1, char(inverted ? 'h' - column : 'a' + column));
}

std::array<int, 4> PickerSquares(int to, int pawn) {
  const int step = pawn > 0 ? 8 : -8;
  // A White pawn reaching 60 gets 60, 52, 44, 36; a Black one reaching 4 gets 4, 12, 20, 28.
  return {to, to - step, to - 2 * step, to - 3 * step};
}

bool OpensPromotionPicker(int piece, int to, uint64_t targets) {
  // The range test comes first because a shift by a negative count or by 64 and more is undefined.
  if (to < 0 || to > 63 || !(targets & (uint64_t{1} << to))) return false;
  return (piece == Pawn && to >= 56) || (piece == -Pawn && to <= 7);
}

std::vector<TTraySlot> CountTray(const std::vector<int8_t>& pieces) {
  static constexpr std::array<int8_t, 12> order = {King,  Queen,  Rook,  Bishop,  Knight,  Pawn,
                                                   -King, -Queen, -Rook, -Bishop, -Knight, -Pawn};
  std::vector<TTraySlot> tray;
  for (int8_t kind : order) {
    const int count = int(std::count(pieces.begin(), pieces.end(), kind));
    if (count > 0) tray.push_back({kind, count});
  }
  return tray;
}

double SlideEase(double t) { return 1 - (1 - t) * (1 - t); }

float PulsePhaseAt(int64_t elapsedMs) {
  constexpr int64_t half = 700;
  // The second modulo brings negative times into the cycle: -100 becomes 1300.
  const int64_t inCycle = ((elapsedMs % (2 * half)) + 2 * half) % (2 * half);
  const double u = double(inCycle <= half ? inCycle : 2 * half - inCycle) / half;
  return float(1 - std::cos(u * std::numbers::pi / 2));
}
