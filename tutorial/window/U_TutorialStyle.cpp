/*
 * Helpers that give tutorial widgets their pixel-sized fonts, text colours, literal captions,
 * plain-text labels and transparent scroll areas.
 */
#include "U_TutorialStyle.h"

#include <QLabel>
#include <QPalette>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

QFont PixelFont(double size, bool bold, const QFont& base) {
  QFont font = base;
  // Qt rejects a pixel size of zero or less, so 0.3, which rounds to 0, becomes 1.
  font.setPixelSize(std::max(1, int(std::lround(size))));
  font.setBold(bold);
  return font;
}

QString CssColour(TAlphaColor c) {
  // Alpha is the top byte but goes last: 0x80FF0000 gives rgba(255, 0, 0, 128).
  return QString("rgba(%1, %2, %3, %4)").arg((c >> 16) & 0xFF).arg((c >> 8) & 0xFF).arg(c & 0xFF).arg(c >> 24);
}

// Qt takes a single & in a button caption as a shortcut mark; a doubled one shows as &.
QString LiteralCaption(const std::string& text) { return QString::fromStdString(text).replace("&", "&&"); }

QLabel* MakeLabel(QWidget* parent, const std::string& text, double size, bool bold, TAlphaColor colour) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(QString::fromStdString(text));
  label->setFont(PixelFont(size, bold));
  SetTextColour(label, colour);
  return label;
}

void SetTextColour(QWidget* widget, TAlphaColor colour) {
  QPalette palette = widget->palette();
  // Labels draw with WindowText, buttons with ButtonText.
  palette.setColor(QPalette::WindowText, Colour(colour));
  palette.setColor(QPalette::ButtonText, Colour(colour));
  widget->setPalette(palette);
}

QScrollArea* MakeClearScroll(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName("ClearScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  content->setObjectName("ClearScrollContent");
  scroll->setWidget(content);
  // The child selector reaches the viewport; the names keep the style off widgets placed inside
  // the content.
  scroll->setStyleSheet("#ClearScroll, #ClearScroll > QWidget, #ClearScrollContent { background: transparent; }");
  return scroll;
}
