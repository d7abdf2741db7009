// The arithmetic of the tutorial board, free of widgets: where the board,
// its cells and the tray slots lie, which square a point falls on, the
// coordinate labels, the promotion picker's squares, the tray's slots, the
// easing of slides and the phase of the pulse.
#pragma once

#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "U_ChessTypes.h"

inline constexpr double BoardMargin = 48;      // room for the border and coordinates, both sides together
inline constexpr double TrayBandShare = 0.12;  // of the board side, below the board
inline constexpr double TrayGap = 24;          // between the board and the tray row
inline constexpr int MinBoardPixels = 64;

// The cell of a square with the board's top-left corner at the origin.
QRectF BoardSquareRect(int square, double cell, bool inverted);

// The square under a point relative to the board's top-left corner; -1
// outside the board or when there is no cell size.
int BoardSquareAt(QPointF point, double cell, bool inverted);

// Where the board and the tray slots go in a control of Width x Height
// logical units at Scale device pixels per unit. Pixels is 0 when the
// control is too small to lay anything out.
struct TBoardLayout {
  int Pixels = 0;  // the board side in device pixels, a multiple of 8
  QRectF Board;    // in logical units, on whole device pixels
  double Cell = 0;
  std::vector<QRectF> TraySlots;
};
TBoardLayout LayoutBoard(double width, double height, double scale, int traySlots);

// The rank label of row i from the top and the file label of column i from the left.
std::string RankLabel(int row, bool inverted);
std::string FileLabel(int column, bool inverted);

// Promotion choices from the promotion square back towards the mover's side.
inline constexpr std::array<int8_t, 4> PromotionKinds = {Queen, Rook, Bishop, Knight};

// The picker's four squares for a pawn of that code moving to To.
std::array<int, 4> PickerSquares(int to, int pawn);

// Whether a move of that piece to To asks for a promotion piece: a pawn
// reaching its last rank on a square the owner listed as a target.
bool OpensPromotionPicker(int piece, int to, uint64_t targets);

// The tray's kinds in the fixed order (White king .. pawn, then Black king ..
// pawn) with how many of each the pieces hold; kinds absent are left out.
struct TTraySlot {
  int8_t Piece = 0;
  int Count = 0;
};
std::vector<TTraySlot> CountTray(const std::vector<int8_t>& pieces);

// The eased progress of a slide at linear progress t in 0..1.
double SlideEase(double t);

// The pulse's phase after Elapsed milliseconds: up from 0 to 1 over 700 ms on
// a sine curve, back down the same way, and again.
float PulsePhaseAt(int64_t elapsedMs);
