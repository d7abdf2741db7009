/*
 * Checks the writing of single moves in SAN and of whole games in PGN. Games are built by playing
 * coordinate moves through the rule functions while recording the board after each ply, and
 * BuildPGN receives the boards and move texts side by side. Random games close the circle:
 * ReadMovetext turns the written text back into coordinate moves, which must equal those played.
 */
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <sstream>

#include "RulesFixture.h"
#include "U_PGN.h"

namespace {

// Boards starts with the initial position and so holds one entry more than Moves: Boards[i] stands
// before Moves[i], Boards[i + 1] after it.
struct TGame {
  TBoardList Boards;
  std::vector<std::string> Moves;
};

std::string CoordText(const TFenPosition& position, const TMove& move) {
  // Indexed by the promotion piece's code. The two question marks fill 0 and 1, so the knight's
  // letter sits at 2.
  static constexpr char Letters[] = "??nbrq";
  const TCoordMove coord = MoveToCoord(position.Board, move);
  std::string text = SquareToText(coord.FromSquare) + SquareToText(coord.ToSquare);
  if (coord.Promotion != 0) text += Letters[coord.Promotion];
  return text;
}

TGame PlayGame(const std::vector<std::string>& moves) {
  TFenPosition position = FromFEN(StartPositionFEN);
  TGame game{{position.Board}, {}};
  for (const std::string& text : moves) {
    PlayMove(position.Board, position.Side, LegalMove(position, text));
    game.Boards.push_back(position.Board);
    game.Moves.push_back(text);
  }
  return game;
}

// A game of random legal moves, stopped when it ends.
TGame RandomGame(unsigned seed, int plies) {
  std::mt19937 random(seed);
  TFenPosition position = FromFEN(StartPositionFEN);
  TGame game{{position.Board}, {}};
  for (int ply = 0; ply < plies; ++ply) {
    const std::vector<TMove> moves = LegalMoves(position.Board, position.Side);
    // The empty history means repetition never stops a game here, but the other endings do.
    if (moves.empty() || GameStatus(position.Board, position.Side, {}) != gsPlaying) break;
    // The generator's sequence is fixed by the C++ standard, so taking the remainder gives the
    // same picks for a seed on every library; a standard distribution would not promise that.
    const TMove move = moves[random() % moves.size()];
    // Must come before PlayMove, because the text is derived from the board on which the move is
    // still to be made.
    game.Moves.push_back(CoordText(position, move));
    PlayMove(position.Board, position.Side, move);
    game.Boards.push_back(position.Board);
  }
  return game;
}

// Reads PGN movetext back by comparing each SAN token with the SAN of every
// legal move; exactly one must match.
std::vector<std::string> ReadMovetext(const std::string& pgn, const std::string& result) {
  // The first blank line ends the tags; adding 2 steps over both line ends to the movetext.
  const size_t body = pgn.find("\n\n");
  EXPECT_NE(body, std::string::npos);
  std::istringstream tokens(pgn.substr(body + 2));
  TFenPosition position = FromFEN(StartPositionFEN);
  std::vector<std::string> moves;
  int number = 1;
  for (std::string token; tokens >> token;) {
    if (token == result) break;
    // Only the number due is skipped. A wrong or misplaced one goes on to the comparison, matches
    // no move and fails there.
    if (position.Side == White && token == std::to_string(number) + ".") continue;
    std::vector<TMove> matches;
    for (const TMove& move : LegalMoves(position.Board, position.Side)) {
      if (SANOfMove(position.Board, position.Side, move) == token) matches.push_back(move);
    }
    EXPECT_EQ(matches.size(), 1u) << token;
    // The expectation above does not leave the function, so this keeps matches[0] from being read
    // in an empty list.
    if (matches.size() != 1) break;
    moves.push_back(CoordText(position, matches[0]));
    // Tests the side before PlayMove changes it: the number rises after Black's move.
    if (position.Side == Black) ++number;
    PlayMove(position.Board, position.Side, matches[0]);
  }
  return moves;
}

}  // namespace

TEST(SAN, WritesEachKindOfMove) {
  // Origins are told apart by file first, then by rank, then by both. With queens on a1, a3 and c1
  // heading for b2, c1 needs just its file, a3 shares its file and takes the rank, and a1 shares a
  // file with one and a rank with the other, giving Qa1b2.
  const struct {
    const char* Fen;
    const char* Move;
    const char* San;
  } cases[] = {
      {StartPositionFEN, "e2e4", "e4"},
      {StartPositionFEN, "g1f3", "Nf3"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", "Nfd2"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", "R5a3"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a3b2", "Q3b2"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "c1b2", "Qcb2"},
      // The knight on e2 is pinned and cannot go to d4.
      {"4r1k1/8/8/8/8/1N6/4N3/4K3 w - - 0 1", "b3d4", "Nd4"},
      {"4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1", "f3e5", "Nxe5"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q+"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8=N"},
      {"7k/4P1pp/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q#"},
      {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8r", "exd8=R+"},
      {"4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", "d2d1q", "d1=Q+"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "O-O-O+"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "O-O"},
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "Qh4#"},
  };
  for (const auto& c : cases) {
    const TFenPosition position = FromFEN(c.Fen);
    EXPECT_EQ(SANOfMove(position.Board, position.Side, LegalMove(position, c.Move)), c.San) << c.Fen << " " << c.Move;
  }
}

TEST(SAN, MalformedCoordinateTextComesBackUnchanged) {
  const TFenPosition position = FromFEN(StartPositionFEN);
  // The last text is well formed, but e3 is empty, so it too comes back as given.
  for (const char* text : {"", "e", "e2", "e2e", "z9e4", "e2i4", "e3e4"}) {
    EXPECT_EQ(MoveToSAN(position.Board, position.Board, White, text), text) << text;
  }
}

TEST(PGN, WritesTagsMoveNumbersAndResult) {
  const TGame game = PlayGame({"e2e4", "e7e5", "g1f3"});
  const std::string pgn = BuildPGN(game.Boards, game.Moves, "Human", "Vessick", "*");
  // The date is matched by its shape alone, as it changes with the day of the run.
  const std::regex layout(
      "\\[Event \"Vessick game\"\\]\n\\[Site \"\\?\"\\]\n\\[Date \"\\d{4}\\.\\d{2}\\.\\d{2}\"\\]\n"
      "\\[Round \"-\"\\]\n\\[White \"Human\"\\]\n\\[Black \"Vessick\"\\]\n\\[Result \"\\*\"\\]\n\n"
      "1\\. e4 e5 2\\. Nf3 \\*\n");
  EXPECT_TRUE(std::regex_match(pgn, layout)) << pgn;
}

TEST(PGN, EscapesTagValues) {
  const TGame game = PlayGame({});
  const std::string pgn = BuildPGN(game.Boards, game.Moves, R"(Jo "Hammer" \o/)", "Vessick", "1-0");
  // Quotes and backslashes inside a value each gain a backslash; otherwise a quote would end the
  // tag early.
  EXPECT_NE(pgn.find(R"([White "Jo \"Hammer\" \\o/"])"
                     "\n"),
            std::string::npos)
      << pgn;
  // Without plies the movetext is just the result.
  EXPECT_TRUE(pgn.ends_with("\n\n1-0\n")) << pgn;
}

TEST(PGN, WritesOnlyThePliesBothListsHold) {
  const TGame game = PlayGame({"e2e4", "e7e5"});
  const auto movetext = [&](const TBoardList& boards, const std::vector<std::string>& moves) {
    const std::string pgn = BuildPGN(boards, moves, "A", "B", "*");
    return pgn.substr(pgn.find("\n\n") + 2);
  };
  EXPECT_EQ(movetext(game.Boards, {"e2e4"}), "1. e4 *\n");
  EXPECT_EQ(movetext(game.Boards, {"e2e4", "e7e5", "g1f3"}), "1. e4 e5 *\n");
  // A ply needs the board before it and the one after, so two boards carry one ply although two
  // moves are given.
  EXPECT_EQ(movetext({game.Boards[0], game.Boards[1]}, game.Moves), "1. e4 *\n");
  EXPECT_EQ(movetext({}, game.Moves), "*\n");
}

TEST(PGN, LongGamesWrapAtTokensAndReadBack) {
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    const TGame game = RandomGame(seed, 300);
    const std::string pgn = BuildPGN(game.Boards, game.Moves, "Human", "Vessick", "*");
    const std::string movetext = pgn.substr(pgn.find("\n\n") + 2);
    std::istringstream lines(movetext);
    std::string joined;
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      EXPECT_LE(line.size(), 80u) << line;
      EXPECT_FALSE(line.starts_with(' ') || line.ends_with(' ')) << line;
      joined += (joined.empty() ? "" : " ") + line;
    }
    // Makes sure the game was long enough to wrap, or the line checks would prove little.
    EXPECT_GT(count, 3) << "seed " << seed;
    // Joining the lines with blanks gives back whole tokens: none was split.
    std::istringstream tokens(joined);
    std::string last;
    for (std::string token; tokens >> token;) last = token;
    EXPECT_EQ(last, "*");
    // Compares coordinate moves, so a SAN text that is ambiguous or names another move shows up
    // here.
    EXPECT_EQ(ReadMovetext(pgn, "*"), game.Moves) << "seed " << seed;
  }
}
