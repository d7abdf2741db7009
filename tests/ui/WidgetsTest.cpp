/*
 * Checks the geometry, painting and text layout of the small tutorial widgets. Geometry goes
 * through plain functions that need no widget, while painting is rendered into an image and read
 * back pixel by pixel. The markup tests compare the heights of non-empty texts with each other,
 * not with fixed pixel counts, so they do not depend on the font in use.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "U_TutorialWidgets.h"

namespace {

// What the widget paints itself, on a transparent ground.
QImage Painted(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // DrawChildren alone leaves out DrawWindowBackground, so pixels the widget does not paint keep
  // alpha 0, which the tests below read as empty.
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST(WidgetGeometryTest, StarsAndBadgesFollowTheirSize) {
  const TStarsGeometry stars = StarsGeometry(60, 20);
  EXPECT_DOUBLE_EQ(stars.Cell, 20);
  EXPECT_DOUBLE_EQ(stars.Radius, 8.8);
  EXPECT_EQ(stars.Centres[2], QPointF(50, 10));
  EXPECT_DOUBLE_EQ(stars.Outline, 1.056);
  // A third of the width, 18, is less than the height of 20, so here the width limits the star.
  EXPECT_DOUBLE_EQ(StarsGeometry(54, 20).Radius, 0.44 * 18);

  // The radius is half the side less 1. The stroke is 0.26 * 11 = 2.86 for the first; for the
  // second 0.26 * 4 = 1.04 is too thin and 1.5 holds instead.
  const struct { double Side, Radius, Stroke; } badges[] = {{24, 11, 2.86}, {10, 4, 1.5}};
  for (const auto& c : badges) {
    const TBadgeGeometry g = BadgeGeometry(c.Side, c.Side);
    EXPECT_DOUBLE_EQ(g.Radius, c.Radius);
    EXPECT_DOUBLE_EQ(g.Stroke, c.Stroke);
    EXPECT_EQ(g.Centre, QPointF(c.Side / 2, c.Side / 2));
  }
}

TEST(StarsViewTest, StarsAreClampedAndFilledFromTheLeft) {
  TStarsView view;
  EXPECT_EQ(view.size(), QSize(60, 20));
  EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
  const struct { int Set, Read; } cases[] = {{5, 3}, {-1, 0}, {2, 2}};
  for (const auto& c : cases) {
    view.SetStars(c.Set);
    EXPECT_EQ(view.Stars(), c.Read);
  }
  // The last case left two stars set, which the pixels below rely on.
  const QImage image = Painted(view);
  EXPECT_EQ(image.pixel(10, 10), 0xFFFFC933);  // the first two are filled
  EXPECT_EQ(image.pixel(30, 10), 0xFFFFC933);
  EXPECT_EQ(qAlpha(image.pixel(50, 10)), 0);  // the third is only an outline
}

TEST(BadgeViewTest, NoMarkDrawsNothing) {
  TBadgeView badge;
  const auto painted = [&](TBadgeMark mark) {
    badge.SetMark(mark);
    return Painted(badge).pixel(3, 12);  // inside the disc, clear of the marks
  };
  EXPECT_EQ(qAlpha(painted(bmNone)), 0);
  EXPECT_EQ(painted(bmGood), 0xFF2FA84F);
  EXPECT_EQ(painted(bmBad), 0xFFE0413A);
  EXPECT_EQ(painted(bmInfo), 0xFF3F7BE0);
}

class MarkupViewTest : public ::testing::Test {
 protected:
  double HeightOf(const std::string& markup) {
    TMarkupView view;
    view.resize(200, 0);
    view.SetMarkup(markup);
    return view.MeasuredHeight();
  }
};

TEST_F(MarkupViewTest, TextThatDoesNotParseIsShownLiterally) {
  TMarkupView view;
  view.SetMarkup("Look at {sq:e4");
  ASSERT_EQ(view.Paragraphs().size(), 1u);
  ASSERT_EQ(view.Paragraphs()[0].size(), 1u);
  EXPECT_EQ(view.Paragraphs()[0][0].Text, "Look at {sq:e4");
  EXPECT_FALSE(view.Paragraphs()[0][0].Bold);
  EXPECT_EQ(view.Paragraphs()[0][0].Square, -1);
}

TEST_F(MarkupViewTest, HeightIsTheParagraphsPlusHalfTheFontSizeBetweenThem) {
  EXPECT_EQ(HeightOf(""), 0);
  const double one = HeightOf("A **rook** moves."), two = HeightOf("Click {sq:e4}."),
               three = HeightOf("The king moves one square in any direction, and never into check.");
  EXPECT_GT(three, one);  // the long one wraps at 200
  TMarkupView view;
  view.resize(200, 0);
  view.SetMarkup(
      "A **rook** moves.\n\nClick {sq:e4}.\n\nThe king moves one square in any direction, and never "
      "into check.");
  // Three paragraphs have two gaps of 7.5 each, half the default font size of 15.
  EXPECT_NEAR(view.MeasuredHeight(), one + two + three + 15, 1e-6);
  EXPECT_EQ(view.height(), int(std::ceil(view.MeasuredHeight())));
}

TEST_F(MarkupViewTest, ColoursNeverChangeTheHeightButTheFontSizeDoes) {
  // Declared before the view so that it is destroyed after it; a parent destroyed first would
  // delete its stack-allocated child.
  QWidget host;
  host.show();
  TMarkupView view(&host);
  view.resize(200, 0);
  view.show();
  view.SetMarkup("Move the **knight** to {sq:f3} and look at what it attacks from there.");
  const double before = view.MeasuredHeight();
  ASSERT_GT(before, 0);
  view.SetColor(0xFF000000);
  view.Accent = 0xFF00FF00;
  view.update();
  EXPECT_EQ(view.MeasuredHeight(), before);
  view.SetFontSize(30);
  EXPECT_GT(view.MeasuredHeight(), before);
  view.SetFontSize(15);
  EXPECT_EQ(view.MeasuredHeight(), before);
  view.resize(400, view.height());  // a wider view needs fewer lines
  EXPECT_LT(view.MeasuredHeight(), before);
}

TEST_F(MarkupViewTest, SquareNamesTakeTheAccentColourAfterAnyText) {
  QWidget host;
  TMarkupView view(&host);
  view.resize(300, 0);
  view.SetFontSize(40);
  view.SetColor(0xFF0000FF);
  view.Accent = 0xFFFF0000;
  // Four characters of three bytes each before the square name.
  view.SetMarkup("\u20ac\u20ac\u20ac\u20ac {sq:e4}");
  // The name starts at character 5 but at UTF-8 byte 13, past the end of the seven characters
  // shown, so colouring by byte offset would leave no red.
  const QImage image = Painted(view);
  int red = 0, blue = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Only fully opaque pixels count, which leaves out the blended edges of the glyphs.
      red += qAlpha(p) == 255 && qRed(p) == 255;
      blue += qAlpha(p) == 255 && qBlue(p) == 255;
    }
  EXPECT_GT(red, 20);
  EXPECT_GT(blue, 20);
}

}  // namespace
