// Mini previews: the start position on a board, 256 pixels square, drawn by
// plain scaling of the board art and of the pieces of a set.
#include <QPainter>
#include <stdexcept>

#include "Art.h"

namespace {

// Set order of a row of twelve: White pawn, knight, bishop, rook, queen, king, then Black.
constexpr int BackRank[8] = {3, 1, 2, 4, 5, 2, 1, 3};

}  // namespace

QImage MakeMini(const QImage& board, const QString& setPath, bool inverted) {
  const QImage set(setPath);
  if (set.isNull() || set.width() != 12 * set.height()) throw std::runtime_error("not a set of twelve: " + setPath.toStdString());
  const int size = 256, cell = size / 8, piece = set.height();
  QImage mini = board.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
  QPainter painter(&mini);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  auto draw = [&](int index, int rank, int file) {
    const int row = inverted ? rank : 7 - rank, col = inverted ? 7 - file : file;
    painter.drawImage(QRect(col * cell, row * cell, cell, cell), set, QRect(index * piece, 0, piece, piece));
  };
  for (int file = 0; file < 8; ++file) {
    draw(BackRank[file], 0, file);
    draw(0, 1, file);
    draw(6, 6, file);
    draw(6 + BackRank[file], 7, file);
  }
  return mini;
}
