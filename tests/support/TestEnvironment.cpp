/*
 * Gives a test process its own home folder and some small file and process helpers. The first call
 * that needs the home creates it, points HOME at it and registers its removal at exit; later calls
 * reuse the path kept in g_home. Temporary folders are made inside it and so disappear with it.
 */
#include "TestEnvironment.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {
std::string g_home;
}

std::string PrepareTestHome() {
  if (!g_home.empty()) return g_home;
  // mkdtemp replaces the six X characters in place, so it needs a writable string that ends in
  // them.
  std::string pattern = (std::filesystem::temp_directory_path() / "vessick-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a test home folder");
  g_home = pattern;
  setenv("HOME", g_home.c_str(), 1);
  std::atexit([] {
    // The error code overload keeps a failed removal from throwing inside an exit handler, which
    // would end the process through terminate.
    std::error_code ignored;
    std::filesystem::remove_all(g_home, ignored);
  });
  return g_home;
}

std::string MakeTempFolder(const std::string& stem) {
  std::string pattern = (std::filesystem::path(PrepareTestHome()) / (stem + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  return pattern;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TestExecutableFolder() { return std::filesystem::canonical("/proc/self/exe").parent_path().string(); }

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> FilesMisjudgedBySave(const std::string& folder,
                                              const std::vector<std::pair<std::string, bool>>& files,
                                              const std::function<void()>& save) {
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of the statement, so the files are complete before save
  // runs.
  for (const auto& [name, left] : files) std::ofstream(std::filesystem::path(folder) / name) << "x";
  save();
  std::vector<std::string> misjudged;
  for (const auto& [name, left] : files) {
    if (std::filesystem::exists(std::filesystem::path(folder) / name) != left) misjudged.push_back(name);
  }
  return misjudged;
}

int EndedProcessId() {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot start a child process");
  // _exit skips the exit handlers; a plain exit would remove the test home while the parent still
  // uses it.
  if (child == 0) _exit(0);
  // Until it is waited for, an ended child remains as a zombie whose id still counts as existing.
  waitpid(child, nullptr, 0);
  return child;
}
