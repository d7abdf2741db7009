// Small conversions the tutorial's widgets share: colours, pixel-sized fonts,
// style-sheet colours and texts from course files shown as they stand.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <string>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QScrollArea;
class QWidget;

// A colour as 32-bit $AARRGGBB.
using TAlphaColor = std::uint32_t;

inline QColor Colour(TAlphaColor c) { return QColor::fromRgba(c); }

// The base font (the framework's family by default) at a size in pixels.
QFont PixelFont(double size, bool bold, const QFont& base = QFont());

// "rgba(r, g, b, a)" for style sheets.
QString CssColour(TAlphaColor c);

// A button caption that shows every "&" instead of taking it as a shortcut mark.
QString LiteralCaption(const std::string& text);

// A label of plain text (never guessed as rich text) in a pixel font and colour.
QLabel* MakeLabel(QWidget* parent, const std::string& text, double size, bool bold, TAlphaColor colour);

// Sets the text colour of a label or button.
void SetTextColour(QWidget* widget, TAlphaColor colour);

// A vertical scroll box that lets its parent's fill show through, holding a
// new content widget whose width follows the box.
QScrollArea* MakeClearScroll(QWidget* parent);

// A button with a literal caption and the hand cursor; Width 0 leaves the width free.
QPushButton* MakeButton(QWidget* parent, const std::string& caption, int width = 0);

// The rounded panel that fills a side frame, with its column of controls
// inset by the given padding.
QVBoxLayout* MakeSidePanel(QFrame* frame, QFrame*& panel, int left, int top, int right, int bottom);

// Gives the widget the style sheet unless it has that one already: a new
// sheet restyles the widget and everything inside it.
void SetStyleSheetWhenChanged(QWidget* widget, const QString& sheet);

// A dark panel fill of the board palette with a faint edge, as both side frames draw it.
void StyleSidePanel(QFrame* panel);
