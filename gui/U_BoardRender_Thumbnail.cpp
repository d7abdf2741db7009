// Thumbnails: the start position on a renderer of their own, refined at once.
#include "U_BoardRender_Pixels.h"

// Squares 0-15 get positive piece codes and squares 48-63 the same files negated, so the kings
// stand on 4 and 60. The bytes past the squares stay zero, which leaves the castling flags unset.
TBoard StartPosition() {
  static constexpr int8_t backRank[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
  TBoard board{};
  for (int file = 0; file < 8; ++file) {
    board[file] = backRank[file];
    board[8 + file] = Pawn;
    board[48 + file] = -Pawn;
    board[56 + file] = static_cast<int8_t>(-backRank[file]);
  }
  return board;
}

namespace {

// The board art arrives as a callable, so both kinds of thumbnail share one order of steps: art
// and size first, then refining, then drawing.
template <class SetArt>
QImage RenderThumbnail(int Size, const std::string& PieceArt, bool Inverted,
                       std::shared_ptr<const IBoardImageSource> Images, SetArt setArt) {
  QImage bitmap;
  TBoardRenderer renderer(std::move(Images));
  setArt(renderer);
  renderer.SetPieceArt(PieceArt);
  renderer.SetBoardSize(Size);
  // Refines piece after piece until a negative result says none is left, so the single drawing
  // below comes after the refining.
  while (renderer.RefineNextPiece() >= 0) {
  }
  renderer.DrawBoard(StartPosition(), Inverted);
  renderer.Present(bitmap);
  return bitmap;
}

}  // namespace

QImage RenderBoardThumbnail(int Size, const std::string& BoardArt, const std::string& PieceArt, bool Inverted,
                            std::shared_ptr<const IBoardImageSource> Images) {
  // Capturing by reference is enough, as the callable runs before this call returns.
  return RenderThumbnail(Size, PieceArt, Inverted, std::move(Images),
                         [&](TBoardRenderer& renderer) { renderer.SetBoardArt(BoardArt); });
}

QImage RenderCustomThumbnail(int Size, TAlphaColor Light, TAlphaColor Dark, const std::string& PieceArt,
                             bool Inverted, std::shared_ptr<const IBoardImageSource> Images) {
  return RenderThumbnail(Size, PieceArt, Inverted, std::move(Images),
                         [&](TBoardRenderer& renderer) { renderer.SetCustomBoardArt(Light, Dark); });
}
