/*
 * These tests pin the board's pixels from the arithmetic upwards: first noise, lighting and
 * filters as plain functions, then whole pictures made by TBoardRenderer. A renderer is given its
 * art and then a size; the size call decodes the starting art if need be and resamples, DrawBoard
 * puts pieces on the result, and Presented returns the picture to compare. The fake image source
 * maps names to pictures and counts loads, so a test can tell both what was drawn and what was
 * read. Expected values are mostly worked out by hand, so a change in rounding or in the order of
 * steps shows up here.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "BoardRenderFixtures.h"

namespace {

// Pins the hash itself, because expected pixels further down rest on it: the noise of -8 at (0, 0)
// and 7 at (2, 0) is used again for NoisyColor and for the background.
TEST(BoardNoise, HashValuesAlongBothAxes) {
  const int alongX[8] = {-8, -2, 7, -6, 7, 3, 3, 6};
  const int alongY[8] = {-8, -8, -8, 3, -7, -3, -2, -8};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(CellNoise(i, 0), alongX[i]) << "x " << i;
    EXPECT_EQ(CellNoise(0, i), alongY[i]) << "y " << i;
  }
  // Negative coordinates are held only to repeatability and to the range -8 to 7, not to a listed
  // value.
  EXPECT_EQ(CellNoise(-3, 5), CellNoise(-3, 5));
  EXPECT_GE(CellNoise(-3, -1000), -8);
  EXPECT_LE(CellNoise(-3, -1000), 7);
}

// One noise value moves all three channels alike, so the grain changes brightness and not hue
// until a channel reaches its limit.
TEST(BoardNoise, NoisyColorScalesAndSaturates) {
  // Noise 7 at (2, 0) moves by 7 * 6 div 8 = 5; noise -8 at (0, 0) by -6.
  EXPECT_EQ(NoisyColor({250, 3, 128}, 2, 0, 6), (TRGB{255, 8, 133}));
  // The 3 would become -3 and is held at 0. The 250 above lands on 255 exactly, so only the lower
  // limit is really put to the test.
  EXPECT_EQ(NoisyColor({250, 3, 128}, 0, 0, 6), (TRGB{244, 0, 122}));
  // Truncation toward zero: -2 * 5 div 8 is -1, not -2.
  EXPECT_EQ(NoisyColor({100, 100, 100}, 1, 0, 5), (TRGB{99, 99, 99}));
}

// The Custom column equals the Named one scaled by 65 div 100 with truncation toward zero, less
// 17: 52 gives 33 - 17 = 16, and -18 gives -11 - 17 = -28.
TEST(BoardLighting, DeltasAtTellingPixels) {
  struct Case {
    int X, Y, Named, Custom;
  };
  const Case cases[] = {
      {206, 132, 52, 16},
      {0, 0, 18, -6},
      {368, 368, 13, -9},
      {735, 735, -18, -28},
      // Where flooring a negative quotient would give 19 / -5 and -15 / -27.
      {4, 0, 20, -4},
      {700, 700, -15, -26},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LightingDelta(c.X, c.Y, 100, 0), c.Named) << c.X << "," << c.Y;
    EXPECT_EQ(LightingDelta(c.X, c.Y, 65, 17), c.Custom) << c.X << "," << c.Y;
  }
}

// At 736 each pixel samples itself, so the expected greys are 128 plus the Named deltas above: 128
// + 52 = 180 at (206, 132) and 128 - 18 = 110 in the last corner.
TEST(BoardLighting, NamedArtIsLitAndShownOneToOneAtCell92) {
  TBoardRenderer renderer(StandardImages());
  renderer.SetBoardSize(736);
  ASSERT_EQ(renderer.BoardSize(), 736);
  const QImage shown = Presented(renderer);
  EXPECT_EQ(shown.pixel(206, 132), qRgb(180, 180, 180));
  EXPECT_EQ(shown.pixel(0, 0), qRgb(146, 146, 146));
  EXPECT_EQ(shown.pixel(368, 368), qRgb(141, 141, 141));
  EXPECT_EQ(shown.pixel(735, 735), qRgb(110, 110, 110));
}

TEST(BoardLighting, CustomArtIsNoisyCheckerWithWeakerLight) {
  const TAlphaColor light = 0xFFEEEED2;
  const TAlphaColor dark = 0xFF769656;
  TBoardRenderer renderer(StandardImages());
  renderer.SetCustomBoardArt(light, dark);
  renderer.SetBoardSize(736);
  const QImage shown = Presented(renderer);
  // The pair (91, 92) lies on the last column of one cell and the first row of the next, so a
  // checker boundary off by one pixel would give it the wrong colour.
  for (const auto& [x, y] : {std::pair{206, 132}, {0, 0}, {368, 368}, {735, 735}, {91, 92}}) {
    const bool isDark = (x / 92 + y / 92) % 2 == 1;
    const TRGB base = NoisyColor(ColorToRGB(isDark ? dark : light), x, y, 6);
    const int delta = LightingDelta(x, y, 65, 17);
    // Noise goes on before the light. At (0, 0) the light colour (238, 238, 210) drops by 6 for
    // noise and by 6 more for light, to (226, 226, 198). The clamp is needed because qRgb keeps
    // only the low eight bits of a channel.
    auto lit = [delta](int c) { return std::clamp(c + delta, 0, 255); };
    EXPECT_EQ(shown.pixel(x, y), qRgb(lit(base.R), lit(base.G), lit(base.B))) << x << "," << y;
  }
}

TEST(BoardSize, CellIsPixelSizeDivEight) {
  struct Case {
    int Pixels, Cell, Board;
  };
  // The board is eight whole cells, so the remainder is given up: 750 div 8 is 93 and the board
  // 744. Less than 8 pixels, or a negative size, gives no board at all instead of a negative cell.
  for (const Case& c : {Case{7, 0, 0}, Case{-16, 0, 0}, Case{8, 1, 8}, Case{750, 93, 744}}) {
    TBoardRenderer renderer(StandardImages());
    renderer.SetBoardSize(c.Pixels);
    EXPECT_EQ(renderer.CellSize(), c.Cell) << c.Pixels;
    EXPECT_EQ(renderer.BoardSize(), c.Board) << c.Pixels;
  }
}

TEST(BoardSize, BeforeAnySizeNothingIsDrawnOrPresented) {
  TBoardRenderer renderer(StandardImages());
  renderer.DrawBoard(EmptyBoard(), false);
  renderer.DrawSquare(King, 0, 0);
  // A small red target reveals both ways Present could go wrong without a board: resizing the
  // image or writing into it.
  QImage target(5, 5, QImage::Format_ARGB32);
  target.fill(Qt::red);
  renderer.Present(target);
  EXPECT_EQ(target.size(), QSize(5, 5));
  EXPECT_EQ(target.pixel(2, 2), qRgb(255, 0, 0));
}

// A resample resets the back buffer to the plain board, so a drawn piece
// that survives a second SetBoardSize shows that nothing was resampled.
TEST(BoardSize, ResamplesOnlyOnChange) {
  TBoard board = EmptyBoard();
  board[0] = Rook;
  TBoardRenderer renderer(StandardImages());
  renderer.SetBoardSize(800);
  const QImage plain = Presented(renderer);
  renderer.DrawBoard(board, false);
  const QImage drawn = Presented(renderer);
  // Guards the comparisons below: if the rook left no mark, its survival would prove nothing.
  ASSERT_NE(drawn, plain);
  // 805 div 8 is still 100, so the cell and the back buffer stay. 808 makes the cell 101 and
  // rebuilds, which is why the return to 800 shows the board without its rook.
  renderer.SetBoardSize(805);
  EXPECT_EQ(renderer.BoardSize(), 800);
  EXPECT_EQ(Presented(renderer), drawn);
  renderer.SetBoardSize(808);
  EXPECT_EQ(renderer.BoardSize(), 808);
  renderer.SetBoardSize(800);
  EXPECT_EQ(Presented(renderer), plain);
}

TEST(BoardArt, SameCustomColoursRegenerateNothingSwappedOnesDo) {
  const TAlphaColor light = 0xFFEEEED2;
  const TAlphaColor dark = 0xFF769656;
  TBoard board = EmptyBoard();
  board[36] = -Queen;
  TBoardRenderer renderer(StandardImages());
  renderer.SetCustomBoardArt(light, dark);
  renderer.SetBoardSize(160);
  renderer.DrawBoard(board, false);
  const QImage drawn = Presented(renderer);
  // Setting equal colours must not mark the art as changed, or the size call after it would
  // rebuild the board and wipe the queen.
  renderer.SetCustomBoardArt(light, dark);
  renderer.SetBoardSize(160);
  EXPECT_EQ(Presented(renderer), drawn);
  renderer.SetCustomBoardArt(dark, light);
  // The size is the same as before, so the swapped colours alone have to bring about the rebuild.
  renderer.SetBoardSize(160);
  const QImage swapped = Presented(renderer);
  // The top-left square is now dark: green dominates where it did not.
  EXPECT_GT(qGreen(swapped.pixel(10, 10)), qRed(swapped.pixel(10, 10)) + 20);
  // The light colour has red and green both at 238, the dark one 118 and 150. Noise and light
  // shift the channels together, so the gap of 32 stays clear of the margin of 20.
  EXPECT_LT(qGreen(drawn.pixel(10, 10)), qRed(drawn.pixel(10, 10)) + 20);
}

// A pen drawing whose every pixel differs from its neighbours.
QImage GradientArt() {
  // Wider than tall on purpose: a filter that mixes up width and height, or uses one scale for
  // both axes, cannot reproduce it.
  QImage gradient(300, 200, QImage::Format_RGB32);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) gradient.setPixel(x, y, qRgb(x * 255 / 299, (x * y) % 256, y));
  return gradient;
}

// Whether the renderer shows the picture of Size x Size pixels, sampled.
::testing::AssertionResult Shows(const TBoardRenderer& renderer, const TRGBArray& picture, int size) {
  const QImage shown = Presented(renderer);
  for (int y = 0; y < size; y += 7)
    for (int x = 0; x < size; x += 5) {
      // The picture is read row by row and must hold at least size * size pixels. The first
      // mismatch ends the search and is named in the failure.
      const TRGB& e = picture[y * size + x];
      if (shown.pixel(x, y) != qRgb(e.R, e.G, e.B)) return ::testing::AssertionFailure() << "at " << x << "," << y;
    }
  return ::testing::AssertionSuccess();
}

TEST(BoardArt, PenArtIsUnlitAndResampledFromItsOwnPixels) {
  auto images = StandardImages();
  images->Images[PenBoardArt] = PlainArt(BaseBoardSize, BaseBoardSize, qRgb(128, 128, 128));
  TBoardRenderer renderer(images);
  renderer.SetBoardSize(736);
  // Shows the lit default art first, so that 128 at the same point afterwards can come only from
  // the new art being left unlit.
  ASSERT_EQ(Presented(renderer).pixel(206, 132), qRgb(180, 180, 180));
  renderer.SetBoardArt(PenBoardArt);
  renderer.SetBoardSize(736);  // same cell: the art change alone resamples
  const QImage flat = Presented(renderer);
  for (const auto& [x, y] : {std::pair{206, 132}, {0, 0}, {735, 735}})
    EXPECT_EQ(flat.pixel(x, y), qRgb(128, 128, 128)) << x << "," << y;

  const QImage gradient = GradientArt();
  images->Images[PenBoardArt] = gradient;
  // Needs a new renderer: the one above already holds the flat picture under this name, and asking
  // for the current name again loads nothing.
  TBoardRenderer pen(images);
  pen.SetBoardArt(PenBoardArt);
  pen.SetBoardSize(160);
  TRGBArray pixels;
  TByteArray alpha;
  ReadBitmapPixels(gradient, pixels, alpha);
  // The expected picture goes straight from 300 x 200 to 160. Passing through the 736 base first
  // would blend the pixels twice.
  EXPECT_TRUE(Shows(pen, ResampleLanczos(pixels, 300, 200, 160), 160));
}

// A renderer that defers the pen board shows its plain picture, its base
// brought to the board's size as named art is, until the resampled picture
// for the art and the size it shows is handed in.
TEST(BoardArt, ADeferredPenBoardShowsThePlainPictureUntilItsResampledOneComes) {
  auto images = StandardImages();
  const QImage gradient = GradientArt();
  images->Images[PenBoardArt] = gradient;
  TRGBArray pixels;
  TByteArray alpha;
  ReadBitmapPixels(gradient, pixels, alpha);
  TBoardRenderer pen(images);
  pen.DeferPenBoard();
  pen.SetBoardArt(PenBoardArt);
  pen.SetBoardSize(160);
  // An order names the art and the size a picture is wanted for. This one is kept past the resize
  // below so that its result can be handed in late.
  const TBoardRenderer::TPenBoardOrder early = pen.PenBoardWanted();
  ASSERT_TRUE(early.Art);
  EXPECT_EQ(early.Size, 160);
  EXPECT_TRUE(Shows(pen, ResampleBilinear(early.Art->Base, 160), 160));

  // Resized meanwhile: the picture made for the earlier size is dropped.
  pen.SetBoardSize(240);
  EXPECT_FALSE(pen.TakePenBoard(early, ResampleLanczos(pixels, 300, 200, 160)));
  const TBoardRenderer::TPenBoardOrder order = pen.PenBoardWanted();
  ASSERT_EQ(order.Size, 240);
  const TRGBArray resampled = ResampleLanczos(pixels, 300, 200, 240);
  EXPECT_TRUE(pen.TakePenBoard(order, resampled));
  // Taking the picture settles the order, so a caller that asks again finds no work left.
  EXPECT_FALSE(pen.PenBoardWanted().Art);
  pen.DrawBoard(EmptyBoard(), false);
  EXPECT_TRUE(Shows(pen, resampled, 240));

  // Other art waits for nothing, and a late picture is dropped.
  pen.SetBoardArt(DefaultBoardArt);
  pen.SetBoardSize(240);
  EXPECT_FALSE(pen.PenBoardWanted().Art);
  // The size still matches the order at 240, so it is the art that must be compared to refuse this
  // one.
  EXPECT_FALSE(pen.TakePenBoard(order, resampled));
}

TEST(BoardFilters, BilinearTaps) {
  // Output pixel i samples base position i * step, where step is 735 * 65536 div (size - 1). S is
  // the whole part, F the fraction in 65536ths, and S1 the next pixel, held at 735 so that the
  // last sample never reads past the row.
  const std::vector<TBilinearTap> eight = BilinearTaps(8);
  EXPECT_EQ(eight[0].S, 0);
  EXPECT_EQ(eight[1].S, 105);  // (735 x 65536) div 7 is exactly 105.0
  EXPECT_EQ(eight[1].F, 0u);
  EXPECT_EQ(eight[7].S, 735);
  EXPECT_EQ(eight[7].S1, 735);
  EXPECT_EQ(eight[7].F, 0u);

  const std::vector<TBilinearTap> same = BilinearTaps(736);
  for (int i : {0, 1, 400, 735}) {
    EXPECT_EQ(same[i].S, i);
    EXPECT_EQ(same[i].F, 0u);
  }

  const std::vector<TBilinearTap> hundred = BilinearTaps(100);  // step 486555
  // One step of 486555 is 7 * 65536 + 27803, hence pixel 7 blended with pixel 8. Cutting the step
  // to a whole number also leaves sample 99 short of 735 by 15 parts in 65536.
  EXPECT_EQ(hundred[1].S, 7);
  EXPECT_EQ(hundred[1].S1, 8);
  EXPECT_EQ(hundred[1].F, 27803u);
  EXPECT_EQ(hundred[99].S, 734);  // the last sample falls just before 735
  EXPECT_EQ(hundred[99].F, 65521u);
}

TEST(BoardFilters, BilinearBlendsInFixedPoint) {
  TRGBArray base(BaseBoardSize * BaseBoardSize, TRGB{0, 0, 0});
  // Only column 8 is white, so output 1, which lies between columns 7 and 8, shows the weight of
  // its right-hand tap alone. Output 2 samples near 14.85 and stays black.
  for (int y = 0; y < BaseBoardSize; ++y) base[y * BaseBoardSize + 8] = {255, 255, 255};
  const TRGBArray out = ResampleBilinear(base, 100);
  EXPECT_EQ(out[1].R, 108);  // 27803 x 255 shr 16
  EXPECT_EQ(out[0].R, 0);
  EXPECT_EQ(out[2].R, 0);
}

TEST(BoardFilters, LanczosKernelAndWeights) {
  // At 0 the formula would divide zero by zero, so the 1 has to be a case of its own. From a
  // distance of 3 outwards the kernel is exactly zero, while at 1 it is only nearly so, as the
  // sine of pi is not exact in doubles.
  EXPECT_DOUBLE_EQ(Lanczos3(0), 1.0);
  EXPECT_DOUBLE_EQ(Lanczos3(3), 0.0);
  EXPECT_DOUBLE_EQ(Lanczos3(-4.5), 0.0);
  EXPECT_NEAR(Lanczos3(0.5), 6 / (std::numbers::pi * std::numbers::pi), 1e-12);
  EXPECT_NEAR(Lanczos3(-0.5), Lanczos3(0.5), 1e-15);
  EXPECT_NEAR(Lanczos3(1), 0.0, 1e-12);

  // Same size: the kernel passes each pixel through.
  for (const TBoardFilterWeights& w : LanczosWeights(10, 10)) {
    // Windows are cut at the borders, so the passing weight has no fixed index and is found by its
    // value.
    const size_t centre =
        std::find_if(w.Values.begin(), w.Values.end(), [](double v) { return v > 0.5; }) - w.Values.begin();
    EXPECT_NEAR(w.Values[centre], 1.0, 1e-12);
  }
  // Halving: the kernel is twice as wide, symmetric about the centre.
  const std::vector<TBoardFilterWeights> half = LanczosWeights(16, 8);
  const TBoardFilterWeights& w = half[3];  // centre 6.5
  // Output 3 is centred at (3 + 0.5) * 2 - 0.5 = 6.5 and the widened kernel reaches 6 to either
  // side, which covers source pixels 1 to 12.
  EXPECT_EQ(w.First, 1);
  ASSERT_EQ(w.Values.size(), 12u);
  double sum = 0;
  for (size_t k = 0; k < w.Values.size(); ++k) {
    EXPECT_NEAR(w.Values[k], w.Values[11 - k], 1e-12);
    sum += w.Values[k];
  }
  // Weights that add up to 1 keep a flat colour unchanged; without this the picture would grow
  // lighter or darker.
  EXPECT_NEAR(sum, 1.0, 1e-12);
  // The first window would start at -5 and the last would run beyond 15, so both must be cut to
  // the pixels that exist.
  EXPECT_EQ(half[0].First, 0);
  EXPECT_EQ(half[7].First + static_cast<int>(half[7].Values.size()) - 1, 15);
}

TEST(BoardBackground, DarkenedNoisyOpaqueColour) {
  const QImage background = MakeBackgroundBitmap(PenBackgroundColor);
  ASSERT_EQ(background.size(), QSize(512, 512));
  // $38558F at 45 % is (25, 38, 64); noise -8 and 7 move it by -5 and +4.
  EXPECT_EQ(background.pixel(0, 0), qRgb(20, 33, 59));
  // The moves fit a noise strength of 5: -8 * 5 div 8 is -5, and 7 * 5 div 8 is 4 after
  // truncation.
  EXPECT_EQ(background.pixel(2, 0), qRgb(29, 42, 68));
  EXPECT_EQ(qAlpha(background.pixel(511, 511)), 255);
}

TEST(BoardBackground, MiniPreviewNames) {
  EXPECT_EQ(MiniBackgroundName(0, false), "MINIWOOD");
  EXPECT_EQ(MiniBackgroundName(1, true),
            "MINIBLUE"
            "INV");
  EXPECT_EQ(MiniBackgroundName(2, false), "MINIMARBLE");
}

TEST(BoardThumbnail, StartPositionOnEitherSide) {
  auto images = StandardImages();
  const QRgb whiteRook = PieceColor(3);
  for (const bool inverted : {false, true}) {
    const QImage thumb = RenderBoardThumbnail(100, DefaultBoardArt, PieceSheetNames[0], inverted, images);
    // 100 div 8 gives cells of 12 and so a thumbnail of 96, smaller than asked for.
    ASSERT_EQ(thumb.size(), QSize(96, 96));
    // Turning the board moves a1 from the bottom left to the top right, so finding the white rook
    // there proves that squares and pieces turn together.
    const int a1x = inverted ? 7 * 12 : 0;
    const int a1y = inverted ? 0 : 7 * 12;
    EXPECT_EQ(thumb.pixel(a1x + 6, a1y + 6), whiteRook) << inverted;
  }
  const QImage custom = RenderCustomThumbnail(256, 0xFFEEEED2, 0xFF769656, PieceSheetNames[0], false, images);
  EXPECT_EQ(custom.size(), QSize(256, 256));
  EXPECT_EQ(custom.pixel(4 * 32 + 16, 0 * 32 + 16), PieceColor(11));  // Black's king on e8
  // Below 8 pixels the cell is 0, and the caller gets a null image, not an exception.
  EXPECT_TRUE(RenderBoardThumbnail(7, DefaultBoardArt, PieceSheetNames[0], false, images).isNull());
}

// A renderer decodes the art it starts on only when it is first sized, so a
// window that chooses its own art at once never decodes the default.
TEST(BoardArt, StartingArtIsDecodedOnlyWhenFirstSized) {
  auto images = StandardImages(qRgb(100, 100, 100));
  images->Images["OTHERBOARD"] = PlainArt(300, 300, qRgb(40, 80, 120));
  images->Images["OTHERSHEET"] = FullCellSheet();
  TBoardRenderer chosen(images);
  chosen.SetBoardArt("OTHERBOARD");
  chosen.SetPieceArt("OTHERSHEET");
  chosen.SetBoardSize(160);
  EXPECT_EQ(images->Loads(DefaultBoardArt), 0);
  EXPECT_EQ(images->Loads(PieceSheetNames[0]), 0);

  TBoardRenderer starting(images);
  // Naming the art the renderer already starts on changes nothing, so even this call must not
  // decode it.
  starting.SetBoardArt(DefaultBoardArt);
  EXPECT_EQ(images->Loads(DefaultBoardArt), 0);
  starting.SetBoardSize(160);
  starting.SetBoardSize(168);
  EXPECT_EQ(images->Loads(DefaultBoardArt), 1);
  EXPECT_EQ(images->Loads(PieceSheetNames[0]), 1);
  starting.DrawBoard(StartPositionBoard(), false);
  const QImage lazily = Presented(starting);
  TBoardRenderer eager(images);
  // Going to other art and back makes the default load in SetBoardArt and not at the first sizing;
  // both routes must end in the same pixels.
  eager.SetBoardArt("OTHERBOARD");
  eager.SetBoardArt(DefaultBoardArt);
  eager.SetBoardSize(168);
  eager.DrawBoard(StartPositionBoard(), false);
  EXPECT_EQ(lazily, Presented(eager));
}

// A board art that cannot be had leaves the renderer as it was: same
// pixels, same name (so asking for the old art again loads nothing).
TEST(BoardArtFailure, FailedLoadKeepsNameAndPixels) {
  auto images = StandardImages();
  // A name with a null picture stands for data that will not decode, unlike MISSING, which has no
  // entry. Both must fail in the same way.
  images->Images["UNDECODABLE"] = QImage();
  images->Images[PenBoardArt] = PlainArt(300, 300, qRgb(90, 60, 30));
  // Named and pen art are resampled from different pixels, so a failed load has to leave either
  // kind intact.
  for (const char* current : {DefaultBoardArt, PenBoardArt}) {
    TBoardRenderer renderer(images);
    renderer.SetBoardArt(current);
    renderer.SetBoardSize(160);
    const QImage before = Presented(renderer);
    for (const char* bad : {"MISSING", "UNDECODABLE"}) {
      EXPECT_THROW(renderer.SetBoardArt(bad), EBoardResourceError) << bad;
      renderer.SetBoardSize(168);  // resample from the art kept
      renderer.SetBoardSize(160);
      EXPECT_EQ(Presented(renderer), before) << current << " then " << bad;
    }
    const int loads = images->Loads(current);
    renderer.SetBoardArt(current);
    EXPECT_EQ(images->Loads(current), loads) << current;
    const int misses = images->Loads("MISSING");
    EXPECT_THROW(renderer.SetBoardArt("MISSING"), EBoardResourceError);
    // A failed name is not remembered: each new request goes back to the source.
    EXPECT_EQ(images->Loads("MISSING"), misses + 1);
  }
}

TEST(BoardArtFailure, ResourceImagesNameTheMissingOne) {
  try {
    LoadResourceBitmap("NO_SUCH_IMAGE");
    FAIL() << "no exception";
  } catch (const EBoardResourceError& error) {
    EXPECT_NE(std::string(error.what()).find("NO_SUCH_IMAGE"), std::string::npos);
  }
  auto none = std::make_shared<TFakeImages>();
  TBoardRenderer renderer(none);
  // Constructing the renderer succeeds even with an empty source, since the starting art is first
  // read here.
  EXPECT_THROW(renderer.SetBoardSize(160), EBoardResourceError);
}

}  // namespace
