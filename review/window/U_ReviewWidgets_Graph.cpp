/*
 * Paints the expected score after each move as an area around a middle line, and lets the user
 * select a move by clicking or dragging. Mouse handlers turn x into a move index through the
 * geometry, then change the selection or the hovered move and ask for a repaint. Painting reads
 * the same geometry, so what is drawn and what is hit agree. Selection and hover are plain indices
 * into the move list, checked against its size before use.
 */
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "U_BoardRender.h"
#include "U_ReviewWidgets.h"

namespace {

// Read by QColor::fromRgba as alpha, red, green, blue; the leading 0x50 makes this line
// translucent.
constexpr TAlphaColor MiddleLineColour = 0x50FFFFFF;
constexpr TAlphaColor BlackLeadColour = 0xFF6A6A6A;
constexpr TAlphaColor SelectionRing = 0xFFFFFFFF;

}  // namespace

// Without tracking, Qt sends move events only while a button is down, and hovering would show no
// caption.
TReviewGraph::TReviewGraph(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

// Built afresh on each call, so a resize or a new move list takes effect at once.
TGraphGeometry TReviewGraph::Geometry() const {
  return TGraphGeometry{static_cast<double>(width()), static_cast<double>(height()), static_cast<int>(FMoves.size())};
}

QPointF TReviewGraph::PointOf(const TGraphGeometry& geometry, int move) const {
  const TReviewMove& m = FMoves[move];
  return geometry.Point(move, WhiteExpected(m.Side, m.Played.Expected, m.Analysed));
}

// Selection and hover are kept, so either may point past a shorter new list; the paint methods
// check for that.
void TReviewGraph::SetMoves(std::vector<TReviewMove> moves) {
  FMoves = std::move(moves);
  update();
}

// Does not call FOnSelect; only a pick with the mouse reports back.
void TReviewGraph::Select(int ply) {
  FSelected = ply;
  update();
}

void TReviewGraph::PickAt(double x) {
  const int move = Geometry().MoveAt(x);
  // Skipping the current selection means a drag within one column reports its move once.
  if (move < 0 || move == FSelected) return;
  // The lambda refers to the local move, so it has to run before PickAt returns.
  RunGuarded(this, [&] {
    Select(move);
    if (FOnSelect) FOnSelect(move);
  });
}

void TReviewGraph::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  FDragging = true;
  PickAt(event->position().x());
}

void TReviewGraph::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  // Only x counts, so the margins belong to the nearest column and any height will do.
  const int hover = Geometry().MoveAt(event->position().x());
  if (hover != FHover) {
    FHover = hover;
    update();
  }
  if (FDragging) PickAt(event->position().x());
}

void TReviewGraph::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  FDragging = false;
}

void TReviewGraph::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (FHover == -1) return;
  FHover = -1;
  update();
}

// Layers go from back to front, so the caption covers icons and the selection line.
void TReviewGraph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  PaintCard(painter, rect(), FTheme);
  const TGraphGeometry geometry = Geometry();
  const QRectF plot = geometry.Plot();
  FillRoundRect(painter, plot, 3, FTheme.BlackArea);
  // PaintArea and PaintCaptured below need at least one move: they use the last index and the
  // front element.
  if (FMoves.empty()) return;
  PaintArea(painter, geometry);
  PaintCaptured(painter, plot);
  for (int move = 0; move < geometry.Count; ++move) {
    const TMoveClass kind = FMoves[move].Classification;
    if (kind != mcMistake && kind != mcBlunder) continue;
    const QPointF p = PointOf(geometry, move);
    DrawClassIcon(painter, QRectF(p.x() - 5, p.y() - 5, 10, 10), kind, FTheme);
  }
  PaintSelection(painter, geometry);
  PaintCaption(painter, geometry);
}

// Builds one closed shape from the middle line through all points and back, then fills it twice:
// clipped above the middle in White's colour, below it in the other. A curve crossing the line
// thus changes colour there without its crossing being computed.
void TReviewGraph::PaintArea(QPainter& painter, const TGraphGeometry& geometry) {
  const QRectF plot = geometry.Plot();
  const double middle = plot.center().y();
  painter.setPen(QPen(QColor::fromRgba(MiddleLineColour), 1));
  painter.drawLine(QLineF(plot.left(), middle, plot.right(), middle));

  QPainterPath area(QPointF(plot.left(), middle));
  for (int move = 0; move < geometry.Count; ++move) area.lineTo(PointOf(geometry, move));
  area.lineTo(geometry.PointX(geometry.Count - 1), middle);
  area.closeSubpath();
  const struct {
    QRectF Clip;
    TAlphaColor Colour;
  } halves[] = {{QRectF(QPointF(plot.left(), plot.top()), QPointF(plot.right(), middle)), FTheme.WhiteArea},
                {QRectF(QPointF(plot.left(), middle), QPointF(plot.right(), plot.bottom())), BlackLeadColour}};
  for (const auto& half : halves) {
    // save and restore drop the first clip; otherwise the second half would be intersected with it
    // and nothing would be left to fill.
    painter.save();
    painter.setClipRect(half.Clip, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(half.Colour));
    painter.drawPath(area);
    painter.restore();
  }
}

void TReviewGraph::PaintCaptured(QPainter& painter, const QRectF& plot) {
  const int count = static_cast<int>(FMoves.size());
  // Without a valid selection the captures shown are those at the end of the list.
  const int shown = FSelected >= 0 && FSelected < count ? FSelected : count - 1;
  // Compared with the board before the first listed move, so a game from a set-up position is
  // measured against its own start.
  const TBoard& reference = FMoves.front().Before;
  const TBoard& board = FMoves[shown].After;
  DrawCapturedPieces(painter, plot, FPieceSet, CapturedPieces(reference, board, White),
                     CapturedPieces(reference, board, Black));
}

void TReviewGraph::PaintSelection(QPainter& painter, const TGraphGeometry& geometry) {
  if (FSelected < 0 || FSelected >= geometry.Count) return;
  const QRectF plot = geometry.Plot();
  const QPointF p = PointOf(geometry, FSelected);
  const QColor active = QColor::fromRgba(BoardPalette.ActiveWhite);
  painter.setPen(QPen(active, 1));
  painter.drawLine(QLineF(p.x(), plot.top(), p.x(), plot.bottom()));
  painter.setPen(Qt::NoPen);
  painter.setBrush(active);
  painter.drawEllipse(p, 3, 3);
  painter.setPen(QPen(QColor::fromRgba(SelectionRing), 1));
  // Without this the ring would be filled as well as outlined.
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(p, 3, 3);
}

void TReviewGraph::PaintCaption(QPainter& painter, const TGraphGeometry& geometry) {
  if (FHover < 0 || FHover >= geometry.Count) return;
  const TReviewMove& move = FMoves[FHover];
  const QString text = QString::fromStdString(
      GraphCaptionText(MoveNumberOf(move), move.Side, move.SAN, std::string(MoveClassTitles[move.Classification])));
  // Set before measuring, as the box is sized from this font's width.
  SetFontSize(painter, 12);
  const double textWidth = painter.fontMetrics().horizontalAdvance(text);
  const QRectF box = GraphCaptionBox(width(), textWidth, PointOf(geometry, FHover).x());
  painter.setOpacity(0.95);
  FillRoundRect(painter, box, 3, FTheme.Panel);
  // Only the background is translucent; the border and text are drawn at full opacity.
  painter.setOpacity(1);
  StrokeRoundRect(painter, box, 3, FTheme.Line);
  DrawTextIn(painter, box, text, Qt::AlignCenter, FTheme.Text);
}
