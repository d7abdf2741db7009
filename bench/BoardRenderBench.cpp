// Cost of bringing the board to a new size and drawing the start position:
// board resampling, the twelve fast sprites and all 64 cells.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <map>

#include "U_BoardRender.h"

namespace {

// Art of the delivered sizes: a noisy board and a sheet of twelve discs
// separated by transparent gaps.
class TBenchImages final : public IBoardImageSource {
 public:
  TBenchImages() {
    QImage board(1254, 1254, QImage::Format_RGB32);
    for (int y = 0; y < board.height(); ++y)
      for (int x = 0; x < board.width(); ++x) {
        const int v = 128 + CellNoise(x, y) * 8;
        board.setPixel(x, y, qRgb(v, v / 2, 255 - v));
      }
    FImages["BOARD"] = board;
    QImage sheet(1774, 887, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 6; ++c) {
        painter.setBrush(r == 0 ? QColor(240, 235, 220) : QColor(30, 30, 35));
        painter.drawEllipse(QRectF(c * 295.0 + 30, r * 443.0 + 40, 235, 370));
      }
    painter.end();
    FImages["SHEET"] = sheet;
  }

  QImage Image(const std::string& name) const override {
    if (name == PenBoardArt || name == DefaultBoardArt) return FImages.at("BOARD");
    return FImages.at("SHEET");
  }

  std::map<std::string, QImage> FImages;
};

void ResizeAndDraw(benchmark::State& state, const char* boardArt) {
  static const auto images = std::make_shared<const TBenchImages>();
  const int size = static_cast<int>(state.range(0));
  const TBoard board = StartPositionBoard();
  for (auto _ : state) {
    state.PauseTiming();
    TBoardRenderer renderer(images);
    renderer.SetBoardArt(boardArt);
    state.ResumeTiming();
    renderer.SetBoardSize(size);
    renderer.DrawBoard(board, false);
    benchmark::ClobberMemory();
  }
}

void BM_NamedArt(benchmark::State& state) { ResizeAndDraw(state, DefaultBoardArt); }
void BM_PenArt(benchmark::State& state) { ResizeAndDraw(state, PenBoardArt); }

}  // namespace

BENCHMARK(BM_NamedArt)->Arg(256)->Arg(480)->Arg(744)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenArt)->Arg(256)->Arg(480)->Arg(744)->Arg(1024)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
