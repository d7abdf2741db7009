/*
 * Runs whole searches on small detached engines and checks the outcome against something known
 * apart from the search: a brute-force mate oracle, lists of legal moves, a prepared table entry
 * or an exact node count. Most tests set a position, call Think for the iterative search or
 * SearchDepth for a fixed depth, and then read the best move, the completed depth, the counters
 * and the committed line. Some go through A to plant the state of an interrupted depth or to call
 * a single step of the search.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SearchFixture.h"
#include "U_Bench.h"

namespace {

using A = TEngineTestAccess;
using Search = SearchFixture;

std::string Text(TMove move) { return TEngine::MoveToText(move); }

// A plain full-width mate oracle, independent of the engine's search: whether
// the side to move mates within the given number of its own moves.
bool MatesWithin(TPosition& pos, int moves);

// The defender's half of the oracle: true if every legal reply still runs into mate within the
// attacker's remaining moves. It calls MatesWithin with the same count, since a reply uses up none
// of the attacker's moves.
bool EveryReplyMated(TPosition& pos, int moves) {
  TListMoves replies;
  if (pos.GenerateLegalMoves(replies) == 0) {
    // Without a legal reply it is mate only if the king is attacked; stalemate counts as an
    // escape.
    return pos.IsSquareAttacked(pos.SideToMove, pos.KingSquare(pos.SideToMove));
  }
  // A reply exists and the attacker has no move left. This also keeps the recursion from going on
  // with a negative count.
  if (moves == 0) return false;
  for (int i = 0; !replies[i].IsNone(); ++i) {
    TPositionUndo undo;
    pos.MakeMove(replies[i], undo);
    const bool mated = MatesWithin(pos, moves);
    // Taken back before the result is looked at, so that the early return leaves the caller's
    // position unchanged.
    pos.UnmakeMove(undo);
    if (!mated) return false;
  }
  return true;
}

// The attacker's half: true as soon as one move leaves every reply mated. With moves at 1 the
// other half gets 0, so only mate on the spot counts. The count must be at least 1 on entry.
bool MatesWithin(TPosition& pos, int moves) {
  TListMoves list;
  pos.GenerateLegalMoves(list);
  for (int i = 0; !list[i].IsNone(); ++i) {
    TPositionUndo undo;
    pos.MakeMove(list[i], undo);
    const bool mates = EveryReplyMated(pos, moves - 1);
    pos.UnmakeMove(undo);
    if (mates) return true;
  }
  return false;
}

// Tries 1, 2, 3 and so on, so the first success is the shortest mate. It returns 0 when there is
// none within maxMoves and -1 when the FEN is rejected; neither equals the count of a case, so
// both fail the comparison.
int OracleMateDistance(const char* fen, int maxMoves) {
  TBoard board{};
  int side = White;
  if (!ParseFEN(fen, board, side)) return -1;
  TPosition pos = TPosition::FromMailbox(board, side);
  for (int n = 1; n <= maxMoves; ++n) {
    if (MatesWithin(pos, n)) return n;
  }
  return 0;
}

}  // namespace

// Each mate is checked against the oracle, then found by the iterative search
// with the score 99999 less the plies to the mate, which ends the search.
TEST_F(Search, FindsMatesWithTheirDistance) {
  struct Case {
    const char* Fen;
    int Moves;
    const char* Move;  // empty when several moves mate as fast
  };
  for (const Case c : {
           Case{"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a8"},
           Case{"1r4k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 1, "b8b1"},
           Case{"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 2, ""},
           Case{"3k4/8/4K3/8/8/8/8/7R w - - 0 1", 2, ""},
           Case{"2k5/8/8/2K5/8/8/8/7R w - - 0 1", 3, ""},
       }) {
    // Stops the test if the case itself is wrong, before the engine is blamed for it.
    ASSERT_EQ(OracleMateDistance(c.Fen, c.Moves), c.Moves) << c.Fen;
    SetPosition(c.Fen);
    // The mating side moves first and last, so a mate in 2 takes 3 plies and scores 99996.
    const int plies = 2 * c.Moves - 1;
    EXPECT_EQ(Think(20), 99999 - plies) << c.Fen;
    EXPECT_LT(Engine->CompletedDepth, 20) << c.Fen << ": a mate score ends the search";
    if (*c.Move != 0) {
      EXPECT_EQ(Text(Engine->BestMove[0]), c.Move) << c.Fen;
    }
  }
  SetPosition("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
  // The mate is zero plies away, so nothing is taken off the score.
  EXPECT_EQ(Think(5), -99999) << "mated at the root";
  EXPECT_TRUE(Engine->BestMove[0].IsNone());
}

TEST_F(Search, StalemateAndRepetitionScoreZero) {
  SetPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  // Starts at a value other than the expected 0, so a search that never writes the score is
  // noticed.
  int score = 1;
  EXPECT_TRUE(SearchDepth(4, score).IsNone());
  EXPECT_EQ(score, 0);

  // White's king has one move, back to a position already seen twice, while
  // Black is a queen up: the repetition is a draw.
  SetPosition("8/K1k5/8/8/8/8/7q/8 b - - 10 1");
  // The position set above counts as the first occurrence and the one after a8a7 as the second.
  // The last three moves lead back to the point where a8a7 would make the third.
  for (const char* move : {"h2h3", "a7a8", "h3h2", "a8a7", "h2h3", "a7a8", "h3h2"}) PlayEngineMove(*Engine, move);
  ASSERT_EQ(Side(), White);
  EXPECT_EQ(Text(SearchDepth(6, score)), "a8a7");
  EXPECT_EQ(score, 0);
  EXPECT_EQ(Think(6), 0);
}

TEST_F(Search, ANodeThatSearchesNoMoveStoresTheTableMoveAgain) {
  // Stalemate: no move is searched, so the node's best move is still the one
  // the table held when the node stores its result.
  SetPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  TTranspositionTable& table = *A::Table(*Engine);
  // The side to move is mixed into the key separately; without it the entry would not be the one
  // the node looks up for Black.
  const uint64_t key = ApplyZobristSide(ComputeZobristKey(Engine->CurrentBoard), Black);
  // White's king covers h7, so this move cannot be played and no search of the node could produce
  // it. Finding it again later means that it came from the table.
  const TMove tableMove = Move("h8h7");
  // Stored with depth 1 and an upper bound, so the depth of 3 and the exact bound read back at the
  // end show that the node wrote the entry anew.
  table.Store(key, 1, 0, BoundUpper, tableMove, spNormal);
  Engine->MaxDepth = 3;
  EXPECT_EQ(Engine->NewSearch(0, 0, Black, -100000, 100000), 0);
  int depth = 0;
  int score = 1;
  uint8_t bound = 0;
  TMove stored = NoMove;
  ASSERT_TRUE(table.Probe(key, depth, score, bound, stored));
  EXPECT_EQ(bound, BoundExact);
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(Text(stored), "h8h7");
}

TEST_F(Search, SolvesTacticsWithinANodeLimit) {
  struct Case {
    const char* Fen;
    const char* Move;
  };
  // In each case the named move wins material, promotes or mates, so any other choice would be
  // clearly worse.
  for (const Case c : {
           Case{"r3k3/8/8/1N6/8/8/8/4K3 w - - 0 1", "b5c7"},         // knight fork of king and rook
           Case{"4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", "d2d5"},        // a loose queen
           Case{"8/P7/8/8/8/8/7k/K7 w - - 0 1", "a7a8"},             // promotion
           Case{"6k1/5ppp/8/8/3q4/8/5PPP/3R2K1 w - - 0 1", "d1d4"},  // takes, not mated after
           Case{"r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 2 3", "h5f7"},  // scholar's mate
       }) {
    SetPosition(c.Fen);
    // With depth 63 asked for, it is the nodes and not the depth that bound the work. The
    // completed depth checked below then shows that the answer did not come from the first
    // iterations alone.
    Engine->SetSearchNodeLimit(300000);
    int score = 0;
    EXPECT_EQ(Text(SearchDepth(63, score)), c.Move) << c.Fen;
    EXPECT_GE(Engine->CompletedDepth, 4) << c.Fen;
  }
}

TEST_F(Search, DepthNodeAndTimeLimitsEachStopTheSearch) {
  const char* const fen = "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1";
  SetPosition(fen);
  Think(3);
  EXPECT_EQ(Engine->CompletedDepth, 3);
  EXPECT_EQ(Engine->MaxDepth, 4) << "one more than the last iteration begun";

  SetPosition(fen);
  Engine->SetSearchNodeLimit(20000);
  Think(63);
  EXPECT_LT(Engine->CompletedDepth, 63);
  // The limit is looked at only now and then during the search, so the count may run past it by a
  // few thousand nodes.
  EXPECT_LT(Engine->NumberOfNodes, 20000 + 5000) << "stopped at a time check after the limit";
  EXPECT_FALSE(Engine->BestMove[0].IsNone());
  // Lifted so that the next search can end only on its time.
  Engine->SetSearchNodeLimit(0);

  SetPosition(fen);
  Engine->Level = 63;
  // Set by hand along with Level, because Think would put 600000 ms here.
  Engine->TimePerMove = 30;
  Engine->IterativeSearch(0, White, -100000, 100000);
  EXPECT_LT(Engine->CompletedDepth, 63);
  EXPECT_FALSE(Engine->BestMove[0].IsNone());
}

TEST_F(Search, ANodeBudgetIsSpentAsAsked) {
  for (const char* fen :
       {"r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "8/8/4k3/8/2p5/8/B2K4/8 w - - 0 1"}) {
    for (const int64_t budget : {1000, 5000, 120000}) {
      SetPosition(fen);
      Engine->SetSearchNodeLimit(budget);
      Think(63);
      // Holds the count from both sides: a search may neither stop short of its budget nor pass it
      // by more than 4 percent, which is 40 nodes for 1000 and 4800 for 120000.
      EXPECT_GE(Engine->NumberOfNodes, budget) << fen << " " << budget;
      EXPECT_LE(Engine->NumberOfNodes, budget + budget / 25) << fen << " " << budget;
    }
  }
  Engine->SetSearchNodeLimit(0);
}

TEST_F(Search, ANodeAtTheHorizonCountsOnce) {
  SetPosition("4k3/8/8/3p4/3P4/8/8/4K3 w - - 0 1");
  int score = 0;
  // At depth 1 each move from the root leads straight to the horizon, where the quiescence search
  // takes over. A node counted by both searches would make the total larger than the quiescence
  // count.
  SearchDepth(1, score);
  // The pawns block each other, which leaves White five king moves: d1, f1, d2, e2 and f2.
  ASSERT_GE(Engine->QuiescenceNodes, 5) << "every king move and every search again of one";
  EXPECT_EQ(Engine->NumberOfNodes, Engine->QuiescenceNodes.load())
      << "each node reached by a move is counted once, not again when the quiescence search takes it over";
}

TEST_F(Search, TheCommittedLineStartsWithTheBestMoveWhenRootMovesAreExcluded) {
  for (const char* fen : {"r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
                          "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "8/8/4k3/8/2p5/8/B2K4/8 w - - 0 1", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"}) {
    for (const int64_t budget : {1000, 5000, 30000}) {
      SetPosition(fen);
      // The passes for the previous budget have left three moves excluded.
      Engine->ClearRootExclusions();
      for (int line = 0; line < 3; ++line) {
        // Called directly instead of SetPosition, which would also clear the hash and the killers.
        // Later lines thus run with what the earlier ones stored, and that may still name a root
        // move excluded since.
        SetEnginePosition(*Engine, fen);
        Engine->SetSearchNodeLimit(budget);
        Think(63);
        TBoard root{};
        const std::vector<TMove> pv = Engine->LastCommittedPVMoves(root);
        ASSERT_FALSE(pv.empty()) << fen << " budget " << budget << " line " << line;
        EXPECT_EQ(Text(pv[0]), Text(Engine->BestMove[0])) << fen << " budget " << budget << " line " << line;
        // Forces the next pass to settle on another move, as when several best lines are listed.
        Engine->ExcludeRootMove(Engine->BestMove[0]);
      }
    }
  }
  Engine->ClearRootExclusions();
  Engine->SetSearchNodeLimit(0);
}

TEST_F(Search, ABestMoveFromAnUnfinishedDepthKeepsOnlyWhatItProved) {
  SetPosition("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
  // The kept move is g1f1 with a score of 30. A fail-high replaces it in both of its cases and
  // reports Beta, so 99802 becomes 152. An exact score replaces it only when it lies above
  // KeptBound: -4800 beats -4815 and is taken although it is below 30, while -99993 is refused. A
  // KeptBound of InfiniteScore cannot be beaten by an exact score.
  struct Case {
    bool LowerBound;
    int KeptBound, Score, Beta;
    const char* Best;
    int Reported;
  };
  // A move that raised alpha before the kept move was searched again beat
  // nothing proven: a mate against it must not replace the kept move. Nor
  // must one that raised the alpha of a window widened below the one the
  // kept move failed low in, while the kept move is still unsearched in it.
  for (const Case c : {Case{true, InfiniteScore, 99802, 152, "a1a8", 152}, Case{true, 30, 165, 152, "a1a8", 152},
                       Case{false, 30, 140, 0, "a1a8", 140}, Case{false, InfiniteScore, -99993, 0, "g1f1", 30},
                       Case{false, -4815, -99993, 0, "g1f1", 30}, Case{false, -4815, -4800, 0, "a1a8", -4800}}) {
    (*Engine).*A::RootIterMove = Move("a1a8");
    (*Engine).*A::RootIterScore = c.Score;
    (*Engine).*A::RootIterLowerBound = c.LowerBound;
    (*Engine).*A::RootIterBeta = c.Beta;
    (*Engine).*A::RootKeptBound = c.KeptBound;
    TMove best = Move("g1f1");
    int score = 30;
    TPVLine line;
    // NoMove ends a line, so the unused tail must be filled before the line is handed over.
    line.fill(NoMove);
    line[0] = best;
    A::TakePartialRootMove(*Engine, White, best, score, line);
    EXPECT_EQ(Text(best), c.Best) << c.Score;
    EXPECT_EQ(score, c.Reported) << "a fail-high is a bound, never a mate distance";
    if (Text(best) == "a1a8") {
      EXPECT_EQ(Engine->LastCommittedPVText(), "a1a8") << "the line shown starts with the move";
    }
  }
}

TEST_F(Search, AFailHighTakenFromAnUnfinishedDepthKeepsTheTablesReply) {
  // The reply is the move pondered on: a fail-high leaves no line of its own.
  const char* fen = "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1";
  SetPosition(fen);
  // Fills the hash table, from which the reply has to come later.
  Think(6);
  const TMove move = Engine->BestMove[0];
  ASSERT_FALSE(move.IsNone());
  // Wipes the lines left by that search, so the reply cannot come from them.
  for (TPVLine& pv : Engine->PV) pv.fill(NoMove);
  (*Engine).*A::RootIterMove = move;
  (*Engine).*A::RootIterScore = 400;
  (*Engine).*A::RootIterLowerBound = true;
  (*Engine).*A::RootIterBeta = 60;
  TMove best = NoMove;
  int score = 0;
  TPVLine line;
  line.fill(NoMove);
  A::TakePartialRootMove(*Engine, White, best, score, line);
  TBoard root{};
  const std::vector<TMove> shown = Engine->LastCommittedPVMoves(root);
  // Exactly two moves are expected: the fail-high move and the one reply from the table.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(Text(shown[0]), Text(move));
  EXPECT_FALSE(shown[1].IsNone());
  EXPECT_EQ(Text(line[1]), Text(shown[1]));
}

TEST_F(Search, AnAbortKeepsTheBestMoveOfTheLastCompletedDepth) {
  SetPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  std::vector<std::string> completed;
  bool fourthDone = false;
  // Records the best move of each finished depth; the last entry is what the aborted search must
  // return.
  Engine->OnSearchProgress = [&](int depth, int, int64_t, int64_t, const std::string&) {
    completed.push_back(Text(Engine->BestMove[0]));
    if (depth == 4) {
      fourthDone = true;
      // Asks the search to poll soon, so that the abort falls into the fifth depth and not into a
      // gap between two searches.
      SearchPollPending = true;
    }
  };
  // The poll also comes on its timer, which a slow machine reaches before depth 4.
  Engine->OnSearchPoll = [&](TEngine& sender) {
    // The handler lowers the flag itself. It can also be called before the fourth depth is done,
    // and then it must let the search go on.
    SearchPollPending = false;
    if (fourthDone) sender.AbortSearch();
  };
  Engine->AbortSearch();  // a request before the start is lost
  Think(63);
  EXPECT_EQ(Engine->CompletedDepth, 4);
  ASSERT_EQ(completed.size(), 4u);
  EXPECT_EQ(Text(Engine->BestMove[0]), completed.back());
}

TEST_F(Search, ThePrincipalVariationIsLegalMoveByMove) {
  for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                          "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1"}) {
    SetPosition(fen);
    Think(7);
    TBoard root{};
    const std::vector<TMove> line = Engine->LastCommittedPVMoves(root);
    ASSERT_FALSE(line.empty()) << fen;
    EXPECT_EQ(line[0], Engine->BestMove[0]);
    // The line is replayed on a position of its own, starting from the board the engine reports
    // for it, so the check does not lean on the engine's state.
    TPosition pos = TPosition::FromMailbox(root, Side());
    for (const TMove& move : line) {
      TListMoves legal;
      pos.GenerateLegalMoves(legal);
      bool found = false;
      for (int i = 0; !legal[i].IsNone(); ++i) found = found || legal[i] == move;
      // Must stop here on a failure, since playing an illegal move would make the checks of the
      // later moves meaningless.
      ASSERT_TRUE(found) << fen << ": " << Text(move) << " in " << Engine->LastCommittedPVText();
      TPositionUndo undo;
      pos.MakeMove(move, undo);
    }
  }
}

TEST_F(Search, RootExclusionsAndAForcedMoveHoldForTheFallbackToo) {
  SetPosition("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1");
  // This move wins the loose queen and is the natural choice, so an exclusion that is overlooked
  // shows up at once.
  ASSERT_TRUE(Engine->ExcludeRootMove(Move("d2d5")));
  TMove fallback = NoMove;
  int score = 0;
  bool found = false;
  // Gets the fallback on its own, before any depth is searched, because the exclusion has to hold
  // for that move as well.
  A::PrepareRootMoves(*Engine, White, fallback, score, found);
  ASSERT_TRUE(found);
  EXPECT_NE(Text(fallback), "d2d5");
  EXPECT_NE(Text(SearchDepth(4, score)), "d2d5");
  Engine->ClearRootExclusions();

  EXPECT_EQ(Text(Engine->SearchFixedDepthMoveForTest(White, 4, Move("e1f1"), score)), "e1f1");
  EXPECT_EQ(Text(SearchDepth(4, score)), "d2d5") << "the restriction ends with the call";
}

TEST_F(Search, AFixedDepthSearchIsNotCutShortByAnEarlierAbort) {
  SetPosition("r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1");
  int score = 0;
  SearchDepth(5, score);
  const int64_t nodes = Engine->NumberOfNodes;
  SetPosition("r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1");
  Engine->AbortSearch();
  SearchDepth(5, score);
  // Stricter than the depth alone: a search cut short within a later step would already differ in
  // nodes. It relies on SetPosition clearing the hash and killers, so both searches start alike.
  EXPECT_EQ(Engine->NumberOfNodes, nodes);
  EXPECT_EQ(Engine->CompletedDepth, 5);
}

// Commits that change what the search does update this figure on purpose.
TEST(Bench, GivesTheSameNodeCountOnEveryRun) {
  auto engine = TEngine::CreateDetached(16);
  TBenchResult first, second;
  int rejected = 0;
  ASSERT_TRUE(RunBench(*engine, 4, first, rejected));
  // Runs on the same engine as the first, so equal counts also mean that nothing left over from
  // one run changes the next.
  ASSERT_TRUE(RunBench(*engine, 4, second, rejected));
  EXPECT_EQ(first.Nodes, second.Nodes);
  EXPECT_EQ(first.QNodes, second.QNodes);
  EXPECT_EQ(first.Nodes, 60618);
  EXPECT_EQ(first.Depth, 4);
  // The fields are depth, nodes, quiescence nodes and milliseconds: 1000 nodes in 200 ms make 5000
  // a second. The next line has 0 ms, which must give 0 and not a division by zero.
  EXPECT_EQ(TBenchResult({9, 1000, 400, 200}).Text(), "bench depth 9 nodes 1000 time 200 ms nps 5000 qnodes 400");
  EXPECT_EQ(TBenchResult({9, 1000, 400, 0}).NodesPerSecond(), 0);
}

TEST_F(Search, TheMailboxBoardSearchesToo) {
  Engine = DetachedEngineWith({"--legacy-movegen"});
  SetPosition("7k/8/8/8/8/8/R7/1R4K1 w - - 0 1");
  // The same mate in 2 as in the test of mate distances: 99999 less 3 plies.
  EXPECT_EQ(Think(8), 99996);
  SetPosition("r3k3/8/8/1N6/8/8/8/4K3 w - - 0 1");
  int score = 0;
  EXPECT_EQ(Text(SearchDepth(6, score)), "b5c7");
  SetPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(Think(4), 0) << "stalemate";
}

TEST_F(Search, DepthClampsExclusionsAndTheCommittedLine) {
  SetPosition("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  int score = 0;
  // A depth of 0 is raised to 1, so there is still one completed iteration.
  SearchDepth(0, score);
  EXPECT_EQ(Engine->CompletedDepth, 1);

  Engine->ClearRootExclusions();
  EXPECT_FALSE(Engine->ExcludeRootMove(NoMove));
  EXPECT_TRUE(Engine->ExcludeRootMove(Move("a1a2")));
  EXPECT_FALSE(Engine->ExcludeRootMove(Move("a1a2"))) << "already listed";
  // Seven more moves fill the list to its limit of 8. Refusing a further one is reported by the
  // return value and leaves the count alone.
  for (const char* move : {"a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1b1", "a1c1"}) {
    EXPECT_TRUE(Engine->ExcludeRootMove(Move(move)));
  }
  EXPECT_FALSE(Engine->ExcludeRootMove(Move("a1d1"))) << "a ninth move";
  EXPECT_EQ(Engine->RootExclusionCount(), 8);
  Engine->ClearRootExclusions();

  TPVLine line;
  line.fill(NoMove);
  line[0] = Move("a1a8");
  A::CommitPV(*Engine, line, 1);
  // The line holds a single move, so there is no reply to ponder on.
  EXPECT_TRUE(Engine->LastCommittedPonderMove().IsNone());
  EXPECT_EQ(Engine->LastCommittedPVText(), "a1a8");

  TBoard board{};
  int side = White;
  ASSERT_TRUE(ParseFEN("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", board, side));
  // From b7 to b8 with a knight as the piece, which is how a promotion is written here; the text
  // shows it as a trailing n.
  line[0] = TMove{49, 57, Knight, 0};
  line[1] = TMove{60, 61, -King, 0};
  line[2] = NoMove;
  // A playable move behind the gap. It must not appear, since the text ends at the first empty
  // entry.
  line[3] = TMove{4, 5, King, 0};
  EXPECT_EQ(A::PVToDisplayText(board, line, 63, 4), "b7b8n e8f8") << "an invalid move ends the line";
}

TEST_F(Search, EventsReportProgressTheLineAndTheLevel) {
  SetPosition("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  std::vector<std::string> status, moves;
  std::vector<int> depths;
  // The handlers refer to local variables of this test, so no search may run on the engine after
  // the test returns.
  Engine->OnStatus = [&](const std::string& text) { status.push_back(text); };
  Engine->OnPVUpdate = [&](const std::string&, const std::string& move) { moves.push_back(move); };
  Engine->OnSearchProgress = [&](int depth, int, int64_t, int64_t, const std::string&) { depths.push_back(depth); };
  Engine->AutoLevel = true;
  Think(1);
  EXPECT_EQ(Engine->Level, 1) << "a positive score lowers the level, but not below 1";
  ASSERT_EQ(status.size(), 2u);
  // Starts with the score, 99999 less the one ply to a1a8.
  EXPECT_EQ(status[0], "99998 1");
  EXPECT_EQ(status[1], "Current Level : 1");
  EXPECT_EQ(depths, std::vector<int>{1});
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), "move a1a8");
}

// White's queen on d4 is attacked by a defended pawn and only quiet queen
// moves save it. With history ranking five pawn moves first, a depth-2
// search of the root in a wide window, which takes its score as exact, still
// reaches the queen's escapes, in both the bitboard and the mailbox search.
TEST_F(Search, AWideWindowNodeTriesEveryQuietMove) {
  for (const bool mailbox : {false, true}) {
    // Each pass gets a new engine, so the second does not inherit histories or table entries from
    // the first.
    Engine = mailbox ? DetachedEngineWith({"--legacy-movegen"}) : TEngine::CreateDetached(4);
    SetPosition("5r1k/6pp/1p6/2p5/3Q4/8/PPP2PPP/4K1N1 w - - 0 1");
    for (const char* pawn : {"a2a3", "b2b3", "g2g3", "h2h3", "f2f3"}) {
      const TMove move = Move(pawn);
      (Engine.get()->*A::HistoryScores)[0][move.From][move.To] = 30000;
    }
    // NewSearch is called without the iterative search around it, so the depth has to be set by
    // hand.
    Engine->MaxDepth = 2;
    const int score = Engine->NewSearch(0, 0, White, -2000, 2000);
    // Only the starting square is compared, because any move that brings the queen to safety will
    // do.
    EXPECT_EQ(Engine->BestMove[0].From, Move("d4d1").From) << Text(Engine->BestMove[0]) << (mailbox ? " mailbox" : "");
    // If the queen were lost, White would be left with a knight against a rook, far below this
    // score.
    EXPECT_GT(score, 300) << Text(Engine->BestMove[0]) << (mailbox ? " mailbox" : "");
  }
}

// A search leaves its killers and histories to the next one. Searching the
// same position again, or after the position before it, must not turn a lost
// bishop into a won queen: each search here answers g7g6, and White wins the
// bishop on c5.
TEST(SearchAgain, KeepsTheScoreOfAFreshEngine) {
  const char* before = "rnbqk1nr/pppp2pp/4pp2/2b5/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - 0 4";
  const char* afterCheck = "rnbqk1nr/pppp2pp/4pp2/2b4Q/4P3/3P4/PPP2PPP/RNB1KBNR b KQkq - 1 4";
  struct Step {
    const char* Fen;
    int Level;
  };
  // The first run repeats one search. The second goes one ply deeper from the position before the
  // queen's check, so that it passes through the later position with the same depth left.
  const std::vector<std::vector<Step>> runs = {
      {{afterCheck, 7}, {afterCheck, 7}, {afterCheck, 7}},
      {{before, 8}, {afterCheck, 7}},
  };
  for (const auto& run : runs) {
    // One engine serves a whole run and nothing is cleared between its steps, as that carry-over
    // is what is tested.
    auto engine = TEngine::CreateDetached(16);
    for (const Step& step : run) {
      SetEnginePosition(*engine, step.Fen);
      engine->Level = step.Level;
      engine->TimePerMove = 600000;
      const int score = engine->IterativeSearch(0, engine->Player, -100000, 100000);
      // The step with White to move only prepares what the next search inherits, so it has no
      // expectation of its own.
      if (engine->Player == White) continue;
      EXPECT_EQ(Text(engine->BestMove[0]), "g7g6");
      // The score is Black's. After g7g6 the queen takes on c5 along the open fifth rank, so Black
      // must see a piece lost and not the queen won.
      EXPECT_LT(score, -250) << engine->LastCommittedPVText();
    }
  }
}
