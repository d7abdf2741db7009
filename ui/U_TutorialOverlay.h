// Everything drawn on top of the tutorial board's picture: the annotations of
// a lesson step or a reviewed move, the selected square and the legal-move
// marks of the selected piece. Plain procedures without state; all sizes
// follow the cell size, so the marks look alike at every board size.
#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <vector>

#include "U_TutorialTypes.h"

class QPainter;

// A colour as 32-bit $AARRGGBB.
using TAlphaColor = std::uint32_t;

// What one paint of the overlay layer needs.
struct TOverlayScene {
  std::vector<TOverlayItem> Items;
  int Selected = NoSquare;  // the selected square, -1 for none
  uint64_t Targets = 0;     // bit s: square s is a legal target of the selected piece
  uint64_t Captures = 0;    // bit s: the move to s captures (a subset of Targets)
  float Cell = 0;           // side of one cell in canvas pixels
  float Pulse = 0;          // phase 0..1 of the board's pulse animation
};

// Fills go beneath the pieces, which the board draws again between the two.
enum TOverlayLayer { olUnder, olOver };

// The cell of a square in canvas coordinates, orientation already applied.
using TSquareRectFunc = std::function<QRectF(int)>;

inline constexpr TAlphaColor OverlayDarkEdge = 0xB0101010;
inline constexpr TAlphaColor OverlayMarkGrey = 0xB0707070;
inline constexpr TAlphaColor OverlayLightEdge = 0xC8FFFFFF;

// The colour of each style; a value outside the enumeration takes the hint colour.
TAlphaColor StyleColor(TOverlayStyle style);

// 1 for an item that does not pulse; 0.35 + 0.65 phase for one that does.
float PulseFactor(const TOverlayItem& item, float phase);

// Paints one layer; the canvas state is restored afterwards.
void PaintOverlays(QPainter& canvas, const TOverlayScene& scene, const TSquareRectFunc& squareRect,
                   TOverlayLayer layer);

// The squares the under layer fills: the selection, every highlighted square
// and every square of each box.
uint64_t UnderlaySquares(const TOverlayScene& scene);

// Whether any item pulses.
bool AnyOverlayPulses(const std::vector<TOverlayItem>& items);

// The closed outline of an arrow between two cell centres; a knight's move
// bends once, the long leg first.
QPolygonF ArrowPolygon(QPointF p1, QPointF p2, double cell);
