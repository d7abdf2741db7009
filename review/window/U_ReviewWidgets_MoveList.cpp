/*
 * Shows a reviewed game's moves as a scrolling list with two move columns, and reports the move
 * picked by mouse or key. Mouse handling and painting share one geometry, built on demand from the
 * moves, the widget's size and the scroll offset, so a hit test agrees with what is drawn. The
 * selection and the scroll offset change together in Select, while the wheel moves the offset
 * alone.
 */
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "U_ReviewWidgets.h"

TReviewMoveList::TReviewMoveList(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);
  // Without tracking, Qt sends move events only while a button is held, and the hover outline
  // would not follow the pointer.
  setMouseTracking(true);
}

TMoveListGeometry TReviewMoveList::Geometry() const {
  TMoveListGeometry geometry;
  geometry.Count = static_cast<int>(FMoves.size());
  geometry.BlackFirst = BlackMovesFirst(FMoves);
  geometry.Width = width();
  geometry.Height = height();
  geometry.Top = FTop;
  geometry.RowHeight = FRowHeight;
  return geometry;
}

void TReviewMoveList::SetMoves(std::vector<TReviewMove> moves) {
  FMoves = std::move(moves);
  const int count = static_cast<int>(FMoves.size());
  // A shorter list pulls the selection back to its last move; an empty one gives -1, which stands
  // for no selection.
  if (FSelected > count - 1) FSelected = count - 1;
  update();
}

void TReviewMoveList::Select(int ply) {
  const int selected = ClampSelection(ply, static_cast<int>(FMoves.size()));
  // Selecting the same move again keeps the offset, so a list scrolled away with the wheel does
  // not jump back.
  if (selected != FSelected) {
    FSelected = selected;
    FTop = Geometry().TopShowing(FSelected);
  }
  update();
}

bool TReviewMoveList::HandleKey(uint16_t key) {
  const std::optional<int> target = MoveListKeySelection(key, FSelected, static_cast<int>(FMoves.size()));
  // False tells the caller that the key is not one of the list's and may be used elsewhere.
  if (!target) return false;
  Select(*target);
  if (FOnSelect) FOnSelect(FSelected);
  return true;
}

void TReviewMoveList::Report(int ply) {
  RunGuarded(this, [&] {
    // The list is already up to date when the callback runs. Select itself does not call back, so
    // code that sets the selection gets no echo.
    Select(ply);
    if (FOnSelect) FOnSelect(ply);
  });
}

void TReviewMoveList::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  const int move = Geometry().HitTest(event->position().x(), event->position().y());
  if (move >= 0) Report(move);
}

void TReviewMoveList::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  const int hover = Geometry().HitTest(event->position().x(), event->position().y());
  if (hover == FHover) return;
  FHover = hover;
  update();
}

void TReviewMoveList::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (FHover == -1) return;
  FHover = -1;
  update();
}

void TReviewMoveList::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch is 120 units of angle, so it scrolls by 60 before clamping; turning away
  // from the user moves towards the top.
  FTop = Geometry().ClampTop(FTop - event->angleDelta().y() / 2.0);
  event->accept();
  update();
}

void TReviewMoveList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FTop = Geometry().TopShowing(FSelected);
  update();
}

void TReviewMoveList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  PaintCard(painter, rect(), FTheme);
  if (FMoves.empty()) return;
  painter.save();
  // Rows cut off at the top or bottom would otherwise paint over the card's border.
  painter.setClipRect(QRectF(QPointF(2, 2), QPointF(width() - 2, height() - 2)));
  SetFontSize(painter, 13);
  const TMoveListGeometry geometry = Geometry();
  const auto [first, last] = geometry.VisibleRows();
  for (int row = first; row <= last; ++row) PaintRow(painter, geometry, row);
  painter.restore();
}

void TReviewMoveList::PaintRow(QPainter& painter, const TMoveListGeometry& geometry, int row) {
  const QRectF rowRect = geometry.RowRect(row);
  if (row % 2 == 1) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(FTheme.Row));
    painter.drawRect(rowRect);
  }
  // Column 0 holds the row number, so moves go to columns 1 and 2. With an offset of 1, move 0
  // lands in column 2 and move 1 in column 1.
  const auto cellOf = [&](int move) { return geometry.CellRect(rowRect, (move + geometry.Offset()) % 2 + 1); };
  if (FSelected >= 0 && geometry.RowOf(FSelected) == row)
    FillRoundRect(painter, cellOf(FSelected), 3, FTheme.Selection);
  if (FHover >= 0 && geometry.RowOf(FHover) == row) StrokeRoundRect(painter, cellOf(FHover), 3, FTheme.Line);
  DrawTextIn(painter, geometry.CellRect(rowRect, 0), QString("%1.").arg(row + 1), Qt::AlignRight | Qt::AlignVCenter,
             FTheme.DimText);
  for (int column = 1; column <= 2; ++column) {
    const int move = geometry.MoveAt(row, column);
    // A cell without a move has a negative index, which must not reach FMoves.
    if (move < 0) continue;
    const QRectF cell = geometry.CellRect(rowRect, column);
    const QRectF icon(cell.left() + 2, cell.center().y() - 7, 14, 14);
    DrawClassIcon(painter, icon, FMoves[move].Classification, FTheme);
    const QRectF text(QPointF(cell.left() + 20, cell.top()), QPointF(cell.right() - 2, cell.bottom()));
    DrawTextIn(painter, text, QString::fromStdString(FMoves[move].SAN), Qt::AlignLeft | Qt::AlignVCenter, FTheme.Text);
  }
}
