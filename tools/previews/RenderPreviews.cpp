// Renders the start position with the program's own board renderer from the
// images under resources/images: the mini previews of the new-game window
// and a contact sheet of every board style with every piece set.
// Usage: vessick_render_previews <images folder> [<contact sheet .png>]
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <exception>

#include "U_BoardRender.h"

namespace {

// The images as files in a folder, named in lower case with their extension.
class TFolderImageSource final : public IBoardImageSource {
 public:
  explicit TFolderImageSource(QString folder) : FFolder(std::move(folder)) {}
  // Only the name is lowered, not the folder, so MINIWOOD is looked up as miniwood.jpg and then
  // miniwood.png. A .jpg wins when both exist, and a null image is the answer when neither does.
  QImage Image(const std::string& name) const override {
    const QString stem = FFolder + "/" + QString::fromStdString(name).toLower();
    for (const char* extension : {".jpg", ".png"})
      if (QFileInfo::exists(stem + extension)) return QImage(stem + extension);
    return {};
  }

 private:
  QString FFolder;
};

constexpr int ThumbSize = 200;
constexpr int LabelWidth = 120, LabelHeight = 28, Gap = 8;
constexpr TAlphaColor CustomLight = 0xFFEEEED2, CustomDark = 0xFF769656;

struct BoardStyle {
  const char* Caption;
  const char* Art;  // null: the custom colours
};
// The order matters: RenderMinis uses the first three by index together with MiniBackgroundName,
// and needs their Art to be set.
constexpr BoardStyle Styles[] = {{"Wooden", "NEWCHESSBOARD"},
                                 {"Blue", "BLUECHESSBOARD"},
                                 {"Marble", "MARBLECHESSBOARD"},
                                 {"Custom colours", nullptr},
                                 {"Ballpoint pen", "BALLPOINTPENBOARD"}};
// Matched by index with PieceSheetNames, so the captions must keep that order and not outnumber
// the names.
constexpr const char* SetCaptions[] = {"Classic", "Simple",  "Rounded",       "Bold",
                                       "Marble",  "Legible", "Ballpoint pen", "Stylized"};
constexpr const char* Minis[] = {"MINIWOOD", "MINIBLUE", "MINIMARBLE"};

// The null format lets the path's extension choose the file type. A failed write throws, which
// ends the program with code 1.
void Save(const QImage& image, const QString& path, int quality) {
  if (!image.save(path, nullptr, quality)) throw std::runtime_error("cannot write " + path.toStdString());
  std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
}

// Writes six pictures, each of three styles plain and inverted, into the same folder the source
// images are read from, replacing earlier ones.
void RenderMinis(const QString& folder, const std::shared_ptr<const IBoardImageSource>& images) {
  for (int style = 0; style < 3; ++style)
    for (bool inverted : {false, true}) {
      const QImage mini = RenderBoardThumbnail(256, Styles[style].Art, PieceSheetNames[0], inverted, images);
      Save(mini, folder + "/" + QString::fromStdString(MiniBackgroundName(style, inverted)).toLower() + ".jpg", 92);
    }
}

QImage ContactSheet(const std::shared_ptr<const IBoardImageSource>& images) {
  // Five styles and eight sets give a sheet of 120 + 5 * 208 + 8 = 1168 by 28 + 8 * 208 + 8 = 1700
  // pixels.
  const int columns = std::size(Styles), rows = std::size(SetCaptions);
  QImage sheet(LabelWidth + columns * (ThumbSize + Gap) + Gap, LabelHeight + rows * (ThumbSize + Gap) + Gap,
               QImage::Format_RGB32);
  sheet.fill(QColor(0x2B, 0x2B, 0x2B));
  QPainter painter(&sheet);
  QFont font("DejaVu Sans");
  font.setPixelSize(14);
  painter.setFont(font);
  painter.setPen(QColor(0xEE, 0xEE, 0xEE));
  for (int c = 0; c < columns; ++c)
    painter.drawText(QRect(LabelWidth + c * (ThumbSize + Gap), 0, ThumbSize, LabelHeight), Qt::AlignCenter,
                     Styles[c].Caption);
  for (int r = 0; r < rows; ++r) {
    // Each cell is a thumbnail plus a gap, 208 pixels, so row 1 starts at 28 + 208 = 236.
    const int y = LabelHeight + r * (ThumbSize + Gap);
    painter.drawText(QRect(Gap, y, LabelWidth - 2 * Gap, ThumbSize), Qt::AlignVCenter | Qt::AlignRight, SetCaptions[r]);
    for (int c = 0; c < columns; ++c) {
      const std::string pieces = PieceSheetNames[r];
      // A style without Art has no board image to name, so it is drawn from the two custom
      // colours.
      const QImage board = Styles[c].Art
                               ? RenderBoardThumbnail(ThumbSize, Styles[c].Art, pieces, false, images)
                               : RenderCustomThumbnail(ThumbSize, CustomLight, CustomDark, pieces, false, images);
      painter.drawImage(LabelWidth + c * (ThumbSize + Gap), y, board);
    }
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform while the application object is built, so this has to come first. It
  // lets the tool run without a display, yet a platform set by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Checked after the application is built, because Qt takes its own options out of argc and argv.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <images folder> [<contact sheet .png>]\n", argv[0]);
    return 2;
  }
  try {
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const auto images = std::make_shared<const TFolderImageSource>(folder);
    RenderMinis(folder, images);
    // For PNG the quality sets only the compression: 0 gives the smallest file, with no loss in
    // the picture.
    if (argc > 2) Save(ContactSheet(images), QString::fromLocal8Bit(argv[2]), 0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
