/*
 * Checks FitText() against boxes measured with the same font metrics, so the expected sizes and
 * line breaks follow whatever font the machine supplies.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QStringList>

#include "U_TutorialTitle.h"

namespace {

TEST(FitTextTest, ShrinksUntilTheWholeTextFitsTheLinesOfItsBoxThenCutsItShort) {
  const QString text = "Basic mates III: king and rook";
  const QFont base;
  const auto metrics = [&](int size) { return QFontMetricsF(PixelFont(size, true, base)); };
  // The added pixel is slack, so that rounding does not turn an exact fit into a miss.
  const double oneLine = metrics(15).lineSpacing() + 1, twoLines = 2 * metrics(15).lineSpacing() + 1;
  // Wide enough at size 15 for the words up to the colon, which forces the break before "king" in
  // the two-line case.
  const double firstLine = metrics(15).horizontalAdvance("Basic mates III:") + 1;
  const struct {
    QSizeF Box;
    int Size;
    QString Text;  // empty: cut short
  } cases[] = {{{metrics(15).horizontalAdvance(text) + 1, oneLine}, 15, text},
               {{metrics(13).horizontalAdvance(text) + 0.5, oneLine}, 13, text},
               {{metrics(12).horizontalAdvance(text) + 0.5, oneLine}, 12, text},
               {{firstLine, twoLines}, 15, "Basic mates III:\nking and rook"},
               {{metrics(12).horizontalAdvance(text) - 1, oneLine}, 12, ""},
               {{60, twoLines}, 12, ""}};
  for (const auto& c : cases) {
    const TTextFit fit = FitText(text, base, true, 15, 12, c.Box);
    EXPECT_EQ(fit.Size, c.Size) << c.Box.width();
    EXPECT_EQ(fit.Elided, c.Text.isEmpty()) << c.Box.width() << " " << fit.Text.toStdString();
    if (!c.Text.isEmpty()) {
      EXPECT_EQ(fit.Text, c.Text);
      continue;
    }
    // The wording of a cut text depends on the font, so the checks are the closing ellipsis and
    // that the lines stay inside the box at size 12.
    EXPECT_TRUE(fit.Text.endsWith(QChar(0x2026))) << fit.Text.toStdString();
    const QStringList lines = fit.Text.split('\n');
    EXPECT_LE(lines.size() * metrics(12).lineSpacing(), c.Box.height()) << fit.Text.toStdString();
    for (const QString& line : lines)
      EXPECT_LE(metrics(12).horizontalAdvance(line), c.Box.width()) << line.toStdString();
  }
}

}  // namespace
