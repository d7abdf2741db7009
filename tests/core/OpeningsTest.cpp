/*
 * Checks how opening names are read from tab-separated text, loaded on first use and found for a
 * list of moves. The table maps moves joined by blanks to a name, so a lookup can shorten the game
 * until a listed line fits. The last test replays the shipped table through the rule functions,
 * tying its contents to legal play.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "RulesFixture.h"
#include "U_Openings.h"

TEST(OpeningTable, ReadsLinesAndSkipsWhatIsNoLine) {
  const std::string text =
      "\xEF\xBB\xBF"
      "A00 First\te2e4\r\n"
      "no tab here\n"
      "\tg1f3\n"
      "B00 Second\te2e4 e7e5 g1f3\n"
      "C00 Again\te2e4\n"
      "D00 Last\td2d4 d7d5";
  const TOpeningTable table = ParseOpeningTable(text);
  // A carriage return left on a key would make a fourth entry. e2e4 is listed twice and the later
  // name wins; the last line counts without a line end.
  EXPECT_EQ(table.Names.size(), 3u);
  EXPECT_EQ(table.Names.at("e2e4"), "C00 Again");
  EXPECT_EQ(table.Names.at("e2e4 e7e5 g1f3"), "B00 Second");
  EXPECT_EQ(table.Names.at("d2d4 d7d5"), "D00 Last");
  EXPECT_EQ(table.MaxPlies, 3);
}

TEST(OpeningTable, LoadsOnceWhenThreadsAskFirstAtOnce) {
  std::atomic<int> loads = 0;
  TLazyOpeningTable table([&] {
    ++loads;
    // Keeps the first load running long enough for the other threads to ask meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::string_view("A00 Only\te2e4\n");
  });
  // Holds all eight threads back until each has been created, so their first calls coincide.
  std::atomic<bool> go = false;
  std::vector<const TOpeningTable*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop goes on changing it.
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      seen[i] = &table.Get();
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(loads, 1);
  for (const TOpeningTable* t : seen) {
    ASSERT_EQ(t, seen[0]);
    EXPECT_EQ(t->Names.at("e2e4"), "A00 Only");
  }
}

TEST(OpeningName, LongestListedPrefixWithinMaxPlies) {
  const std::vector<std::string> vanGeet = {"b1c3", "g8f6", "g1f3"};
  EXPECT_EQ(OpeningName(vanGeet, 10), "A00 Van Geet: 1...Nf6 2.Nf3");
  EXPECT_EQ(OpeningName(vanGeet, 2), "A00 Van Geet: 1...Nf6");
  EXPECT_EQ(OpeningName(vanGeet, 1), "A00 Van Geet (Dunst) Opening");
  EXPECT_EQ(OpeningName(vanGeet, 0), "");
  const std::vector<std::string> spanish = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "h2h3", "h7h6"};
  // Nothing longer is listed, so the eight plies fall back to the line ending with a7a6.
  EXPECT_EQ(OpeningName(spanish, 100), "C68 Spanish: 3...a6");
  EXPECT_EQ(OpeningName(spanish, 4), "C44 Open Game");
  EXPECT_EQ(OpeningName(spanish, 3), "C40 Open Game");
  EXPECT_EQ(OpeningName({"h2h3", "h7h6", "h3h4"}, 10), "A00 Clemenz Opening");
  EXPECT_EQ(OpeningName({}, 10), "");
}

// Every line of the shipped table: "X99 name<TAB>moves", the moves legal in
// turn from the start position.
TEST(OpeningName, EveryShippedLineIsLegalFromTheStart) {
  const std::string_view text = EcoOpeningsResource();
  ASSERT_FALSE(text.empty());
  ASSERT_TRUE(text.ends_with('\n'));
  EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF"));
  EXPECT_EQ(text.find('\r'), std::string_view::npos);
  const std::regex line("[A-E][0-9]{2} [^\t]+\t([a-h][1-8][a-h][1-8][nbrq]?)( [a-h][1-8][a-h][1-8][nbrq]?)*");
  std::istringstream lines{std::string(text)};
  int count = 0;
  std::string first, last;
  for (std::string entry; std::getline(lines, entry); ++count) {
    ASSERT_TRUE(std::regex_match(entry, line)) << entry;
    TFenPosition position = FromFEN(StartPositionFEN);
    // Starts after the tab, leaving just the moves to split at blanks.
    std::istringstream moves(entry.substr(entry.find('\t') + 1));
    for (std::string move; moves >> move;) {
      TMove legal;
      ASSERT_TRUE(FindLegalMove(position.Board, position.Side, Coord(move), legal)) << entry << ": " << move;
      PlayMove(position.Board, position.Side, legal);
    }
    // Only the first and last codes are kept, to notice a table cut off at either end.
    if (first.empty()) first = entry.substr(0, 3);
    last = entry.substr(0, 3);
  }
  EXPECT_GT(count, 2000);
  EXPECT_EQ(first, "A00");
  EXPECT_EQ(last, "E99");
  EXPECT_EQ(LoadOpeningTable().MaxPlies, 36);
}
