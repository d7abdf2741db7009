// The arithmetic of the main window's board view: where the board goes, the
// cell of each square, the coordinates around it, the animation curve and
// paths, and the engine-match name plates. Pure functions, no widgets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "U_ChessTypes.h"

struct TPointF {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TPointF&, const TPointF&) = default;
};

struct TRectF {
  double Left = 0;
  double Top = 0;
  double Width = 0;
  double Height = 0;
  double Right() const { return Left + Width; }
  double Bottom() const { return Top + Height; }
  friend bool operator==(const TRectF&, const TRectF&) = default;
};

// The board's size in device pixels and its place in logical units.
struct TBoardPlacement {
  int Pixels = 0;  // a multiple of 8, at least 64
  TRectF Image;    // in the board area, on whole device pixels
};

// The board fitted into an area of width x height logical units at the
// display scale (device pixels per unit; 1 when not positive): 48 units less
// than the smaller side, in whole multiples of 8 device pixels, centred.
// BelowExtra units at the bottom of the area are kept free (the white name
// plate of a match below the file letters). Nothing when the board would be
// below 64 device pixels.
std::optional<TBoardPlacement> PlaceBoard(double width, double height, double scale, double belowExtra = 0);

// The room the white name plate of a match takes below the file letters.
inline constexpr double MatchPlateRoom = 22;

// Row 0 is the top row of the view, column 0 the left column.
struct TCell {
  int Row = 0;
  int Col = 0;
  friend bool operator==(const TCell&, const TCell&) = default;
};
TCell SquareToCell(int square, bool flipped);
int SquareAt(int row, int col, bool flipped);
// The cell under a point of the board image, each index clamped to 0..7.
TCell CellAt(double x, double y, double cellSize);
TPointF CellCentre(TCell cell, double cellSize);

// The label of the rank beside view row i (1..8 from the top) and of the file
// under view column i (1..8 from the left).
std::string CoordinateRank(int i, bool flipped);
std::string CoordinateFile(int i, bool flipped);
// Font size of the coordinates for a window of that height.
double CoordinateFontSize(double formHeight);

// 1 - (1 - t)^2 with t = elapsed / length clipped to 0..1.
double EaseOut(int64_t elapsedMs, int lengthMs);

// Squares as a set: bit s for square s.
using TSquareSet = uint64_t;
// The next square of the intro: the view's rows 7, 6, 5, 4 (bottom first),
// each from column 0; for the far side each square s is mirrored to 63 - s.
// Answers the first pending square that holds a piece, dropping the empty
// pending squares it passes; -1 when there is none.
int NextIntroSquare(TSquareSet& pending, const TBoard& board, bool flipped, bool farSide);
// Where a piece of the intro flies in from: beyond the board's corners, on
// the ray from the board's centre through its destination.
TPointF IntroStart(TPointF destination, TPointF centre, double cellSize);

// The engine-match name plates, black above the board and white below the
// file letters (which take the 24 units under the board), so that neither
// covers the other.
struct TPlates {
  std::string WhiteText;
  std::string BlackText;
  TRectF Black;
  TRectF White;
};
// Own and opponent names with their evaluations; in games of even index
// (not 0) the program plays Black.
TPlates PlaceMatchPlates(const TRectF& image, double areaHeight, const std::string& opponent,
                         const std::string& ownEval, const std::string& opponentEval, int gameIndex);
