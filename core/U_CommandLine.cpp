/*
 * Keeps one process-wide argument list behind a mutex, replaced whole and read as a copy, and
 * compares text without regard to ASCII case.
 */
#include "U_CommandLine.h"

#include <mutex>
#include <utility>

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A local static is built on first use, so static initialisers elsewhere can call in at any time.
std::mutex& ArgumentsLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

void SetCommandLineArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  // Entry 0 is the program name and is skipped.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  SetCommandLineArguments(std::move(arguments));
}

void SetCommandLineArguments(std::vector<std::string> arguments) {
  // Guards the swap alone; the new list was built before the lock.
  std::lock_guard guard(ArgumentsLock());
  Arguments() = std::move(arguments);
}

std::vector<std::string> CommandLineArguments() {
  std::lock_guard guard(ArgumentsLock());
  return Arguments();
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool StartsWithTextAscii(std::string_view text, std::string_view prefix) {
  // An empty prefix matches every text.
  return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}
