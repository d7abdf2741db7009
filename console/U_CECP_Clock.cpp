/*
 * Reads the arguments of the clock commands and turns them into settings of the global time
 * control. A new time control is configured first and the clock restarted after it, which also
 * forgets the times reported so far. Reported times are kept in milliseconds, with -1 for none, so
 * that they can be bound to the other colour when the engine changes sides. Text that does not
 * parse falls back to zero or leaves the setting as it was.
 */
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "U_CECP.h"
#include "U_TextHelpers.h"
#include "U_TimeControl.h"

namespace {

std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  text = TrimControl(text);
  while (!text.empty()) {
    // The cast keeps bytes above 127 from turning negative, and so into separators, where char is
    // signed.
    size_t end = 0;
    while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ') ++end;
    fields.push_back(text.substr(0, end));
    text = TrimControl(text.substr(end));
  }
  return fields;
}

// A whole number, or the value of the digits the field begins with (0 when
// none); saturates instead of overflowing.
int LeadingInteger(std::string_view field) {
  if (const std::optional<int> value = ParseInteger(field)) return *value;
  int64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') break;
    // The value is at most INT_MAX before each step, so the multiplication cannot overflow 64
    // bits.
    value = std::min<int64_t>(value * 10 + (c - '0'), INT_MAX);
  }
  return static_cast<int>(value);
}

// The whole text must be one number: "1e3" is refused, since the fixed format stops at the "e".
// from_chars also reads "inf" and "nan", hence the test for a finite value.
std::optional<double> ParseDecimal(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Milliseconds of a time given in seconds, rounded half to even and bounded
// like every clock figure.
int64_t RoundedMilliseconds(double seconds) {
  // Bounded before the cast, because converting a double outside the 64-bit range is undefined.
  const double ms = std::clamp(seconds * 1000.0, -static_cast<double>(MaxClockMs), static_cast<double>(MaxClockMs));
  return static_cast<int64_t>(std::nearbyint(ms));
}

}  // namespace

// Plain minutes or minutes:seconds. "5" gives 300000 and "2:30" gives 2 * 60 + 30 = 150 seconds,
// so 150000; a part that does not parse makes the whole time 0.
int64_t ParseLevelBaseTime(std::string_view text) {
  const size_t colon = text.find(':');
  const std::optional<double> minutes = ParseDecimal(text.substr(0, colon));
  if (!minutes) return 0;
  if (colon == std::string_view::npos) return RoundedMilliseconds(*minutes * 60.0);
  const std::optional<double> seconds = ParseDecimal(text.substr(colon + 1));
  if (!seconds) return 0;
  return RoundedMilliseconds(*minutes * 60.0 + *seconds);
}

// Missing fields count as 0. "40 5 0" gives 40 moves in 300000 ms, "0 2 12" gives 120000 ms with
// 12000 ms added per move, and "0 5 0" gives sudden death.
void ConfigureLevel(TChessTimeControl& clock, std::string_view args) {
  const std::vector<std::string_view> fields = SplitFields(args);
  const int moves = fields.empty() ? 0 : LeadingInteger(fields[0]);
  const int64_t base = fields.size() > 1 ? ParseLevelBaseTime(fields[1]) : 0;
  const std::optional<double> incrementSeconds = fields.size() > 2 ? ParseDecimal(fields[2]) : std::nullopt;
  const int64_t increment = incrementSeconds ? RoundedMilliseconds(*incrementSeconds) : 0;
  if (moves > 0) {
    clock.ConfigureMovesInTime(moves, std::max<int64_t>(base, 1), std::max<int64_t>(increment, 0));
  } else if (increment > 0) {
    clock.ConfigureFischer(std::max<int64_t>(base, 0), increment);
  } else {
    clock.ConfigureSuddenDeath(std::max<int64_t>(base, 1));
  }
}

void TCECPController::RestartClock() {
  GlobalTimeControl().StartGame(FSideToMove);
  ForgetReportedClocks();
}

void TCECPController::CommandLevel(const std::string& args) {
  ConfigureLevel(GlobalTimeControl(), args);
  RestartClock();
}

void TCECPController::CommandSt(const std::string& args) {
  const std::optional<int> seconds = ParseInteger(TrimControl(args));
  if (!seconds) return;
  GlobalTimeControl().ConfigureFixedPerMove(std::max<int64_t>(*seconds, 1) * 1000);
  RestartClock();
}

void TCECPController::CommandSd(const std::string& args) {
  const std::optional<int> depth = ParseInteger(TrimControl(args));
  if (depth) FSearchDepthLimit = std::clamp(*depth, 1, 63);
}

void TCECPController::CommandTime(const std::string& args) { ReportClock(args, FReportedOwnMs); }

void TCECPController::CommandOtim(const std::string& args) { ReportClock(args, FReportedOpponentMs); }

void TCECPController::ReportClock(const std::string& args, int64_t& reported) {
  const std::optional<int> centiseconds = ParseInteger(TrimControl(args));
  if (!centiseconds) return;
  // Centiseconds become milliseconds: 12000 gives 120000. A negative report counts as 0, which
  // keeps it apart from the -1 that means no report.
  reported = std::max<int64_t>(*centiseconds, 0) * 10;
  ApplyReportedClocks();
}

// The protocol's "time" is always the engine's clock and "otim" always the
// opponent's. When a report arrives before the engine's colour is settled
// (xboard sends them before "go"), it is bound again once the colour is known.
void TCECPController::ApplyReportedClocks() {
  // With no engine side set, the side to move stands in for it.
  const int own = FEngineSide != 0 ? FEngineSide : FSideToMove;
  TChessTimeControl& clock = GlobalTimeControl();
  if (FReportedOwnMs >= 0) clock.SetRemainingTime(own, FReportedOwnMs);
  if (FReportedOpponentMs >= 0) clock.SetRemainingTime(-own, FReportedOpponentMs);
  WriteClockRecord();
}

void TCECPController::ForgetReportedClocks() { FReportedOwnMs = FReportedOpponentMs = -1; }

void TCECPController::TakeEngineSide(int side) {
  FForceMode = false;
  const bool changed = FEngineSide != side;
  // Set before the reports are applied again, as ApplyReportedClocks reads it to choose the
  // colour.
  FEngineSide = side;
  if (changed && (FReportedOwnMs >= 0 || FReportedOpponentMs >= 0)) ApplyReportedClocks();
}
