#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "EngineProcess.h"
#include "TestEnvironment.h"
#include "U_CECP.h"
#include "U_TextHelpers.h"

namespace {

// "result" hands its arguments to the sync file unchanged, so the RESULT
// records show exactly which lines the engine read.
std::vector<std::string> ResultRecords(const TEngineSession& session) {
  return LinesStartingWith(session.Sync, "RESULT|");
}

}  // namespace

TEST(ConsoleInput, LinesAreSplitAtLineFeedsAndTrimmedAtTheEnd) {
  const std::string syncFile = MakeTempFolder("input") + "/game.sync";
  TEngineProcess engine(BuiltExecutable("VessickEngine"), {"-gui-sync=" + syncFile});
  // Several lines in one write, a carriage return before the line feed,
  // trailing blanks and tabs, a blank line, leading blanks and a word in capitals.
  engine.Send("result 1-0 {mate}\r\nresult 0-1  \t\n   \n  RESULT 1/2-1/2\nquit\n");
  EXPECT_EQ(engine.WaitExit(), 0);
  EXPECT_EQ(LinesStartingWith(ReadLines(syncFile), "RESULT|"),
            (std::vector<std::string>{"RESULT|1-0 {mate}", "RESULT|0-1", "RESULT|1/2-1/2"}));
}

TEST(ConsoleInput, EndOfInputActsAsQuitAndLosesAnUnfinishedLine) {
  const std::string syncFile = MakeTempFolder("input") + "/game.sync";
  TEngineProcess engine(BuiltExecutable("VessickEngine"), {"-gui-sync=" + syncFile});
  engine.Send("result 1-0\nresult 0-1");
  engine.CloseInput();
  EXPECT_EQ(engine.WaitExit(), 0);
  EXPECT_EQ(ReadLines(syncFile), (std::vector<std::string>{"RESULT|1-0", "CECP|QUIT"}));
}

TEST(ConsoleInput, VeryLongLineIsCutAtACharacterBoundary) {
  // "é" takes two bytes; after "result " (7 bytes) the cut at 65536 bytes falls
  // inside one, which must be dropped whole.
  std::string accents;
  for (int i = 0; i < 100000; ++i) accents += "\xC3\xA9";
  const TEngineSession session =
      RunEngineSession({"result " + accents, "result " + std::string(1 << 20, 'x'), "ping 1", "result ok"});
  EXPECT_EQ(session.ExitCode, 0);
  EXPECT_EQ(session.Output, std::vector<std::string>{"pong 1"});
  const std::vector<std::string> results = ResultRecords(session);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0], "RESULT|" + accents.substr(0, 65528));
  EXPECT_EQ(results[1], "RESULT|" + std::string(65536 - 7, 'x'));
  EXPECT_EQ(results[2], "RESULT|ok");
}

// Whatever is waiting is taken in one read, not a byte at a time, and every
// line in it is queued.
TEST(ConsoleInput, ReaderTakesWaitingInputInBlocks) {
  const std::string input = "result " + std::string(1 << 20, 'x') + "\r\nping 1\npartial";
  size_t offset = 0;
  int reads = 0;
  TCECPReader reader([&](char* buffer, size_t size) {
    ++reads;
    const size_t count = std::min(size, input.size() - offset);
    std::copy_n(input.data() + offset, count, buffer);
    offset += count;
    return count;
  });
  TWakeEvent wake;
  reader.Start(wake);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(HangLimitMs);
  while (!reader.Finished() && std::chrono::steady_clock::now() < giveUp) wake.Wait(50);
  ASSERT_TRUE(reader.Finished());
  std::vector<std::string> lines;
  for (std::string line; reader.Dequeue(line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"result " + std::string(CECPMaxLineBytes - 7, 'x'), "ping 1", "quit"}));
  EXPECT_LT(reads, 100) << "a read per byte would take a million";
}

// What is waiting before the reader's thread starts is read on the calling
// thread; an unfinished line is finished by the thread's reads, and nothing
// is read when nothing waits.
TEST(ConsoleInput, WaitingInputIsReadBeforeTheThreadStarts) {
  using TLines = std::vector<std::string>;
  const TLines reads = {"xboard\nprotover 2\npi", "ng 1\n"};
  for (const bool waiting : {true, false}) {
    SCOPED_TRACE(waiting);
    size_t next = 0;
    TCECPReader reader(
        [&](char* buffer, size_t size) { return next < reads.size() ? reads[next++].copy(buffer, size) : 0; },
        [&] { return waiting; });
    TWakeEvent wake;
    reader.ReadWaiting(wake);
    TLines early;
    for (std::string line; reader.Dequeue(line);) early.push_back(line);
    EXPECT_EQ(early, (waiting ? TLines{"xboard", "protover 2"} : TLines{}));
    reader.Start(wake);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(HangLimitMs);
    while (!reader.Finished() && std::chrono::steady_clock::now() < giveUp) wake.Wait(50);
    ASSERT_TRUE(reader.Finished());
    TLines late;
    for (std::string line; reader.Dequeue(line);) late.push_back(line);
    EXPECT_EQ(late, (waiting ? TLines{"ping 1", "quit"} : TLines{"xboard", "protover 2", "ping 1", "quit"}));
  }
}

TEST(ConsoleInput, QuitWritesEverythingPendingBeforeTheProcessEnds) {
  std::vector<std::string> input;
  for (int i = 0; i < 3000; ++i) input.push_back("result game " + std::to_string(i));
  input.push_back("quit");
  input.push_back("result after quit");
  const TEngineSession session = RunEngineSession(input);
  EXPECT_EQ(session.ExitCode, 0);
  const std::vector<std::string> results = ResultRecords(session);
  ASSERT_EQ(results.size(), 3000u);
  EXPECT_EQ(results.back(), "RESULT|game 2999");
  EXPECT_EQ(session.Sync.back(), "CECP|QUIT");
}

TEST(ConsoleOutput, ControlCharactersAndMalformedUtf8AreEscaped) {
  const struct {
    std::string Text;
    std::string Shown;
  } cases[] = {
      {"plain ASCII | ; \"quoted\"", "plain ASCII | ; \"quoted\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},  // é € and an emoji
      {std::string("a\0b\tc\rd\ne\x1B\x7F", 11), "a\\x00b\\x09c\\x0Dd\\x0Ae\\x1B\\x7F"},
      {"\xC2\x85 next line", "\\xC2\\x85 next line"},           // a C1 control
      {"G\x8D\x9F", "G\\x8D\\x9F"},                             // lone continuation bytes
      {"\xC0\xAF \xE0\x80\xAF", "\\xC0\\xAF \\xE0\\x80\\xAF"},  // overlong forms
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                      // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},             // beyond U+10FFFF
      {"cut \xE2\x82", "cut \\xE2\\x82"},                       // a sequence cut short
      {"\xFF\xFE", "\\xFF\\xFE"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapedText(c.Text), c.Shown) << c.Shown;

  // Text that lines echo comes back escaped: it can neither break a line nor
  // forge one.
  const TEngineSession session =
      RunEngineSession({"setboard bad\x01\xFF"
                        "fen\tmove e2e4",
                        "ping a\x1B[2J\xC3\xA9"});
  EXPECT_EQ(session.Output, (std::vector<std::string>{"Error (invalid FEN): bad\\x01\\xFFfen\\x09move e2e4",
                                                      "pong a\\x1B[2J\xC3\xA9"}));
}

TEST(ConsoleOutput, ClosedOutputEndsTheEngineCleanly) {
  const std::string syncFile = MakeTempFolder("output") + "/game.sync";
  TEngineProcess engine(BuiltExecutable("VessickEngine"), {"-gui-sync=" + syncFile});
  engine.CloseOutput();
  // An answer that finds no reader.
  engine.SendLine("setboard bad");
  EXPECT_EQ(engine.WaitExit(), 0);
  EXPECT_EQ(ReadLines(syncFile), std::vector<std::string>{"CECP|QUIT"});
}

TEST(ConsoleOutput, LatencyLinesNameEachCommandWithOnlyTheSwitch) {
  const TEngineSession traced = RunEngineSession({"  setboard bad", "xboard"}, {"--latency-debug"});
  ASSERT_EQ(traced.Output.size(), 4u);
  EXPECT_TRUE(traced.Output[0].starts_with("# lat cmd-begin setboard "));
  EXPECT_EQ(traced.Output[1], "Error (invalid FEN): bad");
  EXPECT_TRUE(traced.Output[2].starts_with("# lat cmd-begin xboard "));
  // End of input arrives as "quit".
  EXPECT_TRUE(traced.Output[3].starts_with("# lat cmd-begin quit "));
  const std::string reading = traced.Output[0].substr(traced.Output[0].rfind(' ') + 1);
  ASSERT_GE(reading.size(), 4u);
  EXPECT_EQ(reading[reading.size() - 3], '.');
  EXPECT_EQ(RunEngineSession({"setboard bad"}, {"--Latency-Debug"}).Output,
            std::vector<std::string>{"Error (invalid FEN): bad"});
}
