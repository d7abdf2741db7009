/*
 * Composes the text that names the conditions a review is computed under: the running executable,
 * the network file and the options that shape the search. CurrentAnalysisEnvironment gathers the
 * file facts, AnalysisSignature joins them with the options in a fixed order, and
 * TReviewAnalyser::Signature does both in one call. The executable's date and size are read once
 * per process, while the network file's time is read again on each call.
 */
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "U_NNUE.h"
#include "U_ReviewAnalysis.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* ExecutablePath = "/proc/self/exe";
// Kept when the executable's time cannot be read, so that its signature stays stable.
constexpr const char* PlaceholderDate = "197001010000";

// Pads on the left with zeros up to width and never cuts a longer number: 7 at width 2 becomes 07,
// and 2024 at width 2 stays 2024. The 24 bytes hold any 64-bit value, whose longest form has 20
// characters.
void AppendNumber(std::string& text, int64_t value, int width = 0) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  for (int pad = width - static_cast<int>(result.ptr - buffer); pad > 0; --pad) text += '0';
  text.append(buffer, result.ptr);
}

// "yyyymmddhhnn", with seconds "yyyymmddhhnnss", in local time; empty when unreadable.
std::string TimeText(const fs::path& path, bool withSeconds) {
  std::error_code error;
  const fs::file_time_type written = fs::last_write_time(path, error);
  if (error) return {};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return {};
  std::string text;
  // The C calendar counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 give
  // 202401.
  AppendNumber(text, local.tm_year + 1900, 4);
  for (const int part : {local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min}) AppendNumber(text, part, 2);
  if (withSeconds) AppendNumber(text, local.tm_sec, 2);
  return text;
}

// Both read once; two workers asking first at once compute the same value.
const std::string& ExecutableDate() {
  static const std::string date = [] {
    std::string text = TimeText(ExecutablePath, false);
    return text.empty() ? std::string(PlaceholderDate) : text;
  }();
  return date;
}

int64_t ExecutableSize() {
  static const int64_t size = [] {
    std::error_code error;
    const auto bytes = fs::file_size(ExecutablePath, error);
    return error ? int64_t{0} : static_cast<int64_t>(bytes);
  }();
  return size;
}

}  // namespace

std::string FileTimeText(const std::string& path) { return TimeText(path, true); }

TAnalysisEnvironment CurrentAnalysisEnvironment() {
  TAnalysisEnvironment environment;
  environment.ExecutableDate = ExecutableDate();
  environment.ExecutableSize = ExecutableSize();
  // Without a network path the three net fields keep their defaults.
  if (!NnueNetPath.empty()) {
    environment.NetName = fs::path(NnueNetPath).filename().string();
    environment.NetSize = NnueNetSize;
    environment.NetTime = FileTimeText(NnueNetPath);
  }
  return environment;
}

std::string AnalysisSignature(const TReviewOptions& options, const TAnalysisEnvironment& environment) {
  // The resolved budget is written because a preset leaves NodesPerPosition at 0, which would not
  // tell presets apart.
  const int64_t nodes = ReviewNodes(options);
  std::string text = "exe=" + environment.ExecutableDate + "/";
  AppendNumber(text, environment.ExecutableSize);
  text += " net=" + environment.NetName + "/";
  AppendNumber(text, environment.NetSize);
  text += "/" + environment.NetTime + " nodes=";
  AppendNumber(text, nodes);
  text += " multipv=";
  AppendNumber(text, options.MultiPV);
  text += " pv=";
  AppendNumber(text, options.MaxPVPlies);
  text += " repro=";
  AppendNumber(text, options.Reproducible ? 1 : 0);
  text += " back=";
  AppendNumber(text, options.Backwards ? 1 : 0);
  return text;
}

std::string TReviewAnalyser::Signature(const TReviewOptions& options) {
  return AnalysisSignature(options, CurrentAnalysisEnvironment());
}
