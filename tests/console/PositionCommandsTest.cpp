#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "EngineProcess.h"

namespace {

const std::string StartValues =
    "4,2,3,5,6,3,2,4,1,1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
    "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,-1,-1,-1,-1,-1,-1,-1,-1,-4,-2,-3,-5,-6,-3,-2,-4,4,60,1,1,1,1,-1";

}  // namespace

TEST(PositionCommands, SetboardRefusesWhatTheSearchCannotPlay) {
  const char* refused[] = {
      "bad",
      "8/8/8/8/8/8/8/K7 w - - 0 1",     // no Black king
      "8/8/8/8/8/8/8/KK5k w - - 0 1",   // two White kings
      "k6k/8/8/8/8/8/8/K7 b - - 0 1",   // two Black kings
      "8/8/8/8/8/8/1q6/K6k b - - 0 1",  // White, not to move, in check
      "k7/1Q6/8/8/8/8/8/7K w - - 0 1",  // Black, not to move, in check
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
      "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",            // a pawn on the first rank
      "4k2p/8/8/8/8/8/8/4K3 b - - 0 1",            // and on the last
      "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",     // nine pawns
      "k7/8/8/8/8/8/QQQQQQQQ/QQQQQQ1K b - - 0 1",  // more queens than pawns to make them
      "k7/8/8/8/8/8/PPPPPPP1/RRRRRR1K b - - 0 1",  // five rooks and seven pawns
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

namespace {

// The value of board byte index in a board record.
int BoardValue(const std::string& record, int index) {
  size_t at = record.find('|', record.find('|', record.find('|') + 1) + 1) + 1;
  for (int i = 0; i < index; ++i) at = record.find(',', at) + 1;
  return std::stoi(record.substr(at));
}

}  // namespace

TEST(PositionCommands, OpponentMoveWritesMoveClockAndDebugRecords) {
  const TEngineSession session = RunEngineSession({"force", "usermove e2e4"});
  EXPECT_TRUE(session.Output.empty());
  const std::vector<std::string> moves = LinesStartingWith(session.Sync, "MOVE|");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_TRUE(moves[0].starts_with("MOVE|e2e4|-1|"));
  EXPECT_EQ(BoardValue(moves[0], 12), 0);
  EXPECT_EQ(BoardValue(moves[0], 28), 1);
  const auto move = std::find(session.Sync.begin(), session.Sync.end(), moves[0]);
  ASSERT_NE(move + 1, session.Sync.end());
  EXPECT_TRUE(move[1].starts_with("CLOCK|"));
  EXPECT_EQ(LinesStartingWith(session.Sync, "DEBUG|"), std::vector<std::string>{"DEBUG|Played White: e2e4"});
}

TEST(PositionCommands, MovesAreMatchedByTheirCoordinatesAndPromotion) {
  const struct {
    const char* Input;
    const char* Reply;  // empty when the move is played
    int Target;         // the square to look at after the move
    int Piece;          // what stands there
  } cases[] = {
      {"usermove e7e8", "", 60, 5},
      {"usermove e7e8q", "", 60, 5},
      {"usermove E7E8N", "", 60, 2},
      {"e7e8r", "", 60, 4},
      {"E7E8B", "", 60, 3},
      {"usermove e7e8k", "Illegal move: e7e8k", 0, 0},
      {"usermove a2a4xyz", "Illegal move: a2a4xyz", 0, 0},
      {"a2a4q5", "Illegal move: a2a4q5", 0, 0},
      {"usermove a2a4", "", 24, 1},
      {"usermove a2a4q", "Illegal move: a2a4q", 0, 0},
      {"usermove A2A5", "Illegal move: A2A5", 0, 0},
      {"A2A5", "Illegal move: a2a5", 0, 0},
      {"usermove h8h7", "Illegal move: h8h7", 0, 0},  // the opponent's king
      {"usermove e1d1", "Illegal move: e1d1", 0, 0},  // into check
      {"usermove a2", "Illegal move: a2", 0, 0},
      {"usermove i2i4", "Illegal move: i2i4", 0, 0},
      {"usermove", "Illegal move: ", 0, 0},
  };
  // One session: each case starts from the same position.
  std::vector<std::string> input = {"force"};
  std::vector<std::string> replies;
  for (const auto& c : cases) {
    input.push_back("setboard 3r3k/4P3/8/8/8/8/P7/4K3 w - - 0 1");
    input.push_back(c.Input);
    if (*c.Reply) replies.push_back(c.Reply);
  }
  const TEngineSession session = RunEngineSession(input);
  EXPECT_EQ(session.Output, replies);
  const std::vector<std::string> moves = LinesStartingWith(session.Sync, "MOVE|");
  size_t played = 0;
  for (const auto& c : cases) {
    if (*c.Reply) continue;
    SCOPED_TRACE(c.Input);
    ASSERT_LT(played, moves.size());
    EXPECT_EQ(BoardValue(moves[played++], c.Target), c.Piece);
  }
  EXPECT_EQ(played, moves.size());
}

// What the pieces contradict is dropped, and the position taken: castling
// without the king and rook at home, an en-passant square that no pawn can
// take on, a negative halfmove clock and move number 0.
TEST(PositionCommands, SetboardDropsRightsThePiecesContradict) {
  const struct {
    const char* Fen;
    int Rights[5];  // White short, White long, Black short, Black long, en passant
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", {0, 0, 0, 0, -1}},
      {"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1", {0, 1, 1, 1, -1}},
      {"r3k2r/8/8/8/8/8/8/R4K1R b KQkq - 0 1", {0, 0, 1, 1, -1}},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", {1, 1, 1, 1, -1}},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", {1, 1, 1, 1, 43}},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq d6 0 3", {1, 1, 1, 1, -1}},
      {"4k3/8/8/8/8/8/8/4K3 w - e3 -5 0", {0, 0, 0, 0, -1}},
  };
  std::vector<std::string> input;
  for (const auto& c : cases) input.push_back(std::string("setboard ") + c.Fen);
  const TEngineSession session = RunEngineSession(input);
  EXPECT_TRUE(session.Output.empty());
  const std::vector<std::string> positions = LinesStartingWith(session.Sync, "POSITION|");
  ASSERT_EQ(positions.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (int byte = 0; byte < 5; ++byte) {
      EXPECT_EQ(BoardValue(positions[i], 66 + byte), cases[i].Rights[byte]) << cases[i].Fen << " byte " << 66 + byte;
    }
  }
}

TEST(PositionCommands, MovesAreAcceptedForEitherSideAndTakenBack) {
  const TEngineSession session =
      RunEngineSession({"force", "e2e4", "e7e5", "g1f3", "remove", "undo", "remove", "undo"});
  EXPECT_TRUE(session.Output.empty());
  EXPECT_EQ(LinesStartingWith(session.Sync, "MOVE|").size(), 3u);
  // Each ply taken back writes the position it leads back to; the second
  // "remove" and the last "undo" find nothing left to take back.
  const std::vector<std::string> positions = LinesStartingWith(session.Sync, "POSITION|");
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_TRUE(positions[0].starts_with("POSITION||1|"));
  EXPECT_EQ(BoardValue(positions[0], 36), -1);
  EXPECT_EQ(BoardValue(positions[0], 6), 2);
  EXPECT_TRUE(positions[1].starts_with("POSITION||-1|"));
  EXPECT_EQ(BoardValue(positions[1], 28), 1);
  EXPECT_EQ(BoardValue(positions[1], 52), -1);
  EXPECT_EQ(positions[2], "POSITION||1|" + StartValues);
}

TEST(PositionCommands, HistoryKeepsTheLatestPliesOfALongGame) {
  // 2050 plies of knight moves, then more undos than the history holds.
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::vector<std::string> input = {"force"};
  for (int ply = 0; ply < 2050; ++ply) input.push_back(shuffle[ply % 4]);
  for (int undo = 0; undo < 2050; ++undo) input.push_back("undo");
  const TEngineSession session = RunEngineSession(input);
  EXPECT_EQ(session.ExitCode, 0);
  EXPECT_EQ(LinesStartingWith(session.Sync, "MOVE|").size(), 2050u);
  const std::vector<std::string> positions = LinesStartingWith(session.Sync, "POSITION|");
  ASSERT_EQ(positions.size(), 2048u);
  // The oldest two plies were dropped: the last undo reaches the position
  // after 1. Nf3 Nf6.
  EXPECT_TRUE(positions.back().starts_with("POSITION||1|"));
  EXPECT_EQ(BoardValue(positions.back(), 21), 2);
  EXPECT_EQ(BoardValue(positions.back(), 45), -2);
}
