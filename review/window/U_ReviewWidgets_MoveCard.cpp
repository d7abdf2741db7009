/*
 * Shows a titled text on a floating card whose height follows its text. New content or a new width
 * leads to LayOut, which places the text view and fits the card around it; paintEvent draws the
 * shadow, frame, icon and title, while the child view holds the body.
 */
#include <QPainter>

#include "U_ReviewWidgets.h"
#include "U_TutorialWidgets.h"

TReviewCard::TReviewCard(QWidget* parent) : QWidget(parent), FText(new TMarkupView(this)) {
  FText->SetFontSize(13);
  hide();
}

void TReviewCard::SetContent(const QString& title, TMoveClass kind, const std::string& body) {
  FTitle = title;
  FKind = kind;
  // The width is set before the markup, so the view has the card's current body width when the
  // text arrives.
  FText->resize(static_cast<int>(CardBodyWidth(width())), FText->height());
  FText->SetMarkup(body);
  LayOut();
  update();
}

void TReviewCard::ApplyTheme(const TReviewTheme& theme) {
  FTheme = theme;
  FText->SetColor(theme.Text);
  FText->Accent = theme.Text;
  FText->update();
  update();
}

void TReviewCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void TReviewCard::LayOut() {
  FText->setGeometry(19, 38, static_cast<int>(CardBodyWidth(width())), FText->height());
  const int preferred = static_cast<int>(CardHeight(FText->height()));
  // resize leads back here through resizeEvent; the comparison ends that loop, as the height
  // matches on the second pass. A body of 100 gives 161.
  if (height() != preferred) resize(width(), preferred);
}

void TReviewCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width(), h = height();
  // The margins hold the shadow: the widest layer reaches 6 px sideways and 6 + 4 = 10 px down.
  const QRectF card(QPointF(7, 0), QPointF(w - 7, h - 11));
  const struct {
    double Grow, Down;
    TAlphaColor Colour;
  } shadows[] = {{6, 4, 0x10000000}, {3.5, 3, 0x18000000}, {1.5, 2, 0x20000000}};
  for (const auto& s : shadows)
    FillRoundRect(painter, card.adjusted(-s.Grow, -s.Grow, s.Grow, s.Grow).translated(0, s.Down), 10, s.Colour);
  FillRoundRect(painter, card, 8, FTheme.Panel);
  StrokeRoundRect(painter, card, 8, FTheme.Line);
  if (FKind != mcUnclassified) DrawClassIcon(painter, QRectF(QPointF(19, 17), QPointF(35, 33)), FKind, FTheme);
  SetFontSize(painter, 15, true);
  DrawTextIn(painter, QRectF(QPointF(CardTitleX(FKind != mcUnclassified), 12), QPointF(w - 19, 38)), FTitle,
             Qt::AlignLeft | Qt::AlignVCenter, FTheme.Text);
}
