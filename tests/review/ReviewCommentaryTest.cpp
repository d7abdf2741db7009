/*
 * Builds reviewed moves from FEN strings, attaches hand-written engine lines and scores, and
 * checks which facts the commentary draws from them. A typical test makes a move with
 * ReviewMoveFrom, gives it a best and a played line through Analyse, and then runs FactsOf, which
 * computes the position features and motifs that CollectFacts needs. Find and KindsOf read the
 * result. Changes to a move, such as the NextSearch fields, must come before FactsOf, since the
 * facts are worked out afresh on each call. The tests named CommentaryModel check the smaller
 * helpers directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ReviewMoveBuilder.h"
#include "U_Motifs.h"
#include "U_ReviewCommentary.h"

using Squares = std::vector<int>;

namespace {

// The position after the move is examined with the other side to move, hence the negated side;
// White and Black differ only in sign.
std::vector<TFact> FactsOf(const TReviewMove& m) {
  return CollectFacts(m, ComputePositionFeatures(m.Before, m.Side), ComputePositionFeatures(m.After, -m.Side),
                      MotifsForMove(m));
}

// Gives the first fact of that kind, or null when there is none. The result points into the vector
// passed in and lasts no longer than it does.
const TFact* Find(const std::vector<TFact>& facts, TFactKind kind) {
  const auto it = std::find_if(facts.begin(), facts.end(), [&](const TFact& f) { return f.Kind == kind; });
  return it == facts.end() ? nullptr : &*it;
}

std::vector<TFactKind> KindsOf(const std::vector<TFact>& facts) {
  std::vector<TFactKind> kinds;
  for (const TFact& f : facts) kinds.push_back(f.Kind);
  return kinds;
}

// Score 0 and 50 percent are fillers, because only the moves of the line are kept.
std::vector<TMove> LineOf(const TBoard& start, int side, const std::vector<std::string>& moves) {
  return LineFrom(start, side, moves, 0, 50).PV;
}

// The knight leaves the a1 rook to the g7 bishop.
constexpr const char* LooseRookFen = "4k3/6b1/8/8/8/1N6/8/R3K3 w - - 0 1";

}  // namespace

TEST(CommentaryModel, PlayOutLineStops) {
  const TSidedBoard start = FromFen(StartPositionFEN);
  std::vector<std::string> shuffle;
  // Twelve plies without a capture, so the line has to be cut by the ply limit and not by running
  // out of moves.
  for (int i = 0; i < 3; ++i) shuffle.insert(shuffle.end(), {"g1f3", "g8f6", "f3g1", "f6g8"});
  const std::vector<TMove> quiet = LineOf(start.Board, White, shuffle);
  TBoard four = start.Board;
  int side = White;
  for (int i = 0; i < 4; ++i) PlayMove(four, side, quiet[i]);
  EXPECT_EQ(PlayOutLine(start.Board, White, quiet, 0), four);

  // After four quiet plies the line goes on only while it captures.
  const std::vector<TMove> trades =
      LineOf(start.Board, White, {"e2e4", "d7d5", "g1f3", "g8f6", "e4d5", "f6d5", "b1c3", "d5c3", "d2c3"});
  // Plies five and six are exd5 and Nxd5, so both are played. Ply seven, Nc3, takes nothing and
  // ends the line, even though two more captures follow it.
  TBoard six = start.Board;
  side = White;
  for (int i = 0; i < 6; ++i) PlayMove(six, side, trades[i]);
  EXPECT_EQ(PlayOutLine(start.Board, White, trades, 0), six);
  TBoard afterReply = start.Board;
  side = White;
  PlayMove(afterReply, side, trades[0]);
  // The four plies are counted from the given index. Starting at 1 they are moves 1 to 4, then
  // move 5 (Nxd5) goes on as a capture and move 6 (Nc3) stops it.
  TBoard fromOne = afterReply;
  for (int i = 1; i < 6; ++i) PlayMove(fromOne, side, trades[i]);
  EXPECT_EQ(PlayOutLine(afterReply, Black, trades, 1), fromOne);

  // e4 e5 and then a pawn move that is not legal there.
  std::vector<TMove> broken = LineOf(start.Board, White, {"e2e4", "e7e5"});
  // Squares count from a1 = 0, so 28 to 36 is e4 to e5, where the black pawn stands in the way.
  broken.push_back(TMove{28, 36, Pawn, 0});
  // d2d4 would be legal if the bad move were merely skipped. The expected board without it shows
  // that the line ends at the first move that cannot be played.
  broken.push_back(LineOf(start.Board, White, {"d2d4"})[0]);
  TBoard two = start.Board;
  side = White;
  PlayMove(two, side, broken[0]);
  PlayMove(two, side, broken[1]);
  EXPECT_EQ(PlayOutLine(start.Board, White, broken, 0), two);
  broken[2] = NoMove;
  EXPECT_EQ(PlayOutLine(start.Board, White, broken, 0), two);
}

TEST(CommentaryModel, SquareListsAndCapturedValue) {
  // A feature that only travelled with the moving piece is not new: 27 (d4) was listed before, and
  // the move carries it to 35 (d5). With an empty list before, the same 35 counts as gained.
  EXPECT_EQ(SquaresGained({27}, {35}, TMove{27, 35, Pawn, 0}), Squares{});
  EXPECT_EQ(SquaresGained({}, {35}, TMove{27, 35, Pawn, 0}), (Squares{35}));
  // Keeps the order of the second list and drops what the first already holds.
  EXPECT_EQ(SquaresAdded({1, 2}, {2, 3, 1, 4}), (Squares{3, 4}));
  // En passant: d6 is empty and the captured pawn stands on d5, so looking at the target square
  // alone would give 0.
  EXPECT_EQ(CapturedValue(ReviewMoveFrom("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6")), 1);
  EXPECT_EQ(CapturedValue(ReviewMoveFrom("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5e6")), 0);
  EXPECT_EQ(CapturedValue(ReviewMoveFrom("4k3/8/8/3r4/8/8/8/3RK3 w - - 0 1", "d1d5")), 5);
}

TEST(CommentaryModel, FactsPerComment) {
  EXPECT_EQ(FactsPerComment(ctNovice, mcMistake), 2);
  EXPECT_EQ(FactsPerComment(ctNovice, mcGood), 1);
  EXPECT_EQ(FactsPerComment(ctAdvanced, mcBook), 3);
  EXPECT_EQ(FactsPerComment(ctIntermediate, mcBlunder), 3);
}

TEST(CommentaryModel, MotifsForMoveAddsTheReplyOnlyForACostlyAnalysedMove) {
  // h3 lets the d4 knight fork the king and the rook from c2.
  TReviewMove m = ReviewMoveFrom("4k3/8/8/8/3n4/8/7P/R3K3 w - - 0 1", "h2h3");
  // The expected result falls from 50 to 20 percent. The played line carries the reply, at index
  // 1, whose motif is wanted.
  Analyse(m, {"a1a4"}, 0, 50, {"h2h3", "d4c2"}, -500, 20, mcBlunder);
  const std::vector<TMotif> own = DetectMotifs(m.Before, White, m.Move, DefaultMotifOptions());
  const std::vector<TMotif> all = MotifsForMove(m);
  // The reply's motif is appended after those of the move itself, so it is found at the back with
  // Ply 1 and the opponent's side.
  ASSERT_EQ(all.size(), own.size() + 1);
  EXPECT_EQ(all.back().Kind, mkFork);
  EXPECT_EQ(all.back().Ply, 1);
  EXPECT_EQ(all.back().Side, Black);
  m.InBook = true;
  EXPECT_EQ(MotifsForMove(m).size(), own.size());
  // Reset so that the missing analysis alone has to suppress the reply.
  m.InBook = false;
  m.Analysed = false;
  EXPECT_EQ(MotifsForMove(m).size(), own.size());
}

TEST(CommentaryModel, ReplyGainOpenedLineAndDefence) {
  TReviewMove m = ReviewMoveFrom(LooseRookFen, "b3c5");
  Analyse(m, {"a1a2"}, 0, 50, {"b3c5", "g7a1"}, -300, 38, mcMistake);
  TBoard end;
  // The knight on b3 guarded a1. Once it is on c5 the bishop takes the rook for 5 and nothing is
  // won back. The board reached is handed out as well, with black pieces as negative codes.
  EXPECT_EQ(ReplyLineGain(m, end), 5);
  EXPECT_EQ(end[0], -Bishop);

  // Nd4 moves off the d-file: the d1 rook sees up to d8.
  int square = 0;
  EXPECT_TRUE(OpenedLineSquare(ReviewMoveFrom("3k4/8/8/8/3N4/8/8/3RK3 w - - 0 1", "d4b5"), square));
  // The square reported is that of the piece whose line was opened, d1 = 3, and not the far end of
  // the line.
  EXPECT_EQ(square, 3);
  EXPECT_FALSE(OpenedLineSquare(ReviewMoveFrom("3k4/8/8/8/3N4/8/8/3RK3 w - - 0 1", "e1f1"), square));
  // A failed search overwrites the 3 left from the call before.
  EXPECT_EQ(square, -1);

  // Re1 defends the e5 knight that the d6 pawn attacks; a piece nobody
  // attacked is not "defended".
  EXPECT_TRUE(DefendedSquare(ReviewMoveFrom("4k3/8/3p4/4N3/8/8/8/R3K3 w - - 0 1", "a1a5"), square));
  EXPECT_EQ(square, Sq("e5"));
  EXPECT_FALSE(DefendedSquare(ReviewMoveFrom("4k3/8/8/4N3/8/8/8/R3K3 w - - 0 1", "a1a5"), square));
}

TEST(CollectFacts, QuietMoveWhoseReplyWinsARook) {
  TReviewMove m = ReviewMoveFrom(LooseRookFen, "b3c5");
  Analyse(m, {"a1a2"}, 0, 50, {"b3c5", "g7a1"}, -600, 38, mcMistake);
  const std::vector<TFact> facts = FactsOf(m);
  const TFact* better = Find(facts, fkBetterMove);
  ASSERT_NE(better, nullptr);
  EXPECT_EQ(better->SAN, "Ra2");
  // The cost in expected percent: 50 for the best line less 38 for the move played.
  EXPECT_EQ(better->Number, 12);
  EXPECT_EQ(better->Piece, Rook);
  const TFact* refutation = Find(facts, fkRefutationWinsMaterial);
  ASSERT_NE(refutation, nullptr);
  EXPECT_EQ(refutation->Side, Black);
  EXPECT_EQ(refutation->Variant, 0);
  // Number is the material lost, a rook at 5, while Impact below is the 12 percent the move cost.
  EXPECT_EQ(refutation->Number, 5);
  EXPECT_EQ(refutation->SAN, "Bxa1");
  EXPECT_EQ(refutation->Squares, (Squares{Sq("g7"), Sq("a1")}));
  EXPECT_FLOAT_EQ(refutation->Impact, 12);
  const TFact* assessment = Find(facts, fkAssessment);
  ASSERT_NE(assessment, nullptr);
  EXPECT_EQ(assessment->Variant, 0);
  EXPECT_EQ(assessment->Number, 38);
  EXPECT_TRUE(assessment->CausedByMove);
  // Both pointers lie in the same vector, so their offsets compare the order of the facts: the
  // better move is told before the refutation.
  EXPECT_LT(better - facts.data(), refutation - facts.data());
}

TEST(CollectFacts, TradesAndCaptures) {
  struct TCase {
    const char* Fen;
    std::vector<std::string> Line;
    TFactKind Kind;
    int Variant;
    int Number;
  };
  // Number is what White takes less what White gives: knight for rook is 5 - 3 = 2, rook for pawn
  // is 1 - 5 = -4. For even trades Variant tells unlike pieces (0) from like ones (1); for uneven
  // trades it tells gain (0) from loss (1).
  const TCase cases[] = {
      {"4k3/6p1/5n2/6B1/8/8/8/4K3 w - - 0 1", {"g5f6", "g7f6"}, fkEvenTrade, 0, 0},
      {"4k3/6p1/5n2/3N4/8/8/8/4K3 w - - 0 1", {"d5f6", "g7f6"}, fkEvenTrade, 1, 0},
      {"4k3/6p1/7r/5N2/8/8/8/4K3 w - - 0 1", {"f5h6", "g7h6"}, fkUnevenTrade, 0, 2},
      {"4k3/6p1/5p2/8/8/8/8/5RK1 w - - 0 1", {"f1f6", "g7f6"}, fkUnevenTrade, 1, -4},
  };
  for (const TCase& c : cases) {
    TReviewMove m = ReviewMoveFrom(c.Fen, c.Line[0]);
    // The move is its own best line at an equal score, so no better move competes for the first
    // place checked below.
    Analyse(m, {c.Line[0]}, 0, 50, c.Line, 0, 50, mcBest);
    const std::vector<TFact> facts = FactsOf(m);
    ASSERT_FALSE(facts.empty()) << c.Fen;
    EXPECT_EQ(facts[0].Kind, c.Kind) << c.Fen;
    EXPECT_EQ(facts[0].Variant, c.Variant) << c.Fen;
    EXPECT_EQ(facts[0].Number, c.Number) << c.Fen;
  }
  // A clean rook capture that the line confirms: material won, no capture fact.
  TReviewMove clean = ReviewMoveFrom("4k3/8/8/8/8/2r5/8/2R1K3 w - - 0 1", "c1c3");
  Analyse(clean, {"c1c3"}, 500, 90, {"c1c3", "e8d7"}, 500, 90, mcBest);
  const std::vector<TFact> facts = FactsOf(clean);
  const TFact* won = Find(facts, fkWinsMaterial);
  ASSERT_NE(won, nullptr);
  // Variant 0 goes with a gain made by the move itself; the fork in the next test wins its rook
  // two plies later and has Variant 1.
  EXPECT_EQ(won->Variant, 0);
  EXPECT_EQ(won->Number, 5);
  EXPECT_FLOAT_EQ(won->Impact, 20);
  EXPECT_EQ(TradeText(lgEnglish, won->FromBoard, won->ToBoard, White), "a rook");
  EXPECT_EQ(Find(facts, fkCapture), nullptr);
}

// The knight forks king and rook. The rook the line wins is said only while
// no other move keeps White decisively ahead as well.
TEST(CollectFacts, LineGainIsSaidOnlyWhereTheMoveDecides) {
  struct TCase {
    int OtherScore;
    bool Said;
  };
  // The limit lies at 500 for the second-best line: 499 still lets the gain be told, 500 does not.
  // The percentage given with it stays at 90, so the score alone decides.
  const TCase cases[] = {{150, true}, {499, true}, {500, false}, {99990, false}};
  for (const TCase& c : cases) {
    TReviewMove fork = ReviewMoveFrom("r3k3/8/8/1N6/8/8/7Q/4K3 w - - 0 1", "b5c7");
    const std::vector<std::string> line = {"b5c7", "e8d7", "c7a8", "d7c8"};
    Analyse(fork, line, 1400, 99, line, 1400, 99, mcBest);
    fork.Best.push_back(LineFrom(fork.Before, White, {"h2h5", "e8d8"}, c.OtherScore, 90));
    const TFact* won = Find(FactsOf(fork), fkWinsMaterial);
    ASSERT_EQ(won != nullptr, c.Said) << c.OtherScore;
    if (won) {
      EXPECT_EQ(won->Variant, 1);
      EXPECT_EQ(won->Number, 5);
    }
  }
}

TEST(CollectFacts, ForcedMateAndDrawFilters) {
  TReviewMove mate = ReviewMoveFrom("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8");
  Analyse(mate, {"a1a8"}, 99998, 100, {"a1a8"}, 99998, 100, mcBest);
  // The whole list is compared, so a check or an assessment beside the mate would fail here. The
  // square marked is that of the mated king.
  EXPECT_EQ(KindsOf(FactsOf(mate)), (std::vector<TFactKind>{fkCheckmate}));
  EXPECT_EQ(FactsOf(mate)[0].Squares, (Squares{Sq("g8")}));

  TReviewMove stalemate = ReviewMoveFrom("k7/8/8/1Q6/8/8/8/K7 w - - 0 1", "b5b6");
  // The analysis calls this a blunder and offers another move, yet the stalemate has to stand
  // alone.
  Analyse(stalemate, {"b5b7"}, 99996, 100, {"b5b6"}, 0, 50, mcBlunder);
  EXPECT_EQ(KindsOf(FactsOf(stalemate)), (std::vector<TFactKind>{fkStalemate}));

  // The only legal move, out of check: nothing but the result facts.
  TReviewMove forced = ReviewMoveFrom("4k3/8/8/8/8/8/1r6/K1r5 w - - 0 1", "a1b2");
  // The rook on c1 gives check and Kxb2 is the one way out. The filter depends on this count, so
  // the position is verified first.
  ASSERT_EQ(forced.LegalMoveCount, 1);
  Analyse(forced, {"a1b2"}, -900, 2, {"a1b2"}, -900, 2, mcForced);
  for (const TFact& f : FactsOf(forced)) {
    EXPECT_TRUE(f.Kind == fkCapture || f.Kind == fkRecapture || f.Kind == fkEvenTrade || f.Kind == fkUnevenTrade ||
                f.Kind == fkPromotes || f.Kind == fkCheck || f.Kind == fkCheckmate || f.Kind == fkStalemate ||
                f.Kind == fkDraw || f.Kind == fkAssessment)
        << int(f.Kind);
  }
  EXPECT_NE(Find(FactsOf(forced), fkAssessment), nullptr);
}

TEST(CollectFacts, OpeningAndPawnFacts) {
  const char* start = StartPositionFEN;
  // These moves are not analysed: the facts must come from the positions and motifs alone.
  const std::vector<TFact> e4 = FactsOf(ReviewMoveFrom(start, "e2e4"));
  const TFact* centre = Find(e4, fkCentrePawn);
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->Squares, (Squares{Sq("e4")}));
  EXPECT_EQ(Find(FactsOf(ReviewMoveFrom(start, "c2c4")), fkCentrePawn), nullptr);
  EXPECT_NE(Find(FactsOf(ReviewMoveFrom(start, "g1f3")), fkDevelops), nullptr);

  const std::vector<TFact> sixth = FactsOf(ReviewMoveFrom("4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", "e5e6"));
  const TFact* advance = Find(sixth, fkPassedPawnAdvances);
  ASSERT_NE(advance, nullptr);
  // From e6 two steps remain to e8. The pawn was already passed on e5, so it is not reported as
  // newly passed.
  EXPECT_EQ(advance->Number, 2);
  EXPECT_FLOAT_EQ(advance->Impact, 6);
  EXPECT_EQ(Find(sixth, fkPassedPawnMade), nullptr);
  EXPECT_EQ(Find(FactsOf(ReviewMoveFrom("8/k7/4P3/8/8/8/8/4K3 w - - 0 1", "e6e7")), fkPassedPawnAdvances), nullptr);

  // A rook moving along the open file it already holds.
  EXPECT_EQ(Find(FactsOf(ReviewMoveFrom("4k3/8/8/8/8/8/8/3RK3 w - - 0 1", "d1d4")), fkRookOpenFile), nullptr);
  // The a-file holds White's own pawn and the b-file is empty, so here the rook does gain an open
  // file.
  EXPECT_NE(Find(FactsOf(ReviewMoveFrom("4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", "a1b1")), fkRookOpenFile), nullptr);
}

TEST(CollectFacts, AWinSlipsAndAReplyIsStrongByTheDeeperSearchAfterTheMoveWhereItLeadsTheOthers) {
  TReviewMove m = ReviewMoveFrom(StartPositionFEN, "e2e4");
  Analyse(m, {"d2d4", "d7d5"}, 300, 85, {"e2e4", "e7e5"}, 50, 60, mcMistake);
  m.Flags.Include(mfMissedWin);
  // Seen from the side that made the move: 50 percent means the advantage is gone, and 75 further
  // down means it is still there.
  m.NextSearchExpected = 50;
  // The deeper search of the position after the move prefers another reply:
  // neither is called strong.
  m.NextSearchBest = LegalMove(m.After, Black, "c7c5");
  std::vector<TFact> facts = FactsOf(m);
  EXPECT_NE(Find(facts, fkMissedWin), nullptr);
  EXPECT_EQ(Find(facts, fkRefutationHolds), nullptr);
  m.NextSearchBest = LegalMove(m.After, Black, "e7e5");
  // It chooses the same reply, but hardly above the next one: not strong.
  m.NextSearchLead = 29;
  EXPECT_EQ(Find(FactsOf(m), fkRefutationHolds), nullptr);
  // The limit is inclusive: a lead of 30 makes the reply strong, 29 does not.
  m.NextSearchLead = 30;
  facts = FactsOf(m);
  const TFact* reply = Find(facts, fkRefutationHolds);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->SAN, "e5");
  EXPECT_EQ(reply->Squares, (Squares{Sq("e7"), Sq("e5")}));
  // Still clearly better by the deeper search: no win has slipped.
  m.NextSearchExpected = 75;
  EXPECT_EQ(Find(FactsOf(m), fkMissedWin), nullptr);
}

TEST(CollectFacts, WhoStandsBetterIsSaidOnlyWhereBothSearchesAfterTheMovePutItInOneBand) {
  // ...Rd8: its own line has Black 201 cp ahead; the next move's search of
  // the same position either agrees or has White 146 cp ahead.
  TReviewMove m = ReviewMoveFrom("2r2k2/4bPp1/2n4p/p1p4Q/N1Pq1B2/Pr1p2pP/6R1/5R1K b - - 1 1", "c8d8");
  Analyse(m, {"c8d8"}, 201, ScoreExpectedPercent(201, m.Before), {"c8d8"}, 201, ScoreExpectedPercent(201, m.Before),
          mcBest);
  EXPECT_NE(Find(FactsOf(m), fkAssessment), nullptr);
  m.NextSearchExpected = ScoreExpectedPercent(190, m.Before);
  EXPECT_NE(Find(FactsOf(m), fkAssessment), nullptr);
  // The search gives White's share, so it is turned round to Black's, the side that moved. That
  // falls below 50, while the move's own line has Black ahead.
  m.NextSearchExpected = 100 - ScoreExpectedPercent(146, m.After);
  EXPECT_EQ(Find(FactsOf(m), fkAssessment), nullptr);
}

TEST(CollectFacts, UnanalysedMoveGetsNoEngineFacts) {
  // The same move that loses the rook in the tests above, but without Analyse: the material loss
  // must not be claimed from the board alone.
  const TReviewMove m = ReviewMoveFrom(LooseRookFen, "b3c5");
  const std::vector<TFact> facts = FactsOf(m);
  for (const TFactKind kind :
       {fkBetterMove, fkRefutationWinsMaterial, fkRefutationHolds, fkAssessment, fkWinsMaterial}) {
    EXPECT_EQ(Find(facts, kind), nullptr) << int(kind);
  }
}
