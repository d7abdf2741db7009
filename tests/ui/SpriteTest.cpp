/*
 * Checks the path from a cut piece to the finished board: sprite indices, resampling weights,
 * shadows, drawing and the bitmap shown while dragging. The small functions are compared with
 * values worked out by hand. The renderer tests then read back what TBoardRenderer presents,
 * relying on each test piece having a colour of its own, so one pixel in the middle of a cell
 * tells which piece stands there. SetBoardSize has to come before drawing, since the size of the
 * cells and sprites follows from it.
 */
#include <gtest/gtest.h>

#include "BoardRenderFixtures.h"

namespace {

TEST(PieceSprite, IndexOfEachPieceCode) {
  // White's codes 1 to 6 map to 0 to 5 and Black's -1 to -6 to 6 to 11; the empty square and codes
  // outside that range give -1.
  const std::pair<int, int> cases[] = {{1, 0}, {6, 5}, {-1, 6}, {-6, 11}, {0, -1}, {7, -1}, {-7, -1}};
  for (const auto& [piece, index] : cases) EXPECT_EQ(PieceSpriteIndex(piece), index) << piece;
}

TEST(PieceSprite, FilterWeightsAtEqualSize) {
  const std::vector<TContributions> w = SpriteFilterWeights(10, 10, 2);
  EXPECT_EQ(w[5].First, 4);
  EXPECT_EQ(w[5].Weights, (std::vector<double>{0.125, 0.75, 0.125}));
  EXPECT_EQ(w[0].First, 0);
  // The 0.125 that would fall off the edge is added to the edge pixel, 0.75 + 0.125 = 0.875.
  // Rescaling the rest instead would give about 0.857.
  EXPECT_EQ(w[0].Weights, (std::vector<double>{0.875, 0.125}));
  EXPECT_EQ(w[9].First, 8);
  EXPECT_EQ(w[9].Weights, (std::vector<double>{0.125, 0.875}));
}

// Adds up what each source pixel gives to all target pixels. In a strong reduction such as 437 to
// 3, a filter that did not widen with the ratio would skip pixels and lose thin lines.
TEST(PieceSprite, EverySourcePixelCountsHoweverSmallTheCell) {
  for (const auto& [size, cell] : {std::pair{394, 8}, {437, 3}, {36, 40}}) {
    std::vector<double> received(size, 0.0);
    for (const TContributions& w : SpriteFilterWeights(size, cell, 2)) {
      double sum = 0;
      for (size_t k = 0; k < w.Weights.size(); ++k) {
        received[w.First + k] += w.Weights[k];
        sum += w.Weights[k];
      }
      // Weights that sum to 1 keep a flat area at its own value.
      EXPECT_NEAR(sum, 1.0, 1e-12) << size << " to " << cell;
    }
    for (int j = 0; j < size; ++j) EXPECT_GT(received[j], 0.0) << size << " to " << cell << " at " << j;
  }
}

TEST(PieceSprite, ColoursAreWeightedByAlphaAndRoundedToEven) {
  // Columns alternate an opaque colour and transparent green; halving
  // averages each pair of columns.
  TPieceSource source{4, TRGBArray(16, TRGB{0, 255, 0}), TByteArray(16, 0)};
  for (int y = 0; y < 4; ++y) {
    source.Color[y * 4] = {255, 0, 0};
    source.Alpha[y * 4] = 255;
    source.Color[y * 4 + 2] = {10, 20, 30};
    source.Alpha[y * 4 + 2] = 5;
  }
  const TPieceSprite sprite = ResampleSprite(source, 2, 2);
  // 255 and 0 average to 127.5 and, below, 5 and 0 to 2.5. Only rounding ties to even gives both
  // 128 and 2: rounding up would turn the second into 3, cutting off the first into 127.
  EXPECT_EQ(sprite.Alpha[0], 128);  // 127.5
  // The transparent green has no weight, so it leaves no green fringe on the red.
  EXPECT_EQ(sprite.Color[0], (TRGB{255, 0, 0}));
  EXPECT_EQ(sprite.Alpha[1], 2);  // 2.5
  EXPECT_EQ(sprite.Color[1], (TRGB{10, 20, 30}));

  const TPieceSprite empty = ResampleSprite(TPieceSource{}, 3, 2);
  // A source of size 0, as a sheet too small to cut gives, becomes a fully transparent sprite of 3
  // * 3 pixels.
  EXPECT_EQ(empty.Alpha, TByteArray(9, 0));
}

// Each output is the sum over 2R + 1 places divided by that full width, with places beyond the
// ends counted as 0. For R = 2 the first value is (10 + 20 + 30) / 5 = 12, and the single 9 gives
// 9 / 5, cut down to 1.
TEST(PieceShadow, BoxBlurOfOneLine) {
  const struct {
    std::vector<uint8_t> In;
    int R;
    std::vector<uint8_t> Out;
  } cases[] = {
      {{0, 0, 90, 0, 0}, 1, {0, 30, 30, 30, 0}},
      {{30, 30, 30, 30}, 1, {20, 30, 30, 20}},  // fades at the ends
      {{10, 20, 30, 40, 50, 60}, 2, {12, 20, 30, 40, 36, 30}},
      {{9}, 2, {1}},
  };
  for (const auto& c : cases) {
    // The filler 77 appears in no expected result, so a byte left unwritten would show.
    std::vector<uint8_t> out(c.In.size(), 77);
    BoxBlurLine(c.In.data(), out.data(), static_cast<int>(c.In.size()), 1, c.R);
    EXPECT_EQ(out, c.Out);
  }
  // A column of a plane three wide: only that column changes.
  std::vector<uint8_t> plane(15, 0);
  plane[2 * 3 + 1] = 90;
  std::vector<uint8_t> out(15, 5);
  // Five steps with a stride of 3 walk down the middle column; the untouched fives prove that its
  // neighbours are left alone.
  BoxBlurLine(&plane[1], &out[1], 5, 3, 1);
  EXPECT_EQ(out, (std::vector<uint8_t>{5, 0, 5, 5, 30, 5, 5, 30, 5, 5, 30, 5, 5, 0, 5}));
}

// Under an opaque block the shadow is 96 wherever the whole blur reach
// (three passes of radius r) stays inside the shifted block.
TEST(PieceShadow, OffsetAndRadiusFollowTheCell) {
  const struct {
    int Cell, First, Last;
    QRect Plateau;
  } cases[] = {
      {30, 5, 24, QRect(QPoint(9, 9), QPoint(22, 22))},      // offset 1, 1; radius 1
      {100, 20, 79, QRect(QPoint(29, 30), QPoint(76, 77))},  // offset 3, 4; radius 2
  };
  for (const auto& c : cases) {
    TByteArray alpha(c.Cell * c.Cell, 0);
    for (int y = c.First; y <= c.Last; ++y)
      for (int x = c.First; x <= c.Last; ++x) alpha[y * c.Cell + x] = 255;
    const TByteArray shadow = SpriteShadow(alpha, c.Cell);
    const int midX = c.Plateau.center().x();
    const int midY = c.Plateau.center().y();
    auto at = [&](int x, int y) { return static_cast<int>(shadow[y * c.Cell + x]); };
    EXPECT_EQ(at(c.Plateau.left(), midY), 96) << c.Cell;
    EXPECT_EQ(at(c.Plateau.right(), midY), 96) << c.Cell;
    EXPECT_EQ(at(midX, c.Plateau.top()), 96) << c.Cell;
    EXPECT_EQ(at(midX, c.Plateau.bottom()), 96) << c.Cell;
    // One pixel beyond each side must already be weaker. Together with the checks above this fixes
    // both offset and radius, as a change in either would move an edge.
    EXPECT_LT(at(c.Plateau.left() - 1, midY), 96) << c.Cell;
    EXPECT_LT(at(c.Plateau.right() + 1, midY), 96) << c.Cell;
    EXPECT_LT(at(midX, c.Plateau.top() - 1), 96) << c.Cell;
    EXPECT_LT(at(midX, c.Plateau.bottom() + 1), 96) << c.Cell;
    EXPECT_EQ(at(0, 0), 0) << c.Cell;
  }
}

TEST(PieceSprite, RefinementWalksTheTwelveOnceAndRestartsOnResize) {
  TBoardRenderer renderer(StandardImages());
  // Without a board size there are no sprites to improve, yet the counter still moves on and ends
  // at -1.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(renderer.RefineNextPiece(), i);  // no size yet: only counts
  EXPECT_EQ(renderer.RefineNextPiece(), -1);
  renderer.SetBoardSize(160);
  EXPECT_EQ(renderer.RefineNextPiece(), 0);
  // Restarting here would repeat finished work whenever the same size is set again.
  renderer.SetBoardSize(160);  // unchanged: refinement goes on
  EXPECT_EQ(renderer.RefineNextPiece(), 1);
  renderer.SetBoardSize(240);
  EXPECT_EQ(renderer.RefineNextPiece(), 0);
}

// Rows count from the top of the screen. Unflipped, the row is 7 - Square / 8 and the column
// Square % 8; flipping replaces each by 7 minus itself, so e2 goes from 6, 4 to 1, 3.
struct Placement {
  int Square, Piece, Row, Col, FlippedRow, FlippedCol;
};
constexpr Placement Placements[] = {
    {0, Rook, 7, 0, 0, 7},     // a1
    {7, -King, 7, 7, 0, 0},    // h1
    {12, Pawn, 6, 4, 1, 3},    // e2
    {56, -Rook, 0, 0, 7, 7},   // a8
    {35, -Queen, 3, 3, 4, 4},  // d5
    {62, Knight, 0, 6, 7, 1},  // g8
};

TBoard PlacedBoard() {
  TBoard board = EmptyBoard();
  for (const Placement& p : Placements) board[p.Square] = static_cast<int8_t>(p.Piece);
  return board;
}

TEST(BoardDrawing, OrientationOfEachSquare) {
  TBoardRenderer renderer(StandardImages());
  renderer.SetBoardSize(320);
  for (const bool inverted : {false, true}) {
    renderer.DrawBoard(PlacedBoard(), inverted);
    const QImage shown = Presented(renderer);
    for (const Placement& p : Placements) {
      const int row = inverted ? p.FlippedRow : p.Row;
      const int col = inverted ? p.FlippedCol : p.Col;
      // Cells are 320 / 8 = 40 pixels wide, and adding 20 reaches the middle, where the piece
      // covers board and shadow.
      EXPECT_EQ(shown.pixel(col * 40 + 20, row * 40 + 20), PieceColor(PieceSpriteIndex(p.Piece)))
          << "square " << p.Square << (inverted ? " flipped" : "");
    }
  }
}

TEST(BoardDrawing, DrawSquareRedrawsOneCellAsDrawBoardWould) {
  TBoardRenderer renderer(StandardImages());
  renderer.SetBoardSize(320);
  // Leaves one sprite refined and the others not, so both ways of drawing must agree in this mixed
  // state too.
  renderer.RefineNextPiece();
  const QImage plain = Presented(renderer);
  renderer.DrawBoard(PlacedBoard(), true);
  const QImage whole = Presented(renderer);

  renderer.DrawBoard(EmptyBoard(), false);
  ASSERT_EQ(Presented(renderer), plain);
  // DrawSquare takes screen rows and columns, so the flipped picture can be built on a board last
  // drawn unflipped.
  for (const Placement& p : Placements) renderer.DrawSquare(p.Piece, p.FlippedRow, p.FlippedCol);
  EXPECT_EQ(Presented(renderer), whole);

  // Rows and columns just outside 0 to 7 are ignored and leave the picture as it was.
  for (const auto& [l, c] : {std::pair{-1, 0}, {8, 0}, {0, -1}, {0, 8}}) renderer.DrawSquare(Queen, l, c);
  EXPECT_EQ(Presented(renderer), whole);
  for (const Placement& p : Placements) renderer.DrawSquare(Empty, p.FlippedRow, p.FlippedCol);
  EXPECT_EQ(Presented(renderer), plain);
}

TEST(BoardDrawing, PresentWritesEveryPixelFormatAlike) {
  TBoardRenderer renderer(StandardImages());
  renderer.SetBoardSize(160);
  renderer.DrawBoard(PlacedBoard(), false);
  const QImage reference = Presented(renderer);
  ASSERT_EQ(reference.size(), QSize(160, 160));
  ASSERT_EQ(reference.format(), QImage::Format_ARGB32_Premultiplied);
  for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGBA8888,
                                      QImage::Format_RGBA8888_Premultiplied, QImage::Format_RGB888}) {
    // The odd starting size shows that Present resizes the image itself while keeping its format.
    QImage target(3, 7, format);
    renderer.Present(target);
    ASSERT_EQ(target.size(), QSize(160, 160)) << format;
    EXPECT_EQ(target.format(), format);
    // Formats without alpha can match the reference only because the board is opaque throughout.
    EXPECT_EQ(target.convertToFormat(QImage::Format_ARGB32_Premultiplied), reference) << format;
  }
}

TEST(DragBitmap, PieceOverItsShadowPremultiplied) {
  auto images = StandardImages();
  TBoardRenderer renderer(images);
  renderer.SetBoardSize(320);
  QImage drag;
  renderer.BuildDragBitmap(drag, -Bishop, 1.0f);
  ASSERT_EQ(drag.size(), QSize(40, 40));
  ASSERT_EQ(drag.format(), QImage::Format_ARGB32_Premultiplied);

  const TPieceSheetCut cut = CutPieceSheet(images->Images[PieceSheetNames[0]]);
  // Builds the expected sprite outside the renderer, which has not refined any piece yet. Source 8
  // is Black's bishop, 6 + 2.
  const TPieceSprite sprite = ResampleSprite(cut.Sources[8], 40, 2);
  const TByteArray shadow = SpriteShadow(sprite.Alpha, 40);
  int shadowOnly = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const int i = y * 40 + x;
      const int a = sprite.Alpha[i];
      const int s = shadow[i];
      const TRGB& c = sprite.Color[i];
      shadowOnly += a == 0 && s > 0;
      // The shadow is black, so it adds alpha but no colour. Where the piece is opaque, a = 255
      // and the shadow drops out; where a = 0, only the shadow's alpha s remains.
      ASSERT_EQ(drag.pixel(x, y), qRgba(c.R * a / 255, c.G * a / 255, c.B * a / 255, s * (255 - a) / 255 + a))
          << x << "," << y;
    }
  // Makes sure the comparison really met pixels with shadow and no piece.
  EXPECT_GT(shadowOnly, 0);
  EXPECT_EQ(drag.pixel(20, 20), PieceColor(8));
  EXPECT_EQ(drag.pixel(0, 0), 0u);
}

TEST(DragBitmap, ScaledSizeAndRefusals) {
  TBoardRenderer renderer(StandardImages());
  QImage drag;
  renderer.BuildDragBitmap(drag, Queen, 1.0f);
  EXPECT_TRUE(drag.isNull()) << "no size yet";
  renderer.SetBoardSize(88);  // cell 11
  const struct {
    float Scale;
    // Size is the cell of 88 / 8 = 11 times the scale, rounded with ties to even: 16.5 gives 16,
    // 27.5 gives 28 and 13.75 gives 14.
    int Size;
  } scales[] = {{1.0f, 11}, {1.5f, 16}, {2.5f, 28}, {1.25f, 14}};  // 16.5 and 27.5 round to even
  for (const auto& s : scales) {
    renderer.BuildDragBitmap(drag, Queen, s.Scale);
    EXPECT_EQ(drag.size(), QSize(s.Size, s.Size)) << s.Scale;
  }
  for (const int piece : {0, 7, -7}) {
    QImage untouched;
    renderer.BuildDragBitmap(untouched, piece, 1.0f);
    EXPECT_TRUE(untouched.isNull()) << piece;
  }
  QImage tiny;
  // 11 * 0.01 rounds to 0 pixels, so no bitmap is made.
  renderer.BuildDragBitmap(tiny, Queen, 0.01f);
  EXPECT_TRUE(tiny.isNull());
}

}  // namespace
