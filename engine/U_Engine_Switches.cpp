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
  // The result is stored only on success, so a caller can preset its default in value and ignore
  // the returned flag, as Number and the node limit do.
  const char* first = text.data();
  const char* last = first + text.size();
  // std::from_chars accepts a minus sign but no plus, so the plus is stepped over by hand. The
  // digit test then turns away "+-5", which would otherwise be read as -5.
  if (first != last && *first == '+') {
    ++first;
    if (first == last || *first < '0' || *first > '9') return false;
  }
  int64_t parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  // Trailing text such as "12x" leaves end short of last; an empty text and a number too large for
  // 64 bits come back as errors.
  if (error != std::errc() || end != last || parsed < minimum || parsed > maximum) return false;
  value = parsed;
  return true;
}

// Both limits are 64-bit so that a value such as 3000000000 is compared before it is narrowed to
// int.
constexpr int64_t MinInt32 = std::numeric_limits<int32_t>::min();
constexpr int64_t MaxInt32 = std::numeric_limits<int32_t>::max();

}  // namespace

// One argument under test, with the value after the last prefix that matched.
class TEngine::TSwitchReader {
 public:
  explicit TSwitchReader(const std::string& argument) : Argument(argument) {}

  // A reference, so the string must outlive the reader; each caller builds the reader on the stack
  // beside an argument that does.
  const std::string& Argument;
  std::string Value;

  bool Is(std::string_view text) const { return SameTextAscii(Argument, text); }

  // Value keeps the case of the argument and is empty when nothing follows the prefix. A prefix
  // that does not match leaves the earlier Value in place.
  bool Has(std::string_view prefix) {
    if (!StartsWithTextAscii(Argument, prefix)) return false;
    Value = Argument.substr(prefix.size());
    return true;
  }

  bool ValueIs(std::string_view text) const { return SameTextAscii(Value, text); }

  // The two exact switches prefix + "on" and prefix + "off".
  bool OnOff(std::string_view prefix, bool& field) {
    // False means either that the prefix is absent or that another value follows it; field is
    // unchanged in both cases, so the caller can still try the same prefix with a different
    // reading.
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
    // OnOff has just failed, so a prefix that matches here must carry some other value.
    if (Has(prefix)) throw EArgumentException(message);
    return false;
  }

  // The value as an integer, valueDefault when unreadable, then clamped.
  int Number(int valueDefault, int minimum, int maximum) const {
    // The default goes through the clamp too. With default 100 and range 25..400, "900" gives 400
    // and "abc" gives 100; "3000000000" also gives 100, not 400, because a number outside 32 bits
    // counts as unreadable.
    int64_t value = valueDefault;
    ReadDecimal(Value, value, MinInt32, MaxInt32);
    return static_cast<int>(std::clamp<int64_t>(value, minimum, maximum));
  }

  std::string OnOrOffMessage() const { return Argument + ": use =on or =off"; }
};

void TEngine::ReadPrioritySwitches(const std::vector<std::string>& arguments) {
  // Set afresh on each call, so the outcome depends on these arguments alone; the priority is
  // applied once, after the whole list has been seen.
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
    // Tuning switches are taken out before the general reader because only they may have their
    // value in the next argument.
    if (StartsWithTextAscii(argument, "--tune-")) {
      // "--tune-name value" reads as "--tune-name=value"; the value is still
      // read as an argument of its own afterwards.
      const bool joined = argument.find('=') == std::string::npos;
      // A tuning switch at the end of the list with no value becomes "--tune-name=", whose empty
      // value is unreadable and keeps the current setting within its bounds.
      ReadTuningSwitch(joined ? argument + "=" + (i + 1 < arguments.size() ? arguments[i + 1] : "") : argument);
      continue;
    }
    TSwitchReader s(argument);
    ReadSearchSwitch(s);
  }
  // Runs once after the loop, when the offset switches have been stored whatever their order on
  // the command line.
  UpdateEvalOffsets();
}

// True means that an entry consumed the argument. False sends ReadSearchSwitch on to its own
// tests, also for a kOnOff entry that met a value other than on or off.
bool TEngine::ReadTableSwitch(TSwitchReader& s) {
  enum TKind {
    kSetTrue,      // exact; the field becomes True
    kSetFalse,     // exact; the field becomes False
    kOnOff,        // prefix + "on" / "off"; other values are left to others
    kOnOffRaise,   // as kOnOff; any other value raises Message (the argument's own text when null)
    kValueOn,      // prefix; True only for the value "on"
    kValueNotOff,  // prefix; False only for the value "off"
    kNumber,       // prefix; the value, Default when unreadable, clamped
    kNumberOrSame  // as kNumber with the field's value as the default
  };
  struct TSwitch {
    const char* Name;
    TKind Kind;
    // Kind decides which member pointer is followed: the on/off and exact kinds use Flag, the two
    // number kinds use Number. The other one stays null, so an entry whose kind and pointer
    // disagree would dereference a null member pointer.
    bool TEngine::*Flag = nullptr;
    int TEngine::*Number = nullptr;
    // Default is not read for kNumberOrSame; the 0 in those rows only fills the position.
    int Default = 0, Minimum = 0, Maximum = 0;
    const char* Message = nullptr;
  };
  static constexpr int MaxInt = std::numeric_limits<int32_t>::max();
  // Each prefix name ends in "=", which keeps longer names apart: "--singular-neg=" cannot catch
  // "--singular-neg-cut=2". The exact "--tt-first" and the prefix "--tt-first=" can share a stem
  // for the same reason.
  static constexpr TSwitch Switches[] = {
      {"--legacy-movegen", kSetFalse, &TEngine::UseBitboardMoveGeneration},
      {"--no-aspiration", kSetFalse, &TEngine::UseAspirationWindows},
      {"--no-pvs", kSetFalse, &TEngine::UsePrincipalVariationSearch},
      {"--correction-history", kSetTrue, &TEngine::FUseCorrectionHistory},
      {"--no-correction-history", kSetFalse, &TEngine::FUseCorrectionHistory},
      {"--correction-history=", kOnOffRaise, &TEngine::FUseCorrectionHistory, nullptr, 0, 0, 0,
       "Use --correction-history=on or off"},
      {"--history-lmr=", kOnOffRaise, &TEngine::FUseHistoryLMR, nullptr, 0, 0, 0, "Use --history-lmr=on or off"},
      {"--tt-first", kSetTrue, &TEngine::FUseTTFirst},
      {"--no-tt-first", kSetFalse, &TEngine::FUseTTFirst},
      {"--tt-first=", kOnOffRaise, &TEngine::FUseTTFirst, nullptr, 0, 0, 0, "Use --tt-first=on or off"},
      {"--probcut=", kOnOffRaise, &TEngine::FUseProbCut},
      {"--razor=", kOnOff, &TEngine::FUseRazoring},
      {"--tb-probe-ply=", kNumber, nullptr, &TEngine::FTbProbePly, 1, 1, 32},
      {"--rule50-scale=", kValueOn, &TEngine::FRule50Scale},
      {"--imb-caution=", kNumber, nullptr, &TEngine::FImbCaution, 0, 0, 300},
      {"--tb-convert=", kValueNotOff, &TEngine::FTbConvert},
      {"--tb-material=", kValueOn, &TEngine::FTbMaterial},
      {"--tb-clock=", kNumber, nullptr, &TEngine::FTbClockGuard, 0, 0, 100},
      {"--capt-malus=", kValueOn, &TEngine::FUseCaptureMalus},
      {"--capt-lmr=", kValueOn, &TEngine::FUseCaptureLMR},
      {"--tm-faillow=", kValueOn, &TEngine::FFailLowTime},
      {"--partial-root=", kValueOn, &TEngine::FPartialRootMove},
      {"--cutnode=", kOnOffRaise, &TEngine::FUseCutNode},
      {"--conthist2=", kOnOffRaise, &TEngine::FUseContinuation2},
      {"--nonpawn-correction=", kOnOffRaise, &TEngine::FUseNonPawnCorrection},
      {"--eval-scale=", kOnOffRaise, &TEngine::FUseEvalScale},
      {"--lmr-frac=", kOnOffRaise, &TEngine::FUseFractionalLMR},
      {"--lmr-hist=", kOnOffRaise, &TEngine::FUseContinuousLMRHistory},
      {"--eval-offset=", kNumber, nullptr, &TEngine::FEvalOffset, 0, -300, 300},
      {"--eval-offset-sites=", kNumber, nullptr, &TEngine::FEvalOffsetSites, 0, 0, 15},
      {"--dump-leaves-every=", kNumber, nullptr, &TEngine::FLeafDumpEvery, 10000, 1, MaxInt},
      {"--smp-stats=", kOnOffRaise, &TEngine::FSmpStatsEnabled, nullptr, 0, 0, 0, "Use --smp-stats=on or off"},
      {"--tm-scale=", kNumber, nullptr, &TEngine::FTimeScalePercent, 100, 25, 400},
      {"--singular-neg=", kNumber, nullptr, &TEngine::FSingularNeg, 0, 0, 3},
      {"--singular-neg-cut=", kNumber, nullptr, &TEngine::FSingularNegCut, 0, 0, 3},
      {"--improving4", kSetTrue, &TEngine::FImproving4},
      {"--pawn-ext=", kValueNotOff, &TEngine::FPawnExtension},
      {"--lmr-veto=", kValueNotOff, &TEngine::FLmrVetoes},
      {"--lmr-killer=", kValueOn, &TEngine::FLmrKiller},
      {"--lmp-pawn=", kValueNotOff, &TEngine::FLmpPawnExempt},
      {"--kz2-lmr=", kValueNotOff, &TEngine::FKz2Lmr},
      {"--root-terms=", kValueNotOff, &TEngine::FRootTerms},
      {"--nmp-verify=", kValueOn, &TEngine::FNmpVerify},
      {"--order-tiers=", kValueNotOff, &TEngine::FOrderTiers},
      {"--no-singular", kSetFalse, &TEngine::EnableSingularExtensions},
      {"--singular-depth=", kNumberOrSame, nullptr, &TEngine::SingularMinDepth, 0, 4, 16},
      {"--singular-double=", kNumberOrSame, nullptr, &TEngine::SingularDoubleMargin, 0, 0, 200},
      {"--singular-margin=", kNumberOrSame, nullptr, &TEngine::SingularMarginPerDepth, 0, 1, 8},
  };
  for (const TSwitch& w : Switches) {
    // A continue inside this switch moves the loop on to the next table entry; a return ends the
    // search for this argument.
    switch (w.Kind) {
      case kSetTrue:
      case kSetFalse:
        if (!s.Is(w.Name)) continue;
        this->*w.Flag = w.Kind == kSetTrue;
        return true;
      case kOnOff:
        if (s.OnOff(w.Name, this->*w.Flag)) return true;
        continue;
      case kOnOffRaise:
        // Without a Message the text is built from the argument, so "--probcut=maybe" raises
        // "--probcut=maybe: use =on or =off".
        if (s.OnOffOrRaise(w.Name, this->*w.Flag, w.Message != nullptr ? w.Message : s.OnOrOffMessage())) return true;
        continue;
      case kValueOn:
      case kValueNotOff:
        if (!s.Has(w.Name)) continue;
        // The two kinds differ in what an unexpected value does: "--tb-material=1" stores False,
        // while "--pawn-ext=0" stores True.
        this->*w.Flag = w.Kind == kValueOn ? s.ValueIs("on") : !s.ValueIs("off");
        return true;
      case kNumber:
      case kNumberOrSame:
        if (!s.Has(w.Name)) continue;
        // For kNumberOrSame an unreadable value keeps the field, still clamped:
        // "--singular-depth=x" leaves a depth of 8 at 8.
        this->*w.Number = s.Number(w.Kind == kNumber ? w.Default : this->*w.Number, w.Minimum, w.Maximum);
        return true;
    }
  }
  return false;
}

// The switches whose effect is more than one field taking a value.
void TEngine::ReadSearchSwitch(TSwitchReader& s) {
  // The table goes first; what it declines runs down the chain below, and an argument that matches
  // nothing there passes without an error.
  if (ReadTableSwitch(s)) return;
  bool flag = false;
  if (s.Has("--nnue-scale=")) {
    // Process-wide and read by searching threads: written only on a change.
    const int scale = s.Number(400, 50, 1600);
    if (NnueOutputScale != scale) NnueOutputScale = scale;
  } else if (s.Has("--eval-offset-qeven=")) {
    FEvalOffsetQ[0] = s.Number(0, -300, 300);
  } else if (s.Has("--eval-offset-qodd=")) {
    FEvalOffsetQ[1] = s.Number(0, -300, 300);
  } else if (s.Has("--dump-leaves=")) {
    OpenLeafDump(s.Value);
  } else if (s.Has("--eval-offset-root=")) {
    const int v = s.Number(0, -300, 300);
    // One number sets a pair with opposite signs: 25 stores 25 and -25.
    FOffRoot = {v, -v};
  } else if (s.Has("--eval-offset-parity=")) {
    const int v = s.Number(0, -300, 300);
    FOffParity = {v, -v};
  } else if (s.OnOff("--smp-skip=", FUseSmpSkip)) {
    // The word form is tried before the numeric form of the same prefix. "on" means step 2 and
    // "off" step 1; any other value falls to the next branch.
    FSmpStep = FUseSmpSkip ? 2 : 1;
  } else if (s.Has("--smp-skip=")) {
    FSmpStep = s.Number(1, 1, 4);
    // The flag follows the step, so the two agree whichever form was used: "3" gives step 3 and
    // on, while "1" or unreadable text gives step 1 and off.
    FUseSmpSkip = FSmpStep > 1;
  } else if (s.Is("--smp-debug")) {
    SmpDebugOutput = true;
  } else if (s.Has("--check-ext=")) {
    // Two flags hold three settings, and a word outside the three raises instead of being passed
    // over.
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
    // The field has the opposite sense of the switch, so the value is read into flag and inverted.
    FDisableSacrificeVerification = !flag;
  } else if (s.Has("--sfd-on=")) {
    // The number is read as signed and its bits are kept: -1 sets all 32 bits. The top bit needs a
    // negative number, since 2147483648 is out of range and reads as 0.
    SelectiveFeatureEnableMaskForTest = static_cast<uint32_t>(s.Number(0, MinInt32, MaxInt32));
  } else if (s.Has("--sfd-off=")) {
    SelectiveFeatureDisableMaskForTest = static_cast<uint32_t>(s.Number(0, MinInt32, MaxInt32));
  } else if (s.Has("--search-nodes=")) {
    int64_t nodes = 0;
    // Read directly because Number stops at 32 bits. Unreadable text leaves 0, and a negative
    // count becomes 0 as well.
    ReadDecimal(s.Value, nodes, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    FSearchNodeLimit = std::max<int64_t>(nodes, 0);
  } else if (s.Has("--threads=")) {
    // No range is applied here beyond that of int, so zero and negative counts reach
    // SetThreadCount; unreadable text asks for 1.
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
      // The current setting is the default, so a bad value changes nothing that is within bounds;
      // "--tune-nmp-base=9" stores 6.
      this->*tuning.Field = s.Number(this->*tuning.Field, tuning.Minimum, tuning.Maximum);
      return;
    }
  }
  // An unknown name is only logged, whereas an invalid SMP option raises.
  DebugLog("Unknown tuning option ignored: " + argument);
}

// Arguments take effect one by one, so those before an argument that raises have already been
// applied.
void TEngine::ReadGlobalSwitches(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    TSwitchReader s(argument);
    if (s.Has("--asymmetric-") || s.Has("--root-diversification=")) {
      const size_t equals = argument.find('=');
      // The name is cut without its two dashes: "--asymmetric-x=5" passes "asymmetric-x" and "5".
      // The split is at the first equals sign, which lies beyond both dashes for either prefix, so
      // equals - 2 cannot wrap.
      if (equals == std::string::npos || !SetSmpOption(argument.substr(2, equals - 2), argument.substr(equals + 1))) {
        throw EArgumentException("Invalid SMP option: " + argument);
      }
    } else if (s.Is("--no-book")) {
      FBookEnabled = false;
    } else if (s.Has("--hash=")) {
      int64_t megabytes = 0;
      // Unlike the numeric search switches, an unreadable size raises instead of falling back to a
      // default.
      if (!ReadDecimal(s.Value, megabytes, MinInt32, MaxInt32)) {
        throw std::invalid_argument(fmt::format("'{}' is not a valid integer value", s.Value));
      }
      SetHashSize(static_cast<int>(megabytes));
    }
  }
}

void TEngine::OpenLeafDump(const std::string& folder) {
  std::string path = folder;
  // An empty folder stays empty, which puts the file in the current directory instead of the root.
  if (!path.empty() && path.back() != '/') path += '/';
  std::random_device random;
  // Eight random hexadecimal digits make it unlikely that engines sharing a folder pick the same
  // name; mode "w" would empty an existing file.
  path += fmt::format("leaves_{:08X}.txt", random());
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("Cannot create the leaf dump file " + path);
  // Ownership passes to the member only after the null check, so a failed open leaves the earlier
  // file and the active flag as they were.
  FLeafDumpFile.reset(file);
  FLeafDumpActive = true;
}
