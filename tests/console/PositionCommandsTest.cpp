#include <gtest/gtest.h>

#include "EngineProcess.h"

namespace {

const std::string StartValues =
    "4,2,3,5,6,3,2,4,1,1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
    "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,-1,-1,-1,-1,-1,-1,-1,-1,-4,-2,-3,-5,-6,-3,-2,-4,4,60,1,1,1,1,-1";

}  // namespace

TEST(PositionCommands, SetboardRefusesWhatTheSearchCannotPlay) {
  const char* refused[] = {
      "bad",
      "8/8/8/8/8/8/8/K7 w - - 0 1",          // no Black king
      "8/8/8/8/8/8/8/KK5k w - - 0 1",        // two White kings
      "k6k/8/8/8/8/8/8/K7 b - - 0 1",        // two Black kings
      "8/8/8/8/8/8/1q6/K6k b - - 0 1",       // White, not to move, in check
      "k7/1Q6/8/8/8/8/8/7K w - - 0 1",       // Black, not to move, in check
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
  };
  std::vector<std::string> input;
  for (const char* fen : refused) input.push_back(std::string("setboard ") + fen);
  const TEngineSession session = RunEngineSession(input);
  ASSERT_EQ(session.Output.size(), std::size(refused));
  for (size_t i = 0; i < std::size(refused); ++i) {
    EXPECT_EQ(session.Output[i], std::string("Error (invalid FEN): ") + refused[i]);
  }
  EXPECT_TRUE(LinesStartingWith(session.Sync, "POSITION|").empty());
}

TEST(PositionCommands, SetboardTakesTheSideToMoveAndWritesThePosition) {
  const TEngineSession session = RunEngineSession({
      "setboard 8/8/8/8/8/8/1q6/K6k w - - 0 1",  // the side to move may be in check
      "setboard  4k3/8/8/8/8/8/8/4K2R b K - 3 40 ",
  });
  EXPECT_TRUE(session.Output.empty());
  const std::vector<std::string> positions = LinesStartingWith(session.Sync, "POSITION|");
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_TRUE(positions[0].starts_with("POSITION||1|6,0,0,0,0,0,0,-6,0,-5,0,"));
  EXPECT_TRUE(positions[0].ends_with(",0,7,0,0,0,0,-1"));
  EXPECT_TRUE(positions[1].starts_with("POSITION||-1|0,0,0,0,6,0,0,4,"));
  EXPECT_TRUE(positions[1].ends_with(",4,60,1,0,0,0,-1"));
}

TEST(PositionCommands, NewWritesTheStartPosition) {
  const TEngineSession session = RunEngineSession({"setboard 4k3/8/8/8/8/8/8/4K3 b - - 0 1", "new", "undo"});
  const std::vector<std::string> news = LinesStartingWith(session.Sync, "NEW|");
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0], "NEW||1|" + StartValues);
  // Nothing to take back.
  EXPECT_EQ(LinesStartingWith(session.Sync, "POSITION|").size(), 1u);
}
