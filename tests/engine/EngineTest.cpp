/*
 * Covers what an engine does around its search: starting state, the hash table and its sharing
 * with helpers, options, resets, move text and log events. Three kinds are built, global with
 * TEngine(false), detached with CreateDetached and helper with TEngine(true), and they differ in
 * the table they hold. Many tests store one known entry and probe for it later, which shows
 * whether a call kept or cleared the table. Private members are reached through TEngineTestAccess.
 */
#include <gtest/gtest.h>

#include "EngineTestAccess.h"
#include "U_FEN.h"

using A = TEngineTestAccess;

namespace {

// Any key would do, as long as storing and probing use the same one.
constexpr uint64_t SomeKey = 0xABCDEF0123456789ull;

void StoreSomething(TEngine& engine) { A::Table(engine)->Store(SomeKey, 5, 17, BoundExact, TMove{12, 28, 1, 0}, 0); }

// Only whether the probe hits matters; the depth, score, bound and move it returns are dropped.
bool HoldsSomething(TEngine& engine) {
  int depth = 0, score = 0;
  uint8_t bound = 0;
  TMove move;
  return A::Table(engine)->Probe(SomeKey, depth, score, bound, move);
}

// An empty move has -1 in its fields, not 0, because 0 is a real square (a1).
bool AllNone(const TListMoves& moves) {
  return std::all_of(moves.begin(), moves.end(),
                     [](const TMove& m) { return m.From == -1 && m.To == -1 && m.Piece == -1 && m.Key == -1; });
}

bool AllNone(const TPVTable& pv) {
  return std::all_of(pv.begin(), pv.end(), [](const TPVLine& line) {
    return std::all_of(line.begin(), line.end(), [](const TMove& m) { return m.From == -1 && m.Key == -1; });
  });
}

}  // namespace

// Every kind starts from the same defaults; only the table differs.
TEST(Engine, EveryKindStartsAtItsDefaults) {
  TEngine global(false);
  const std::unique_ptr<TEngine> detached = TEngine::CreateDetached(2);
  TEngine helper(true);
  // The expected board comes from parsing the start position's FEN, so the engines are compared
  // with a separate source and not just with each other.
  TBoard start;
  int side = 0;
  ASSERT_TRUE(ParseFEN(StartPositionFEN, start, side));
  for (TEngine* e : {&global, detached.get(), &helper}) {
    EXPECT_EQ(e->CurrentBoard, start);
    EXPECT_EQ(e->Player, White);
    EXPECT_EQ(e->Level, 99);
    EXPECT_FALSE(e->AutoLevel);
    EXPECT_EQ(e->TimePerMove, e == &global ? 900 : 0) << "the global engine prepares 1000 ms per move";
    EXPECT_FALSE(e->TimeIsUp);
    EXPECT_FALSE(e->Searching);
    EXPECT_FALSE(e->GameOver);
    EXPECT_EQ(e->LastDrawReason, "");
    EXPECT_EQ(e->NumberOfNodes, 0);
    EXPECT_EQ(e->QuiescenceNodes, 0);
    EXPECT_EQ(e->CompletedDepth, 0);
    EXPECT_EQ(e->LastSearchScore, 0);
    EXPECT_EQ(e->MaxDepth, 0);
    EXPECT_TRUE(AllNone(e->BestMove));
    EXPECT_TRUE(AllNone(e->KillerMove));
    EXPECT_TRUE(AllNone(e->KillerMove2));
    EXPECT_TRUE(AllNone(e->PV));
    EXPECT_EQ(e->ThreadCount(), 1);
    EXPECT_EQ(e->TbConvertSide(), 0);
    EXPECT_EQ(e->SearchNodeLimit(), 0);
    EXPECT_FALSE(e->PonderMode());
    EXPECT_FALSE(e->Pondering());
    EXPECT_FALSE(e->SmpStatsEnabled());
    EXPECT_FALSE(e->UseCorrectionHistory());
    EXPECT_EQ(e->CorrectionHistoryUpdates(), 0);
    // The history already holds the start position itself, hence 1 and not 0.
    EXPECT_EQ(e->PositionHistoryCount(), 1);
    EXPECT_EQ(e->HalfmoveClock(), 0);
    EXPECT_FALSE(e->*A::AbortFlag);
    EXPECT_FALSE(e->*A::HashActive);
    // The stored hash must equal the key computed from scratch for the board, otherwise lookups
    // would start from a wrong key.
    EXPECT_EQ(e->*A::BoardHash, ComputeZobristKey(start));
    EXPECT_TRUE((e->*A::LastGameMove).IsNone());
    EXPECT_EQ(e->TotalSearchNodes(), 0);
  }
  EXPECT_FALSE(global.*A::Detached);
  EXPECT_FALSE(global.*A::IsHelper);
  EXPECT_EQ(global.*A::DetachedHashMegabytes, 0);
  EXPECT_EQ(global.HashTableInfo(), TableInfo(256));
  EXPECT_TRUE(detached.get()->*A::Detached);
  EXPECT_EQ(detached->HashTableInfo(), TableInfo(2));
  EXPECT_TRUE(helper.*A::IsHelper);
  // A helper made on its own has no table; it gets one only by being attached to another engine.
  EXPECT_EQ(helper.HashTableInfo(), "absent");
}

TEST(Engine, DetachedTableSizeIsClamped) {
  // Sizes below 1 are raised to 1 here, unlike in SetHashSize, which refuses them with an
  // exception.
  EXPECT_EQ(TEngine::CreateDetached(0)->HashTableInfo(), TableInfo(1));
  EXPECT_EQ(TEngine::CreateDetached(-7).get()->*A::DetachedHashMegabytes, 1);
}

TEST(Engine, SetHashSizeRefusesSizesOutsideTheRange) {
  auto engine = TEngine::CreateDetached(1);
  // The address is kept to show that a refused size leaves the old table in place instead of
  // freeing or replacing it.
  TTranspositionTable* before = A::Table(*engine);
  for (int bad : {0, -1, 1025}) {
    try {
      engine->SetHashSize(bad);
      // Reached only when no exception was thrown, so a wrongly accepted size cannot pass
      // unnoticed.
      ADD_FAILURE() << bad;
    } catch (const EArgumentException& e) {
      EXPECT_STREQ(e.what(), "Hash must be 1..1024 MB");
    }
  }
  EXPECT_EQ(A::Table(*engine), before);
  engine->SetHashSize(3);
  EXPECT_EQ(engine->HashTableInfo(), TableInfo(2));
  EXPECT_FALSE(HoldsSomething(*engine));
}

TEST(Engine, SetHashSizeLeavesNoHelperOnTheOldTable) {
  auto engine = TEngine::CreateDetached(1);
  // Helpers use the owner's table through a pointer. Resizing replaces the table, so both the
  // search helper and the ponder helper have to be moved to the new one, or they would be left
  // with a dangling pointer. The checks compare the addresses and then store through the helper
  // and read through the owner.
  TEngine& helper = A::AddHelper(*engine);
  TEngine& ponder = A::AddPonderHelper(*engine);
  StoreSomething(*engine);
  ASSERT_TRUE(HoldsSomething(helper));
  engine->SetHashSize(2);
  EXPECT_EQ(A::Table(helper), A::Table(*engine));
  EXPECT_EQ(A::Table(ponder), A::Table(*engine));
  EXPECT_EQ(helper.HashTableInfo(), TableInfo(2));
  StoreSomething(helper);
  EXPECT_TRUE(HoldsSomething(*engine));
}

TEST(Engine, SetSmpOption) {
  // Each option has two spellings, and values match in any letter case, but only listed words
  // count: 1 is accepted, while yes and 01 are not. A refused call must leave the table alone. An
  // accepted one clears it even when the value stays the same, as the second asymmetric-smp row
  // shows; smp-stats is the exception, because it does not clear.
  const struct {
    const char* Name;
    const char* Value;
    bool Accepted;
    bool ClearsTable;
  } cases[] = {
      {"smp-stats", "maybe", false, false},
      {"smp-stats", "On", true, false},
      {"SmpStats", "0", true, false},
      {"asymmetric-smp", "TRUE", true, true},
      {"AsymmetricSMP", "yes", false, false},
      {"asymmetric-smp", "ON", true, true},
      {"asymmetric-tt", "Restricted", true, true},
      {"AsymmetricTT", "open", false, false},
      {"asymmetric-smp-mix", "conservative", true, true},
      {"asymmetric-smp-mix", "wild", false, false},
      {"root-diversification", "1", true, true},
      {"RootDiversification", "false", true, true},
      {"RootDiversification", "01", false, false},
      {"threads", "4", false, false},
  };
  auto engine = TEngine::CreateDetached(1);
  for (const auto& c : cases) {
    // Stored again for each row, since an earlier row may have emptied the table.
    StoreSomething(*engine);
    EXPECT_EQ(engine->SetSmpOption(c.Name, c.Value), c.Accepted) << c.Name << "=" << c.Value;
    EXPECT_EQ(HoldsSomething(*engine), !c.ClearsTable) << c.Name << "=" << c.Value;
  }
  // The rows ran in order on one engine, so these are the last accepted values: smp-stats went
  // from On to 0 and ends false, and the refused rows left no trace.
  EXPECT_FALSE(engine->SmpStatsEnabled());
  EXPECT_TRUE(engine.get()->*A::AsymmetricSMP);
  EXPECT_TRUE(engine.get()->*A::RestrictAggressiveBounds);
  EXPECT_EQ(engine.get()->*A::ProfileMix, smConservative);
  EXPECT_FALSE(engine.get()->*A::RootDiversification);

  EXPECT_TRUE(engine->SetSmpOption("smp-stats", "true"));
  EXPECT_TRUE(engine->SmpStatsEnabled());
  EXPECT_TRUE(engine->SetSmpOption("asymmetric-tt", "SHARED"));
  EXPECT_FALSE(engine.get()->*A::RestrictAggressiveBounds);
}

TEST(Engine, AcceptedSmpOptionClearsHelpersSearchMemory) {
  auto engine = TEngine::CreateDetached(1);
  TEngine& helper = A::AddHelper(*engine);
  // Planted in the helper and not in the main engine, so the checks prove that the clearing
  // reaches attached helpers.
  helper.KillerMove[3] = TMove{1, 18, 2, 0};
  helper.BestMove[0] = TMove{1, 18, 2, 0};
  ASSERT_TRUE(engine->SetSmpOption("asymmetric-smp", "off"));
  EXPECT_TRUE(helper.KillerMove[3].IsNone());
  EXPECT_TRUE(helper.BestMove[0].IsNone());
}

TEST(Engine, OptionsThatClearTheTableOnlyWhenChanged) {
  auto engine = TEngine::CreateDetached(1);
  StoreSomething(*engine);
  // Both calls set the value the engine already has, which must not cost the stored entries.
  engine->SetUseCorrectionHistory(false);
  engine->SetTbConvertSide(0);
  EXPECT_TRUE(HoldsSomething(*engine));

  // A real change also drops the best move, since it was found under the old setting.
  engine->BestMove[0] = TMove{12, 28, 1, 0};
  engine->SetUseCorrectionHistory(true);
  EXPECT_TRUE(engine->UseCorrectionHistory());
  EXPECT_FALSE(HoldsSomething(*engine));
  EXPECT_TRUE(engine->BestMove[0].IsNone());

  StoreSomething(*engine);
  engine->SetTbConvertSide(-1);
  EXPECT_EQ(engine->TbConvertSide(), -1);
  EXPECT_FALSE(HoldsSomething(*engine));

  // Thread counts are clamped rather than refused: 0 becomes 1, and both 17 and 400 become 16.
  for (int n : {0, 1, 7, 16, 17, 400}) {
    engine->SetThreadCount(n);
    EXPECT_EQ(engine->ThreadCount(), std::clamp(n, 1, 16)) << n;
  }
}

TEST(Engine, InitClearKillersAndClearHash) {
  auto engine = TEngine::CreateDetached(1);
  // Square 12 is e2. Board, side, flags, line and table are all disturbed first, so that Init has
  // something to repair in each.
  engine->CurrentBoard[12] = Empty;
  engine->Player = Black;
  engine->Searching = true;
  engine->GameOver = true;
  engine->PV[0][0] = TMove{12, 28, 1, 0};
  StoreSomething(*engine);
  engine->Init();
  EXPECT_EQ(engine->CurrentBoard[12], Pawn);
  EXPECT_EQ(engine->Player, White);
  EXPECT_FALSE(engine->Searching);
  EXPECT_FALSE(engine->GameOver);
  EXPECT_TRUE(engine->PV[0][0].IsNone());
  EXPECT_FALSE(HoldsSomething(*engine));

  // One move is planted at a different index in each array, so a reset that touched only the first
  // element would be noticed.
  engine->KillerMove[0] = engine->KillerMove2[5] = engine->BestMove[0] = engine->PV[3][2] = TMove{6, 21, 2, 0};
  StoreSomething(*engine);
  engine->ClearKillers();
  EXPECT_TRUE(AllNone(engine->KillerMove));
  EXPECT_TRUE(AllNone(engine->KillerMove2));
  EXPECT_TRUE(AllNone(engine->BestMove));
  EXPECT_TRUE(AllNone(engine->PV));
  EXPECT_TRUE(HoldsSomething(*engine)) << "the table survives ClearKillers";
  engine->ClearHash();
  EXPECT_FALSE(HoldsSomething(*engine));

  TEngine helper(true);
  helper.ClearHash();  // no table: nothing to clear
  helper.Init();
  EXPECT_EQ(helper.HashTableInfo(), "absent");
}

TEST(Engine, AbortSearchRaisesBothFlags) {
  auto engine = TEngine::CreateDetached(1);
  engine->AbortSearch();
  EXPECT_TRUE(engine->TimeIsUp);
  EXPECT_TRUE(engine.get()->*A::AbortFlag);
}

TEST(Engine, MoveAndLineText) {
  // Squares count from a1 = 0 along the ranks, so 12 is file 12 % 8 = 4 and rank 12 / 8 = 1, both
  // from zero: e2. The text holds just the two squares; the other two fields do not show. A square
  // outside 0..63, such as 64 or -2, turns the whole move into (none).
  const struct {
    TMove Move;
    const char* Text;
  } cases[] = {
      {TMove{12, 28, 1, 0}, "e2e4"},   {TMove{52, 60, 5, 0}, "e7e8"},
      {TMove{0, 63, 5, 9}, "a1h8"},    {NoMove, "(none)"},
      {TMove{12, 64, 1, 0}, "(none)"}, {TMove{-2, 28, 1, 0}, "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(TEngine::MoveToText(c.Move), c.Text);

  auto engine = TEngine::CreateDetached(1);
  EXPECT_EQ(engine->PVLineToText(10), "");
  engine->PV[0][0] = TMove{12, 28, 1, 0};
  engine->PV[0][1] = TMove{52, 36, -1, 0};
  engine->PV[0][2] = TMove{6, 21, 2, 0};
  // Index 3 is still empty, so the line ends there and this move must not appear.
  engine->PV[0][4] = TMove{1, 18, 2, 0};  // after the line's end
  engine->PV[1][3] = TMove{1, 18, 2, 0};  // another line
  EXPECT_EQ(engine->PVLineToText(10), "e2e4 e7e5 g1f3");
  EXPECT_EQ(engine->PVLineToText(2), "e2e4 e7e5");
  EXPECT_EQ(engine->PVLineToText(0), "");
  for (auto& m : engine->PV[0]) m = TMove{12, 28, 1, 0};
  // The limit of 1000 is cut to the 64 moves a line holds. Each takes four characters and a space,
  // with no space after the last: 64 * 5 - 1 = 319.
  EXPECT_EQ(engine->PVLineToText(1000).size(), 64u * 5 - 1);
}

TEST(Engine, EventsComeOnlyFromEnginesThatAreNoHelpers) {
  std::vector<std::string> lines;
  auto detached = TEngine::CreateDetached(1);
  TEngine helper(true);
  // Both engines get a working listener, so the helper's silence comes from its being a helper and
  // not from a missing callback.
  for (TEngine* e : {detached.get(), &helper}) {
    e->OnSearchDebug = [&lines](const std::string& line) { lines.push_back(line); };
  }
  detached->DebugLogPlayedMove(White, TMove{12, 28, 1, 0});
  // A side of 0 is reported as Black, too.
  detached->DebugLogPlayedMove(0, TMove{52, 36, -1, 0});
  detached->DebugLogPlayedMove(Black, NoMove);
  helper.DebugLogPlayedMove(White, TMove{12, 28, 1, 0});
  EXPECT_EQ(lines, (std::vector<std::string>{"Played White: e2e4", "Played Black: e7e5", "Played Black: (none)"}));
  detached->OnSearchDebug = nullptr;
  detached->DebugLogPlayedMove(White, TMove{12, 28, 1, 0});  // unassigned: skipped
  EXPECT_EQ(lines.size(), 3u);
}

TEST(Engine, TotalSearchNodesWithoutRunningHelpers) {
  auto engine = TEngine::CreateDetached(1);
  TEngine& helper = A::AddHelper(*engine);
  engine->NumberOfNodes = 1234;
  helper.NumberOfNodes = 99;  // its thread slot is not in use
  EXPECT_EQ(engine->TotalSearchNodes(), 1234);
}
