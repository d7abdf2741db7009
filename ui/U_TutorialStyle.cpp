/*
 * Builds the labels, buttons, scroll boxes and panels the tutorial's widgets share, and converts
 * colours, fonts and captions for them. Colours arrive as 32-bit values and are applied through
 * the palette by SetTextColour or written into style sheets by CssColour. A new widget belongs to
 * the parent it is given, which deletes it.
 */
#include "U_TutorialStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPalette>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "U_FormTheme.h"

QFont PixelFont(double size, bool bold, const QFont& base) {
  QFont font = base;
  // Qt needs a pixel size above zero, so a size that rounds to 0 becomes 1.
  font.setPixelSize(std::max(1, int(std::lround(size))));
  font.setBold(bold);
  return font;
}

QString CssColour(TAlphaColor c) {
  // Alpha is written as 0 to 255, not as a fraction: 0x40FFFFFF gives rgba(255, 255, 255, 64).
  return QString("rgba(%1, %2, %3, %4)").arg((c >> 16) & 0xFF).arg((c >> 8) & 0xFF).arg(c & 0xFF).arg(c >> 24);
}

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
  // Labels take their text colour from WindowText and buttons from ButtonText, so setting both
  // serves either.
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
  // Needs no parent here because setWidget hands it to the scroll area.
  auto* content = new QWidget;
  content->setObjectName("ClearScrollContent");
  scroll->setWidget(content);
  // The selectors match the object names set above; renaming one side alone brings the opaque
  // background back.
  scroll->setStyleSheet("#ClearScroll, #ClearScroll > QWidget, #ClearScrollContent { background: transparent; }");
  return scroll;
}

QPushButton* MakeButton(QWidget* parent, const std::string& caption, int width) {
  auto* button = new QPushButton(LiteralCaption(caption), parent);
  button->setCursor(Qt::PointingHandCursor);
  if (width > 0) button->setFixedWidth(width);
  return button;
}

QVBoxLayout* MakeSidePanel(QFrame* frame, QFrame*& panel, int left, int top, int right, int bottom) {
  frame->resize(344, 700);
  auto* outer = new QVBoxLayout(frame);
  outer->setContentsMargins(0, 0, 0, 0);
  panel = new QFrame(frame);
  // StyleSidePanel finds the panel by this name.
  panel->setObjectName("Panel");
  outer->addWidget(panel);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(left, top, right, bottom);
  return layout;
}

void SetStyleSheetWhenChanged(QWidget* widget, const QString& sheet) {
  if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

void StyleSidePanel(QFrame* panel) {
  SetStyleSheetWhenChanged(panel, QString("#Panel { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                      .arg(CssColour(BoardPalette.DarkPanel), CssColour(0x40FFFFFF)));
}
