// Rebuilds the board, background, piece and splash images under resources/images
// (the mini previews are rendered from them by vessick_render_previews).
// Usage: vessick_make_images <output folder> [<folder of piece sets>]
// The piece sets are those of Debian's scid-data package.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <exception>
#include <functional>

#include "Art.h"

namespace {

// Each row names the output, the source set relative to the sets folder, the look, the layout and
// the sheet's width and height in pixels. One source may feed several sheets: the Cburnett set is
// used both as drawn and as a pen drawing.
constexpr PieceSheetRecipe Sheets[] = {
    {"CHESSPIECES", "Merida/merida2_200.png", PieceLook::AsDrawn, SheetLayout::DarkGrid, 1533, 513},
    {"CHESSPIECES2", "Alpha/alpha2_200.png", PieceLook::AsDrawn, SheetLayout::TransparentGaps, 2048, 768},
    {"CHESSPIECES3", "Good Companion/good_companion_200.png", PieceLook::AsDrawn, SheetLayout::TransparentGaps, 1774,
     887},
    {"CHESSPIECES4", "Merida1/Merida1_114.png", PieceLook::AsDrawn, SheetLayout::TransparentGaps, 1672, 748},
    {"CHESSPIECES5", "Eboard/Eboard_120.png", PieceLook::Marble, SheetLayout::TransparentGaps, 1957, 1073},
    {"CHESSPIECES6", "Cburnett/cburnett_200.png", PieceLook::AsDrawn, SheetLayout::TransparentGaps, 1774, 887},
    {"BALLPOINTPENPIECES", "Cburnett/cburnett_200.png", PieceLook::BallpointPen, SheetLayout::TransparentGaps, 1774,
     887},
    {"CHESSPIECES7", "Fantasy2/fantasy2_200.png", PieceLook::AsDrawn, SheetLayout::TransparentGaps, 1448, 1086},
};

// Make is called only when the loop in main reaches the entry, so the large pictures are painted
// and released one at a time.
struct Photo {
  const char* Resource;
  std::function<QImage()> Make;
};

// JPEG at quality 92; PNG (quality 0) at its strongest compression.
void Save(const QImage& image, const QString& path, int quality) {
  // With a null format Qt picks the encoder from the path's extension, so the extension must agree
  // with the meaning of quality.
  if (!image.save(path, nullptr, quality)) throw std::runtime_error("cannot write " + path.toStdString());
  std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
}

// NEWCHESSBOARD with ".jpg" becomes newchessboard.jpg.
QString FileName(const char* resource, const char* extension) {
  return QString::fromLatin1(resource).toLower() + extension;
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before any picture is made, because the splash draws text and Qt's fonts need the
  // application object. It also takes Qt's own options out of argv, so the arguments are counted
  // after it.
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder> [<folder of piece sets>]\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString sets = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/usr/share/scid/img/pieces");
  const Photo photos[] = {
      {"NEWCHESSBOARD", [] { return MakeWoodBoard(2500); }},
      {"BLUECHESSBOARD", [] { return MakeBlueBoard(1254); }},
      {"MARBLECHESSBOARD", [] { return MakeMarbleBoard(1254); }},
      {"BALLPOINTPENBOARD", [] { return MakeBallpointPenBoard(1254); }},
      {"WOODBACKGROUND", [] { return MakeWoodBackground(512); }},
      {"BLUEBACKGROUND", [] { return MakeBlueBackground(512); }},
      {"MARBLEBACKGROUND", [] { return MakeMarbleBackground(512); }},
  };
  // The first failure ends the run with status 1, and files already saved stay. The sheets come
  // last, so a missing set of pieces still leaves the boards, backgrounds and splash pictures
  // written.
  try {
    for (const Photo& photo : photos) Save(photo.Make(), out + "/" + FileName(photo.Resource, ".jpg"), 92);
    // Scale 1 gives 450x600 pixels, scale 2 gives 900x1200.
    Save(MakeSplash(1), out + "/splash.png", 0);
    Save(MakeSplash(2), out + "/splash2x.png", 0);
    for (const PieceSheetRecipe& sheet : Sheets)
      Save(MakePieceSheet(sheet, sets), out + "/" + FileName(sheet.Resource, ".png"), 0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
