// Command-line switches read by every engine construction. Exact switches
// match the whole argument, prefix switches its start, both without regard to
// the case of ASCII letters; the first switch that matches an argument wins
// and arguments that match none are left to others (mode switches).

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>

#include <fmt/format.h>

#include "U_CommandLine.h"
#include "U_Engine.h"

namespace {

// Decimal with an optional sign; False for anything else or a value outside
// minimum..maximum (the range of the field's type).
bool ReadDecimal(const std::string& text, int64_t& value, int64_t minimum, int64_t maximum) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') {
    ++first;
    if (first == last || *first < '0' || *first > '9') return false;
  }
  int64_t parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  if (error != std::errc() || end != last || parsed < minimum || parsed > maximum) return false;
  value = parsed;
  return true;
}

constexpr int64_t MinInt32 = std::numeric_limits<int32_t>::min();
constexpr int64_t MaxInt32 = std::numeric_limits<int32_t>::max();

}  // namespace

// One argument under test, with the value after the last prefix that matched.
class TEngine::TSwitchReader {
 public:
  explicit TSwitchReader(const std::string& argument) : Argument(argument) {}

  const std::string& Argument;
  std::string Value;

  bool Is(std::string_view text) const { return SameTextAscii(Argument, text); }

  bool Has(std::string_view prefix) {
    if (!StartsWithTextAscii(Argument, prefix)) return false;
    Value = Argument.substr(prefix.size());
    return true;
  }

  bool ValueIs(std::string_view text) const { return SameTextAscii(Value, text); }

  // The two exact switches prefix + "on" and prefix + "off".
  bool OnOff(std::string_view prefix, bool& field) {
    if (!Has(prefix)) return false;
    if (ValueIs("on") || ValueIs("off")) {
      field = ValueIs("on");
      return true;
    }
    return false;
  }

  // As OnOff; any other value after the prefix is an error.
  bool OnOffOrRaise(std::string_view prefix, bool& field, const std::string& message) {
    if (OnOff(prefix, field)) return true;
    if (Has(prefix)) throw EArgumentException(message);
    return false;
  }

  // The value as an integer, valueDefault when unreadable, then clamped.
  int Number(int valueDefault, int minimum, int maximum) const {
    int64_t value = valueDefault;
    ReadDecimal(Value, value, MinInt32, MaxInt32);
    return static_cast<int>(std::clamp<int64_t>(value, minimum, maximum));
  }

  std::string OnOrOffMessage() const { return Argument + ": use =on or =off"; }
};

void TEngine::ReadPrioritySwitches(const std::vector<std::string>& arguments) {
  HighPriorityWanted = true;
  for (const std::string& argument : arguments) {
    if (SameTextAscii(argument, "-normal-priority") || SameTextAscii(argument, "--normal-priority")) {
      HighPriorityWanted = false;
    }
  }
  ApplySearchPriority(HighPriorityWanted);
}

void TEngine::ReadSearchSwitches(const std::vector<std::string>& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (StartsWithTextAscii(argument, "--tune-")) {
      // "--tune-name value" reads as "--tune-name=value"; the value is still
      // read as an argument of its own afterwards.
      const bool joined = argument.find('=') == std::string::npos;
      ReadTuningSwitch(joined ? argument + "=" + (i + 1 < arguments.size() ? arguments[i + 1] : "") : argument);
      continue;
    }
    TSwitchReader s(argument);
    ReadSearchSwitch(s);
  }
  UpdateEvalOffsets();
}

void TEngine::ReadSearchSwitch(TSwitchReader& s) {
  bool flag = false;
  if (s.Is("--legacy-movegen")) {
    UseBitboardMoveGeneration = false;
  } else if (s.Is("--no-aspiration")) {
    UseAspirationWindows = false;
  } else if (s.Is("--no-pvs")) {
    UsePrincipalVariationSearch = false;
  } else if (s.Is("--correction-history") || s.Is("--no-correction-history")) {
    FUseCorrectionHistory = s.Is("--correction-history");
  } else if (s.OnOffOrRaise("--correction-history=", FUseCorrectionHistory, "Use --correction-history=on or off")) {
  } else if (s.OnOffOrRaise("--history-lmr=", FUseHistoryLMR, "Use --history-lmr=on or off")) {
  } else if (s.Is("--tt-first") || s.Is("--no-tt-first")) {
    FUseTTFirst = s.Is("--tt-first");
  } else if (s.OnOffOrRaise("--tt-first=", FUseTTFirst, "Use --tt-first=on or off")) {
  } else if (s.OnOffOrRaise("--probcut=", FUseProbCut, s.OnOrOffMessage())) {
  } else if (s.OnOff("--razor=", FUseRazoring)) {
  } else if (s.Has("--nnue-scale=")) {
    // Process-wide and read by searching threads: written only on a change.
    const int scale = s.Number(400, 50, 1600);
    if (NnueOutputScale != scale) NnueOutputScale = scale;
  } else if (s.Has("--tb-probe-ply=")) {
    FTbProbePly = s.Number(1, 1, 32);
  } else if (s.Has("--rule50-scale=")) {
    FRule50Scale = s.ValueIs("on");
  } else if (s.Has("--imb-caution=")) {
    FImbCaution = s.Number(0, 0, 300);
  } else if (s.Has("--tb-convert=")) {
    FTbConvert = !s.ValueIs("off");
  } else if (s.Has("--tb-material=")) {
    FTbMaterial = s.ValueIs("on");
  } else if (s.Has("--tb-clock=")) {
    FTbClockGuard = s.Number(0, 0, 100);
  } else if (s.Has("--capt-malus=")) {
    FUseCaptureMalus = s.ValueIs("on");
  } else if (s.Has("--capt-lmr=")) {
    FUseCaptureLMR = s.ValueIs("on");
  } else if (s.Has("--tm-faillow=")) {
    FFailLowTime = s.ValueIs("on");
  } else if (s.Has("--partial-root=")) {
    FPartialRootMove = s.ValueIs("on");
  } else if (s.OnOffOrRaise("--cutnode=", FUseCutNode, s.OnOrOffMessage()) ||
             s.OnOffOrRaise("--conthist2=", FUseContinuation2, s.OnOrOffMessage()) ||
             s.OnOffOrRaise("--nonpawn-correction=", FUseNonPawnCorrection, s.OnOrOffMessage()) ||
             s.OnOffOrRaise("--eval-scale=", FUseEvalScale, s.OnOrOffMessage()) ||
             s.OnOffOrRaise("--lmr-frac=", FUseFractionalLMR, s.OnOrOffMessage()) ||
             s.OnOffOrRaise("--lmr-hist=", FUseContinuousLMRHistory, s.OnOrOffMessage())) {
  } else if (s.Has("--eval-offset=")) {
    FEvalOffset = s.Number(0, -300, 300);
  } else if (s.Has("--eval-offset-sites=")) {
    FEvalOffsetSites = s.Number(0, 0, 15);
  } else if (s.Has("--eval-offset-qeven=")) {
    FEvalOffsetQ[0] = s.Number(0, -300, 300);
  } else if (s.Has("--dump-leaves-every=")) {
    FLeafDumpEvery = s.Number(10000, 1, static_cast<int>(MaxInt32));
  } else if (s.Has("--dump-leaves=")) {
    OpenLeafDump(s.Value);
  } else if (s.Has("--eval-offset-root=")) {
    const int v = s.Number(0, -300, 300);
    FOffRoot = {v, -v};
  } else if (s.Has("--eval-offset-parity=")) {
    const int v = s.Number(0, -300, 300);
    FOffParity = {v, -v};
  } else if (s.Has("--eval-offset-qodd=")) {
    FEvalOffsetQ[1] = s.Number(0, -300, 300);
  } else if (s.OnOff("--smp-skip=", FUseSmpSkip)) {
    FSmpStep = FUseSmpSkip ? 2 : 1;
  } else if (s.Has("--smp-skip=")) {
    FSmpStep = s.Number(1, 1, 4);
    FUseSmpSkip = FSmpStep > 1;
  } else if (s.Is("--smp-debug")) {
    SmpDebugOutput = true;
  } else if (s.OnOffOrRaise("--smp-stats=", FSmpStatsEnabled, "Use --smp-stats=on or off")) {
  } else if (s.Has("--tm-scale=")) {
    FTimeScalePercent = s.Number(100, 25, 400);
  } else if (s.Has("--check-ext=")) {
    if (s.ValueIs("permanent")) {
      FPermanentCheckExtension = true;
    } else if (s.ValueIs("decay")) {
      FPermanentCheckExtension = false;
      FCheckExtension = true;
    } else if (s.ValueIs("off")) {
      FCheckExtension = false;
    } else {
      throw EArgumentException("Use --check-ext=permanent, decay or off");
    }
  } else if (s.OnOffOrRaise("--sacrifice-verification=", flag, "Use --sacrifice-verification=on or off")) {
    FDisableSacrificeVerification = !flag;
  } else if (s.Has("--singular-neg=")) {
    FSingularNeg = s.Number(0, 0, 3);
  } else if (s.Has("--singular-neg-cut=")) {
    FSingularNegCut = s.Number(0, 0, 3);
  } else if (s.Is("--improving4")) {
    FImproving4 = true;
  } else if (s.Has("--pawn-ext=")) {
    FPawnExtension = !s.ValueIs("off");
  } else if (s.Has("--lmr-veto=")) {
    FLmrVetoes = !s.ValueIs("off");
  } else if (s.Has("--lmr-killer=")) {
    FLmrKiller = s.ValueIs("on");
  } else if (s.Has("--lmp-pawn=")) {
    FLmpPawnExempt = !s.ValueIs("off");
  } else if (s.Has("--kz2-lmr=")) {
    FKz2Lmr = !s.ValueIs("off");
  } else if (s.Has("--root-terms=")) {
    FRootTerms = !s.ValueIs("off");
  } else if (s.Has("--nmp-verify=")) {
    FNmpVerify = s.ValueIs("on");
  } else if (s.Has("--order-tiers=")) {
    FOrderTiers = !s.ValueIs("off");
  } else if (s.Has("--sfd-on=")) {
    SelectiveFeatureEnableMaskForTest = static_cast<uint32_t>(s.Number(0, MinInt32, MaxInt32));
  } else if (s.Has("--sfd-off=")) {
    SelectiveFeatureDisableMaskForTest = static_cast<uint32_t>(s.Number(0, MinInt32, MaxInt32));
  } else if (s.Is("--no-singular")) {
    EnableSingularExtensions = false;
  } else if (s.Has("--singular-depth=")) {
    SingularMinDepth = s.Number(SingularMinDepth, 4, 16);
  } else if (s.Has("--singular-double=")) {
    SingularDoubleMargin = s.Number(SingularDoubleMargin, 0, 200);
  } else if (s.Has("--singular-margin=")) {
    SingularMarginPerDepth = s.Number(SingularMarginPerDepth, 1, 8);
  } else if (s.Has("--search-nodes=")) {
    int64_t nodes = 0;
    ReadDecimal(s.Value, nodes, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    FSearchNodeLimit = std::max<int64_t>(nodes, 0);
  } else if (s.Has("--threads=")) {
    SetThreadCount(s.Number(1, MinInt32, MaxInt32));
  }
}

void TEngine::ReadTuningSwitch(const std::string& argument) {
  struct TTuning {
    const char* Name;
    int TEngine::*Field;
    int Minimum, Maximum;
  };
  static constexpr TTuning Tunings[] = {
      {"--tune-rfp-margin=", &TEngine::TuneRfpMargin, 20, 300},
      {"--tune-razor-margin=", &TEngine::TuneRazorMargin, 100, 800},
      {"--tune-rfp-bias=", &TEngine::TuneRfpBias, 0, 100},
      {"--tune-fp-margin=", &TEngine::TuneFpMargin, 20, 300},
      {"--tune-lmr-base=", &TEngine::TuneLmrBase, 0, 250},
      {"--tune-lmr-divisor=", &TEngine::TuneLmrDivisor, 100, 600},
      {"--tune-asp-window=", &TEngine::TuneAspirationWindow, 5, 200},
      {"--tune-nmp-base=", &TEngine::TuneNullMoveBase, 1, 6},
  };
  TSwitchReader s(argument);
  for (const TTuning& tuning : Tunings) {
    if (s.Has(tuning.Name)) {
      this->*tuning.Field = s.Number(this->*tuning.Field, tuning.Minimum, tuning.Maximum);
      return;
    }
  }
  DebugLog("Unknown tuning option ignored: " + argument);
}

void TEngine::ReadGlobalSwitches(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    TSwitchReader s(argument);
    if (s.Has("--asymmetric-") || s.Has("--root-diversification=")) {
      const size_t equals = argument.find('=');
      if (equals == std::string::npos ||
          !SetSmpOption(argument.substr(2, equals - 2), argument.substr(equals + 1))) {
        throw EArgumentException("Invalid SMP option: " + argument);
      }
    } else if (s.Is("--no-book")) {
      FBookEnabled = false;
    } else if (s.Has("--hash=")) {
      int64_t megabytes = 0;
      if (!ReadDecimal(s.Value, megabytes, MinInt32, MaxInt32)) {
        throw std::invalid_argument(fmt::format("'{}' is not a valid integer value", s.Value));
      }
      SetHashSize(static_cast<int>(megabytes));
    }
  }
}

void TEngine::OpenLeafDump(const std::string& folder) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  std::random_device random;
  path += fmt::format("leaves_{:08X}.txt", random());
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("Cannot create the leaf dump file " + path);
  FLeafDumpFile.reset(file);
  FLeafDumpActive = true;
}
