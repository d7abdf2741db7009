/*
 * Draws one player's summary card: the title, an optional accuracy figure, and a chip with icon
 * and count for the move classes that occurred. The title's measured width and the number of chips
 * determine the height, which the card fixes for itself whenever its summary or its size changes.
 * Painting repeats the same width calculation, so layout and picture agree.
 */
#include <QPainter>

#include "U_ReviewWidgets.h"

namespace {

constexpr const char* AccuracyHintText =
    "Accuracy - how close this player's moves were to the\nbest that were available.\n\n"
    "A move that gives nothing away scores 100, and the\nscore falls the more winning chances the move throws\n"
    "away. The figure is the average over the moves that\nwere scored, which leaves out book moves and moves\n"
    "that were forced.";

}  // namespace

TReviewSummaryCard::TReviewSummaryCard(QWidget* parent) : QWidget(parent), FAccuracyHint(new QWidget(this)) {
  // The tooltip belongs to an empty child laid over the figure, so it does not appear over the
  // rest of the card.
  FAccuracyHint->setToolTip(AccuracyHintText);
  setFixedHeight(30);
}

int TReviewSummaryCard::ChipCount() const {
  int chips = 0;
  for (TMoveClass kind : SummaryClasses)
    if (FSummary.Counts[kind] > 0) ++chips;
  return chips;
}

// The title's font as the card paints it.
QFont TReviewSummaryCard::TitleFont() const {
  QFont title = font();
  title.setPixelSize(13);
  title.setBold(true);
  return title;
}

double TReviewSummaryCard::NameWidth() const {
  return SummaryNameWidth(width(), QFontMetricsF(TitleFont()).horizontalAdvance(FTitle));
}

double TReviewSummaryCard::PreferredHeight() const { return SummaryPreferredHeight(width(), NameWidth(), ChipCount()); }

void TReviewSummaryCard::FitHeight() {
  const int preferred = static_cast<int>(PreferredHeight());
  // Fixing the height can cause another resizeEvent, which calls this again; the comparison ends
  // that loop. The minimum is compared too, because a plain resize can reach the right height
  // without fixing it.
  if (height() != preferred || minimumHeight() != preferred) setFixedHeight(preferred);
}

void TReviewSummaryCard::SetSummary(const QString& title, const TReviewPlayerSummary& summary) {
  FTitle = title;
  FSummary = summary;
  // The fit measures the title and counts the chips, so both fields must be set before it.
  FitHeight();
  update();
}

void TReviewSummaryCard::SetShowAccuracy(bool value) {
  FShowAccuracy = value;
  FAccuracyHint->setVisible(value);
}

void TReviewSummaryCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // At a width of 400 the hint covers x from 342 to 394, over the figure's box. A card narrower
  // than 58 keeps it at the left edge.
  FAccuracyHint->setGeometry(std::max(0, width() - 58), 3, 52, 24);
  FitHeight();
}

void TReviewSummaryCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  const double nameW = NameWidth();
  PaintCard(painter, rect(), FTheme);

  painter.setFont(TitleFont());
  const QFontMetricsF metrics(painter.font());
  // A long title is shortened to 6 pixels less than the box it is drawn in.
  const QString title =
      ElideToWidth(FTitle, nameW - 6, [&](const QString& text) { return metrics.horizontalAdvance(text); });
  DrawTextIn(painter, QRectF(QPointF(10, 3), QPointF(nameW + 10, 27)), title, Qt::AlignLeft | Qt::AlignVCenter,
             FTheme.Text);
  // A player without a scored move (only book or forced moves, or nothing
  // analysed yet) has no accuracy: a figure of 0 % would read as the worst play.
  if (FShowAccuracy && FSummary.ScoredMoves > 0) {
    SetFontSize(painter, 16);
    DrawTextIn(painter, QRectF(QPointF(w - 62, 3), QPointF(w - 10, 27)),
               QString::fromStdString(AccuracyText(FSummary.Accuracy)), Qt::AlignRight | Qt::AlignVCenter, FTheme.Text);
  }

  int chip = 0;
  for (TMoveClass kind : SummaryClasses) {
    const int count = FSummary.Counts[kind];
    if (count <= 0) continue;
    // The index advances for drawn chips alone, so absent classes leave no gap, and a final value
    // of 0 means that the placeholder text is needed.
    const QRectF box = SummaryChipRect(w, nameW, chip++);
    DrawClassIcon(painter, QRectF(box.left(), box.top() + 5, 14, 14), kind, FTheme);
    SetFontSize(painter, 12);
    DrawTextIn(painter, QRectF(QPointF(box.left() + 17, box.top()), QPointF(box.left() + 31, box.top() + 24)),
               QString::number(count), Qt::AlignLeft | Qt::AlignVCenter, FTheme.Text);
  }
  if (chip == 0) {
    SetFontSize(painter, 12);
    DrawTextIn(painter, QRectF(QPointF(nameW + 10, 3), QPointF(w - 62, 27)), "nothing scored yet",
               Qt::AlignLeft | Qt::AlignVCenter, FTheme.DimText);
  }
}
