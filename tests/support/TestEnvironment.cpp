#include "TestEnvironment.h"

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
  std::string pattern = (std::filesystem::temp_directory_path() / "vessick-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a test home folder");
  g_home = pattern;
  setenv("HOME", g_home.c_str(), 1);
  std::atexit([] {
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
