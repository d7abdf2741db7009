/*
 * Draws three controls: a bar that glides towards a score, a legend that folds on a click, and a
 * button of three bars. Setters store state and ask for a repaint, and paintEvent later draws from
 * those fields with rectangles from the geometry functions. The bar keeps two values apart: the
 * target set from outside and the shown value, which a timer moves towards it until they meet.
 */
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "U_ReviewWidgets.h"

TReviewEvalBar::TReviewEvalBar(QWidget* parent) : QWidget(parent), FTimer(new QTimer(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  FTimer->setInterval(30);
  QObject::connect(FTimer, &QTimer::timeout, this, [this] { GlideTick(); });
}

TReviewEvalBar::~TReviewEvalBar() { FTimer->stop(); }

// Changes only the target, limited to 0..100. FShown stays where it is, so a new target during a
// glide continues from the current place instead of jumping.
void TReviewEvalBar::SetPoints(float points) {
  FPoints = std::clamp(points, 0.0f, 100.0f);
  FTimer->start();
  update();
}

void TReviewEvalBar::SetInverted(bool value) {
  FInverted = value;
  update();
}

bool TReviewEvalBar::Gliding() const { return FTimer->isActive(); }

void TReviewEvalBar::GlideTick() {
  const TGlideStep step = GlideStep(FShown, FPoints);
  FShown = step.Shown;
  // FShown equals the target exactly by now, so an idle bar costs no further ticks.
  if (step.Done) FTimer->stop();
  update();
}

void TReviewEvalBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  FillRoundRect(painter, rect(), 2, FTheme.BlackArea);
  FillRoundRect(painter, EvalBarWhiteRect(width(), height(), FShown, FInverted), 2, FTheme.WhiteArea);
  painter.setPen(QPen(QColor::fromRgba(FTheme.Line), 1));
  painter.drawLine(QLineF(0, height() / 2.0, width(), height() / 2.0));
}

TReviewLegend::TReviewLegend(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setToolTip("Click to show or hide\nwhat each icon means");
}

// paintEvent indexes titles and meanings by the position in kinds, so both must be at least as
// long as kinds.
void TReviewLegend::SetEntries(const QString& heading, std::vector<TMoveClass> kinds, std::vector<QString> titles,
                               std::vector<QString> meanings) {
  FHeading = heading;
  FKinds = std::move(kinds);
  FTitles = std::move(titles);
  FMeanings = std::move(meanings);
  FitHeight();
}

void TReviewLegend::FitHeight() {
  setFixedHeight(static_cast<int>(PreferredHeight()));
  // Needed even when the height stays the same, as the heading or texts may have changed.
  update();
}

void TReviewLegend::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton || FKinds.empty()) return;
  FCollapsed = !FCollapsed;
  FitHeight();
}

void TReviewLegend::paintEvent(QPaintEvent*) {
  if (FKinds.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  PaintCard(painter, rect(), FTheme);
  SetFontSize(painter, 12, true);
  DrawTextIn(painter, QRectF(QPointF(10, 2), QPointF(w - 24, 20)), FHeading, Qt::AlignLeft | Qt::AlignVCenter,
             FTheme.DimText);
  SetFontSize(painter, 12);
  DrawFoldChevron(painter, QPointF(w - 18, 11), FCollapsed, FTheme.DimText);
  if (FCollapsed) return;
  const int rows = LegendRowsThatFit(static_cast<int>(FKinds.size()), height());
  for (int i = 0; i < rows; ++i) {
    // Row 2 starts at 20 + 38 = 58. LegendRowsThatFit counts with the same 20 and 19, so they must
    // change together.
    const double top = 20 + 19.0 * i;
    DrawClassIcon(painter, QRectF(QPointF(10, top + 2.5), QPointF(24, top + 16.5)), FKinds[i], FTheme);
    SetFontSize(painter, 12);
    // This rectangle runs on past x 108, where the meaning starts, so a title must stay within 78
    // px to keep clear of it.
    DrawTextIn(painter, QRectF(QPointF(30, top), QPointF(w - 10, top + 19)), FTitles[i],
               Qt::AlignLeft | Qt::AlignVCenter, FTheme.Text);
    DrawTextIn(painter, QRectF(QPointF(108, top), QPointF(w - 10, top + 19)), FMeanings[i],
               Qt::AlignLeft | Qt::AlignVCenter, FTheme.DimText);
  }
}

TReviewTierButton::TReviewTierButton(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void TReviewTierButton::SetBars(int value) {
  FBars = value;
  update();
}

void TReviewTierButton::Pick() {
  if (FOnPick) FOnPick();
}

void TReviewTierButton::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) RunGuarded(this, [this] { Pick(); });
}

void TReviewTierButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  FillRoundRect(painter, rect(), 4, FTheme.Selection);
  // FBars is not limited when set: 2 lights the first two bars, 0 or less none, 3 or more all of
  // them.
  for (int bar = 0; bar < 3; ++bar)
    FillRoundRect(painter, TierBarRect(width(), height(), bar), 1, bar < FBars ? FTheme.Text : FTheme.Line);
}
