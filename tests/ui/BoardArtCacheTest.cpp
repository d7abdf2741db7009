#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "BoardRenderFixtures.h"
#include "U_BoardArtCache.h"
#include "U_ChessTypes.h"

namespace {

void WaitUntilFinished(const TArtPreparation& preparation) {
  while (!preparation.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

std::shared_ptr<TFakeImages> Images(const char* board, bool keepsArt) {
  auto images = std::make_shared<TFakeImages>();
  images->Images = {{board, PlainArt(900, 900, qRgb(170, 120, 70))}, {"SHEET", GappedSheet()}};
  images->KeepsArt = keepsArt;
  return images;
}

QImage Drawn(TBoardRenderer& renderer, const char* board) {
  renderer.SetBoardArt(board);
  renderer.SetPieceArt("SHEET");
  renderer.SetBoardSize(160);
  renderer.DrawBoard(StartPositionBoard(), false);
  QImage image;
  renderer.Present(image);
  return image;
}

// Art the worker prepared ahead draws the very board a renderer draws from
// art it prepares itself, and the renderer given it reads no image at all.
TEST(BoardArtCache, PreparedArtDrawsTheBoardTheRendererWouldDraw) {
  for (const char* board : {"ART", PenBoardArt}) {
    const auto kept = Images(board, true);
    {
      TArtPreparation preparation(kept, {board}, {"SHEET"});
      WaitUntilFinished(preparation);
      EXPECT_TRUE(preparation.Ready(board, "SHEET"));
    }
    kept->Requests.clear();
    TBoardRenderer fromCache(kept), ownArt(Images(board, false));
    EXPECT_EQ(Drawn(fromCache, board), Drawn(ownArt, board)) << board;
    EXPECT_TRUE(kept->Requests.empty()) << board;
  }
}

// Art that cannot be read is skipped by the worker; the renderer that asks
// for it meets the error itself, and the art after it is still prepared.
TEST(BoardArtCache, ArtThatCannotBeReadIsLeftForTheRendererToReport) {
  const auto images = Images("ART", true);
  {
    TArtPreparation preparation(images, {"MISSING", "ART"}, {"NOSHEET", "SHEET"});
    WaitUntilFinished(preparation);
    EXPECT_FALSE(preparation.Ready("MISSING", "SHEET"));
    EXPECT_TRUE(preparation.Ready("ART", "SHEET"));
  }
  EXPECT_EQ(images->ArtCache()->Board("MISSING"), nullptr);
  TBoardRenderer renderer(images);
  EXPECT_THROW(renderer.SetBoardArt("MISSING"), EBoardResourceError);
}

// The art the program starts with is read at the usual priority, the rest
// below it, so that the worker yields to the main thread once nothing waits
// for it.
TEST(BoardArtCache, TheWorkerYieldsOnceTheFirstArtIsPrepared) {
  const auto images = Images("ART", true);
  images->Images["LATER"] = PlainArt(900, 900, qRgb(90, 90, 90));
  images->Images["SHEET2"] = GappedSheet();
  const int usual = ThreadPriorityLowering();
  {
    TArtPreparation preparation(images, {"ART", "LATER"}, {"SHEET", "SHEET2"});
    WaitUntilFinished(preparation);
  }
  EXPECT_EQ(images->Requests, (std::vector<std::string>{"ART", "SHEET", "LATER", "SHEET2"}));
  ASSERT_EQ(images->Lowerings.size(), 4u);
  EXPECT_EQ(images->Lowerings[0], usual);
  EXPECT_EQ(images->Lowerings[1], usual);
  EXPECT_GT(images->Lowerings[2], usual);
  EXPECT_GT(images->Lowerings[3], usual);
  EXPECT_EQ(ThreadPriorityLowering(), usual);
}

}  // namespace
