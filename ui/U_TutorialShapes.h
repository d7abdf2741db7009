// Shapes that the overlay painter and the tutorial widgets draw alike: the
// ten-point star and the tick and cross marks of a badge.
#pragma once

#include <QLineF>
#include <QPointF>
#include <QPolygonF>

#include <array>

// A closed ten-point star around Centre: point k at -90 + 36 k degrees (the
// first straight up, then clockwise on screen), Outer away for even k and
// Inner for odd k.
QPolygonF StarPolygon(QPointF centre, double outer, double inner);

// A tick of two strokes, (-0.45, 0.02) to (-0.10, 0.36) to (0.48, -0.36)
// in units of R around Centre.
std::array<QLineF, 2> TickLines(QPointF centre, double r);

// A cross of two strokes, the diagonals of the square 0.36 R around Centre.
std::array<QLineF, 2> CrossLines(QPointF centre, double r);
