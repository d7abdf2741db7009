/*
 * Checks that game files are decoded to UTF-8, read whole, and written completely or not at all.
 * Reading and writing return a bool and put the reason for a failure in a string, so the tests
 * provoke failures with missing paths and with folders in place of files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"
#include "U_TextFiles.h"

namespace {

namespace fs = std::filesystem;

TEST(TextFiles, AreDecodedByTheirMarkElseUtf8ElseWindows1252) {
  // The lone E9 byte is not valid UTF-8, so that whole text is taken as Windows-1252, where 80 is
  // the euro sign. The surrogates D834 DD1E combine to U+1D11E, four bytes in UTF-8. Explicit
  // lengths keep the zero bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"[White \"Ren\xC3\xA9\"]", "[White \"Ren\xC3\xA9\"]"},
      {"\xEF\xBB\xBF[White \"Ren\xC3\xA9\"]", "[White \"Ren\xC3\xA9\"]"},
      {"[White \"Ren\xE9\"] \x80", "[White \"Ren\xC3\xA9\"] \xE2\x82\xAC"},
      {std::string("\xFF\xFE[\0R\0\xE9\0\x34\xD8\x1E\xDD", 12), "[R\xC3\xA9\xF0\x9D\x84\x9E"},
      {std::string("\xFE\xFF\0[\0\xE9", 6), "[\xC3\xA9"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(DecodeGameFile(bytes), text);
}

TEST(TextFiles, AreReadWholeOrGiveTheReason) {
  const std::string folder = MakeTempFolder("read");
  const std::string file = folder + "/game.pgn";
  // A zero byte, a CR LF and 100011 bytes in all show that reading neither stops early nor
  // converts line ends.
  const std::string bytes = std::string("1. e4\0 e5\r\n", 11) + std::string(100000, 'x');
  std::ofstream(file, std::ios::binary) << bytes;
  std::string read, error;
  ASSERT_TRUE(ReadFileWhole(file, read, error)) << error;
  EXPECT_EQ(read, bytes);

  read = "kept";
  // POSIX systems can open a folder for reading and fail only at the read, so this needs its own
  // case. On failure the earlier content of the output string stays.
  for (const std::string& path : {folder + "/missing.pgn", folder}) {
    error.clear();
    EXPECT_FALSE(ReadFileWhole(path, read, error)) << path;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read, "kept");
  }
}

TEST(TextFiles, AreWrittenWholeOrNotAtAll) {
  const std::string folder = MakeTempFolder("write");
  const std::string file = folder + "/game.pgn";
  std::string error;
  ASSERT_TRUE(WriteFileWhole(file, "old", error)) << error;
  ASSERT_TRUE(WriteFileWhole(file, "new text", error)) << error;
  EXPECT_EQ(ReadWholeFile(file), "new text");

  // A folder where the file should go, and a folder that does not exist.
  fs::create_directory(folder + "/taken.pgn");
  for (const std::string& path : {folder + "/taken.pgn", folder + "/missing/game.pgn"}) {
    error.clear();
    EXPECT_FALSE(WriteFileWhole(path, "lost", error)) << path;
    EXPECT_FALSE(error.empty());
  }
  // Folder order is unspecified, hence the sort. A leftover temporary would appear as a third
  // name.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, std::vector<std::string>({"game.pgn", "taken.pgn"}));
  EXPECT_TRUE(fs::is_empty(folder + "/taken.pgn"));
}

}  // namespace
