/*
 * Follows captured pieces from layout to painted strips. The layout turns a rectangle and two
 * piece lists into sizes and a material lead, the icon cache scales pieces from a sheet, and a
 * light outline makes black pieces visible. Painting combines these on an off-screen image. The
 * sheets are synthetic flat colours, so a pixel's colour tells which piece it came from.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "BoardRenderFixtures.h"

namespace {

// Set 0 keeps the gapped sheet of StandardImages and sets 1 to 7 get full cells, so a change of
// set shows in the pixels.
std::shared_ptr<TFakeImages> IconImages() {
  auto images = StandardImages();
  for (int set = 1; set < 8; ++set) images->Images[PieceSheetNames[set]] = FullCellSheet();
  return images;
}

TEST(CapturedLayout, SizesFromTheRectangle) {
  // The icon is the smallest of a width limit, 0.4 of the height and 24. For 100 x 40 the width
  // limit of 8.33 beats 16. The font is 0.6 of the icon but at least 9, which is why 8.33 gives 9
  // and not 5.
  const struct {
    QRectF Rect;
    bool Visible;
    double Icon, Font;
  } cases[] = {
      {QRectF(0, 0, 79, 100), false, 0, 0},       {QRectF(0, 0, 200, 29), false, 0, 0},
      {QRectF(0, 0, 100, 40), true, 50.0 / 6, 9},  // the width rule
      {QRectF(10, 10, 400, 100), true, 24, 14.4},  // the 24-pixel cap
      {QRectF(0, 0, 400, 45), true, 18, 10.8},     // 0.4 of the height
      {QRectF(0, 0, 1000, 1000), true, 24, 14.4},
  };
  for (const auto& c : cases) {
    const TCapturedLayout layout = LayoutCapturedPieces(c.Rect, {}, {});
    EXPECT_EQ(layout.Visible, c.Visible) << c.Rect.width() << "x" << c.Rect.height();
    if (!c.Visible) continue;
    EXPECT_DOUBLE_EQ(layout.Icon, c.Icon);
    EXPECT_DOUBLE_EQ(layout.FontSize, c.Font);
  }
  // Pieces count 9, 5, 3, 3 and 1 from queen to pawn: 9 + 3 + 3 x 1 = 15 against 5 + 3 = 8 leaves
  // 7. The lead is negative when the second list is worth more.
  EXPECT_EQ(LayoutCapturedPieces(QRectF(0, 0, 100, 40), {5, 2, 1, 1, 1}, {4, 3}).Lead, 7);
  EXPECT_EQ(LayoutCapturedPieces(QRectF(0, 0, 100, 40), {1}, {5}).Lead, -8);
}

TEST(CapturedIcons, RefusesArgumentsOutOfRange) {
  TCapturedPieceIcons icons(IconImages());
  // Kinds run from 1 to 6 with the sign as colour, and sets from 0 to 7; a size of 3 is too small.
  const struct { int Set, Piece, Size; } cases[] = {{0, 0, 8}, {0, 7, 8}, {0, -7, 8}, {0, 1, 3}, {-1, 1, 8}, {8, 1, 8}};
  for (const auto& c : cases) EXPECT_EQ(icons.Icon(c.Set, c.Piece, c.Size), nullptr) << c.Set << c.Piece << c.Size;
}

TEST(CapturedIcons, RebuiltInPlaceForAnotherSetOrSize) {
  auto images = IconImages();
  TCapturedPieceIcons icons(images);
  // The pointer stays valid across rebuilds but its image changes, so a caller that needs the old
  // pixels must copy them.
  const QImage* queen = icons.Icon(0, Queen, 24);
  ASSERT_NE(queen, nullptr);
  EXPECT_EQ(queen->size(), QSize(24, 24));
  // White pieces use source index kind - 1, so the queen, 5, has colour 4.
  EXPECT_EQ(queen->pixel(12, 14), PieceColor(4));
  const int loads = images->Loads(PieceSheetNames[0]);
  EXPECT_EQ(icons.Icon(0, -Pawn, 24), icons.Icon(0, -Pawn, 24));
  EXPECT_EQ(images->Loads(PieceSheetNames[0]), loads) << "same set and size: cached";

  EXPECT_EQ(icons.Icon(0, Queen, 16), queen);
  EXPECT_EQ(queen->size(), QSize(16, 16));
  EXPECT_EQ(icons.Icon(3, Queen, 16), queen);
  EXPECT_EQ(queen->pixel(2, 2), PieceColor(4)) << "full-cell sheet of set 3";
  EXPECT_EQ(images->Loads(DefaultBoardArt), 0) << "the icons read no board art";
}

TEST(CapturedIcons, LightOutlineOnlyOnBlackPieces) {
  TCapturedPieceIcons icons(IconImages());
  const QImage white = *icons.Icon(0, Rook, 24);
  const QImage black = *icons.Icon(0, -Rook, 24);
  // Left of each piece's edge, where the shadow barely reaches.
  int halo = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x + 1 < 24; ++x) {
      // Looks at pixels that are not fully opaque themselves but have a solid pixel to their
      // right, that is the left edge. 140 is also the alpha from which a pixel gets an outline.
      if (qAlpha(white.pixel(x + 1, y)) < 140 || qAlpha(white.pixel(x, y)) == 255) continue;
      halo += qAlpha(black.pixel(x, y)) > qAlpha(white.pixel(x, y)) + 60;
    }
  EXPECT_GT(halo, 10);
}

TEST(CapturedIcons, LightOutlineArithmetic) {
  // Light is added by the room left in the neighbour's alpha: (255 - alpha) x 120 div 255, which
  // is 120 for a transparent pixel. The grey stays below the alpha because the format is
  // premultiplied.
  const struct {
    int Centre;      // alpha of the single black pixel in the middle
    QRgb Neighbour;  // what each of its four edge neighbours becomes
  } cases[] = {
      {255, qRgba(109, 109, 109, 120)},  // add 120, grey 120 x 232 div 255
      {140, qRgba(109, 109, 109, 120)},
      {139, 0},  // too faint to outline
  };
  for (const auto& c : cases) {
    QImage image(3, 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(1, 1, qRgba(0, 0, 0, c.Centre));
    AddLightOutline(image);
    for (const auto& [x, y] : {std::pair{0, 1}, {2, 1}, {1, 0}, {1, 2}})
      EXPECT_EQ(image.pixel(x, y), c.Neighbour) << c.Centre << " at " << x << "," << y;
    EXPECT_EQ(image.pixel(0, 0), 0u) << "corners are no edge neighbours";
  }
  QImage half(1, 2, QImage::Format_ARGB32_Premultiplied);
  half.setPixel(0, 0, qRgba(10, 10, 10, 200));
  half.setPixel(0, 1, qRgba(50, 50, 50, 100));
  AddLightOutline(half);
  // add := 155 x 120 div 255 = 72; grey 72 x 232 div 255 = 65.
  EXPECT_EQ(half.pixel(0, 1), qRgba(115, 115, 115, 172));
  EXPECT_EQ(half.pixel(0, 0), qRgba(10, 10, 10, 200)) << "its neighbour is too faint";
}

// The pieces of the sheet are flat colours, so each drawn icon shows as a
// run of its colour along the strip's middle row.
std::vector<QRgb> StripColours(const QImage& image, int y) {
  std::vector<QRgb> colours;
  for (int x = 0; x < image.width(); ++x) {
    const QRgb p = image.pixel(x, y);
    for (int i = 0; i < 12; ++i)
      if (p == PieceColor(i) && (colours.empty() || colours.back() != p)) colours.push_back(p);
  }
  return colours;
}

TEST(CapturedStrips, OneIconPerRunOfKindsThenTheLead) {
  TCapturedPieceIcons icons(IconImages());
  QImage canvas(400, 100, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  icons.DrawCapturedPieces(painter, QRectF(0, 0, 400, 100), 0, {5, 2, 1, 1, 1}, {4});
  painter.end();
  // Icons are 24 pixels: the upper strip at y 2..25, the lower at 74..97.
  EXPECT_EQ(StripColours(canvas, 16), (std::vector<QRgb>{PieceColor(10), PieceColor(7), PieceColor(6)}));
  EXPECT_EQ(StripColours(canvas, 88), (std::vector<QRgb>{PieceColor(3)}));

  // "+10" after the third icon (x from 3 + 2.7 x 24 + 4); none below.
  auto whiteIn = [&](int x1, int x2, int y1, int y2) {
    int count = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x)
        count += qRed(canvas.pixel(x, y)) > 100 && qAlpha(canvas.pixel(x, y)) > 60 &&
                 qRed(canvas.pixel(x, y)) == qBlue(canvas.pixel(x, y));
    return count;
  };
  EXPECT_GT(whiteIn(95, 160, 2, 26), 10);
  // The lead is 15 - 5 = 10 for the upper side; the side behind gets no number.
  EXPECT_EQ(whiteIn(50, 160, 74, 98), 0);
}

TEST(CapturedStrips, NothingInATooSmallRectangle) {
  TCapturedPieceIcons icons(IconImages());
  for (const QRectF rect : {QRectF(0, 0, 79, 100), QRectF(0, 0, 300, 29)}) {
    QImage canvas(300, 100, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    icons.DrawCapturedPieces(painter, rect, 0, {5, 1}, {3});
    painter.end();
    QImage empty(300, 100, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    // Compares whole images, so even a stray shadow pixel or label would fail.
    EXPECT_EQ(canvas, empty);
  }
}

}  // namespace
