/*
 * Fits a title into its box by trying font sizes from large to small, and shortens the text only
 * when the smallest size fails too. FitText does the search on plain values, with Wrap and
 * LinesInBox measuring each size. TFittedLabel keeps the full text and runs the search again
 * whenever the text or its own size changes, so a shortened title grows back when room returns.
 */
#include "U_TutorialTitle.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct TWrapped {
  QStringList Lines;
  std::vector<int> Starts;  // where each line begins in the text
  bool Overflows = false;   // a word wider than the box
};

TWrapped Wrap(const QString& text, const QFont& font, double width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  TWrapped wrapped;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    wrapped.Lines << text.mid(line.textStart(), line.textLength()).trimmed();
    wrapped.Starts.push_back(line.textStart());
    // WordWrap never breaks inside a word, so a word too long for the box leaves a line wider than
    // it.
    wrapped.Overflows = wrapped.Overflows || line.naturalTextWidth() > width;
  }
  layout.endLayout();
  return wrapped;
}

// A box 50 high with a line spacing of 20 holds 2 lines; one only 15 high still counts as 1.
int LinesInBox(const QFont& font, double height) {
  return std::max(1, int(height / QFontMetricsF(font).lineSpacing()));
}

}  // namespace

TTextFit FitText(const QString& text, const QFont& base, bool bold, int size, int minSize, QSizeF box) {
  for (int s = size; s >= minSize; --s) {
    const QFont font = PixelFont(s, bold, base);
    if (QFontMetricsF(font).horizontalAdvance(text) <= box.width()) return {s, text, false};
    const TWrapped wrapped = Wrap(text, font, box.width());
    if (!wrapped.Overflows && wrapped.Lines.size() <= LinesInBox(font, box.height()))
      return {s, wrapped.Lines.join('\n'), false};
  }
  // As many lines as the box holds, the text cut short with an ellipsis.
  const QFont font = PixelFont(minSize, bold, base);
  const QFontMetricsF metrics(font);
  const TWrapped wrapped = Wrap(text, font, box.width());
  const int last = std::min<int>(LinesInBox(font, box.height()), int(wrapped.Lines.size())) - 1;
  QStringList lines;
  for (int i = 0; i < last; ++i) lines << metrics.elidedText(wrapped.Lines[i], Qt::ElideRight, box.width());
  const QString rest = last >= 0 ? text.mid(wrapped.Starts[last]).trimmed() : text;
  lines << metrics.elidedText(rest, Qt::ElideRight, box.width());
  return {minSize, lines.join('\n'), true};
}

TFittedLabel::TFittedLabel(QWidget* parent, const std::string& text, int size, int minSize, bool bold,
                           TAlphaColor colour)
    : QLabel(parent), FSize(size), FMinSize(minSize), FBold(bold) {
  setTextFormat(Qt::PlainText);
  setFont(PixelFont(size, bold));
  SetTextColour(this, colour);
  SetFullText(text);
}

void TFittedLabel::SetFullText(const std::string& text) {
  FFull = QString::fromStdString(text);
  updateGeometry();
  // The layout may leave the size as it is, and then no resize event would fit the new text.
  Fit();
}

// Measured from FSize and FFull, not from the shrunken font and text on show; otherwise each fit
// would change the hint and the layout would follow it down.
QSize TFittedLabel::sizeHint() const {
  const QFontMetricsF metrics(PixelFont(FSize, FBold, font()));
  const QMargins m = contentsMargins();
  return {int(std::ceil(metrics.horizontalAdvance(FFull))) + m.left() + m.right(),
          int(std::ceil(metrics.height())) + m.top() + m.bottom()};
}

QSize TFittedLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TFittedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void TFittedLabel::Fit() {
  // Until a layout has given it a size, the title shows whole on one line.
  const TTextFit fit = testAttribute(Qt::WA_Resized)
                           ? FitText(FFull, font(), FBold, FSize, FMinSize, contentsRect().size())
                           : TTextFit{FSize, FFull, false};
  // The current font serves as the base, so its family survives while size and weight are
  // replaced.
  setFont(PixelFont(fit.Size, FBold, font()));
  setText(fit.Text);
  setToolTip(fit.Elided ? FFull : QString());
}
