/*
 * Splits a regular file's bytes at LF and drops one CR before it, without decoding the text.
 */
#include "U_TextFile.h"

#include <filesystem>
#include <fstream>

bool ReadTextLines(const std::string& fileName, std::vector<std::string>& lines) {
  lines.clear();
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) return false;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  // The loop ends at the end of the file and on a read error alike; bad tells them apart.
  return !in.bad();
}
