/*
 * Checks the parts of multi-threaded search that need no running thread: which search profile a
 * worker gets, what a helper engine takes over from its master, how table probes are sampled and
 * reported, and how root moves are reordered for a helper. The engines are detached ones whose
 * internals are read and set through the access class A. The tests call one step at a time on
 * hand-filled state, so the expected numbers can be worked out from the inputs. Where a helper is
 * involved, it is first added to a master and then given the master's state.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "EngineBoardSupport.h"
#include "EngineTestAccess.h"
#include "U_SearchProfile.h"

using A = TEngineTestAccess;

// With asymmetry on and the mixed setting, the first half of the workers, rounded up, stays
// normal, and the first half of the rest, again rounded up, is conservative. For 7 threads that
// gives 4 normal, 2 conservative and 1 aggressive. The two other mixes give the whole second half
// to one profile, and with asymmetry off each worker is normal.
TEST(SearchProfile, HelperProfilesByWorkerAndThreadCount) {
  constexpr TSearchProfile N = spNormal, C = spConservative, G = spAggressive;
  // (threads, mix, asymmetric, profiles of workers 0 .. threads - 1)
  const std::vector<std::tuple<int, TSmpProfileMix, bool, std::vector<TSearchProfile>>> cases = {
      {1, smMixed, true, {N}},
      {2, smMixed, true, {N, N}},
      {3, smMixed, true, {N, N, C}},
      {4, smMixed, true, {N, N, C, G}},
      {8, smMixed, true, {N, N, N, N, C, C, G, G}},
      {7, smMixed, true, {N, N, N, N, C, C, G}},
      {8, smConservative, true, {N, N, N, N, C, C, C, C}},
      {8, smAggressive, true, {N, N, N, N, G, G, G, G}},
      {8, smMixed, false, {N, N, N, N, N, N, N, N}},
  };
  for (const auto& [threads, mix, asymmetric, expected] : cases) {
    for (int w = 0; w < threads; ++w) {
      EXPECT_EQ(HelperSearchProfile(w, threads, asymmetric, mix), expected[w])
          << "worker " << w << " of " << threads << " mix " << int(mix) << " asymmetric " << asymmetric;
    }
  }
  // Workers of 8 threads are numbered 0 to 7, so 8 is the first index out of range and falls back
  // to normal.
  EXPECT_EQ(HelperSearchProfile(8, 8, true, smMixed), spNormal) << "no such worker";
}

TEST(SearchProfile, DeltasAndNames) {
  EXPECT_EQ(SearchProfileLMRDelta(spNormal), 0);
  EXPECT_EQ(SearchProfileLMRDelta(spConservative), -1);
  EXPECT_EQ(SearchProfileLMRDelta(spAggressive), 1);
  // The exact text matters because the statistics lines print it after "profile=".
  EXPECT_EQ(SearchProfileName(spNormal), "NORMAL");
  EXPECT_EQ(SearchProfileName(spConservative), "CONSERVATIVE");
  EXPECT_EQ(SearchProfileName(spAggressive), "AGGRESSIVE");
}

TEST(Smp, HelperReceivesTheMastersSettingsPositionAndHistory) {
  auto master = DetachedEngineWith({"--eval-offset=40", "--smp-skip=3", "--singular-neg=2", "--imb-caution=70"});
  const std::vector<bool TEngine::*> switches = {
      A::UseNonPawnCorrection,
      A::UseTTFirst,
      A::UseProbCut,
      A::UseRazoring,
      A::UseCaptureMalus,
      A::UseCaptureLMR,
      A::UseCutNode,
      A::UseContinuation2,
      A::UseEvalScale,
      A::UseFractionalLMR,
      A::Improving4,
      A::NmpVerify,
      A::RootTerms,
      A::LmrVetoes,
      A::Rule50Scale,
      A::RestrictAggressiveBounds,
      A::RootDiversification,
      A::AsymmetricSMP,
      A::DisableSacrificeVerification,
  };
  // Flipped away from their starting values, so that a switch left out of the copy shows up as a
  // difference instead of matching by default.
  for (auto field : switches) (*master).*field = !((*master).*field);
  master->SetSmpStatsEnabled(true);
  master->SetUseCorrectionHistory(true);
  master->SetSearchNodeLimit(5000);
  SetEnginePosition(*master, "4k3/8/8/8/8/8/4P3/4K1N1 w - - 3 40");
  // Both sides move out and back, so the starting position occurs a second time and the history
  // holds positions that the helper must receive.
  for (const char* move : {"g1f3", "e8d8", "f3g1", "d8e8"}) PlayEngineMove(*master, move);
  const TBoard& b = master->CurrentBoard;
  A::PawnCorrection(*master).Learn(White, 0x1000, 0, 0, 0, 100, 12, cbExact);

  TEngine& helper = A::AddHelper(*master);
  // These three settings belong to one engine's own search. They are set here so that the checks
  // at the end can tell that the copy clears them.
  helper.SetPonderMode(true);
  helper.SetSearchNodeLimit(77);
  helper.AbortSearch();
  A::CopyStateToHelper(helper, *master);

  for (auto field : switches) EXPECT_EQ(helper.*field, (*master).*field);
  EXPECT_TRUE(helper.SmpStatsEnabled());
  EXPECT_TRUE(helper.UseCorrectionHistory());
  EXPECT_EQ(helper.*A::SmpStep, 3);
  EXPECT_EQ(helper.*A::OffEval, (*master).*A::OffEval) << "offsets are derived again";
  EXPECT_EQ(helper.*A::OffEval, 40);
  EXPECT_EQ(helper.*A::ImbCaution, 70);
  EXPECT_EQ(helper.*A::SingularNeg, 2);
  EXPECT_EQ(helper.CurrentBoard, b);
  EXPECT_EQ(helper.HalfmoveClock(), master->HalfmoveClock());
  EXPECT_EQ(helper.PositionHistoryCount(), master->PositionHistoryCount());
  // The master already reached this position with its first g1f3, so the helper's move makes it
  // the second occurrence. Without the copied history the count would be 1.
  PlayEngineMove(helper, "g1f3");
  EXPECT_EQ(A::CountPositionRepetitions(helper, helper.CurrentBoard, Black), 2) << "the game's history came along";
  EXPECT_EQ(A::PawnCorrection(helper).Correct(White, 0x1000, 0, 0),
            A::PawnCorrection(*master).Correct(White, 0x1000, 0, 0));
  // Rules out that the two corrections above are equal merely because both are zero.
  EXPECT_NE(A::PawnCorrection(helper).Correct(White, 0x1000, 0, 0), 0);
  // The helper must reach the same table as its master, since the threads share results through
  // it.
  EXPECT_EQ(A::Table(helper), A::Table(*master));
  EXPECT_EQ(A::Tablebase(helper), A::Tablebase(*master));
  // The master's limit was 5000 and the helper's 77, so zero shows that the limit is neither
  // copied nor kept.
  EXPECT_EQ(helper.SearchNodeLimit(), 0);
  EXPECT_FALSE(helper.PonderMode());
  EXPECT_FALSE(helper.TimeIsUp);
  EXPECT_FALSE(helper.*A::AbortFlag);
}

TEST(Smp, ProbesMarkOnePositionInAThousandAndTwentyFour) {
  auto engine = TEngine::CreateDetached(1);
  const uint64_t sampled = (uint64_t{1} << 54) - 1;  // the ten highest bits clear: bit 8191
  A::CountSmpProbe(*engine, sampled);
  // This key and the next set the lowest and the highest of the ten top bits. Both still count as
  // probes, but neither may leave a mark.
  A::CountSmpProbe(*engine, sampled | (uint64_t{1} << 54));
  A::CountSmpProbe(*engine, 5 | (uint64_t{1} << 63));
  EXPECT_EQ(((*engine).*A::SmpStats).TTProbes, 3);
  const TSmpVisitMap& map = (*engine).*A::SmpVisited;
  // Bit 8191 is in word 127 at position 63, because 127 * 64 + 63 = 8191.
  EXPECT_EQ(map[127], uint64_t{1} << 63);
  EXPECT_EQ(std::count(map.begin(), map.end(), 0), SmpVisitWords - 1);
}

TEST(Smp, StatisticsLinesCompareTheThreadsThatSearched) {
  auto master = TEngine::CreateDetached(1);
  master->SetSmpStatsEnabled(true);
  TEngine& h1 = A::AddHelper(*master);
  TEngine& h2 = A::AddHelper(*master);
  TEngine& idle = A::AddHelper(*master);  // kept from a larger thread count
  // Three threads mean the master and the first two helpers. The third helper's word has all bits
  // set, so counting it would leave no exclusive bits for anyone.
  master->SetThreadCount(3);
  for (TEngine* e : {&h1, &h2, &idle}) A::CopyStateToHelper(*e, *master);
  h1.*A::WorkerID = 1;
  h2.*A::WorkerID = 2;
  h2.*A::SearchProfile = spAggressive;
  ((*master).*A::SmpVisited)[0] = 0b00111;
  (h1.*A::SmpVisited)[0] = 0b01010;
  (h2.*A::SmpVisited)[0] = 0b10100;
  (idle.*A::SmpVisited)[0] = ~uint64_t{0};
  TSmpSearchStats& s = h2.*A::SmpStats;
  // The values differ from each other, so a field printed under the wrong label is noticed.
  s = {11, 12, 13, 14, 15, 16, 17, 18, 1000, 250, TMove{12, 28, 1, 0}, NoMove, -35, 7};
  h2.NumberOfNodes = 4000;
  h2.QuiescenceNodes = 900;
  h2.SelectiveDepth = 19;

  const std::string masterText = A::SmpStatsText(*master, *master);
  EXPECT_EQ(masterText.substr(0, masterText.find('\n') + 1),
            "# smpconfig threads=3 hash_mb=1 asymmetric=1 mix=0 restricted=0 root=0\n");
  // The master marked bits 0, 1 and 2, but h1 shares bit 1 and h2 shares bit 2, which leaves one
  // exclusive bit. The profile figure pools the workers of one profile: master and h1 together
  // hold bits 0 to 3, and without bit 2 of the aggressive h2 three remain.
  EXPECT_NE(masterText.find(" samplebits=3 exclusivebits=1 profileexclusivebits=3 "), std::string::npos) << masterText;
  EXPECT_EQ(A::SmpStatsText(*master, h2),
            "# smpstats thread=2 profile=AGGRESSIVE nodes=4000 qnodes=900 beta=14 ttprobes=11 tthits=12 "
            "ttcutoffs=13 lmrs=15 redsum=16 research=17 initial=e2e4 final=(none) score=-35 depth=7 seldepth=19 "
            "elapsed_ms=250 samplebits=2 exclusivebits=1 profileexclusivebits=1 rootbias=18\n");
  h1.SetSmpStatsEnabled(false);
  EXPECT_EQ(A::SmpStatsText(*master, h1), "") << "an engine without statistics reports nothing";
}

TEST(Smp, MoveTextNamesThePromotedPiece) {
  auto engine = TEngine::CreateDetached(1);
  SetEnginePosition(*engine, "r3k3/4P3/8/8/8/8/3p4/R3K3 w - - 0 1");
  EXPECT_EQ(A::SmpMoveText(*engine, EngineMove(*engine, "e7e8q")), "e7e8q");
  EXPECT_EQ(A::SmpMoveText(*engine, EngineMove(*engine, "d2d1n")), "d2d1n");
  EXPECT_EQ(A::SmpMoveText(*engine, EngineMove(*engine, "e7e8r")), "e7e8r");
  // Squares count from a1 = 0 along each rank, so 56 is a8. The rook reaches the last rank but
  // must get no promotion letter.
  EXPECT_EQ(A::SmpMoveText(*engine, TMove{0, 56, Rook, 0}), "a1a8") << "only a pawn promotes";
  EXPECT_EQ(A::SmpMoveText(*engine, NoMove), "(none)");
}

// A helper of rank r moves the root move at index r to the front, provided the depth is even and
// above 2, the move has a valid score and that score is at most 100 below the first one.
TEST(Smp, DiversifiedHelpersTryACloseAlternativeFirst) {
  const TMove m0{12, 28, Pawn, 0}, m1{6, 21, Knight, 0}, m2{1, 18, Knight, 0};
  struct TCase {
    const char* what;
    bool enabled;
    int rank, depth, score1, score2;
    bool valid1;
    int moveCount;
    int expectedFirst;  // index of the move that ends up first
  };
  // The first move's score is 50.
  const TCase cases[] = {
      {"rank 1 takes the second move", true, 1, 4, 0, 0, true, 3, 1},
      {"rank 2 takes the third move", true, 2, 6, 0, -50, true, 3, 2},
      {"exactly 100 below still counts", true, 1, 4, -50, 0, true, 3, 1},
      {"more than 100 below", true, 1, 4, -51, 0, true, 3, 0},
      {"odd depth", true, 1, 5, 0, 0, true, 3, 0},
      {"depth 2", true, 1, 2, 0, 0, true, 3, 0},
      {"rank 0", true, 0, 4, 0, 0, true, 3, 0},
      {"switch off", false, 1, 4, 0, 0, true, 3, 0},
      {"no score for the alternative", true, 1, 4, 0, 0, false, 3, 0},
      {"too few moves for rank 2", true, 2, 4, 0, 0, true, 2, 0},
  };
  for (const TCase& c : cases) {
    auto engine = TEngine::CreateDetached(1);
    engine->SetSmpStatsEnabled(true);
    (*engine).*A::RootDiversification = c.enabled;
    (*engine).*A::RootDiversificationRank = c.rank;
    engine->MaxDepth = c.depth;
    auto& valid = (*engine).*A::RootMoveOrderingValid;
    auto& scores = (*engine).*A::RootMoveOrderingScores;
    const TMove all[3] = {m0, m1, m2};
    const int allScores[3] = {50, c.score1, c.score2};
    TListMoves moves;
    // No move count is passed on, so the unused slots must hold NoMove. With two moves, rank 2
    // finds nothing in slot 2.
    moves.fill(NoMove);
    TMoveFlagArray threats{}, checks{};
    TMoveSeeValues see{};
    for (int i = 0; i < c.moveCount; ++i) {
      moves[i] = all[i];
      valid[all[i].From][all[i].To] = i != 1 || c.valid1;
      scores[all[i].From][all[i].To] = allScores[i];
      // Each array gets its own range of values, which shows whether the entries of a move travel
      // with it.
      threats[i] = static_cast<uint8_t>(10 + i);
      checks[i] = static_cast<uint8_t>(20 + i);
      see[i] = static_cast<int16_t>(30 + i);
    }
    A::DiversifyRootMoves(*engine, moves, threats, checks, see);
    const int k = c.expectedFirst;
    EXPECT_EQ(moves[0], all[k]) << c.what;
    EXPECT_EQ(threats[0], 10 + k) << c.what;
    EXPECT_EQ(checks[0], 20 + k) << c.what;
    EXPECT_EQ(see[0], 30 + k) << c.what;
    EXPECT_EQ(((*engine).*A::SmpStats).RootBiases, k == 0 ? 0 : 1) << c.what;
    // Only a move taken from index 2 can tell a rotation from a swap: a swap would leave m1 in
    // place and put m0 last.
    if (k == 2) {
      EXPECT_EQ(moves[1], m0);
      EXPECT_EQ(moves[2], m1) << "the moves before it shift one place back";
      EXPECT_EQ(see[2], 31);
    }
  }
}
