// Compositing cells into the back buffer, presenting it and the drag image.
#include "U_BoardRender_Pixels.h"

// Each cell is made by copying the bare board from FScaled into FCanvas and blending shadow and
// piece over it, so redrawing a cell also erases what stood there. DrawSquare and DrawBoard turn
// pieces into sprite numbers and pass them to this step, and CopyBackBuffer then writes the canvas
// to an image. BuildDragBitmap goes past the canvas and paints one piece on a transparent ground.
// The cell size and sprites come from SetBoardSize, which has to run first.
void TBoardRenderer::DrawCell(int Sprite, int L, int C) {
  if (FCellSize < 1 || L < 0 || L > 7 || C < 0 || C > 7) return;
  const int cell = FCellSize;
  const bool withPiece = Sprite >= 0 && Sprite < 12 && FSprites[Sprite].Samples != 0;
  // Without a piece the reference is bound to sprite 0 merely to be valid; the loop leaves before
  // reading it.
  const TPieceSprite& sprite = FSprites[withPiece ? Sprite : 0];
  for (int y = 0; y < cell; ++y) {
    const size_t row = static_cast<size_t>(L * cell + y) * FBoardSize + C * cell;
    std::copy_n(FScaled.begin() + row, cell, FCanvas.begin() + row);
    if (!withPiece) continue;
    for (int x = 0; x < cell; ++x) {
      const int i = y * cell + x;
      TRGB& p = FCanvas[row + x];
      const int s = sprite.Shadow[i];
      const int a = sprite.Alpha[i];
      // The shadow darkens the board first, then the piece covers it: board 200 with shadow 51
      // gives 160, and a piece value of 255 at alpha 128 makes that 207.
      int r = p.R * (255 - s) / 255;
      int g = p.G * (255 - s) / 255;
      int b = p.B * (255 - s) / 255;
      if (a > 0) {
        const TRGB& c = sprite.Color[i];
        r = (c.R * a + r * (255 - a)) / 255;
        g = (c.G * a + g * (255 - a)) / 255;
        b = (c.B * a + b * (255 - a)) / 255;
      }
      p = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    }
  }
}

void TBoardRenderer::DrawSquare(int Piece, int L, int C) { DrawCell(PieceSpriteIndex(Piece), L, C); }

void TBoardRenderer::DrawBoard(const TBoard& Board, bool Inverted) {
  if (FBoardSize < 1) return;
  for (int s = 0; s < 64; ++s) {
    const int rank = RankOf(s);
    const int file = FileOf(s);
    // Row 0 is the top: rank 0, file 0 lands in row 7, column 0, or inverted in row 0, column 7.
    DrawCell(PieceSpriteIndex(Board[s]), Inverted ? rank : 7 - rank, Inverted ? 7 - file : file);
  }
}

void TBoardRenderer::CopyBackBuffer(QImage& Target) const {
  if (FBoardSize < 1 || !SizeTarget(Target, FBoardSize)) return;
  const TRGB* canvas = FCanvas.data();
  const int side = FBoardSize;
  WritePremultiplied(Target, [canvas, side](int x, int y) {
    const TRGB& p = canvas[static_cast<size_t>(y) * side + x];
    return qRgb(p.R, p.G, p.B);
  });
}

void TBoardRenderer::Present(QImage& Target) const { CopyBackBuffer(Target); }

// The piece over its own black shadow on a transparent ground.
void TBoardRenderer::BuildDragBitmap(QImage& Target, int Piece, float Scale) const {
  int size = FCellSize;
  const int index = PieceSpriteIndex(Piece);
  if (size < 1 || index < 0 || FSprites[index].Samples == 0) return;
  TPieceSprite scaled;
  // Another scale builds a temporary sprite at refined quality during the call; the stored sprites
  // stay as they are.
  if (Scale != 1.0f) {
    size = static_cast<int>(RoundEven(static_cast<double>(Scale) * FCellSize));
    if (size < 1) return;
    BuildSpriteAt(index, size, RefinedQuality, scaled);
  }
  const TPieceSprite& sprite = Scale != 1.0f ? scaled : FSprites[index];
  if (!SizeTarget(Target, size)) return;
  WritePremultiplied(Target, [&sprite, size](int x, int y) {
    const size_t i = static_cast<size_t>(y) * size + x;
    const int a = sprite.Alpha[i];
    const int s = sprite.Shadow[i];
    const TRGB& c = sprite.Color[i];
    // The shadow is black, so it adds to alpha alone: piece alpha 128 over shadow 100 gives 100 *
    // 127 / 255 + 128 = 177.
    return qRgba(c.R * a / 255, c.G * a / 255, c.B * a / 255, s * (255 - a) / 255 + a);
  });
}
