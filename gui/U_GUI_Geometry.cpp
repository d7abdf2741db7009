/*
 * Computes the board view's places, labels, curves and paths from its arguments alone.
 * SquareToCell and SquareAt are inverses for the same flipped value, which drawing and mouse input
 * both rely on.
 */
#include "U_GUI_Geometry.h"

#include <algorithm>
#include <cmath>

std::optional<TBoardPlacement> PlaceBoard(double width, double height, double scale, double belowExtra) {
  height -= belowExtra;
  const double available = std::min(width, height) - 48;
  if (available < 64) return std::nullopt;
  // Written as a negation so that NaN is replaced too.
  if (!(scale > 0)) scale = 1;
  // Whole cells need a multiple of 8: an 800 x 600 area at scale 1.25 leaves 552 units, or 690
  // pixels, cut to 688, a side of 550.4 units.
  const int pixels = static_cast<int>(std::trunc(available * scale)) / 8 * 8;
  if (pixels < 64) return std::nullopt;
  const double side = pixels / scale;
  const double left = std::trunc((width - side) / 2 * scale) / scale;
  const double top = std::trunc((height - side) / 2 * scale) / scale;
  return TBoardPlacement{pixels, {left, top, side, side}};
}

// Square 0 is A1 and 63 is H8. Square 12 (E2) is row 6, column 4, or row 1, column 3 when flipped.
TCell SquareToCell(int square, bool flipped) {
  if (flipped) return {square / 8, 7 - square % 8};
  return {7 - square / 8, square % 8};
}

int SquareAt(int row, int col, bool flipped) {
  const int square = (7 - row) * 8 + col;
  return flipped ? 63 - square : square;
}

TCell CellAt(double x, double y, double cellSize) {
  const auto index = [cellSize](double v) {
    // Avoids dividing by zero before the board has a size.
    if (!(cellSize > 0)) return 0;
    return std::clamp(static_cast<int>(std::trunc(v / cellSize)), 0, 7);
  };
  return {index(y), index(x)};
}

TPointF CellCentre(TCell cell, double cellSize) { return {(cell.Col + 0.5) * cellSize, (cell.Row + 0.5) * cellSize}; }

std::string CoordinateRank(int i, bool flipped) { return std::to_string(flipped ? i : 9 - i); }

std::string CoordinateFile(int i, bool flipped) {
  // '@' precedes 'A' and 'I' follows 'H', so i = 1 gives A, or H when flipped.
  return std::string(1, static_cast<char>(flipped ? 'I' - i : '@' + i));
}

double CoordinateFontSize(double formHeight) { return std::trunc(formHeight / 75) + 3; }

double EaseOut(int64_t elapsedMs, int lengthMs) {
  // A length of zero counts as finished at once.
  double t = lengthMs > 0 ? static_cast<double>(elapsedMs) / lengthMs : 1;
  t = std::clamp(t, 0.0, 1.0);
  return 1 - (1 - t) * (1 - t);
}

int NextIntroSquare(TSquareSet& pending, const TBoard& board, bool flipped, bool farSide) {
  for (int row = 7; row >= 4; --row) {
    for (int col = 0; col < 8; ++col) {
      int square = SquareAt(row, col, flipped);
      if (farSide) square = 63 - square;
      const TSquareSet bit = TSquareSet{1} << square;
      if (!(pending & bit)) continue;
      // The bit stays set; the caller clears it when the piece has landed, and until then the same
      // square is answered again.
      if (board[square] != 0) return square;
      pending &= ~bit;
    }
  }
  return -1;
}

TPointF IntroStart(TPointF destination, TPointF centre, double cellSize) {
  const double dx = destination.X - centre.X, dy = destination.Y - centre.Y;
  const double length = std::hypot(dx, dy);
  // Half the diagonal of a square board plus one cell: a centre at 200 with cells of 50 gives
  // about 333.
  const double reach = centre.X * std::sqrt(2.0) + cellSize;
  // The centre itself gives no direction, so the piece comes from straight above.
  if (length <= 0) return {centre.X, centre.Y - reach};
  return {centre.X + dx / length * reach, centre.Y + dy / length * reach};
}

TPlates PlaceMatchPlates(const TRectF& image, double areaHeight, const std::string& opponent,
                         const std::string& ownEval, const std::string& opponentEval, int gameIndex) {
  const auto withEval = [](std::string name, const std::string& eval) {
    if (!eval.empty()) name += "  (" + eval + ")";
    return name;
  };
  const std::string own = withEval("The Vessick Tarvel", ownEval);
  const std::string other = withEval(opponent, opponentEval);
  // Games 0 and 1 give the program White, game 2 Black.
  const bool programIsBlack = gameIndex != 0 && gameIndex % 2 == 0;
  TPlates plates;
  plates.WhiteText = "White: " + (programIsBlack ? other : own);
  plates.BlackText = "Black: " + (programIsBlack ? own : other);
  // Both plates are clamped to stay inside the area when there is little room around the board.
  plates.Black = {image.Left - 3, std::max(0.0, image.Top - 22), image.Width + 6, 20};
  plates.White = {image.Left - 3, std::min(areaHeight - 20, image.Bottom() + 24), image.Width + 6, 20};
  return plates;
}
