// Thumbnails: the start position on a renderer of their own, refined at once.
#include "U_BoardRender_Pixels.h"

namespace {

// Pieces and size are set before refining, because each sprite is built from the current sources
// at the current cell size. The caller's setArt supplies the one step that differs between the two
// kinds of thumbnail.
template <class SetArt>
QImage RenderThumbnail(int Size, const std::string& PieceArt, bool Inverted,
                       std::shared_ptr<const IBoardImageSource> Images, SetArt setArt) {
  QImage bitmap;
  TBoardRenderer renderer(std::move(Images));
  setArt(renderer);
  renderer.SetPieceArt(PieceArt);
  renderer.SetBoardSize(Size);
  // Runs until -1, so the single drawing that follows uses refined sprites.
  while (renderer.RefineNextPiece() >= 0) {}
  renderer.DrawBoard(StartPositionBoard(), Inverted);
  renderer.Present(bitmap);
  return bitmap;
}

}  // namespace

QImage RenderBoardThumbnail(int Size, const std::string& BoardArt, const std::string& PieceArt, bool Inverted,
                            std::shared_ptr<const IBoardImageSource> Images) {
  // Capturing by reference is enough: the callback runs within this call and is not kept.
  return RenderThumbnail(Size, PieceArt, Inverted, std::move(Images),
                         [&](TBoardRenderer& renderer) { renderer.SetBoardArt(BoardArt); });
}

QImage RenderCustomThumbnail(int Size, TAlphaColor Light, TAlphaColor Dark, const std::string& PieceArt, bool Inverted,
                             std::shared_ptr<const IBoardImageSource> Images) {
  return RenderThumbnail(Size, PieceArt, Inverted, std::move(Images),
                         [&](TBoardRenderer& renderer) { renderer.SetCustomBoardArt(Light, Dark); });
}
