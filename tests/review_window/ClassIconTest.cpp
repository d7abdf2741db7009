/*
 * Draws class icons, glyphs and fold chevrons onto transparent images and judges them by their
 * pixels. Icon renders one class into an image slightly larger than its rectangle, and Painted
 * measures how far the drawing reaches. Colours are compared exactly, which works only on fully
 * covered pixels because antialiased edges are blends, so the checks aim at the inside of a shape
 * or search a whole area.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ReviewWidgetFixtures.h"
#include "U_ReviewWidgets.h"

namespace {

QImage Clear(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  // A new QImage has undefined pixels. After this fill an alpha of 0 means that nothing was
  // painted there.
  image.fill(Qt::transparent);
  return image;
}

QImage Icon(TMoveClass kind, const TReviewTheme& theme = LightReviewTheme(), QRectF rect = QRectF(0, 0, 28, 28)) {
  // QRectF::right() is x plus width, so the default rectangle of 28 gives a 29 x 29 image with a
  // spare pixel for soft edges.
  QImage image = Clear(static_cast<int>(rect.right()) + 1, static_cast<int>(rect.bottom()) + 1);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawClassIcon(painter, rect, kind, theme);
  return image;
}

// The painted pixels' bounds.
QRect Painted(const QImage& image) {
  // Starts as a null rectangle, which adds nothing to a union, so an unpainted image returns an
  // empty one. Any alpha above 0 counts, so faint edge pixels widen the bounds too.
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

TEST(ClassColourTest, FixedColoursAndTheDimmedClasses) {
  // The first three classes follow the theme; the other eight keep one colour in both.
  const struct {
    TMoveClass Kind;
    TAlphaColor Light, Dark;
  } cases[] = {
      {mcUnclassified, 0xFF6A6A6A, 0xFFA8A29A}, {mcBook, 0xFF6A6A6A, 0xFFA8A29A},
      {mcForced, 0xFF6A6A6A, 0xFFA8A29A},       {mcBrilliant, 0xFF27B5C4, 0xFF27B5C4},
      {mcGreat, 0xFF3A8FD8, 0xFF3A8FD8},        {mcBest, 0xFF2FA84F, 0xFF2FA84F},
      {mcExcellent, 0xFF6FB84A, 0xFF6FB84A},    {mcGood, 0xFF9BA84A, 0xFF9BA84A},
      {mcInaccuracy, 0xFFE0A63A, 0xFFE0A63A},   {mcMistake, 0xFFE0703A, 0xFFE0703A},
      {mcBlunder, 0xFFD8382F, 0xFFD8382F},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassColour(c.Kind, LightReviewTheme()), c.Light) << int(c.Kind);
    EXPECT_EQ(ClassColour(c.Kind, DarkReviewTheme()), c.Dark) << int(c.Kind);
  }
  EXPECT_FALSE(LightReviewTheme().Dark);
  EXPECT_TRUE(DarkReviewTheme().Dark);
}

TEST(ClassIconTest, ShapesColoursAndGlyphs) {
  const QRect all(0, 0, 29, 29);
  EXPECT_TRUE(Painted(Icon(mcUnclassified)).isEmpty()) << "an unclassified move has no icon";

  const QImage excellent = Icon(mcExcellent, LightReviewTheme(), QRectF(0, 0, 14, 14));
  // The middle of a 14 px disc is fully covered, so the colour is exact.
  EXPECT_EQ(excellent.pixel(7, 7), 0xFF6FB84A);
  EXPECT_FALSE(HasColour(Icon(mcExcellent), all, 0xFFFFFFFF)) << "a plain disc";
  EXPECT_FALSE(HasColour(Icon(mcGood), all, 0xFFFFFFFF));
  EXPECT_EQ(qAlpha(Icon(mcGood).pixel(14, 14)), 0) << "a ring is hollow";

  const QImage best = Icon(mcBest);
  EXPECT_TRUE(HasColour(best, all, 0xFF2FA84F));
  EXPECT_TRUE(HasColour(best, all, 0xFFFFFFFF)) << "the tick";

  for (TMoveClass kind : {mcBrilliant, mcGreat, mcInaccuracy, mcMistake, mcBlunder}) {
    const QImage icon = Icon(kind);
    EXPECT_TRUE(HasColour(icon, all, ClassColour(kind, LightReviewTheme()))) << int(kind);
    EXPECT_TRUE(HasColour(icon, all, 0xFFFFFFFF)) << int(kind) << " has a white glyph";
  }
  // The triangle's glyph sits in its wide lower part.
  const QImage blunder = Icon(mcBlunder);
  // Only rows 0 to 8 are searched: the white found by the loop above has to lie below them.
  EXPECT_FALSE(HasColour(blunder, QRect(0, 0, 29, 9), 0xFFFFFFFF));

  for (const TReviewTheme& theme : {LightReviewTheme(), DarkReviewTheme()})
    for (TMoveClass kind : {mcBook, mcForced}) {
      const QImage icon = Icon(kind, theme);
      EXPECT_TRUE(HasColour(icon, all, theme.DimText)) << int(kind);
      EXPECT_FALSE(HasColour(icon, all, 0xFFFFFFFF)) << int(kind);
    }
}

TEST(ClassIconTest, AWideRectangleIsSizedFromItsHeightAndCentred) {
  const QRect bounds = Painted(Icon(mcExcellent, LightReviewTheme(), QRectF(0, 0, 60, 14)));
  // An icon of 14 centred in 60 covers x 23 to 37; the limit of 22 leaves one pixel for a soft
  // edge.
  EXPECT_GE(bounds.left(), 22);
  EXPECT_LE(bounds.right(), 37);
  EXPECT_EQ(bounds.top(), 0);
  EXPECT_EQ(bounds.bottom(), 13);
}

TEST(ClassIconTest, GlyphLeavesTheFontRegularAtItsSize) {
  QImage image = Clear(30, 30);
  QPainter painter(&image);
  QFont font = painter.font();
  // Starting bold at 20 makes a change of either visible. The size is kept but the weight is not,
  // so a caller that wants bold text afterwards must set it again.
  font.setPixelSize(20);
  font.setBold(true);
  painter.setFont(font);
  DrawIconGlyph(painter, QRectF(0, 0, 30, 30), "!!", 0xFFFFFFFF);
  EXPECT_FALSE(painter.font().bold());
  EXPECT_EQ(painter.font().pixelSize(), 20);
  DrawClassIcon(painter, QRectF(0, 0, 14, 14), mcBlunder, LightReviewTheme());
  EXPECT_FALSE(painter.font().bold());
  EXPECT_EQ(painter.font().pixelSize(), 20);
}

TEST(FoldChevronTest, PointsRightWhenFoldedAndDownWhenOpen) {
  for (bool folded : {true, false}) {
    QImage image = Clear(40, 40);
    {
      // The inner scope ends the painter before the image is read.
      QPainter painter(&image);
      DrawFoldChevron(painter, QPointF(20, 20), folded, 0xFF000000);
    }
    const QRect bounds = Painted(image);
    EXPECT_TRUE(bounds.contains(20, 20) || bounds.contains(19, 19)) << folded;
    const QSize expected = folded ? QSize(4, 8) : QSize(8, 4);
    // The 2 extra pixels allow for the stroke and its soft edges: a folded chevron passes with a
    // width of 5 to 7 pixels.
    EXPECT_NEAR(bounds.width(), expected.width() + 2, 1.5) << folded;
    EXPECT_NEAR(bounds.height(), expected.height() + 2, 1.5) << folded;
  }
}

}  // namespace
