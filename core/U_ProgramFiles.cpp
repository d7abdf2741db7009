/*
 * Finds the program's resources relative to its executable and appends trace lines to a log under
 * the user's home. FindResourcePath tries candidates in a fixed order and hands back a path even
 * when none exists, so a missing file shows when the caller opens it. TraceLog needs no set-up
 * call: it checks the command line each time and opens and closes the log for each line.
 */
#include "U_ProgramFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "U_CommandLine.h"
#include "U_Platform.h"
#include "U_TextHelpers.h"

namespace fs = std::filesystem;

std::string LoadedNnuePath;

namespace {

// Resolves ".." on the text alone, without following links, so the path need not exist.
std::string Expanded(const fs::path& path) { return fs::absolute(path).lexically_normal().string(); }

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

}  // namespace

std::string FindResourcePath(const std::string& name) {
  const fs::path executableDir = ExecutableDir();
  const std::string bundled = Expanded(executableDir / ".." / "Resources" / name);
  if (Exists(bundled)) return bundled;
  fs::path dir = executableDir;
  for (int level = 0; level < 4; ++level) {
    const std::string candidate = Expanded(dir / name);
    if (Exists(candidate)) return candidate;
    dir = Expanded(dir / "..");
  }
  return (executableDir / name).string();
}

bool IsTraceSwitch(std::string_view argument) {
  return SameTextAscii(argument, "-trace") || SameTextAscii(argument, "--trace");
}

void TraceLog(const std::string& msg) {
  const std::vector<std::string> arguments = CommandLineArguments();
  if (std::none_of(arguments.begin(), arguments.end(), [](const std::string& a) { return IsTraceSwitch(a); })) return;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(DocumentsFilePath("trace.log").c_str(), "ab"),
                                                             &std::fclose);
  if (!file) return;
  const std::string line = LocalTimeText(false) + " " + msg + "\n";
  std::fwrite(line.data(), 1, line.size(), file.get());
}

std::string DocumentsFilePath(const std::string& fileName) {
  // Without HOME the path is relative to the current folder.
  const char* home = std::getenv("HOME");
  return (fs::path(home ? home : "") / "Documents" / fileName).string();
}
