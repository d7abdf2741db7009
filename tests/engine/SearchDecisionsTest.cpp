/*
 * Checks, without an engine or a board, the rules that steer a search: aspiration windows, the
 * soft stopping time, pruning margins and late move reductions. The window functions change the
 * struct they are given, so those tests read its fields afterwards, while the others compare
 * return values. Many cases come in pairs on either side of a threshold, so a rule that shifts by
 * one point makes one of the two fail.
 */
#include <gtest/gtest.h>

#include "U_SearchDecisions.h"

namespace {

TAspirationWindow Window(int alpha, int beta, int center, int delta) { return {alpha, beta, center, delta}; }

}  // namespace

TEST(AspirationWindow, AFailWidensOnlyTheFailingSide) {
  TAspirationWindow w = Window(75, 125, 100, 25);
  // Delta triples first, from 25 to 75. The failing bound then takes the farther of two reaches,
  // 140 + 25 = 165 from the score and 100 + 75 = 175 from the center.
  WidenAspirationWindow(w, 140, true, -100000, 100000, 25);
  EXPECT_EQ(w.Delta, 75);
  EXPECT_EQ(w.Beta, 175) << "max(score + step 25, center + delta 75)";
  EXPECT_EQ(w.Alpha, 75);

  w = Window(75, 125, 100, 25);
  // Both reaches give 25 here, so this case shows which side moves, not which reach wins.
  WidenAspirationWindow(w, 50, false, -100000, 100000, 25);
  EXPECT_EQ(w.Alpha, 25) << "min(center - 75, score - 25)";
  EXPECT_EQ(w.Beta, 125);

  // Here the score decides: 2000 + 900 / 3 = 2300 lies beyond 100 + 900 = 1000 from the center.
  w = Window(75, 125, 100, 300);
  WidenAspirationWindow(w, 2000, true, -100000, 100000, 25);
  EXPECT_EQ(w.Delta, 900);
  EXPECT_EQ(w.Beta, 2300) << "step is a third of the new delta";
}

TEST(AspirationWindow, DecisiveScoresAndWideWindowsFallBackToTheOuterWindow) {
  TAspirationWindow w = Window(75, 125, 100, 25);
  WidenAspirationWindow(w, 85000, true, -100000, 100000, 25);
  EXPECT_EQ(w.Alpha, -100000);
  EXPECT_EQ(w.Beta, 100000);

  // Tripling 20000 would give 60000, but delta stops at 50000. The first call still moves only the
  // upper bound, and the second, which starts from a delta of 50000, opens both sides.
  w = Window(-500, 500, 0, 20000);
  WidenAspirationWindow(w, 600, true, -100000, 100000, 25);
  EXPECT_EQ(w.Delta, 50000);
  EXPECT_EQ(w.Beta, 50000) << "not yet wide before this widening";
  WidenAspirationWindow(w, 60000, true, -100000, 100000, 25);
  EXPECT_EQ(w.Beta, 100000);
  EXPECT_EQ(w.Alpha, -100000);
}

TEST(AspirationWindow, NextDepthNarrowsAroundTheScoreFromTheFourthDepth) {
  struct Case {
    bool Use;
    int Depth, Score, Swing, Alpha, Beta;
  };
  // The depth is the one just finished, so 3 already narrows the window for the fourth. The
  // half-width is 25 at a swing of 10, 125 at 100, and stops at 1200 for a swing of 5000. A
  // finished depth of 2, a window switched off and a decisive score all give the outer bounds.
  for (const Case c : {Case{true, 3, 30, 10, 5, 55}, Case{true, 5, 30, 100, -95, 155},
                       Case{true, 5, 0, 5000, -1200, 1200}, Case{true, 2, 30, 0, -100000, 100000},
                       Case{false, 6, 30, 0, -100000, 100000}, Case{true, 6, -85000, 0, -100000, 100000}}) {
    // The starting bounds 1 and 2 match no expected value, so a bound left untouched would show.
    TAspirationWindow w = Window(1, 2, 3, 25);
    NextAspirationWindow(w, c.Use, c.Depth, c.Score, c.Swing, 25, -100000, 100000);
    EXPECT_EQ(w.Alpha, c.Alpha) << c.Depth << " " << c.Score;
    EXPECT_EQ(w.Beta, c.Beta) << c.Depth << " " << c.Score;
  }
}

TEST(SoftStop, TheSoftTimeFollowsStabilityAndSwing) {
  // Fixes both limits so that each case names only its own condition. It overwrites whatever the
  // case put there, so the case with another hard limit calls SoftStopMs itself.
  auto soft = [](TSoftStopInputs in) {
    in.SoftMs = 1000;
    in.HardMs = 3000;
    return SoftStopMs(in);
  };
  EXPECT_EQ(soft({.TacticalEmergency = true}), 3000);
  EXPECT_EQ(soft({.HadResearch = true}), 3000);
  EXPECT_EQ(soft({.BestChanged = true}), 2000);
  EXPECT_EQ(soft({.Swing = 100}), 2000);
  EXPECT_EQ(soft({.Swing = 50}), 1500);
  // Three stable iterations take a quarter off, but only once depth 4 is complete; the next line
  // has the same stability one depth earlier and keeps the full 1000.
  EXPECT_EQ(soft({.Stable = 3, .CompletedDepth = 4}), 750);
  EXPECT_EQ(soft({.Stable = 3, .CompletedDepth = 3}), 1000);
  // Doubling would give 2000, beyond the hard limit, so the hard limit wins.
  EXPECT_EQ(SoftStopMs({.SoftMs = 1000, .HardMs = 1200, .BestChanged = true}), 1200);
  // The second argument is multiplied by a factor held between 2 and 6; 450 leads to 4 and so to
  // 160. A time of 0 still yields 1.
  EXPECT_EQ(NextIterationEstimateMs(0, 40), 80) << "factor at least 2";
  EXPECT_EQ(NextIterationEstimateMs(450, 40), 160);
  EXPECT_EQ(NextIterationEstimateMs(2000, 40), 240) << "factor at most 6";
  EXPECT_EQ(NextIterationEstimateMs(300, 0), 1);
}

TEST(PruningMargins, NodeRulesUseTheirThresholds) {
  // These numbers fit a margin of 21 a ply less 19: 5 * 21 - 19 = 86, so 186 just clears 100. With
  // one ply less it is 4 * 21 - 19 = 65, and for a single ply 21 - 19 = 2.
  EXPECT_TRUE(ReverseFutilityPrunes(100, 186, 5, false, 19, 0, 21));
  EXPECT_FALSE(ReverseFutilityPrunes(100, 185, 5, false, 19, 0, 21));
  EXPECT_TRUE(ReverseFutilityPrunes(100, 165, 5, true, 19, 0, 21)) << "improving counts one ply less";
  EXPECT_TRUE(ReverseFutilityPrunes(100, 102, 1, true, 19, 0, 21)) << "at least one ply";
  EXPECT_FALSE(ReverseFutilityPrunes(100, 101, 1, true, 19, 0, 21));

  // The gap 400 - 60 = 340 is exactly two plies of 170, and equality is enough.
  EXPECT_TRUE(RazoringApplies(400, 60, 2, 0, 170));
  EXPECT_FALSE(RazoringApplies(399, 60, 2, 0, 170));

  EXPECT_EQ(NullMoveReduction(8, 600, 100, 5), 7) << "2 + 5 + 2, at most depth - 1";
  // The first term is a quarter of the depth: 5 + 5 + 0 = 10 here, and 5 + 1 + 3 = 9 in the next
  // line.
  EXPECT_EQ(NullMoveReduction(20, 100, 100, 5), 10);
  EXPECT_EQ(NullMoveReduction(20, 5000, 100, 1), 9) << "the eval term is at most 3";
  EXPECT_EQ(ProbCutBeta(100, false), 290);
  EXPECT_EQ(ProbCutBeta(100, true), 250);
}

TEST(PruningMargins, MoveRulesUseTheirThresholds) {
  // The last argument counts the moves already searched, so 6 stands for the seventh move.
  EXPECT_FALSE(LateMovePrunes(3, false, 5));
  EXPECT_TRUE(LateMovePrunes(3, false, 6)) << "the seventh move at depth 3";
  EXPECT_FALSE(LateMovePrunes(3, true, 10));
  EXPECT_TRUE(LateMovePrunes(3, true, 11)) << "the twelfth move when improving";
  EXPECT_TRUE(FutilityPrunes(400, 84, 2, 0, 108));
  EXPECT_FALSE(FutilityPrunes(399, 84, 2, 0, 108));
  EXPECT_TRUE(CaptureSeePrunes(2, -81));
  EXPECT_FALSE(CaptureSeePrunes(2, -80));
  EXPECT_EQ(SacrificeThreshold(1), 80);
  EXPECT_EQ(SacrificeThreshold(5), 300);
  EXPECT_EQ(SingularBeta(50, 1, 8), 42);
}

namespace {

// frac[6][4] with the default base and divisor.
constexpr int Frac6x4 = 1860;

TLateMoveReductionInputs QuietFourthMoveAtDepthSix(int history) {
  TLateMoveReductionInputs in;
  in.TableValue = Frac6x4;
  in.History = history;
  in.Depth = 6;
  in.MovesSearched = 4;
  return in;
}

}  // namespace

TEST(LateMoveReduction, DefaultFractionalRuleWithContinuousHistory) {
  struct Case {
    int History, Plies;
  };
  // (1860 - adjust + 1024 + 512) / 1024
  for (const Case c : {Case{0, 3}, Case{6000, 2}, Case{-6000, 3}, Case{30000, 2}}) {
    EXPECT_EQ(LateMoveReduction(QuietFourthMoveAtDepthSix(c.History)).Plies, c.Plies) << c.History;
  }
  TLateMoveReductionInputs late = QuietFourthMoveAtDepthSix(-12000);
  late.MovesSearched = 11;
  EXPECT_EQ(LateMoveReduction(late).Plies, 4) << "bad history counts late in the list: (1860+1024+1024+512)/1024";

  TLateMoveReductionInputs in = QuietFourthMoveAtDepthSix(0);
  in.PvWindow = true;
  EXPECT_EQ(LateMoveReduction(in).Plies, 2);
  in = QuietFourthMoveAtDepthSix(0);
  // Improving drops the 1024 that is otherwise added, and NearKing takes off another 1024.
  in.Improving = true;
  in.NearKing = true;
  EXPECT_EQ(LateMoveReduction(in).Plies, 1) << "(1860 - 1024 + 512) / 1024";
  in.CutNode = true;
  in.Depth = 3;
  in.TableValue = 9000;
  EXPECT_EQ(LateMoveReduction(in).Plies, 1) << "clamped to depth - 2";
  // The profile is applied after the clamp, 1 - 1 = 0. Before it, the large table value would hide
  // the change and the result would stay 1.
  in.ProfileDelta = -1;
  EXPECT_EQ(LateMoveReduction(in).Plies, 0) << "a conservative profile may cancel the reduction";
}

TEST(LateMoveReduction, WholePlyAndHistoryModes) {
  TLateMoveReductionInputs in;
  in.Fractional = false;
  // Without fractions the table value counts whole plies, not 1024ths.
  in.TableValue = 2;
  in.Depth = 10;
  in.MovesSearched = 12;
  in.History = 12000;
  EXPECT_EQ(LateMoveReduction(in).Plies, 2) << "2 - 1 + 1 (not improving)";
  in.History = -12000;
  EXPECT_EQ(LateMoveReduction(in).Plies, 4);

  in = {};
  in.HistoryLMR = true;
  in.TableValue = 2048;
  in.Depth = 10;
  in.Continuation = 6000;
  in.History = 6000;
  in.Improving = true;
  const TLateMoveReduction r = LateMoveReduction(in);
  EXPECT_EQ(r.HistoryAdjust, 1536) << "(2 * 6000 + 6000) * 1024 / 12000";
  EXPECT_EQ(r.Plies, 1) << "(2048 - 1536 + 512) / 1024";
  in.Fractional = false;
  in.TableValue = 2;
  // The quotient -40000 / 12000 is cut to -3. Improving is still set from above, so nothing more
  // is added and 2 + 3 = 5.
  in.History = -40000;
  in.Continuation = 0;
  EXPECT_EQ(LateMoveReduction(in).HistoryAdjust, -3);
  EXPECT_EQ(LateMoveReduction(in).Plies, 5);
}

TEST(LateMoveReduction, CaptureFormIgnoresTheTableAndTheHistory) {
  TLateMoveReductionInputs in;
  in.CaptureReduce = true;
  // Read as fractions this would be four plies on its own, so the expected 1 and 2 leave no room
  // for it.
  in.TableValue = 4096;
  in.History = -30000;
  in.Depth = 7;
  EXPECT_EQ(LateMoveReduction(in).Plies, 1);
  in.Depth = 8;
  EXPECT_EQ(LateMoveReduction(in).Plies, 2);
}
