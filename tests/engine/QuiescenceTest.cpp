/*
 * Tests the quiescence search by comparing its score with the static evaluation of the same
 * position. Each test sets a position through the fixture and then runs Quiesce, with a full or a
 * narrow window, or calls the engine directly to choose the ply as well. Expected gains are
 * relative to the stand pat, so most tests do not depend on exact evaluation values. The last test
 * runs a whole fixed-depth search and reads its counters and trace lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SearchFixture.h"

namespace {

using Quiescence = SearchFixture;

}  // namespace

// The score rises over the stand pat by about the material the capture
// sequence wins; the margin absorbs the positional change.
TEST_F(Quiescence, FindsTheWinningCaptureSequences) {
  struct Case {
    const char* Fen;
    int Gain;
  };
  for (const Case c : {
           Case{"3r2k1/5pp1/7p/8/8/8/5PPP/3Q2K1 w - - 0 1", 500},  // a loose rook, taken with check
           Case{"4k3/8/3p4/4n3/3P4/8/8/4K3 w - - 0 1", 220},       // pawn takes knight, pawn takes back
           Case{"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", 600},            // promotion of a pawn the evaluation already likes
           Case{"4k3/8/8/1q6/3N4/8/8/4K3 w - - 0 1", 900},         // knight takes a loose queen
           Case{"6k1/8/8/8/4r3/8/4R3/4R1K1 b - - 0 1", 0},         // trading on e2 gains nothing
           Case{"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", 100},         // en passant
       }) {
    SetPosition(c.Fen);
    const int standPat = StaticEval();
    const int score = Quiesce();
    if (c.Gain > 0) {
      // For the loose queen, worth 900, any score from 750 to 1050 above the stand pat passes.
      EXPECT_GE(score, standPat + c.Gain - 150) << c.Fen;
      EXPECT_LE(score, standPat + c.Gain + 150) << c.Fen;
    } else {
      EXPECT_EQ(score, standPat) << c.Fen << ": standing pat is best for the side to move";
    }
    // More than one node shows that captures were really tried, even where the result is the stand
    // pat.
    EXPECT_GT(Engine->QuiescenceNodes, 1) << c.Fen;
  }
}

TEST_F(Quiescence, StandsPatWhenNoCaptureGains) {
  for (const char* fen : {
           StartPositionFEN,
           "4k3/8/3p4/4p3/8/8/8/4QK2 w - - 0 1",  // Qxe5+ dxe5 loses the queen
           "4k3/pp6/8/8/8/8/PP6/4K3 b - - 0 1",
       }) {
    SetPosition(fen);
    EXPECT_EQ(Quiesce(), StaticEval()) << fen;
  }
}

TEST_F(Quiescence, InCheckWithoutEvasionIsMate) {
  SetPosition("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
  EXPECT_EQ(Quiesce(), -99999);
  // With the pawn still on g2, g3 blocks the queen's check, so the score must stay clear of the
  // mate range.
  SetPosition("rnb1kbnr/pppp1ppp/8/4p3/7q/5P2/PPPPP1PP/RNBQKBNR w KQkq - 1 3");
  EXPECT_GT(Quiesce(), -99000) << "an evasion exists";
}

TEST_F(Quiescence, FailSoftBoundsAroundTheWindow) {
  SetPosition("4k3/8/8/1q6/3N4/8/8/4K3 w - - 0 1");
  const int full = Quiesce();
  // The narrow window still contains the true score, so the result must be exact.
  EXPECT_EQ(Quiesce(full - 1, full + 1), full);
  EXPECT_GE(Quiesce(-100000, full - 100), full - 100) << "a fail high returns at least beta";
  SetPosition("4k3/8/3p4/4p3/8/8/8/4QK2 w - - 0 1");
  const int standPat = StaticEval();
  // Alpha is 50 above the stand pat, yet the result is the stand pat itself and not alpha.
  EXPECT_EQ(Quiesce(standPat + 50, standPat + 51), standPat) << "a fail low returns the best score found";
}

TEST_F(Quiescence, MailboxBoardGivesTheSameScores) {
  const char* const fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "4k3/8/3p4/4n3/3P4/8/8/4K3 w - - 0 1",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",
      "rnb1kbnr/pppp1ppp/8/4p3/7q/5P2/PPPPP1PP/RNBQKBNR w KQkq - 1 3",
  };
  std::vector<int> bitboardScores;
  for (const char* fen : fens) {
    SetPosition(fen);
    bitboardScores.push_back(Quiesce());
  }
  // Engine is replaced, so the first scores must be collected before this line. The same positions
  // are then set up again on the new engine.
  Engine = DetachedEngineWith({"--legacy-movegen"});
  for (size_t i = 0; i < std::size(fens); ++i) {
    SetPosition(fens[i]);
    EXPECT_EQ(Quiesce(), bitboardScores[i]) << fens[i];
  }
}

TEST_F(Quiescence, DeepPliesAndHopelessNodesReturnTheStaticEvaluation) {
  SetPosition("4k3/8/8/1q6/3N4/8/8/4K3 w - - 0 1");
  const int standPat = StaticEval();
  EXPECT_EQ(TEngineTestAccess::Quiesce(*Engine, 10, White, -100000, 100000, 0), standPat)
      << "ten plies into quiescence the capture is not searched";
  // The window starts 1101 above the stand pat, out of reach even with a queen won. The next check
  // starts at 500, which the queen does reach.
  EXPECT_EQ(TEngineTestAccess::Quiesce(*Engine, 5, White, standPat + 1101, standPat + 1102, 0), standPat)
      << "delta pruning: even the best capture cannot reach alpha";
  EXPECT_GT(TEngineTestAccess::Quiesce(*Engine, 5, White, standPat + 500, standPat + 501, 0), standPat)
      << "within the delta margin the queen is taken";
}

// The diagnostic for quiet checks the window gate left out: the first such
// fail-low of a search is searched again without pruning, and both lines are
// traced.
TEST_F(Quiescence, AFailLowWithASuppressedCheckIsVerifiedOnce) {
  SetPosition("r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1");
  Engine->SelectiveFeatureEnableMaskForTest = SelectiveFeatureBit(sfQuietChecks);
  Engine->UseLegacyQQuietCheckWindowGateForTest = true;
  Engine->VerifyFirstSelectiveQFailLowForTest = true;
  Engine->EnableSelectiveStabilityTrace = true;
  std::vector<std::string> lines;
  // The callback holds lines by reference, so it must not be called after this test body ends.
  Engine->OnSelectiveTrace = [&](const std::string& line) { lines.push_back(line); };
  int score = 0;
  Engine->SearchFixedDepthForTest(White, 5, score);
  // Without at least one such fail-low the checks below would have nothing to prove, so the test
  // stops here.
  ASSERT_GE(Engine->Counters.QuiescenceUnprovenFailLows, 1);
  // A fail-low counts as unproven only if a check was left out, so there are at least as many
  // suppressed checks.
  EXPECT_GE(Engine->Counters.QuiescenceWindowSuppressedChecks, Engine->Counters.QuiescenceUnprovenFailLows);
  int verifications = 0;
  for (const std::string& line : lines) {
    // Searching backwards from position 0 tests whether the line starts with the text.
    EXPECT_TRUE(line.rfind("Q_UNPROVEN_UPPER hash=", 0) == 0 || line.rfind("Q_VERIFICATION hash=", 0) == 0) << line;
    if (line.rfind("Q_VERIFICATION", 0) == 0) {
      ++verifications;
      EXPECT_NE(line.find(" pruning=disabled window=[-100000,100000]"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(verifications, 1);
  EXPECT_GT(Engine->Counters.QuiescenceVerificationNodes, 0);
  EXPECT_FALSE(Engine->QuiescenceVerificationSuppressedMove.empty());
  // Verification runs with pruning disabled, so the feature mask and UseSelectiveSearch must have
  // their earlier values again afterwards.
  EXPECT_EQ(Engine->SelectiveFeatureEnableMaskForTest, SelectiveFeatureBit(sfQuietChecks))
      << "the switches are put back";
  EXPECT_TRUE(Engine->UseSelectiveSearch);
}
