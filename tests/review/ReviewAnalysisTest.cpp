/*
 * Checks the review analyser, first the rules for mate scores, signature text and file times, then
 * searches on short games written as a FEN with coordinate moves. GameOf turns such text into the
 * analyser's input, Skeleton lists the moves with facts such as SAN and book state, and Analyse
 * visits them to score, classify and flag them. The fixture's tests share one analyser, so
 * counters such as SearchesRun are compared as differences where a call does not restart them.
 * Searches are bounded by the node count in the options.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "ChessTestHelpers.h"
#include "TestEnvironment.h"
#include "U_CoordinateText.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_Openings.h"
#include "U_ReviewAnalysis.h"
#include "U_ReviewCommentary.h"

namespace {

namespace fs = std::filesystem;

// The budget of 2000 nodes replaces the preset's and keeps the searches short. Tests that need a
// steadier judgement raise NodesPerPosition afterwards or use the standard preset.
TReviewOptions TinyOptions(int multiPV = 3) {
  TReviewOptions options = DefaultReviewOptions(rpQuick);
  options.NodesPerPosition = 2000;
  options.MultiPV = multiPV;
  return options;
}

// A game from the FEN through the coordinate moves; an unknown move is kept as given.
TReviewGameInput GameOf(const char* fen, const std::vector<const char*>& moves) {
  TReviewGameInput input;
  // ParseFEN reports the side through an int while the input holds an int8_t, so the side goes
  // through a local, which then also tracks whose turn it is during the replay.
  int side = White;
  EXPECT_TRUE(ParseFEN(fen, input.StartBoard, side)) << fen;
  input.StartSide = static_cast<int8_t>(side);
  // The replay runs on a copy, since StartBoard has to stay the position before the first move.
  TBoard board = input.StartBoard;
  for (const char* text : moves) {
    TCoordMove coord;
    EXPECT_TRUE(TryParseCoordMove(text, coord)) << text;
    // The move is filled in before the lookup so that an unknown one still has its squares and the
    // piece standing on the first of them. For e1e3 after e2e4 e7e5 that is the white king from 4
    // to 20, with a last field of 0.
    TMove move{coord.FromSquare, coord.ToSquare, board[coord.FromSquare], 0};
    if (FindLegalMove(board, side, coord, move)) {
      PlayMove(board, side, move);
    } else {
      // Only the turn passes after an unknown move; the board stays as it was. Thus b8c6 after the
      // illegal e1e3 is still looked up as Black's move.
      side = -side;
    }
    input.Moves.push_back(move);
  }
  return input;
}

// The text is resolved against the FEN's own position and side, so a caller passes the same FEN
// here and to PositionOf.
TMove MoveOn(const char* fen, const char* text) {
  TBoard board{};
  int side = White;
  EXPECT_TRUE(ParseFEN(fen, board, side));
  return LegalMove(board, side, text);
}

// AnalysePosition and AnalyseMove take a list of boards; here it holds the one position with no
// earlier ones. The parsed side is dropped, and the callers pass White themselves, so their FENs
// must have White to move.
std::vector<TBoard> PositionOf(const char* fen) {
  TBoard board{};
  int side = White;
  EXPECT_TRUE(ParseFEN(fen, board, side));
  return {board};
}

// One analyser serves the whole suite, built before its first test and deleted after its last.
// What it keeps carries over from test to test, so a test reads a counter before and after its own
// call or relies on Analyse starting it again.
class ReviewAnalysis : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Analyser = new TReviewAnalyser(4); }
  static void TearDownTestSuite() {
    delete Analyser;
    Analyser = nullptr;
  }
  static TReviewAnalyser* Analyser;
};
TReviewAnalyser* ReviewAnalysis::Analyser = nullptr;

TEST(ReviewAnalysisRules, NegateMateScore) {
  // Handing a mate score to the other side also moves it one ply further from the mate. A side
  // mated on the spot has -99999, which becomes 99998 for the side that mates with its next move;
  // 99990, a mate nine plies away, becomes -99989, ten plies away. Scores such as 300 and 98999
  // lie outside the mate range and only change sign.
  const std::pair<int32_t, int32_t> cases[] = {{300, -300},     {-300, 300},     {0, 0},         {98999, -98999},
                                               {99990, -99989}, {-99990, 99989}, {-99999, 99998}};
  for (auto [score, negated] : cases) EXPECT_EQ(NegateMateScore(score), negated) << score;
}

TEST(ReviewAnalysisRules, SignatureFormatAndWhatChangesIt) {
  const TAnalysisEnvironment environment{"202612150800", 123456789, "vessick.nnue", 9876543210, "20261215080012"};
  const TReviewOptions options = DefaultReviewOptions(rpStandard);
  const std::string base = AnalysisSignature(options, environment);
  // The signature is part of a cached review's key, so a change in its wording alone would leave
  // reviews stored earlier unfindable. That is why the whole text is compared.
  EXPECT_EQ(base,
            "exe=202612150800/123456789 net=vessick.nnue/9876543210/20261215080012 nodes=120000 multipv=3 pv=12 "
            "repro=1 back=1");
  // Without a net the name, size and time become empty or 0 but keep both slashes, so the fields
  // after them stay in place.
  EXPECT_EQ(AnalysisSignature(options, {"202612150800", 5, "", 0, ""}),
            "exe=202612150800/5 net=/0/ nodes=120000 multipv=3 pv=12 repro=1 back=1");

  std::vector<std::string> variants{base};
  for (auto change : std::vector<void (*)(TAnalysisEnvironment&, TReviewOptions&)>{
           [](TAnalysisEnvironment&e, TReviewOptions&) { e.ExecutableDate = "202612150801"; },
           [](TAnalysisEnvironment&e, TReviewOptions&) { e.ExecutableSize += 1; },
           [](TAnalysisEnvironment&e, TReviewOptions&) { e.NetName = "other.nnue"; },
           [](TAnalysisEnvironment&e, TReviewOptions&) { e.NetTime = "20261215080013"; },
           [](TAnalysisEnvironment&, TReviewOptions&o) { o.NodesPerPosition = 5000000000; },
           [](TAnalysisEnvironment&, TReviewOptions&o) { o.Preset = rpDeep; },
           [](TAnalysisEnvironment&, TReviewOptions&o) { o.MultiPV = 4; },
           [](TAnalysisEnvironment&, TReviewOptions&o) { o.Backwards = false; },
       }) {
    // Each change starts from fresh copies and touches one input, so two equal texts point at an
    // input that the signature ignores.
    TAnalysisEnvironment e = environment;
    TReviewOptions o = options;
    change(e, o);
    variants.push_back(AnalysisSignature(o, e));
  }
  // A set drops equal strings, so the sizes match only if the base and its eight variants all
  // differ from one another.
  EXPECT_EQ(std::set<std::string>(variants.begin(), variants.end()).size(), variants.size());
  // Index 5 is the variant with the changed node count, since the base has index 0. Five billion
  // does not fit in 32 bits, so a narrower count would show here as another number.
  EXPECT_NE(variants[5].find("nodes=5000000000 "), std::string::npos);
}

TEST(ReviewAnalysisRules, FileTimeTextInLocalTime) {
  const std::string path = MakeTempFolder("net") + "/net.nnue";
  std::ofstream(path) << "net";
  std::tm local{};
  // Years count from 1900 and months from 0, so the 2 below is March, the 03 of the expected text.
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 7;
  local.tm_min = 18;
  local.tm_sec = 9;
  // With -1 mktime works out for itself whether summer time holds on that day, so the same local
  // hour comes back in the zone the test runs in.
  local.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
  fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
  EXPECT_EQ(FileTimeText(path), "20240305071809");
  EXPECT_EQ(FileTimeText(path + ".missing"), "");
  const TAnalysisEnvironment running = CurrentAnalysisEnvironment();
  // The executable's date stops at the minute with twelve digits, whereas a file time runs to the
  // second with fourteen.
  EXPECT_EQ(running.ExecutableDate.size(), 12u);
  EXPECT_GT(running.ExecutableSize, 0);
}

TEST_F(ReviewAnalysis, LinesOfAPosition) {
  struct Case {
    const char* Name;
    const char* Fen;
    int MultiPV;
    size_t Lines;
  };
  // A position cannot have more lines than legal moves: one where only Kh2 escapes the check, none
  // when the game is over. From the start position twelve lines are asked for and nine come back
  // although twenty moves are legal, so the analyser has a cap of its own.
  const Case cases[] = {
      {"one legal move", "7k/8/8/8/8/4n3/8/r6K w - - 0 1", 3, 1},
      {"checkmated", "6rk/8/8/8/8/8/6q1/7K w - - 0 1", 3, 0},
      {"stalemated", "7k/8/8/8/8/8/5q2/7K w - - 0 1", 3, 0},
      {"more lines than exclusions", StartPositionFEN, 12, 9},
  };
  for (const Case& c : cases) {
    TReviewOptions options = TinyOptions(c.MultiPV);
    // One ply is enough, as only the first move of each PV is looked at.
    options.MaxPVPlies = 1;
    const int32_t searchesBefore = Analyser->SearchesRun();
    const std::vector<TReviewLine> lines = Analyser->AnalysePosition(PositionOf(c.Fen), White, options);
    ASSERT_EQ(lines.size(), c.Lines) << c.Name;
    // Moves excluded at the root to find a further line must not stay excluded, or the next search
    // on the shared analyser would pass over them.
    EXPECT_EQ(Analyser->RootExclusionsPending(), 0) << c.Name;
    std::set<std::pair<int, int>> moves;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].Valid) << c.Name;
      EXPECT_TRUE(SameMove(lines[i].PV.at(0), lines[i].Move)) << c.Name;
      if (i > 0) {
        EXPECT_GE(lines[i - 1].Score, lines[i].Score) << c.Name;
      }
      // Lines are told apart by their squares alone, which is enough because no pawn in these
      // positions can promote.
      moves.insert({lines[i].Move.From, lines[i].Move.To});
    }
    EXPECT_EQ(moves.size(), lines.size()) << c.Name;
    // With a single legal move nothing is left for a second line, so no further search may be
    // spent on it.
    if (c.Lines == 1) {
      EXPECT_EQ(Analyser->SearchesRun() - searchesBefore, 1) << c.Name;
    }
  }
}

TEST_F(ReviewAnalysis, TheOtherLinesShareOneBudgetAndGoNoDeeperThanTheFirst) {
  TReviewOptions options = TinyOptions(3);
  // The first line may use these 30000 nodes and the other two share another 30000, which gives
  // the bound of 60000 below. A full budget for each of the three lines would allow 90000.
  options.NodesPerPosition = 30000;
  const int64_t nodesBefore = Analyser->NodesSearched();
  const std::vector<TReviewLine> lines = Analyser->AnalysePosition(PositionOf(StartPositionFEN), White, options);
  ASSERT_EQ(lines.size(), 3u);
  for (const TReviewLine& line : lines) EXPECT_LE(line.Depth, lines[0].Depth);
  // The start position is quiet: no line is extended by further searches.
  EXPECT_LE(Analyser->NodesSearched() - nodesBefore, 2 * options.NodesPerPosition);
}

TEST_F(ReviewAnalysis, TheOnlyGoodMoveIsJudgedByOtherLinesSearchedWithTheFullBudget) {
  // Qxd4 wins the queen; every other move lets it be exchanged at best.
  TReviewOptions options = TinyOptions(3);
  options.NodesPerPosition = 30000;
  const TReviewGame game = Analyser->Analyse(GameOf("4k3/8/8/8/3q4/8/3Q4/4K3 w - - 0 1", {"d2d4"}), options);
  const TReviewMove& move = game.Moves.at(0);
  ASSERT_TRUE(move.Analysed);
  // The played move is itself the best line, so the class rests on how far the other two lines
  // fall behind it.
  EXPECT_EQ(move.Classification, mcGreat);
  ASSERT_EQ(move.Best.size(), 3u);
  EXPECT_TRUE(SameMove(move.Best[0].Move, move.Move));
  for (size_t i = 1; i < move.Best.size(); ++i) {
    EXPECT_FALSE(SameMove(move.Best[i].Move, move.Move));
    EXPECT_LE(move.Best[i].Depth, move.Best[0].Depth);
  }
}

TEST_F(ReviewAnalysis, ThePlayedMoveReusesABestLineOrGetsItsOwnSearch) {
  // White's king has no square to go to, so a2a3 and a2a4 are the only legal moves and both are
  // among the best lines. Whichever rank a2a3 gets, its line is already there to be reused.
  const TReviewGame twoMoves = Analyser->Analyse(GameOf("7k/8/8/8/8/8/P4q2/7K w - - 0 1", {"a2a3"}), TinyOptions(3));
  ASSERT_EQ(twoMoves.Moves.size(), 1u);
  const TReviewMove& reused = twoMoves.Moves[0];
  ASSERT_EQ(reused.Best.size(), 2u);
  const TReviewLine& same = SameMove(reused.Best[0].Move, reused.Move) ? reused.Best[0] : reused.Best[1];
  EXPECT_EQ(reused.Played.Score, same.Score);
  EXPECT_EQ(reused.Played.PV.size(), same.PV.size());
  EXPECT_TRUE(reused.Analysed);

  // A single best line leaves no place for the played move beside it, so Qd4, which gives the
  // queen to the e5 pawn, needs a search of its own. Both scores are from the mover's side and can
  // be compared directly.
  const TReviewGame hanging = Analyser->Analyse(GameOf("6k1/8/8/4p3/8/8/8/3Q2K1 w - - 0 1", {"d1d4"}), TinyOptions(1));
  const TReviewMove& own = hanging.Moves.at(0);
  ASSERT_EQ(own.Best.size(), 1u);
  EXPECT_FALSE(SameMove(own.Best[0].Move, own.Move));
  EXPECT_TRUE(own.Played.Valid);
  EXPECT_TRUE(SameMove(own.Played.Move, own.Move));
  EXPECT_TRUE(SameMove(own.Played.PV.at(0), own.Move));
  EXPECT_GE(own.Played.Depth, 1);
  EXPECT_LT(own.Played.Score, own.Best[0].Score - 500);
  EXPECT_EQ(own.Classification, mcBlunder);
  EXPECT_GE(Analyser->SearchesRun(), 2);
  EXPECT_GT(Analyser->NodesSearched(), 0);

  // Forwards, the played move's own search is the first line of the position
  // after it, searched once.
  TReviewOptions forwards = TinyOptions(1);
  forwards.Backwards = false;
  const TReviewGame game = Analyser->Analyse(GameOf(StartPositionFEN, {"a2a3", "e7e5"}), forwards);
  const TReviewMove& first = game.Moves.at(0);
  const TReviewLine& next = game.Moves.at(1).Best.at(0);
  // If a2a3 were the best move, its line would come from the best line and the comparisons below
  // would say nothing about the next position.
  ASSERT_FALSE(SameMove(first.Best.at(0).Move, first.Move));
  // The next position is scored from Black's side, so its score is negated, with a mate moved by
  // one ply. The played move stands in front of the PV, which puts the reply at index 1.
  EXPECT_EQ(first.Played.Score, NegateMateScore(next.Score));
  EXPECT_EQ(first.Played.Depth, next.Depth);
  ASSERT_GE(first.Played.PV.size(), 2u);
  EXPECT_TRUE(SameMove(first.Played.PV[1], next.Move));
}

TEST_F(ReviewAnalysis, AMateIsStatedAtItsShortestProvenDistance) {
  // Positions from engine games whose selective search reported a mate longer
  // than the shortest one, or none for a move that mates as fast as the best.
  struct Case {
    const char* Fen;
    const char* Move;
    int BestMatePlies;    // -1: the best line does not mate
    int PlayedMatePlies;  // plies from the position before the move; negative when the mover is mated
  };
  // The mover gives mate on an odd ply and is mated on an even one. Thus 5 is a mate in three by
  // the mover, and -8 means that White mates with the fourth move after ...Kf5.
  const Case cases[] = {
      {"1Q6/PP6/8/7p/4k3/6PK/8/8 b - - 0 1", "e4f5", -1, -8},
      {"1r3k2/R3p2p/4P1p1/5p2/2Q1p3/2P1B3/P1P2KPP/7R w - - 1 1", "c4d4", 5, 5},
  };
  for (const Case& c : cases) {
    const TReviewGame game = Analyser->Analyse(GameOf(c.Fen, {c.Move}), DefaultReviewOptions(rpStandard));
    const TReviewMove& move = game.Moves.at(0);
    ASSERT_TRUE(move.Analysed) << c.Fen;
    const int played = MatePlies(move.Played.Score);
    // MatePlies gives the distance without a sign, so the sign is put back from the score before
    // the comparison.
    EXPECT_EQ(move.Played.Score < 0 ? -played : played, c.PlayedMatePlies) << c.Fen;
    if (c.BestMatePlies > 0) {
      EXPECT_EQ(MatePlies(move.Best.at(0).Score), c.BestMatePlies) << c.Fen;
    }
    EXPECT_FALSE(move.Flags.Contains(mfMissedMate)) << c.Fen;
    EXPECT_FALSE(move.Flags.Contains(mfSlowerMate)) << c.Fen;
  }
}

TEST(ReviewAnalysisMates, AMoveThatMatesAsFastAsTheBestIsNotSaidToMissTheMate) {
  // Rxf8+ mates in five like Ne7+; its own search, after those of the moves
  // before it, found no mate.
  TReviewAnalyser analyser(64);
  TReviewOptions options = DefaultReviewOptions(rpStandard);
  // The moves are visited forwards so that the searches of the two earlier moves come before that
  // of Rxf8+, the order in which its own search misses the mate. An analyser of its own keeps out
  // what the fixture's tests left behind.
  options.Backwards = false;
  const TReviewGame game = analyser.Analyse(
      GameOf("r2r1n2/p4k1p/1p1R1ppB/2pNp3/2P1P1Q1/3P3P/2P3P1/6K1 w - - 4 1", {"d6f6", "f7g8", "f6f8"}), options);
  const TReviewMove& move = game.Moves.at(2);
  ASSERT_TRUE(move.Analysed);
  // Mate in five is nine plies: five moves by the mover and four replies.
  EXPECT_EQ(MatePlies(move.Best.at(0).Score), 9);
  EXPECT_EQ(MatePlies(move.Played.Score), 9);
  EXPECT_FALSE(move.Flags.Contains(mfMissedMate));
  EXPECT_EQ(move.Classification, mcBest);

  // Nxg7 mates in five like Bc5+; the usual proof's budget ends before its
  // mate, so a move that keeps a winning score is given more.
  TReviewAnalyser fresh(64);
  TReviewOptions deeper = DefaultReviewOptions(rpStandard);
  deeper.NodesPerPosition = 300000;
  const TReviewGame endgame = fresh.Analyse(GameOf("8/p3k1bp/R3N3/1p1B1p2/2pB3P/8/5PPK/8 w - - 4 1", {"e6g7"}), deeper);
  const TReviewMove& nxg7 = endgame.Moves.at(0);
  ASSERT_TRUE(nxg7.Analysed);
  EXPECT_EQ(MatePlies(nxg7.Best.at(0).Score), 9);
  EXPECT_EQ(MatePlies(nxg7.Played.Score), 9);
  EXPECT_FALSE(nxg7.Flags.Contains(mfMissedMate));
}

TEST_F(ReviewAnalysis, ALossIsConfirmedByDeeperSearchesBeforeItLowersTheClass) {
  // Moves of engine games that the first searches took for a mistake and a
  // blunder; an outside engine has them within 15 cp of the best move.
  const std::pair<const char*, const char*> cases[] = {
      {"r3k2r/1ppb1ppp/p1nbpn2/6B1/8/1BN2N2/PPP2PPP/3R1RK1 b kq - 3 1", "h7h6"},
      {"2r3k1/1r2bpp1/2n1P1np/p1p4Q/N1Pq4/PP1p2pP/1R4B1/2B2R1K b - - 2 1", "g6h4"},
  };
  for (const auto& [fen, text] : cases) {
    const TReviewGame game = Analyser->Analyse(GameOf(fen, {text}), DefaultReviewOptions(rpStandard));
    const TReviewMove& move = game.Moves.at(0);
    ASSERT_TRUE(move.Analysed) << fen;
    // This relies on the classes being ordered from better to worse, so anything milder than a
    // mistake passes. The loss is checked as well, so that a mild class cannot go with a large
    // loss.
    EXPECT_LT(move.Classification, mcMistake) << fen;
    EXPECT_LT(move.Loss, 10.0f) << fen;
  }
}

TEST_F(ReviewAnalysis, ABetterMoveIsNamedOnlyWhenASecondOpinionStillPrefersIt) {
  struct Case {
    const char* Fen;
    const char* Move;
    const char* Rejected;  // a better move that must not be named; empty: one must be named
  };
  const Case cases[] = {
      // ...Nh4 of an engine game: the first and the confirming searches put
      // ...Bf6 7 points ahead; an outside engine has the two 11 cp apart
      // (and ...Bd6 80 cp ahead, at greater depth).
      {"2r3k1/1r2bpp1/2n1P1np/p1p4Q/N1Pq4/PP1p2pP/1R4B1/2B2R1K b - - 2 1", "g6h4", "e7f6"},
      // Nc5 leaves the rook to the bishop.
      {"4k3/6b1/8/8/8/1N6/8/R3K3 w - - 0 1", "b3c5", ""},
  };
  for (const Case& c : cases) {
    const TReviewGame game = Analyser->Analyse(GameOf(c.Fen, {c.Move}), DefaultReviewOptions(rpStandard));
    const TReviewMove& move = game.Moves.at(0);
    ASSERT_TRUE(move.Analysed) << c.Fen;
    const std::string comment = CommentaryForMove(move, {}, DefaultCommentaryOptions());
    const bool named = NamesBetterMove(move);
    // Text and predicate have to agree in both directions: the phrase appears exactly when
    // NamesBetterMove holds.
    EXPECT_EQ(comment.find("Better was") != std::string::npos, named) << c.Fen << ": " << comment;
    if (*c.Rejected) {
      // The test fails only if the rejected move is the one named. Naming another move or none
      // passes, so ...Bd6 may still be named as better than ...Nh4.
      EXPECT_FALSE(named && MoveCoordText(move.Best.at(0).Move) == c.Rejected) << c.Fen << ": " << comment;
    } else {
      EXPECT_TRUE(named) << c.Fen << ": " << comment;
    }
  }
}

TEST_F(ReviewAnalysis, AGainIsSaidOnlyAsFarAsADeeperSearchOfTheDefenceAllowsIt) {
  struct Case {
    const char* Fen;
    const char* Move;
    const char* Reply;  // the defence the line follows
    const char* Said;   // empty: no gain is said
  };
  const Case cases[] = {
      // Qxe5 takes a pawn, but ...Re6 wins the queen (Qxh5 Rh6 pins it to
      // the king); the first search's defence was ...Be7.
      {"5b2/3k4/1r6/1P2p2p/P7/2Q3PK/8/8 w - - 7 1", "c3e5", "b6e6", ""},
      {"4k3/8/8/3n4/8/8/8/3Q2K1 w - - 0 1", "d1d5", "", "Qxd5 wins a knight"},
  };
  for (const Case& c : cases) {
    const TReviewGame game = Analyser->Analyse(GameOf(c.Fen, {c.Move}), TinyOptions());
    const TReviewMove& move = game.Moves.at(0);
    ASSERT_TRUE(move.Analysed) << c.Fen;
    // The defence is the second move of the played line, so the test stops here if the line is too
    // short for index 1 to be read.
    ASSERT_GE(move.Played.PV.size(), 2u) << c.Fen;
    if (*c.Reply) {
      EXPECT_EQ(MoveCoordText(move.Played.PV[1]), c.Reply) << c.Fen;
    }
    const std::string comment = CommentaryForMove(move, {}, DefaultCommentaryOptions());
    if (*c.Said) {
      EXPECT_NE(comment.find(c.Said), std::string::npos) << comment;
    } else {
      // With no gain to state, the word must be missing from the whole comment and not just from
      // one phrase.
      EXPECT_EQ(comment.find("wins"), std::string::npos) << comment;
    }
  }
}

TEST_F(ReviewAnalysis, AMateAllowedIsCheckedAgainstTheBestMoveSearchedTheSameWay) {
  // ...Rh2 allows Qb7 mate; the checks from b1 hold the draw.
  const TReviewGame game = Analyser->Analyse(GameOf("k7/2Q5/1K6/8/8/8/8/7r b - - 0 1", {"h1h2"}), TinyOptions(2));
  const TReviewMove& move = game.Moves.at(0);
  // The band is from the mover's side, so this is a mate against Black. The best move must avoid
  // such a mate, since only then does the flag lay it on ...Rh2; if the search misses the mate,
  // the checks below have no meaning and the test stops.
  ASSERT_EQ(ScoreBand(move.Played.Score), sbMateAgainst);
  ASSERT_FALSE(move.Best.empty());
  EXPECT_NE(ScoreBand(move.Best[0].Score), sbMateAgainst);
  EXPECT_TRUE(move.Flags.Contains(mfAllowsMate));
  EXPECT_EQ(move.Classification, mcBlunder);
}

TEST_F(ReviewAnalysis, AMoveThatEndsTheGameNeedsNoSearch) {
  struct Case {
    const char* Fen;
    const char* Move;
    int32_t Score;
  };
  // Ra8 mates at the first ply and scores 99998, one less than a mate on the spot. Qf7 leaves the
  // king on h8 unattacked but without a move, so it is stalemate and scores 0.
  const Case cases[] = {{"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 99998},
                        {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "f1f7", 0}};
  for (const Case& c : cases) {
    const int32_t searchesBefore = Analyser->SearchesRun();
    const TReviewLine line = Analyser->AnalyseMove(PositionOf(c.Fen), White, MoveOn(c.Fen, c.Move), TinyOptions());
    EXPECT_TRUE(line.Valid) << c.Move;
    EXPECT_EQ(line.Score, c.Score) << c.Move;
    EXPECT_EQ(line.Depth, 1) << c.Move;
    EXPECT_EQ(line.PV.size(), 1u) << c.Move;
    EXPECT_EQ(Analyser->SearchesRun(), searchesBefore) << c.Move;
  }
  EXPECT_EQ(
      Analyser->AnalyseMove(PositionOf(cases[0].Fen), White, MoveOn(cases[0].Fen, "a1a8"), TinyOptions()).Expected,
      100.0f);
  // Square 12 is e2 and 36 is e5, three ranks up, which no pawn can do in one move. The refusal
  // shows in Valid.
  const TReviewLine illegal =
      Analyser->AnalyseMove(PositionOf(StartPositionFEN), White, TMove{12, 36, Pawn, 0}, TinyOptions());
  EXPECT_FALSE(illegal.Valid);
}

TEST_F(ReviewAnalysis, SkeletonFacts) {
  TReviewGameInput input = GameOf(StartPositionFEN, {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3"});
  // A start number of 0 comes out as 1. One clock for five moves leaves the others unknown, with
  // -1 as the time used so that an unknown time differs from no time spent.
  input.StartNumber = 0;
  input.Clocks = {{true, 59000, 1000}};
  const TReviewGame game = Analyser->Skeleton(input);
  ASSERT_EQ(game.Moves.size(), 5u);
  EXPECT_EQ(game.StartNumber, 1);
  const TReviewMove& first = game.Moves[0];
  EXPECT_EQ(first.SAN, "e4");
  EXPECT_EQ(first.LegalMoveCount, 20);
  EXPECT_EQ(first.Clock.LeftMs, 59000);
  EXPECT_FALSE(game.Moves[1].Clock.Known);
  EXPECT_EQ(game.Moves[1].Clock.UsedMs, -1);
  EXPECT_EQ(game.Moves[1].Side, Black);
  EXPECT_FALSE(first.OpeningName.empty());
  EXPECT_EQ(first.OpeningName, OpeningName({"e2e4"}, 1));
  EXPECT_EQ(game.Moves[4].OpeningName, OpeningName({"e2e4", "d7d5", "e4d5", "d8d5", "b1c3"}, 5));
  // A recapture takes on the square where the move just before it took: d8d5 after e4d5 does,
  // while e4d5 after the quiet d7d5 does not.
  EXPECT_TRUE(game.Moves[2].IsCapture);
  EXPECT_FALSE(game.Moves[2].IsRecapture);
  EXPECT_TRUE(game.Moves[3].IsRecapture);
  EXPECT_FALSE(game.Moves[4].IsRecapture);
  EXPECT_FALSE(game.Moves[4].InCheckBefore);

  // En passant lands on the empty d6, so looking at the target square alone would miss the
  // capture.
  const TReviewGame enPassant = Analyser->Skeleton(GameOf(StartPositionFEN, {"e2e4", "a7a6", "e4e5", "d7d5", "e5d6"}));
  ASSERT_EQ(enPassant.Moves.size(), 5u);
  EXPECT_TRUE(enPassant.Moves[4].IsCapture);
  EXPECT_EQ(enPassant.Moves[4].SAN, "exd6");

  // The queen on h5 checks the king along the diagonal that f7f6 opened, and the flag belongs to
  // the reply that answers the check.
  const TReviewGame check = Analyser->Skeleton(GameOf(StartPositionFEN, {"e2e4", "f7f6", "d1h5", "g7g6"}));
  EXPECT_TRUE(check.Moves.at(3).InCheckBefore);
}

TEST_F(ReviewAnalysis, TheBookEndsAtItsFirstMiss) {
  // After 2.Ng1 the book has no answer; 2...Ng8 is the start position again,
  // which it knows, but the book has ended.
  const TReviewGame game = Analyser->Skeleton(GameOf(StartPositionFEN, {"g1f3", "g8f6", "f3g1", "f6g8"}));
  ASSERT_EQ(game.Moves.size(), 4u);
  const bool expected[] = {true, true, false, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(game.Moves[i].InBook, expected[i]) << i;
  // The skeleton marks a book move through InBook only and leaves its class unset.
  EXPECT_EQ(game.Moves[0].Classification, mcUnclassified);
}

TEST_F(ReviewAnalysis, AnIllegalMoveLeavesOnlyTheStartPosition) {
  // GameOf keeps e1e3 as given, so it is the analyser that has to refuse it. One bad move drops
  // the whole list, even the legal moves before it, yet the start position still gets its two
  // lines and the result counts as complete.
  const TReviewGameInput input = GameOf(StartPositionFEN, {"e2e4", "e7e5", "e1e3", "b8c6"});
  EXPECT_TRUE(Analyser->Skeleton(input).Moves.empty());
  const TReviewGame game = Analyser->Analyse(input, TinyOptions(2));
  EXPECT_TRUE(game.Moves.empty());
  EXPECT_EQ(game.StartLines.size(), 2u);
  EXPECT_TRUE(game.Complete);
  EXPECT_FALSE(game.Signature.empty());
}

TEST_F(ReviewAnalysis, OrderOfVisitsAndAStopFromProgress) {
  const TReviewGameInput input = GameOf(StartPositionFEN, {"e2e4", "e7e5", "g1f3"});
  for (const bool backwards : {true, false}) {
    TReviewOptions options = TinyOptions(1);
    options.Backwards = backwards;
    std::vector<int32_t> reported;
    const TReviewGame game =
        Analyser->Analyse(input, options, [&](const TReviewMove& move, int32_t done, int32_t total, bool&) {
          // The count passed as done includes the current move, so the move is recorded before the
          // comparison. It runs 1, 2, 3 in either order of visits.
          reported.push_back(move.Ply);
          EXPECT_EQ(done, static_cast<int32_t>(reported.size()));
          EXPECT_EQ(total, 3);
        });
    const std::vector<int32_t> order = backwards ? std::vector<int32_t>{2, 1, 0} : std::vector<int32_t>{0, 1, 2};
    EXPECT_EQ(reported, order);
    EXPECT_TRUE(game.Complete);
    for (const TReviewMove& move : game.Moves) EXPECT_TRUE(move.Analysed);
  }

  // The first report already asks for a stop. These visits run backwards, so only the last move,
  // ply 2, has been analysed by then.
  const TReviewGame stopped =
      Analyser->Analyse(input, TinyOptions(1), [](const TReviewMove&, int32_t, int32_t, bool& stop) { stop = true; });
  EXPECT_FALSE(stopped.Complete);
  EXPECT_TRUE(Analyser->Cancelled());
  EXPECT_TRUE(stopped.Moves[2].Analysed);
  EXPECT_FALSE(stopped.Moves[0].Analysed);
  EXPECT_FALSE(stopped.Moves[1].Analysed);
  EXPECT_EQ(stopped.Moves[0].Classification, mcUnclassified);
  // White moved at plies 0 and 2. The unvisited move counts as unclassified, and the visited one
  // is either scored or a book move, so the sum below allows for both.
  EXPECT_EQ(stopped.White.Counts[mcUnclassified], 1);
  EXPECT_EQ(stopped.White.ScoredMoves + stopped.White.Counts[mcBook], 1);
}

TEST_F(ReviewAnalysis, ACancelAfterArmCountsAndOneBeforeItDoesNot) {
  const TReviewGameInput input = GameOf(StartPositionFEN, {"e2e4"});
  // Analyse drops a cancel that came before it unless Arm was called first. After Arm, a cancel
  // made before Analyse begins is kept and stops the analysis ahead of its first search.
  Analyser->Cancel();
  EXPECT_TRUE(Analyser->Analyse(input, TinyOptions(1)).Complete);
  Analyser->Arm();
  Analyser->Cancel();
  const TReviewGame cancelled = Analyser->Analyse(input, TinyOptions(1));
  EXPECT_FALSE(cancelled.Complete);
  EXPECT_FALSE(cancelled.Moves.at(0).Analysed);
  // Zero holds although the analysis above used the same analyser, because Analyse starts the
  // count again.
  EXPECT_EQ(Analyser->SearchesRun(), 0);
}

}  // namespace
