/*
 * Pins down how command-line switches become engine state: which spellings count, what a missing
 * or unreadable value means, how numbers are clamped and which values stop construction with an
 * error. The table-driven tests pair an argument list with a field or a message and build a new
 * engine for each row, since the switches take effect during construction. A few switches set
 * process-wide variables instead, so their test has to put the old values back. The last test
 * separates the switches that only the global engine obeys.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineTestAccess.h"
#include "TestEnvironment.h"

using A = TEngineTestAccess;

namespace {

using TArgs = std::vector<std::string>;

// Puts a row's arguments into the failure message, since the loops report the same source line for
// each row.
std::string ArgsText(const TArgs& args) {
  std::string text;
  for (const std::string& a : args) text += a + " ";
  return text;
}

// Builds an engine under the given arguments and throws it away at once; only the exception's text
// is kept. An empty result means that construction succeeded, so a test can also use it to show
// that a switch was ignored.
std::string ConstructionError(const TArgs& args, bool global) {
  TCommandLineScope scope(args);
  try {
    if (global) {
      TEngine engine(false);
    } else {
      TEngine::CreateDetached(1);
    }
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(EngineSwitches, BooleanFields) {
  // When a switch is repeated, the later argument wins, as the --check-ext pairs show. The groups
  // differ in how they take an odd value: --capt-malus=yes leaves the field false because only =on
  // sets it, while --pawn-ext=x leaves it true because only =off clears it. A new row belongs in
  // the group whose rule it follows.
  const struct {
    TArgs Args;
    bool TEngine::*Field;
    bool Expected;
  } cases[] = {
      // exact switches, any letter case
      {{"--legacy-movegen"}, &TEngine::UseBitboardMoveGeneration, false},
      {{"--NO-PVS"}, &TEngine::UsePrincipalVariationSearch, false},
      {{"--no-aspiration"}, &TEngine::UseAspirationWindows, false},
      {{"--no-singular"}, &TEngine::EnableSingularExtensions, false},
      {{"--improving4"}, A::Improving4, true},
      {{}, A::UseTTFirst, true},
      {{"--no-tt-first"}, A::UseTTFirst, false},
      {{"--no-tt-first", "--tt-first"}, A::UseTTFirst, true},
      {{"--tt-first=OFF"}, A::UseTTFirst, false},
      // on/off pairs; razor ignores other values
      {{"--probcut=off"}, A::UseProbCut, false},
      {{"--razor=off"}, A::UseRazoring, false},
      {{"--razor=maybe"}, A::UseRazoring, true},
      {{"--cutnode=off"}, A::UseCutNode, false},
      {{"--conthist2=on"}, A::UseContinuation2, true},
      {{"--nonpawn-correction=on"}, A::UseNonPawnCorrection, true},
      {{"--eval-scale=on"}, A::UseEvalScale, true},
      {{"--lmr-frac=off"}, A::UseFractionalLMR, false},
      {{"--lmr-hist=off"}, A::UseContinuousLMRHistory, false},
      // True only for =on
      {{"--capt-malus=yes"}, A::UseCaptureMalus, false},
      {{"--capt-malus=ON"}, A::UseCaptureMalus, true},
      {{"--capt-lmr=1"}, A::UseCaptureLMR, false},
      {{"--tm-faillow=off"}, A::FailLowTime, false},
      {{"--partial-root=x"}, A::PartialRootMove, false},
      {{"--rule50-scale=on"}, A::Rule50Scale, true},
      {{"--tb-material=on"}, A::TbMaterial, true},
      {{"--lmr-killer=on"}, A::LmrKiller, true},
      {{"--nmp-verify=on"}, A::NmpVerify, true},
      // False only for =off
      {{"--tb-convert=x"}, A::TbConvert, true},
      {{"--tb-convert=off"}, A::TbConvert, false},
      {{"--pawn-ext=x"}, A::PawnExtension, true},
      {{"--lmr-veto=yes"}, A::LmrVetoes, true},
      {{"--lmp-pawn=off"}, A::LmpPawnExempt, false},
      {{"--kz2-lmr=off"}, A::Kz2Lmr, false},
      {{"--root-terms=off"}, A::RootTerms, false},
      {{"--order-tiers=on"}, A::OrderTiers, true},
      // three-way and inverted switches
      {{"--check-ext=permanent"}, A::PermanentCheckExtension, true},
      {{"--check-ext=permanent", "--check-ext=decay"}, A::PermanentCheckExtension, false},
      {{"--check-ext=decay"}, A::CheckExtension, true},
      {{"--check-ext=decay", "--check-ext=off"}, A::CheckExtension, false},
      {{}, A::DisableSacrificeVerification, true},
      {{"--sacrifice-verification=on"}, A::DisableSacrificeVerification, false},
      // unrelated arguments are left alone
      {{"-xboard", "--tt-first-please"}, A::UseTTFirst, true},
  };
  for (const auto& c : cases) {
    // The engine is a temporary that lives until the comparison is finished, so its field can be
    // read through the member pointer without keeping the engine in a variable.
    EXPECT_EQ((*DetachedEngineWith(c.Args)).*c.Field, c.Expected) << ArgsText(c.Args);
  }
}

TEST(EngineSwitches, CorrectionHistoryForms) {
  // The bare switch means on, and the last form given decides, whether it is the =off form or the
  // separate --no- switch.
  const struct {
    TArgs Args;
    bool Expected;
  } cases[] = {
      {{}, false},
      {{"--correction-history"}, true},
      {{"--Correction-History=on"}, true},
      {{"--correction-history", "--no-correction-history"}, false},
      {{"--correction-history", "--correction-history=off"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetachedEngineWith(c.Args)->UseCorrectionHistory(), c.Expected) << ArgsText(c.Args);
  EXPECT_TRUE(DetachedEngineWith({"--history-lmr=on"})->UseHistoryLMR());
  EXPECT_FALSE(DetachedEngineWith({"--history-lmr=on", "--history-lmr=off"})->UseHistoryLMR());
}

TEST(EngineSwitches, NumbersTakeTheirValueDefaultAndAreClamped) {
  // Three outcomes need telling apart. Without the switch the field keeps its own default, with an
  // unreadable value it takes the switch's value default, and a readable number is clamped to the
  // range. For --tb-probe-ply these give 3 for no switch, 1 for x and 32 for 99. A number too big
  // for 32 bits counts as unreadable, so it ends at 1 and not at the upper limit.
  const struct {
    TArgs Args;
    int TEngine::*Field;
    int Expected;
  } cases[] = {
      {{}, A::TbProbePly, 3},
      {{"--tb-probe-ply=7"}, A::TbProbePly, 7},
      {{"--tb-probe-ply=x"}, A::TbProbePly, 1},  // the value default is not the field default
      {{"--tb-probe-ply=99"}, A::TbProbePly, 32},
      {{"--tb-probe-ply=+5"}, A::TbProbePly, 5},
      {{"--tb-probe-ply=5x"}, A::TbProbePly, 1},
      {{"--tb-probe-ply=99999999999"}, A::TbProbePly, 1},  // not a 32-bit number
      {{"--imb-caution=-5"}, A::ImbCaution, 0},
      {{"--imb-caution=500"}, A::ImbCaution, 300},
      {{"--tb-clock=50"}, A::TbClockGuard, 50},
      {{}, A::EvalOffset, -5},
      {{"--eval-offset=x"}, A::EvalOffset, 0},
      {{"--eval-offset=-999"}, A::EvalOffset, -300},
      {{"--eval-offset-sites=20"}, A::EvalOffsetSites, 15},
      {{"--dump-leaves-every=0"}, A::LeafDumpEvery, 1},
      {{"--dump-leaves-every=x"}, A::LeafDumpEvery, 10000},
      {{"--tm-scale=10"}, A::TimeScalePercent, 25},
      {{"--tm-scale=x"}, A::TimeScalePercent, 100},
      {{"--singular-neg=x"}, A::SingularNeg, 0},
      {{"--singular-neg-cut=9"}, A::SingularNegCut, 3},
      {{"--singular-depth=x"}, &TEngine::SingularMinDepth, 8},  // keeps the current value
      {{"--singular-depth=2"}, &TEngine::SingularMinDepth, 4},
      {{"--singular-double=300"}, &TEngine::SingularDoubleMargin, 200},
      {{"--singular-margin=5"}, &TEngine::SingularMarginPerDepth, 5},
      {{"--smp-skip=off"}, A::SmpStep, 1},
      {{"--smp-skip=3"}, A::SmpStep, 3},
      {{"--smp-skip=9"}, A::SmpStep, 4},
      {{"--smp-skip=x"}, A::SmpStep, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ((*DetachedEngineWith(c.Args)).*c.Field, c.Expected) << ArgsText(c.Args);
  }
}

TEST(EngineSwitches, SpecialForms) {
  // A detached engine always searches on one thread.
  EXPECT_EQ(DetachedEngineWith({"--threads=8"})->ThreadCount(), 1);
  // Helper engines are used here because a detached one stays at a single thread and would hide
  // both the parsing and the limits of 1 and 16.
  auto threads = [](const char* arg) { return HelperEngineWith({arg})->ThreadCount(); };
  EXPECT_EQ(threads("--THREADS=8"), 8);
  EXPECT_EQ(threads("--threads=40"), 16);
  EXPECT_EQ(threads("--threads=x"), 1);
  EXPECT_EQ(threads("--threads=-3"), 1);

  // The switch sets a flag besides the step checked above: a step of 1 leaves skipping off, 2
  // turns it on. The member pointer is applied to get() because unique_ptr has no ->* operator of
  // its own.
  EXPECT_TRUE(DetachedEngineWith({"--smp-skip=on"}).get()->*A::UseSmpSkip);
  EXPECT_FALSE(DetachedEngineWith({"--smp-skip=1"}).get()->*A::UseSmpSkip);
  EXPECT_TRUE(DetachedEngineWith({"--smp-skip=2"}).get()->*A::UseSmpSkip);
  EXPECT_TRUE(DetachedEngineWith({"--smp-stats=on"})->SmpStatsEnabled());

  // The limit is a 64-bit number: 5000000000 is above the 32-bit maximum of 4294967295 and must
  // arrive whole. Negative and unreadable values both end at 0, which is also the value without
  // the switch.
  EXPECT_EQ(DetachedEngineWith({"--search-nodes=5000000000"})->SearchNodeLimit(), 5000000000);
  EXPECT_EQ(DetachedEngineWith({"--search-nodes=-5"})->SearchNodeLimit(), 0);
  EXPECT_EQ(DetachedEngineWith({"--search-nodes=x"})->SearchNodeLimit(), 0);

  // The root and parity switches each fill a pair with a value and its negation, and clamping
  // comes first: 400 becomes 300 and then {300, -300}. The two quiescence switches set one element
  // each, so the unreadable odd value gives 0 and leaves the even 3 alone.
  auto e = DetachedEngineWith(
      {"--eval-offset-root=400", "--eval-offset-parity=-7", "--eval-offset-qeven=3", "--eval-offset-qodd=x"});
  EXPECT_EQ(e.get()->*A::OffRoot, (std::array<int, 2>{300, -300}));
  EXPECT_EQ(e.get()->*A::OffParity, (std::array<int, 2>{-7, 7}));
  EXPECT_EQ(e.get()->*A::EvalOffsetQ, (std::array<int, 2>{3, 0}));

  // The masks are unsigned, so -1 stands for all 32 bits, while 5 sets bits 0 and 2.
  auto masks = DetachedEngineWith({"--sfd-on=5", "--sfd-off=-1"});
  EXPECT_EQ(masks->SelectiveFeatureEnableMaskForTest, 5u);
  EXPECT_EQ(masks->SelectiveFeatureDisableMaskForTest, 0xFFFFFFFFu);
}

TEST(EngineSwitches, TuningSwitches) {
  // A tuning switch takes its value after an equals sign or as the next argument. An unreadable or
  // missing value keeps the default of 91, whereas a readable one is clamped, as 999 is to 250.
  // The name has to match in full, which is why --tune-lmr-basement=5 changes nothing.
  const struct {
    TArgs Args;
    int TEngine::*Field;
    int Expected;
  } cases[] = {
      {{}, &TEngine::TuneLmrBase, 91},
      {{"--tune-lmr-base", "120"}, &TEngine::TuneLmrBase, 120},
      {{"--tune-lmr-base=999"}, &TEngine::TuneLmrBase, 250},
      {{"--TUNE-LMR-BASE=7"}, &TEngine::TuneLmrBase, 7},
      {{"--tune-lmr-base=x"}, &TEngine::TuneLmrBase, 91},
      {{"--tune-lmr-base"}, &TEngine::TuneLmrBase, 91},  // nothing to join
      {{"--tune-lmr-basement=5"}, &TEngine::TuneLmrBase, 91},
      {{"--tune-rfp-margin=5"}, &TEngine::TuneRfpMargin, 20},
      {{"--tune-razor-margin=900"}, &TEngine::TuneRazorMargin, 800},
      {{"--tune-rfp-bias=40"}, &TEngine::TuneRfpBias, 40},
      {{"--tune-fp-margin=200"}, &TEngine::TuneFpMargin, 200},
      {{"--tune-lmr-divisor=50"}, &TEngine::TuneLmrDivisor, 100},
      {{"--tune-asp-window=60"}, &TEngine::TuneAspirationWindow, 60},
      {{"--tune-nmp-base=0"}, &TEngine::TuneNullMoveBase, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ((*DetachedEngineWith(c.Args)).*c.Field, c.Expected) << ArgsText(c.Args);
  }
  // The joined value is still read as an argument of its own.
  EXPECT_EQ(HelperEngineWith({"--tune-asp-window", "--threads=3"})->ThreadCount(), 3);
}

TEST(EngineSwitches, BadValuesNameTheAcceptedOnes) {
  // There are two message styles, and the exact text matters in both. One names the switch in its
  // fixed spelling, the other repeats the argument as it was typed, so --CutNode=x keeps its
  // capitals. An empty value after the equals sign is an error as well, not a request for the
  // default.
  const struct {
    TArgs Args;
    const char* Message;
  } cases[] = {
      {{"--correction-history=maybe"}, "Use --correction-history=on or off"},
      {{"--history-lmr=1"}, "Use --history-lmr=on or off"},
      {{"--tt-first=yes"}, "Use --tt-first=on or off"},
      {{"--smp-stats="}, "Use --smp-stats=on or off"},
      {{"--probcut=maybe"}, "--probcut=maybe: use =on or =off"},
      {{"--CutNode=x"}, "--CutNode=x: use =on or =off"},
      {{"--conthist2="}, "--conthist2=: use =on or =off"},
      {{"--nonpawn-correction=yes"}, "--nonpawn-correction=yes: use =on or =off"},
      {{"--eval-scale=2"}, "--eval-scale=2: use =on or =off"},
      {{"--lmr-frac=no"}, "--lmr-frac=no: use =on or =off"},
      {{"--lmr-hist=no"}, "--lmr-hist=no: use =on or =off"},
      {{"--check-ext=sometimes"}, "Use --check-ext=permanent, decay or off"},
      {{"--sacrifice-verification=x"}, "Use --sacrifice-verification=on or off"},
      {{"--threads=2", "--probcut=x", "--tt-first=x"}, "--probcut=x: use =on or =off"},  // the first error stops
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConstructionError(c.Args, false), c.Message) << ArgsText(c.Args);
  }
}

TEST(EngineSwitches, ProcessWideSwitches) {
  // The scale belongs to the process and not to an engine, so it outlives the temporaries below
  // and must be put back for later tests. The checks in between are EXPECTs, which let the test
  // run on to the restoring line even when one fails.
  const int scale = NnueOutputScale;
  DetachedEngineWith({"--nnue-scale=10"});
  EXPECT_EQ(NnueOutputScale, 50);
  DetachedEngineWith({"--nnue-scale=x"});
  EXPECT_EQ(NnueOutputScale, 400);
  NnueOutputScale = scale;

  DetachedEngineWith({"--smp-debug"});
  EXPECT_TRUE(SmpDebugOutput);
  SmpDebugOutput = false;

  DetachedEngineWith({"-Normal-Priority"});
  EXPECT_FALSE(HighPriorityWanted);
  DetachedEngineWith({"--normal-priority"});
  EXPECT_FALSE(HighPriorityWanted);
  // Needs no restoring line of its own: this last construction, without arguments, sets the wish
  // back to true.
  DetachedEngineWith({});
  EXPECT_TRUE(HighPriorityWanted) << "every construction starts from the wish for high priority";
}

TEST(EngineSwitches, LeafDumpFilePerEngine) {
  const std::string folder = MakeTempFolder("leaves");
  // Both engines stay alive while the files are counted and name the same folder, once with a
  // trailing slash. Two files must result, so neither engine may reuse or overwrite the other's.
  auto a = DetachedEngineWith({"--dump-leaves=" + folder});
  auto b = DetachedEngineWith({"--dump-leaves=" + folder + "/"});
  EXPECT_TRUE(a.get()->*A::LeafDumpActive);
  EXPECT_FALSE(DetachedEngineWith({}).get()->*A::LeafDumpActive);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Only the length and the prefix are fixed; the eight characters in the middle differ between
    // engines, and the digits here merely hold their place.
    EXPECT_EQ(name.size(), std::string("leaves_12345678.txt").size()) << name;
    EXPECT_EQ(name.rfind("leaves_", 0), 0u) << name;
    ++files;
  }
  EXPECT_EQ(files, 2);
  // A folder that cannot be written to stops construction. The wording of the error is not
  // compared, only that there is one.
  EXPECT_NE(ConstructionError({"--dump-leaves=" + folder + "/missing/folder"}, false), "");
}

// The second list is the global engine's alone.
TEST(EngineSwitches, GlobalOnlySwitches) {
  const struct {
    TArgs Args;
    const char* Message;
  } errors[] = {
      {{"--asymmetric-smp"}, "Invalid SMP option: --asymmetric-smp"},
      {{"--asymmetric-smp=maybe"}, "Invalid SMP option: --asymmetric-smp=maybe"},
      {{"--asymmetric-bogus=on"}, "Invalid SMP option: --asymmetric-bogus=on"},
      {{"--root-diversification=2"}, "Invalid SMP option: --root-diversification=2"},
      {{"--hash=2048"}, "Hash must be 1..1024 MB"},
      {{"--hash=0"}, "Hash must be 1..1024 MB"},
      {{"--hash=abc"}, "'abc' is not a valid integer value"},
  };
  for (const auto& c : errors) {
    EXPECT_EQ(ConstructionError(c.Args, true), c.Message) << ArgsText(c.Args);
    // The same arguments must pass unnoticed in a detached engine, even those that are errors for
    // the global one.
    EXPECT_EQ(ConstructionError(c.Args, false), "") << "detached: " << ArgsText(c.Args);
  }

  // This scope lasts to the end of the test, so the engines built further down see the same
  // switches as the global one.
  TCommandLineScope scope({"--hash=3", "--no-book", "--ASYMMETRIC-TT=restricted", "--asymmetric-smp-mix=aggressive",
                           "--asymmetric-smp=off", "--root-diversification=on"});
  TEngine global(false);
  // A size of 3 MB is accepted, but the table reports itself like one made for 2 MB.
  EXPECT_EQ(global.HashTableInfo(), TableInfo(2));
  EXPECT_FALSE(global.*A::BookEnabled);
  EXPECT_TRUE(global.*A::RestrictAggressiveBounds);
  EXPECT_EQ(global.*A::ProfileMix, smAggressive);
  EXPECT_FALSE(global.*A::AsymmetricSMP);
  EXPECT_TRUE(global.*A::RootDiversification);

  // One detached engine and one helper: both must keep their defaults although the switches are
  // still in force.
  const std::unique_ptr<TEngine> others[] = {TEngine::CreateDetached(1), std::make_unique<TEngine>(true)};
  for (const auto& engine : others) {
    EXPECT_TRUE(engine.get()->*A::BookEnabled);
    EXPECT_FALSE(engine.get()->*A::RestrictAggressiveBounds);
    EXPECT_EQ(engine.get()->*A::ProfileMix, smMixed);
    EXPECT_TRUE(engine.get()->*A::AsymmetricSMP);
  }
}
