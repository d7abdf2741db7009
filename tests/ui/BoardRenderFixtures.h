// Synthetic images for the renderer tests: plain art and piece sheets in
// each of the three layouts, served by name from memory.
#pragma once

#include <QImage>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "U_BoardArtCache.h"
#include "U_BoardRender.h"
#include "U_Platform.h"

class TFakeImages final : public IBoardImageSource {
 public:
  TBoardArtCache* ArtCache() const override { return KeepsArt ? &FCache : nullptr; }
  QImage Image(const std::string& name) const override {
    Requests.push_back(name);
    Lowerings.push_back(ThreadPriorityLowering());
    const auto found = Images.find(name);
    return found == Images.end() ? QImage() : found->second;
  }
  int Loads(const std::string& name) const {
    return static_cast<int>(std::count(Requests.begin(), Requests.end(), name));
  }

  std::map<std::string, QImage> Images;
  mutable std::vector<std::string> Requests;
  // The priority lowering of the thread that read each of them.
  mutable std::vector<int> Lowerings;
  // Whether art prepared from these images is kept for every renderer.
  bool KeepsArt = false;

 private:
  mutable TBoardArtCache FCache;
};

// A distinct opaque colour for each source index 0..11.
inline QRgb PieceColor(int index) { return qRgb(20 + 19 * index, 230 - 17 * index, 60 + (index % 3) * 70); }

inline QImage PlainArt(int width, int height, QRgb color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// Cells of 40 x 40 pixels; source index i sits in row i / 6, column 5 - i % 6.
inline QRect SheetCell(int index) { return {(5 - index % 6) * 40, index / 6 * 40, 40, 40}; }

// Blocks of 20 x 30 with transparent gaps between them.
inline QImage GappedSheet() {
  QImage sheet(240, 80, QImage::Format_ARGB32);
  sheet.fill(Qt::transparent);
  for (int i = 0; i < 12; ++i) {
    const QRect cell = SheetCell(i);
    for (int y = 5; y < 35; ++y)
      for (int x = 10; x < 30; ++x) sheet.setPixel(cell.x() + x, cell.y() + y, PieceColor(i));
  }
  return sheet;
}

// Every cell filled edge to edge with its piece colour: no gaps, no lines.
inline QImage FullCellSheet() {
  QImage sheet(240, 80, QImage::Format_ARGB32);
  for (int i = 0; i < 12; ++i) {
    const QRect cell = SheetCell(i);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) sheet.setPixel(cell.x() + x, cell.y() + y, PieceColor(i));
  }
  return sheet;
}

// Cells of 40 pixels between lines (3 across, 7 down, of which the first
// `skip` inner vertical ones are left out), with a 16 x 24 block low in each
// cell.
inline QImage GriddedSheet(QRgb lineColor = qRgb(10, 10, 10), int skip = 0, int thickness = 2) {
  const int pitch = 40 + thickness;
  QImage sheet(6 * pitch + thickness, 2 * pitch + thickness, QImage::Format_ARGB32);
  sheet.fill(Qt::transparent);
  for (int line = 0; line < 3; ++line)
    for (int t = 0; t < thickness; ++t)
      for (int x = 0; x < sheet.width(); ++x) sheet.setPixel(x, line * pitch + t, lineColor);
  for (int line = 0; line < 7; ++line) {
    if (line >= 1 && line <= skip) continue;
    for (int t = 0; t < thickness; ++t)
      for (int y = 0; y < sheet.height(); ++y) sheet.setPixel(line * pitch + t, y, lineColor);
  }
  for (int i = 0; i < 12; ++i) {
    const int left = (5 - i % 6) * pitch + thickness;
    const int top = i / 6 * pitch + thickness;
    for (int y = 8; y < 32; ++y)
      for (int x = 10; x < 26; ++x) sheet.setPixel(left + x, top + y, PieceColor(i));
  }
  return sheet;
}

// The default art a renderer is made with: flat grey board, gapped sheet.
inline std::shared_ptr<TFakeImages> StandardImages(QRgb board = qRgb(128, 128, 128)) {
  auto images = std::make_shared<TFakeImages>();
  images->Images[DefaultBoardArt] = PlainArt(BaseBoardSize, BaseBoardSize, board);
  images->Images[PieceSheetNames[0]] = GappedSheet();
  return images;
}

inline TBoard EmptyBoard() { return TBoard{}; }

inline QImage Presented(const TBoardRenderer& renderer) {
  QImage image;
  renderer.Present(image);
  return image;
}
