/*
 * Computes the points of a star, a tick and a cross from a centre and a size alone, leaving pen,
 * brush and drawing to the caller.
 */
#include "U_TutorialShapes.h"

#include <cmath>
#include <numbers>

QPolygonF StarPolygon(QPointF centre, double outer, double inner) {
  QPolygonF star;
  for (int k = 0; k < 10; ++k) {
    // Screen y grows downwards, so -90 degrees points up: with outer 10, k = 0 lies at (0, -10)
    // from the centre.
    const double angle = (-90.0 + 36.0 * k) * std::numbers::pi / 180.0;
    const double radius = k % 2 == 0 ? outer : inner;
    star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
  }
  return star;
}

std::array<QLineF, 2> TickLines(QPointF centre, double r) {
  const QPointF corner = centre + QPointF(-0.10 * r, 0.36 * r);
  return {QLineF(centre + QPointF(-0.45 * r, 0.02 * r), corner), QLineF(corner, centre + QPointF(0.48 * r, -0.36 * r))};
}

std::array<QLineF, 2> CrossLines(QPointF centre, double r) {
  const double d = 0.36 * r;
  return {QLineF(centre + QPointF(-d, -d), centre + QPointF(d, d)),
          QLineF(centre + QPointF(d, -d), centre + QPointF(-d, d))};
}
