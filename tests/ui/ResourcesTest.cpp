/*
 * Checks the images compiled into the program, first as plain pictures and then as piece sheets.
 * The first test loads each name from the Qt resources and compares size and alpha channel with a
 * table. The second cuts each sheet with CutPieceSheet and measures the twelve sources with Look,
 * so that a wrong cut or a wrong piece order shows up as an odd pixel count or brightness.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>

#include "U_BoardRender.h"

namespace {

TEST(ResourcesTest, EveryNamedImageLoadsAtItsSize) {
  const struct {
    const char* Name;
    int Width, Height;  // 0: any size
  } images[] = {
      {"NEWCHESSBOARD", 2500, 2500},    {"BLUECHESSBOARD", 1254, 1254},
      {"MARBLECHESSBOARD", 1254, 1254}, {"BALLPOINTPENBOARD", 1254, 1254},
      {"WOODBACKGROUND", 0, 0},         {"BLUEBACKGROUND", 0, 0},
      {"MARBLEBACKGROUND", 0, 0},       {"MINIWOOD", 256, 256},
      {"MINIWOODINV", 256, 256},        {"MINIBLUE", 256, 256},
      {"MINIBLUEINV", 256, 256},        {"MINIMARBLE", 256, 256},
      {"MINIMARBLEINV", 256, 256},      {"CHESSPIECES", 0, 0},
      {"CHESSPIECES2", 0, 0},           {"CHESSPIECES3", 0, 0},
      {"CHESSPIECES4", 0, 0},           {"CHESSPIECES5", 0, 0},
      {"CHESSPIECES6", 0, 0},           {"BALLPOINTPENPIECES", 0, 0},
      {"CHESSPIECES7", 0, 0},           {"SPLASH", 450, 600},
      {"SPLASH2X", 900, 1200},
  };
  for (const auto& image : images) {
    // The path has no file extension, so Qt has to recognise the format from the data itself.
    const QImage loaded(QStringLiteral(":/") + image.Name);
    ASSERT_FALSE(loaded.isNull()) << image.Name;
    if (image.Width > 0) {
      EXPECT_EQ(loaded.width(), image.Width) << image.Name;
      EXPECT_EQ(loaded.height(), image.Height) << image.Name;
    }
    const QString name(image.Name);
    // Pieces and splash images must carry an alpha channel, boards and backgrounds must not. Both
    // tests on the name are needed: CHESSPIECES2 does not end in PIECES, and BALLPOINTPENPIECES
    // does not start with CHESSPIECES.
    const bool transparent = name.endsWith("PIECES") || name.startsWith("CHESSPIECES") || name.startsWith("SPLASH");
    EXPECT_EQ(loaded.hasAlphaChannel(), transparent) << image.Name;
  }
}

struct PieceLook {
  long Opaque = 0;       // pixels of alpha 200 or more
  double Luminance = 0;  // their mean luminance
};

// Measures only nearly opaque pixels, so soft edges and the transparent surroundings do not
// distort the mean.
PieceLook Look(const TPieceSource& source) {
  PieceLook look;
  double sum = 0;
  for (size_t i = 0; i < source.Alpha.size(); ++i) {
    if (source.Alpha[i] < 200) continue;
    ++look.Opaque;
    sum += 0.299 * source.Color[i].R + 0.587 * source.Color[i].G + 0.114 * source.Color[i].B;
  }
  // A source without opaque pixels gets 0 instead of a division by zero.
  look.Luminance = look.Opaque ? sum / look.Opaque : 0;
  return look;
}

// Every sheet is cut along the separation it was drawn with, into twelve
// pieces in the renderer's order: White's pawn to king, then Black's.
TEST(ResourcesTest, EveryPieceSheetCutsIntoTwelvePiecesAlongItsLayout) {
  for (const char* name : PieceSheetNames) {
    const TPieceSheetCut cut = CutPieceSheet(LoadResourceBitmap(name));
    // Wrapping the name in a std::string compares the text; two char pointers would compare
    // addresses.
    const TSheetLayout expected = std::string(name) == "CHESSPIECES" ? TSheetLayout::Gridded : TSheetLayout::Gapped;
    EXPECT_EQ(cut.Layout, expected) << name;
    PieceLook looks[12];
    for (int i = 0; i < 12; ++i) {
      ASSERT_GT(cut.Sources[i].Size, 0) << name << " source " << i;
      looks[i] = Look(cut.Sources[i]);
      // At least a twentieth of the square must be opaque: for a source of size 100, more than 500
      // of its 10000 pixels. This catches cells that were cut empty or nearly so.
      EXPECT_GT(looks[i].Opaque, cut.Sources[i].Size * cut.Sources[i].Size / 20) << name << " source " << i;
    }
    // Sources 0 to 5 are White's and 6 to 11 Black's in the same order, so kind + 6 is the same
    // piece in the other colour.
    for (int kind = 0; kind < 6; ++kind)
      EXPECT_GT(looks[kind].Luminance, looks[kind + 6].Luminance)
          << name << ": White's piece " << kind << " is not lighter";
    // Within a side, offset 0 is the pawn, 4 the queen and 5 the king. A shifted or reordered cut
    // would break these size relations.
    for (int side : {0, 6}) {
      EXPECT_LT(looks[side].Opaque, looks[side + 4].Opaque) << name << ": pawn not smaller than queen";
      EXPECT_LT(looks[side].Opaque, looks[side + 5].Opaque) << name << ": pawn not smaller than king";
    }
  }
}

}  // namespace
