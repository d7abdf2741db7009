/*
 * Checks a band of light that glides across a picture, from the arithmetic up to the widget.
 * GlassSweepFrame turns a progress value and an area into band positions, PaintGlassSweep draws
 * that frame clipped to the area, and FitPicture finds where a picture lies inside a larger
 * rectangle. The widget tests then check the overlay that runs on its own clock: it waits at
 * negative progress, shines from 0 to 1 and stops after that.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <cmath>
#include <numbers>

#include "U_GlassSweep.h"

namespace {

const double Cos28 = std::cos(28 * std::numbers::pi / 180), Sin28 = std::sin(28 * std::numbers::pi / 180);

TEST(GlassSweepFrameTest, BandsGlideFromBeforeToPastThePicture) {
  const double e = 225 * (Cos28 + Sin28);  // a 450 x 450 picture: about 304.3 units
  const struct {
    // Positions run along the sweep's axis with 0 at the picture's middle, so the picture reaches
    // from -e to e. At T = 0 the second band has its centre at -(e + 111) + 95 = -e - 16 and half
    // width 16, so its front edge just touches -e. At T = 1 the first band, half width 70, has its
    // back edge at e. The travel between is 2e + 181.
    double T;
    double Position;
  } cases[] = {{0, -(e + 111)}, {0.5, (2 * e + 181) / 2 - (e + 111)}, {1, e + 70}};
  for (const auto& c : cases) {
    const TSweepFrame frame = GlassSweepFrame(c.T, QRectF(0, 0, 450, 450));
    EXPECT_TRUE(frame.Visible) << c.T;
    EXPECT_DOUBLE_EQ(frame.Scale, 1);
    EXPECT_NEAR(frame.Extent, 304.29, 0.01);
    EXPECT_NEAR(frame.Bands[0].Centre, c.Position, 1e-9) << c.T;
    EXPECT_NEAR(frame.Bands[1].Centre, c.Position + 95, 1e-9) << c.T;
  }
  const TSweepFrame frame = GlassSweepFrame(0.3, QRectF(0, 0, 450, 450));
  EXPECT_EQ(frame.Bands[0].HalfWidth, 70);
  EXPECT_EQ(frame.Bands[0].Alpha, 77);  // 0.3 in single precision, not 76.5 rounded to even
  EXPECT_EQ(frame.Bands[1].HalfWidth, 16);
  EXPECT_EQ(frame.Bands[1].Alpha, 56);
}

TEST(GlassSweepFrameTest, ScaleAndExtentFollowTheArea) {
  const TSweepFrame frame = GlassSweepFrame(0.5, QRectF(10, 20, 900, 300));
  EXPECT_DOUBLE_EQ(frame.Scale, 2);
  // Extent is in scaled units: the half sides 450 and 150 are projected on the axis, then divided
  // by the scale 900 / 450 = 2.
  EXPECT_NEAR(frame.Extent, (450 * Cos28 + 150 * Sin28) / 2, 1e-9);
  EXPECT_FALSE(GlassSweepFrame(-0.01, QRectF(0, 0, 450, 450)).Visible);
  EXPECT_FALSE(GlassSweepFrame(1.01, QRectF(0, 0, 450, 450)).Visible);
}

TEST(GlassSweepPaintTest, ShineIsDrawnOnlyInsideTheArea) {
  QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const QRectF area(50, 40, 120, 100);
  {
    // The inner block destroys the painter, which ends painting before the pixels are read.
    QPainter painter(&image);
    PaintGlassSweep(painter, GlassSweepFrame(0.5, area));
  }
  int inside = 0, outside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // The half offsets test the pixel's centre, so columns 50 to 169 and rows 40 to 139 count as
      // inside.
      if (qAlpha(image.pixel(x, y)) == 0) continue;
      (area.contains(x + 0.5, y + 0.5) ? inside : outside)++;
    }
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outside, 0);
  // At the very start the bands lie wholly before the picture.
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    PaintGlassSweep(painter, GlassSweepFrame(0, area));
  }
  EXPECT_EQ(image, [] {
    QImage clear(300, 200, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    return clear;
  }());
}

TEST(FitPictureTest, PictureIsScaledToFitAndCentred) {
  EXPECT_EQ(FitPicture(QSizeF(100, 100), QRectF(0, 0, 400, 100)), QRectF(150, 0, 100, 100));
  EXPECT_EQ(FitPicture(QSizeF(200, 100), QRectF(0, 0, 100, 100)), QRectF(0, 25, 100, 50));
  // A default QSizeF is invalid and gives no ratio to fit, so the whole area comes back.
  EXPECT_EQ(FitPicture(QSizeF(), QRectF(0, 0, 100, 100)), QRectF(0, 0, 100, 100));
}

TEST(GlassSweepTest, CoversItsParentAndWaitsBeforeItShines) {
  QWidget parent;
  parent.resize(300, 200);
  auto* sweep = new TGlassSweep(&parent);
  EXPECT_EQ(sweep->geometry(), parent.rect());
  EXPECT_TRUE(sweep->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(sweep->IsRunning());
  EXPECT_LT(sweep->Progress(), 0);
  EXPECT_EQ(sweep->PictureArea(), QRectF(0, 0, 300, 200));
  // Qt holds back the resize events of a hidden widget, so the parent is shown before the resize
  // that the sweep must follow.
  parent.show();
  parent.resize(320, 240);
  EXPECT_EQ(sweep->geometry(), QRect(0, 0, 320, 240));
}

TEST(GlassSweepTest, OverALabelItShinesOnThePictureOnly) {
  QLabel label;
  label.resize(400, 100);
  QPixmap picture(100, 100);
  picture.fill(Qt::darkBlue);
  label.setPixmap(picture);
  auto* sweep = new TGlassSweep(&label);
  EXPECT_EQ(sweep->PictureArea(), QRectF(150, 0, 100, 100));
}

TEST(GlassSweepTest, AClickReplaysTheSweepAtOnceAndItStopsAfterIt) {
  QWidget parent;
  parent.resize(200, 200);
  auto* sweep = new TGlassSweep(&parent);
  // The sweep lets mouse events through by default; this makes it take the click itself.
  sweep->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  parent.show();
  QTest::mouseClick(sweep, Qt::LeftButton, {}, QPoint(100, 100));
  // The click skips the wait: progress is already at 0 or just above.
  EXPECT_GE(sweep->Progress(), 0);
  EXPECT_LT(sweep->Progress(), 0.1);
  EXPECT_TRUE(sweep->IsRunning());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !sweep->IsRunning(); }, 4000));
  EXPECT_GT(sweep->Progress(), 1);
}

}  // namespace
