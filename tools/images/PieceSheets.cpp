// Piece sheets cut from sets of one row of twelve pieces (White pawn to king,
// then Black) and laid out as two rows of six, king to pawn.
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "Art.h"
#include "Colour.h"
#include "Noise.h"

namespace {

constexpr int GridLine = 3;        // width of the dark lines of a gridded sheet
constexpr int GridClearance = 10;  // space between a piece and the line below it
constexpr double MaxEnlargement = 2.0;

struct SetPiece {
  QImage Image;  // the piece's own bounding box, straight alpha
  bool Black;
};

QRect OpaqueBounds(const QImage& image) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(line[x]) > 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The twelve pieces of a set in set order: White pawn..king, Black pawn..king.
std::array<SetPiece, 12> ReadSet(const QString& path) {
  QImage row(path);
  if (row.isNull() || row.width() != 12 * row.height())
    throw std::runtime_error("not a set of twelve: " + path.toStdString());
  row = row.convertToFormat(QImage::Format_ARGB32);
  const int cell = row.height();
  std::array<SetPiece, 12> pieces;
  for (int i = 0; i < 12; ++i) {
    const QImage square = row.copy(i * cell, 0, cell, cell);
    pieces[i] = {square.copy(OpaqueBounds(square)), i >= 6};
  }
  return pieces;
}

double Luminance(QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); }

// Polished stone from a shaded piece: the piece's light and shade kept, its
// colour replaced by veined white or dark green-grey marble.
void Marble(QImage& piece, QPoint origin, bool black) {
  const Rgb white{242, 239, 232}, whiteVein{140, 136, 130};
  const Rgb dark{58, 64, 60}, darkVein{176, 178, 168};
  for (int y = 0; y < piece.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(piece.scanLine(y));
    for (int x = 0; x < piece.width(); ++x) {
      const QRgb c = line[x];
      if (qAlpha(c) == 0) continue;
      const double fx = (origin.x() + x) * 0.012, fy = (origin.y() + y) * 0.012;
      const double veins = MarbleVeins(fx, fy, black ? 131 : 137, black ? 7 : 9);
      const double cloud = FractalNoise(fx * 2, fy * 2, 139, 4) - 0.5;
      const Rgb stone = black ? Mix(Add(dark, cloud * 18), darkVein, veins * 0.7)
                              : Mix(Add(white, cloud * 10), whiteVein, veins * 0.75);
      const double shade = std::clamp(Luminance(c) / (black ? 150.0 : 205.0), 0.25, 1.12);
      line[x] = ToQRgb(Scale(stone, shade), qAlpha(c));
    }
  }
}

// A ballpoint drawing of a piece drawn as black lines on white (White) or
// white lines on black (Black): lines become blue ink, white becomes paper,
// and the black areas are hatched with slightly wavering strokes.
void BallpointPen(QImage& piece, QPoint origin, bool black) {
  const Rgb ink{44, 68, 128}, paper{250, 249, 243};
  const QImage original = piece.copy();
  const int w = piece.width(), h = piece.height();
  auto darkAt = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const QRgb c = original.pixel(x, y);
    return qAlpha(c) >= 128 && Luminance(c) < 128;
  };
  // Dark areas wider than a pen line are filled by hatching; their rim stays solid.
  const int rim = std::max(2, w / 60);
  auto insideDarkArea = [&](int x, int y) {
    for (int dy = -rim; dy <= rim; dy += rim)
      for (int dx = -rim; dx <= rim; dx += rim)
        if (!darkAt(x + dx, y + dy)) return false;
    return true;
  };
  const double spacing = std::max(3.0, w / 38.0);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(piece.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb c = original.pixel(x, y);
      if (qAlpha(c) == 0) continue;
      double coverage = 1 - Luminance(c) / 255;  // how much ink this pixel holds
      if (black && insideDarkArea(x, y)) {
        const int gx = origin.x() + x, gy = origin.y() + y;
        const double wave = ValueNoise(gx * 0.03, gy * 0.03, 149) * 2.5;
        const double phase = std::fmod((gx + gy) / spacing + wave / spacing * 2 + 1000, 1.0);
        const double stroke = 1 - SmoothStep(0.12, 0.3, std::abs(phase - 0.5));
        coverage = 0.35 + 0.65 * stroke;
      }
      line[x] = ToQRgb(Mix(paper, ink, coverage), qAlpha(c));
    }
  }
}

void ApplyLook(QImage& piece, QPoint origin, bool black, PieceLook look) {
  switch (look) {
    case PieceLook::AsDrawn: break;
    case PieceLook::Marble: Marble(piece, origin, black); break;
    case PieceLook::BallpointPen: BallpointPen(piece, origin, black); break;
  }
}

struct CellGrid {
  std::array<QRectF, 6> Cols;
  std::array<QRectF, 2> Rows;
};

CellGrid CellsOf(const PieceSheetRecipe& recipe) {
  CellGrid grid;
  const bool lined = recipe.Layout == SheetLayout::DarkGrid;
  const int line = lined ? GridLine : 0;
  const double cw = (recipe.Width - 7.0 * line) / 6, ch = (recipe.Height - 3.0 * line) / 2;
  for (int k = 0; k < 6; ++k) grid.Cols[k] = QRectF(line + k * (cw + line), 0, cw, recipe.Height);
  for (int r = 0; r < 2; ++r) grid.Rows[r] = QRectF(0, line + r * (ch + line), recipe.Width, ch);
  return grid;
}

void DrawGrid(QPainter& painter, const PieceSheetRecipe& recipe, const CellGrid& grid) {
  const QColor lineColour(28, 28, 28);
  for (int k = 0; k <= 6; ++k) {
    const double x = k < 6 ? grid.Cols[k].left() - GridLine : grid.Cols[5].right();
    painter.fillRect(QRectF(std::round(x), 0, GridLine, recipe.Height), lineColour);
  }
  for (int r = 0; r <= 2; ++r) {
    const double y = r < 2 ? grid.Rows[r].top() - GridLine : grid.Rows[1].bottom();
    painter.fillRect(QRectF(0, std::round(y), recipe.Width, GridLine), lineColour);
  }
}

}  // namespace

QImage MakePieceSheet(const PieceSheetRecipe& recipe, const QString& setsFolder) {
  const auto pieces = ReadSet(setsFolder + "/" + recipe.SourceSet);
  int maxW = 1, maxH = 1;
  for (const SetPiece& p : pieces) {
    maxW = std::max(maxW, p.Image.width());
    maxH = std::max(maxH, p.Image.height());
  }
  const CellGrid grid = CellsOf(recipe);
  const double cw = grid.Cols[0].width(), ch = grid.Rows[0].height();
  const bool lined = recipe.Layout == SheetLayout::DarkGrid;
  // Gridded cells are filled nearly to their lines; gapped cells keep a wide
  // transparent border so that rows and columns stay apart.
  const double heightShare = lined ? (ch - GridClearance - 6) / maxH : 0.78 * ch / maxH;
  const double widthShare = (lined ? 0.74 : 0.8) * cw / maxW;
  const double scale = std::min({heightShare, widthShare, MaxEnlargement});

  QImage sheet(recipe.Width, recipe.Height, QImage::Format_ARGB32);
  sheet.fill(Qt::transparent);
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (lined) DrawGrid(painter, recipe, grid);
  for (int r = 0; r < 2; ++r) {
    const QRectF row = grid.Rows[r];
    const double baseline = lined ? row.bottom() - GridClearance : row.top() + (ch + maxH * scale) / 2;
    for (int k = 0; k < 6; ++k) {
      const SetPiece& piece = pieces[r * 6 + (5 - k)];  // king first
      const QSize size(std::max(1, int(std::lround(piece.Image.width() * scale))),
                       std::max(1, int(std::lround(piece.Image.height() * scale))));
      const QPoint origin(int(std::lround(grid.Cols[k].center().x() - size.width() / 2.0)),
                          int(std::lround(baseline - size.height())));
      QImage drawn = piece.Image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
      ApplyLook(drawn, origin, piece.Black, recipe.Look);
      painter.drawImage(origin, drawn);
    }
  }
  return sheet;
}
