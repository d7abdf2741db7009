#include <gtest/gtest.h>

#include "BoardRenderFixtures.h"

namespace {

// The colour of the opaque pixels of a source, or 0 when they disagree.
QRgb SourceColor(const TPieceSource& source) {
  QRgb color = 0;
  for (size_t i = 0; i < source.Alpha.size(); ++i) {
    if (source.Alpha[i] < 200) continue;
    const TRGB& c = source.Color[i];
    const QRgb here = qRgb(c.R, c.G, c.B);
    if (color != 0 && here != color) return 0;
    color = here;
  }
  return color;
}

// The bounding box of the opaque pixels of a source.
QRect OpaqueBox(const TPieceSource& source) {
  QRect box;
  for (int y = 0; y < source.Size; ++y)
    for (int x = 0; x < source.Size; ++x)
      if (source.Alpha[y * source.Size + x] >= 200) box |= QRect(x, y, 1, 1);
  return box;
}

struct LayoutCase {
  const char* Name;
  QImage Sheet;
  TSheetLayout Layout;
  int Size, Margin;
  QRect Piece;  // where each piece lands in its source
};

TEST(PieceSheet, EachLayoutIsCutAlongItsOwnPath) {
  const LayoutCase cases[] = {
      // Row 40 tall before the 4-pixel inset: S = Ceil(40 / (0.98 x 253/256)) = 42;
      // each piece stands 8 rows above the lower line: M = Round(0.49) + 8.
      {"gridded", GriddedSheet(), TSheetLayout::Gridded, 42, 8, QRect(13, 10, 16, 24)},
      // 20 x 30 blocks: S = Ceil(30 / (0.91 x 236/256)) = 36, M = Round(2.81) = 3.
      {"gapped", GappedSheet(), TSheetLayout::Gapped, 36, 3, QRect(8, 3, 20, 30)},
      // Whole 40 x 40 cells: S = 42, M = Round(0.49) = 0.
      {"even", FullCellSheet(), TSheetLayout::Even, 42, 0, QRect(1, 2, 40, 40)},
  };
  for (const LayoutCase& c : cases) {
    const TPieceSheetCut cut = CutPieceSheet(c.Sheet);
    EXPECT_EQ(cut.Layout, c.Layout) << c.Name;
    EXPECT_EQ(cut.SquareSize, c.Size) << c.Name;
    EXPECT_EQ(cut.BottomMargin, c.Margin) << c.Name;
    for (int i = 0; i < 12; ++i) {
      const TPieceSource& source = cut.Sources[i];
      ASSERT_EQ(source.Size, c.Size) << c.Name << " " << i;
      ASSERT_EQ(source.Alpha.size(), size_t(c.Size * c.Size));
      EXPECT_EQ(SourceColor(source), PieceColor(i)) << c.Name << " source " << i;
      EXPECT_EQ(OpaqueBox(source), c.Piece) << c.Name << " source " << i;
    }
  }
}

TEST(PieceSheet, GridThatIsNotOneFallsBack) {
  const struct {
    const char* Name;
    QImage Sheet;
  } cases[] = {
      {"five vertical lines", GriddedSheet(qRgb(10, 10, 10), 2)},
      {"light lines", GriddedSheet(qRgb(200, 200, 200))},
      {"lines six pixels thick", GriddedSheet(qRgb(10, 10, 10), 0, 6)},
  };
  for (const auto& c : cases) {
    // Lines join every row and column, so no gaps either: split evenly.
    const TPieceSheetCut cut = CutPieceSheet(c.Sheet);
    EXPECT_EQ(cut.Layout, TSheetLayout::Even) << c.Name;
    for (const TPieceSource& source : cut.Sources) EXPECT_GT(source.Size, 0) << c.Name;
  }
}

TEST(PieceSheet, EmptyCellIsCopiedWholeByTheSameRule) {
  // One cell of translucent red (not opaque): its box is the whole cell.
  QImage sheet = FullCellSheet();
  const QRect cell = SheetCell(4);
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) sheet.setPixel(x, y, qRgba(255, 0, 0, 150));
  const TPieceSheetCut cut = CutPieceSheet(sheet);
  ASSERT_EQ(cut.Layout, TSheetLayout::Even);
  const TPieceSource& source = cut.Sources[4];
  EXPECT_EQ(source.Alpha[2 * 42 + 1], 150);  // the cell's corner at (dx, dy) = (1, 2)
  EXPECT_EQ(source.Color[2 * 42 + 1], (TRGB{255, 0, 0}));
  EXPECT_EQ(source.Alpha[41 * 42 + 40], 150);
  EXPECT_EQ(source.Alpha[0], 0);
}

TEST(PieceSheet, TinySheetGivesEmptySources) {
  for (const QSize size : {QSize(11, 40), QSize(40, 3)}) {
    const TPieceSheetCut cut = CutPieceSheet(PlainArt(size.width(), size.height(), qRgb(0, 0, 0)));
    for (const TPieceSource& source : cut.Sources) {
      EXPECT_EQ(source.Size, 0);
      EXPECT_TRUE(source.Alpha.empty());
    }
  }
}

TEST(PieceSheet, TinySheetDrawsBareBoard) {
  auto images = StandardImages();
  images->Images["TINY"] = PlainArt(11, 4, qRgb(255, 0, 0));
  TBoardRenderer renderer(images);
  renderer.SetPieceArt("TINY");
  renderer.SetBoardSize(160);
  const QImage plain = Presented(renderer);
  TBoard board = EmptyBoard();
  board[27] = Queen;
  renderer.DrawBoard(board, false);
  EXPECT_EQ(Presented(renderer), plain);
}

// A sheet that cannot be had leaves the renderer as it was: same sprites,
// same name (so asking for the old sheet again loads nothing).
TEST(PieceSheetFailure, FailedLoadKeepsNameAndSprites) {
  auto images = StandardImages();
  images->Images["UNDECODABLE"] = QImage();
  TBoard board = EmptyBoard();
  board[4] = King;
  board[60] = -King;
  TBoardRenderer renderer(images);
  renderer.SetBoardSize(160);
  renderer.DrawBoard(board, false);
  const QImage before = Presented(renderer);
  for (const char* bad : {"MISSING", "UNDECODABLE"}) {
    EXPECT_THROW(renderer.SetPieceArt(bad), EBoardResourceError) << bad;
    renderer.SetBoardSize(168);  // rebuild the sprites from the sources kept
    renderer.SetBoardSize(160);
    renderer.DrawBoard(board, false);
    EXPECT_EQ(Presented(renderer), before) << bad;
  }
  const int loads = images->Loads(PieceSheetNames[0]);
  renderer.SetPieceArt(PieceSheetNames[0]);
  EXPECT_EQ(images->Loads(PieceSheetNames[0]), loads);
}

TEST(PieceSheet, NewSheetShowsAfterNextSetBoardSize) {
  auto images = StandardImages();
  images->Images["FULL"] = FullCellSheet();
  TBoard board = EmptyBoard();
  board[0] = Pawn;
  TBoardRenderer renderer(images);
  renderer.SetBoardSize(320);
  renderer.DrawBoard(board, false);
  const QImage gapped = Presented(renderer);
  renderer.SetPieceArt("FULL");
  renderer.DrawBoard(board, false);
  EXPECT_EQ(Presented(renderer), gapped);  // old sprites until the resize
  renderer.SetBoardSize(320);
  renderer.DrawBoard(board, false);
  // The full-cell pawn covers its cell's top-left area; the gapped one did not.
  EXPECT_EQ(Presented(renderer).pixel(4, 7 * 40 + 8), PieceColor(0));
  EXPECT_NE(gapped.pixel(4, 7 * 40 + 8), PieceColor(0));
}

}  // namespace
