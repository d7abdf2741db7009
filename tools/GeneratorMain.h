// The command line shared by the resource generators:
//
//   TOOL SOURCE OUTPUT           writes what SOURCE gives to OUTPUT
//   TOOL --check SOURCE OUTPUT   exit 0 when OUTPUT already holds exactly that
//
// Exit codes: 0 success, 1 failure, 2 usage, 77 when SOURCE is missing.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadGeneratorFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Build answers the output for the source's text, or nothing when the
// source is not in its expected form (it says why on standard error).
inline int RunGenerator(int argc, char** argv, const std::string& tool,
                        const std::function<std::optional<std::string>(const std::string&)>& build) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool check = args.size() == 3 && args[0] == "--check";
  if (!check && args.size() != 2) {
    std::cerr << "usage: " << tool << " SOURCE OUTPUT | " << tool << " --check SOURCE OUTPUT\n";
    return 2;
  }
  const std::string& sourcePath = args[check ? 1 : 0];
  const std::string& outputPath = args[check ? 2 : 1];
  if (!std::filesystem::exists(sourcePath)) {
    std::cerr << "no source at " << sourcePath << "\n";
    return 77;
  }
  const std::optional<std::string> output = build(ReadGeneratorFile(sourcePath));
  if (!output) return 1;
  if (check) {
    const bool same = ReadGeneratorFile(outputPath) == *output;
    std::cerr << outputPath << (same ? " matches its source\n" : " differs from what its source gives\n");
    return same ? 0 : 1;
  }
  std::ofstream out(outputPath, std::ios::binary);
  out << *output;
  return out ? 0 : 1;
}
