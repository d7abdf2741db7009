/*
 * Paints the board's marks in two passes, one beneath the pieces and one above them, from a scene
 * and a function that gives the rectangle of a square. PaintOverlays is the way in: highlights and
 * boxes come first, then the selection or target marks, and in the upper pass the lines, arrows,
 * stars, badges and labels. Pen, brush and opacity stay on the shared painter from one shape to
 * the next, so UseFill or UseStroke is called before a shape that needs others. Nothing is kept
 * between paints; pulsing comes from the phase in the scene.
 */
#include "U_TutorialOverlay.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "U_BitboardPosition.h"
#include "U_TutorialShapes.h"
#include "U_TutorialStyle.h"

namespace {

constexpr TAlphaColor BadgeRing = 0xF0FFFFFF;
constexpr TAlphaColor BadgeMark = 0xFFFFFFFF;
constexpr TAlphaColor LabelShadow = 0xE0101010;
constexpr TAlphaColor White = 0xFFFFFFFF;

// Solid fill in the colour at the given opacity, no outline.
void UseFill(QPainter& p, TAlphaColor colour, double opacity) {
  // This replaces the painter's opacity and multiplies with the alpha in the colour:
  // OverlayMarkGrey, alpha 0xB0, at opacity 1.0 still covers only about 69 percent.
  p.setOpacity(opacity);
  p.setPen(Qt::NoPen);
  p.setBrush(Colour(colour));
}

// An outline of the colour and width with rounded caps and joins, no fill.
void UseStroke(QPainter& p, TAlphaColor colour, double width, double opacity, Qt::PenStyle style = Qt::SolidLine) {
  p.setOpacity(opacity);
  p.setPen(QPen(Colour(colour), width, style, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
}

// A negative distance grows the rectangle, as PaintBox uses it.
QRectF Inset(const QRectF& r, double d) { return r.adjusted(d, d, -d, -d); }

void Circle(QPainter& p, QPointF c, double r) { p.drawEllipse(c, r, r); }

// The squares of an item that lie on the board.
template <class Action>
void ForEachSquare(const TOverlayItem& item, Action action) {
  for (int s : item.Squares)
    if (OnBoard(s)) action(s);
}

int FirstSquare(const TOverlayItem& item) {
  // Only the first entry counts: when it is off the board the result is NoSquare, even if later
  // entries are valid.
  return item.Squares.empty() || !OnBoard(item.Squares.front()) ? NoSquare : item.Squares.front();
}

bool HasBothEnds(const TOverlayItem& item) { return OnBoard(item.FromSquare) && OnBoard(item.ToSquare); }

void PaintHighlight(QPainter& p, const TOverlayItem& item, const TOverlayScene& scene,
                    const TSquareRectFunc& squareRect, TOverlayLayer layer, double a) {
  // The last move gets a stronger fill and no frame in the upper layer.
  const bool lastMove = item.Style == osLastMove;
  const TAlphaColor colour = StyleColor(item.Style);
  ForEachSquare(item, [&](int s) {
    const QRectF cell = squareRect(s);
    if (layer == olUnder) {
      UseFill(p, colour, (lastMove ? 0.42 : 0.28) * a);
      p.drawRect(cell);
    } else if (!lastMove) {
      // The pen is centred on its path, so insetting by half its width keeps the frame inside the
      // cell. For a cell of 80 the width is 4.8 and the inset 2.4; the dark line at 5.3 then lies
      // just within the coloured frame.
      const double w = std::max(2.0, 0.06 * scene.Cell);
      UseStroke(p, colour, w, 0.95 * a);
      p.drawRect(Inset(cell, w / 2));
      UseStroke(p, OverlayDarkEdge, 1, 0.5 * a);
      p.drawRect(Inset(cell, w + 0.5));
    }
  });
}

void PaintBox(QPainter& p, const TOverlayItem& item, const TOverlayScene& scene, const TSquareRectFunc& squareRect,
              TOverlayLayer layer, double a) {
  // Any two opposite corners give the same box. The caller has checked that both squares are on
  // the board.
  const QRectF r = squareRect(item.FromSquare).united(squareRect(item.ToSquare));
  const TAlphaColor colour = StyleColor(item.Style);
  if (layer == olUnder) {
    UseFill(p, colour, 0.14 * a);
    p.drawRect(r);
    return;
  }
  // Unlike a highlight's frame, this one straddles the edge of the box: for a cell of 80 it is 4
  // wide, 2 on either side.
  UseStroke(p, colour, std::max(2.0, 0.05 * scene.Cell), a);
  p.drawRect(r);
  UseStroke(p, OverlayDarkEdge, 1, 0.6 * a);
  p.drawRect(Inset(r, -1));
}

void PaintSelection(QPainter& p, const TOverlayScene& scene, const TSquareRectFunc& squareRect, TOverlayLayer layer) {
  if (layer == olUnder) {
    if (!OnBoard(scene.Selected)) return;
    UseFill(p, StyleColor(osHint), 0.35);
    p.drawRect(squareRect(scene.Selected));
    return;
  }
  for (int s = 0; s < 64; ++s) {
    const uint64_t bit = uint64_t{1} << s;
    // Targets is tested first, so a bit set only in Captures draws nothing.
    if (!(scene.Targets & bit)) continue;
    const QPointF c = squareRect(s).center();
    if (scene.Captures & bit) {
      // The ring leaves the piece visible. For a cell of 100 it is 7 wide around radius 44, from
      // 40.5 to 47.5, and so stays within the half cell of 50; the two thin circles trace those
      // edges.
      const double r = 0.44 * scene.Cell, w = std::max(3.0, 0.07 * scene.Cell);
      UseStroke(p, OverlayMarkGrey, w, 1.0);
      Circle(p, c, r);
      UseStroke(p, OverlayDarkEdge, 1, 0.8);
      Circle(p, c, r + w / 2);
      UseStroke(p, OverlayLightEdge, 1, 0.9);
      Circle(p, c, r - w / 2);
    } else {
      const double r = 0.14 * scene.Cell;
      UseFill(p, OverlayMarkGrey, 1.0);
      Circle(p, c, r);
      UseStroke(p, OverlayLightEdge, 1, 0.9);
      Circle(p, c, r - 1);
      UseStroke(p, OverlayDarkEdge, 1, 0.8);
      Circle(p, c, r);
    }
  }
}

void PaintLine(QPainter& p, const TOverlayItem& item, const TOverlayScene& scene, const TSquareRectFunc& squareRect,
               double a) {
  const QLineF line(squareRect(item.FromSquare).center(), squareRect(item.ToSquare).center());
  const double w = std::max(2.0, 0.06 * scene.Cell);
  // Drawn first and 3 wider, so the light line reaches 1.5 beyond the coloured one on each side.
  UseStroke(p, OverlayLightEdge, w + 3, 0.55 * a, Qt::DashLine);
  p.drawLine(line);
  UseStroke(p, StyleColor(item.Style), w, a, Qt::DashLine);
  p.drawLine(line);
}

void PaintArrow(QPainter& p, const TOverlayItem& item, const TOverlayScene& scene, const TSquareRectFunc& squareRect,
                double a) {
  const QPolygonF arrow =
      ArrowPolygon(squareRect(item.FromSquare).center(), squareRect(item.ToSquare).center(), scene.Cell);
  // The polygon is drawn twice because UseFill leaves no pen and UseStroke no brush.
  UseFill(p, StyleColor(item.Style), 0.88 * a);
  p.drawPolygon(arrow);
  UseStroke(p, OverlayDarkEdge, std::max(1.0, 0.015 * scene.Cell), 0.7 * a);
  p.drawPolygon(arrow);
}

void PaintStar(QPainter& p, const TOverlayItem& item, const TOverlayScene& scene, const TSquareRectFunc& squareRect,
               double a) {
  ForEachSquare(item, [&](int s) {
    const QPolygonF star = StarPolygon(squareRect(s).center(), 0.33 * scene.Cell, 0.14 * scene.Cell);
    UseFill(p, StyleColor(item.Style), a);
    p.drawPolygon(star);
    UseStroke(p, OverlayDarkEdge, std::max(1.2, 0.02 * scene.Cell), 0.85 * a);
    p.drawPolygon(star);
  });
}

void PaintPadlock(QPainter& p, QPointF c, double r, double a) {
  const QPointF arcCentre = c + QPointF(0, -0.14 * r);
  const double ar = 0.34 * r;
  // The shackle uses the pen the caller has set, so it must be drawn before UseFill removes that
  // pen. Qt counts arc angles in sixteenths of a degree from three o'clock, anticlockwise, which
  // makes this the upper half circle.
  p.drawArc(QRectF(arcCentre.x() - ar, arcCentre.y() - ar, 2 * ar, 2 * ar), 0, 180 * 16);
  UseFill(p, BadgeMark, a);
  const QRectF body(c + QPointF(-0.46 * r, -0.12 * r), c + QPointF(0.46 * r, 0.5 * r));
  p.drawRoundedRect(body, 0.12 * r, 0.12 * r);
}

void PaintBadge(QPainter& p, const TOverlayItem& item, const TOverlayScene& scene, const TSquareRectFunc& squareRect,
                double a) {
  ForEachSquare(item, [&](int s) {
    const QRectF cell = squareRect(s);
    const double r = 0.17 * scene.Cell;
    // The badge sits in the top right corner of the cell as drawn: for a cell of 100, r is 17 and
    // the centre lies 21 from both edges.
    const QPointF c(cell.right() - 0.04 * scene.Cell - r, cell.top() + 0.04 * scene.Cell + r);
    UseFill(p, StyleColor(item.Style), a);
    Circle(p, c, r);
    UseStroke(p, BadgeRing, std::max(1.2, 0.14 * r), a);
    Circle(p, c, r);
    UseStroke(p, BadgeMark, std::max(1.5, 0.28 * r), a);
    // PaintPadlock relies on the BadgeMark pen set just above.
    if (item.Style == osMotif) {
      PaintPadlock(p, c, r, a);
      return;
    }
    // Every style other than osGood and osMotif gets the cross.
    const auto lines = item.Style == osGood ? TickLines(c, r) : CrossLines(c, r);
    p.drawLines(lines.data(), int(lines.size()));
  });
}

void PaintLabel(QPainter& p, const TOverlayItem& item, const TOverlayScene& scene, const TSquareRectFunc& squareRect,
                double a) {
  const int s = FirstSquare(item);
  if (s == NoSquare) return;
  p.setFont(PixelFont(0.36 * scene.Cell, true, p.font()));
  p.setOpacity(a);
  const QRectF cell = squareRect(s);
  const QString text = QString::fromStdString(item.Text);
  // TextDontClip lets a text wider than the cell run over its edges.
  const int flags = Qt::AlignCenter | Qt::TextDontClip;
  p.setPen(Colour(LabelShadow));
  // Four dark copies, each shifted by 1.5, form a rim that keeps the text legible on light and
  // dark squares; the text itself must come last.
  for (QPointF shift : {QPointF(-1.5, 0), QPointF(1.5, 0), QPointF(0, -1.5), QPointF(0, 1.5)})
    p.drawText(cell.translated(shift), flags, text);
  p.setPen(Colour(item.Style == osHint ? White : StyleColor(item.Style)));
  p.drawText(cell, flags, text);
}

void PaintAbovePieces(QPainter& p, const TOverlayScene& scene, const TSquareRectFunc& squareRect) {
  // Each call walks all items for one kind, so the order of the calls below decides what covers
  // what, not the order of the items: a label lies over every badge.
  const auto each = [&](TOverlayKind kind, auto paint) {
    for (const TOverlayItem& item : scene.Items)
      if (item.Kind == kind) paint(p, item, scene, squareRect, PulseFactor(item, scene.Pulse));
  };
  each(okLine, [](QPainter& p, const TOverlayItem& item, const TOverlayScene& scene, const TSquareRectFunc& squareRect,
                  double a) {
    if (HasBothEnds(item)) PaintLine(p, item, scene, squareRect, a);
  });
  each(okArrow, [](QPainter& p, const TOverlayItem& item, const TOverlayScene& scene, const TSquareRectFunc& squareRect,
                   double a) {
    // An arrow from a square to itself has no direction of its own and is left out.
    if (HasBothEnds(item) && item.FromSquare != item.ToSquare) PaintArrow(p, item, scene, squareRect, a);
  });
  each(okStar, PaintStar);
  each(okBadge, PaintBadge);
  each(okLabel, PaintLabel);
}

// The unit direction from a to b; (1, 0) when they (nearly) coincide.
QPointF Direction(QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double length = std::hypot(d.x(), d.y());
  // The threshold avoids a division by zero.
  return length < 0.001 ? QPointF(1, 0) : d / length;
}

// A quarter turn, clockwise on screen because y grows downwards: (1, 0) becomes (0, 1).
QPointF Perpendicular(QPointF d) { return QPointF(-d.y(), d.x()); }

}  // namespace

TAlphaColor StyleColor(TOverlayStyle style) {
  switch (style) {
    case osGood: return 0xFF2FA84F;
    case osDanger: return 0xFFE0413A;
    case osTarget: return 0xFFFFC933;
    case osMotif: return 0xFF3F7BE0;
    case osLastMove: return 0xFFE9D84A;
    default: return 0xFFF0A830;
  }
}

float PulseFactor(const TOverlayItem& item, float phase) { return item.Pulse ? 0.35f + 0.65f * phase : 1.0f; }

// Must stay in step with what the olUnder pass fills, including its skipping of squares off the
// board and of boxes without both ends.
uint64_t UnderlaySquares(const TOverlayScene& scene) {
  uint64_t set = 0;
  const auto add = [&](int s) { set |= uint64_t{1} << s; };
  if (OnBoard(scene.Selected)) add(scene.Selected);
  for (const TOverlayItem& item : scene.Items) {
    if (item.Kind == okHighlight) ForEachSquare(item, add);
    if (item.Kind != okBox || !HasBothEnds(item)) continue;
    // The braces matter: the list form of std::minmax returns values, while the two-argument form
    // would return references to temporaries that are already gone. Sorting lets the corners come
    // in any order, so b2 to d3 and d3 to b2 both add six squares.
    const auto [fileLo, fileHi] = std::minmax({FileOf(item.FromSquare), FileOf(item.ToSquare)});
    const auto [rankLo, rankHi] = std::minmax({RankOf(item.FromSquare), RankOf(item.ToSquare)});
    for (int rank = rankLo; rank <= rankHi; ++rank)
      for (int file = fileLo; file <= fileHi; ++file) add(rank * 8 + file);
  }
  return set;
}

bool AnyOverlayPulses(const std::vector<TOverlayItem>& items) {
  return std::any_of(items.begin(), items.end(), [](const TOverlayItem& item) { return item.Pulse; });
}

QPolygonF ArrowPolygon(QPointF p1, QPointF p2, double cell) {
  const double h = 0.09 * cell, headHalf = 0.24 * cell, headLength = 0.36 * cell;
  // The distance in whole cells; rounding absorbs small errors in the coordinates.
  const double dx = std::round((p2.x() - p1.x()) / cell), dy = std::round((p2.y() - p1.y()) / cell);
  // A knight's move has legs of 1 and 2. The test on dx excludes a straight run of three cells,
  // whose sum is also 3.
  const bool bent = std::abs(dx) + std::abs(dy) == 3 && (std::abs(dx) == 1 || std::abs(dx) == 2);
  QPointF corner;
  QPointF d1 = Direction(p1, p2), d2 = d1;
  if (bent) {
    // With cell 100, going from (50, 50) to (250, 150), the horizontal leg is longer and the
    // corner is (250, 50).
    corner = std::abs(p2.x() - p1.x()) > std::abs(p2.y() - p1.y()) ? QPointF(p2.x(), p1.y()) : QPointF(p1.x(), p2.y());
    d1 = Direction(p1, corner);
    d2 = Direction(corner, p2);
  }
  // The ends keep clear of the cell centres: in the same example the shaft starts at (72, 50) and
  // the tip is at (250, 138), with the base of the head at (250, 102).
  const QPointF start = p1 + 0.22 * cell * d1, tip = p2 - 0.12 * cell * d2;
  const QPointF base = tip - headLength * d2;
  const QPointF o1 = h * Perpendicular(d1), o2 = h * Perpendicular(d2), m = headHalf * Perpendicular(d2);
  QPolygonF arrow;
  arrow << start + o1;
  // The legs are at right angles, so adding both offsets gives the point where their side edges
  // meet, here (241, 59). The outline runs along one side to the tip and back along the other.
  if (bent) arrow << corner + o1 + o2;
  arrow << base + o2 << base + m << tip << base - m << base - o2;
  if (bent) arrow << corner - o1 - o2;
  arrow << start - o1;
  return arrow;
}

void PaintOverlays(QPainter& canvas, const TOverlayScene& scene, const TSquareRectFunc& squareRect,
                   TOverlayLayer layer) {
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  // Last-move highlights have a loop of their own so that other marks cover them wherever they
  // stand in Items.
  for (const TOverlayItem& item : scene.Items)
    if (item.Kind == okHighlight && item.Style == osLastMove)
      PaintHighlight(canvas, item, scene, squareRect, layer, PulseFactor(item, scene.Pulse));
  for (const TOverlayItem& item : scene.Items) {
    const double a = PulseFactor(item, scene.Pulse);
    if (item.Kind == okHighlight && item.Style != osLastMove)
      PaintHighlight(canvas, item, scene, squareRect, layer, a);
    else if (item.Kind == okBox && HasBothEnds(item))
      PaintBox(canvas, item, scene, squareRect, layer, a);
  }
  PaintSelection(canvas, scene, squareRect, layer);
  if (layer == olOver) PaintAbovePieces(canvas, scene, squareRect);
  canvas.restore();
}
