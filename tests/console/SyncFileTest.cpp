/*
 * Checks the sync file from outside and inside the engine. Several cases start the real engine
 * with -gui-sync, send it text commands and compare the file byte for byte, since records are
 * appended across runs. The last case drives TCECPSyncWriter in this process, so that a file size
 * limit can cut a write short; there each Append is followed by a Flush before the file is read.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <filesystem>
#include <thread>

#include "EngineProcess.h"
#include "TestEnvironment.h"
#include "U_CECP.h"
#include "U_CECP_SyncWriter.h"
#include "U_FEN.h"

namespace fs = std::filesystem;

namespace {

// Polls because a result command sends no reply to wait for. Only the sleeps are counted, so slow
// reads stretch the real limit, and a timeout of 0 returns false without reading.
bool WaitForFileText(const std::string& path, const std::string& text, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (ReadWholeFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// While it lives, files of this process cannot grow beyond the limit: a write
// across it stops part-way, as on a full disk.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FSaved);
    // The default action of SIGXFSZ ends the process; ignored, the oversized write fails with an
    // error the writer can handle.
    FSavedSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops. Keeping the hard limit lets the destructor raise it again without
    // privileges.
    const rlimit limited{bytes, FSaved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FSaved);
    std::signal(SIGXFSZ, FSavedSignal);
  }

 private:
  rlimit FSaved{};
  void (*FSavedSignal)(int) = nullptr;
};

}  // namespace

TEST(SyncFile, IsCreatedOnTheFirstRecordAndReadableWhileTheEngineRuns) {
  const std::string syncFile = MakeTempFolder("sync") + "/game.sync";
  TEngineProcess engine(BuiltExecutable("VessickEngine"), {"-gui-sync=" + syncFile});
  engine.SendLine("ping 1");
  ASSERT_EQ(engine.ReadLine(), "pong 1");
  EXPECT_FALSE(fs::exists(syncFile)) << "the engine runs and has written no record";
  engine.SendLine("result 1-0");
  EXPECT_TRUE(WaitForFileText(syncFile, "RESULT|1-0\n", HangLimitMs));
  EXPECT_FALSE(engine.WaitExit(0));
  engine.SendLine("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

// Both runs pass the same two switches, so the second run must append to the first file and leave
// the other uncreated.
TEST(SyncFile, IsContinuedByTheNextRunAndOnlyTheFirstSwitchCounts) {
  const std::string folder = MakeTempFolder("sync");
  const std::string first = folder + "/first.sync";
  const std::string second = folder + "/second.sync";
  for (const char* result : {"1-0", "0-1"}) {
    TEngineProcess engine(BuiltExecutable("VessickEngine"), {"-gui-sync=" + first, "-gui-sync=" + second});
    engine.SendLine(std::string("result ") + result);
    engine.SendLine("quit");
    EXPECT_EQ(engine.WaitExit(), 0);
  }
  EXPECT_EQ(ReadWholeFile(first), "RESULT|1-0\nCECP|QUIT\nRESULT|0-1\nCECP|QUIT\n");
  EXPECT_FALSE(fs::exists(second));
}

TEST(SyncFile, BoardValuesListSquaresKingsCastlingAndEnPassant) {
  TBoard board{};
  int side = 0;
  ASSERT_TRUE(ParseFEN("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", board, side));
  // Squares run from a1 to h8, White positive, so the e4 pawn is index 28. The last row holds the
  // king squares 4 and 60, four castling flags and the en passant square e3, 2 * 8 + 4 = 20.
  const std::string expected =
      "4,2,3,5,6,3,2,4,"
      "1,1,1,1,0,1,1,1,"
      "0,0,0,0,0,0,0,0,"
      "0,0,0,0,1,0,0,0,"
      "0,0,0,0,0,0,0,0,"
      "0,0,0,0,0,0,0,0,"
      "-1,-1,-1,-1,-1,-1,-1,-1,"
      "-4,-2,-3,-5,-6,-3,-2,-4,"
      "4,60,1,1,1,1,20";
  EXPECT_EQ(BoardValuesText(board), expected);
}

TEST(SyncFile, AFileThatCannotBeWrittenDoesNotStopTheEngine) {
  const std::string syncFile = MakeTempFolder("sync") + "/missing/game.sync";
  TEngineProcess engine(BuiltExecutable("VessickEngine"), {"-gui-sync=" + syncFile});
  engine.SendLine("result 1-0");
  // The reply proves that commands are still handled after the record failed.
  engine.SendLine("setboard bad");
  EXPECT_EQ(engine.ReadLine(), "Error (invalid FEN): bad");
  engine.SendLine("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
  EXPECT_FALSE(fs::exists(syncFile));
}

TEST(SyncFile, ARunBeginsOnAFreshLineAfterATornLastLine) {
  const std::string syncFile = MakeTempFolder("sync") + "/game.sync";
  // The temporary stream closes at the end of this statement, so the torn line is in the file
  // before the engine starts.
  std::ofstream(syncFile, std::ios::binary) << "RESULT|1-0\nCECP|THINK_BEG";
  TEngineProcess engine(BuiltExecutable("VessickEngine"), {"-gui-sync=" + syncFile});
  engine.SendLine("result 0-1");
  engine.SendLine("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
  EXPECT_EQ(ReadWholeFile(syncFile), "RESULT|1-0\nCECP|THINK_BEG\nRESULT|0-1\nCECP|QUIT\n");
}

TEST(SyncFile, ARecordIsWrittenWholeOrNotAtAll) {
  const std::string syncFile = MakeTempFolder("sync") + "/game.sync";
  const std::string first = "RESULT|" + std::string(40, 'a') + "\n";
  const std::string second = "RESULT|" + std::string(40, 'b') + "\n";
  {
    // Declared before the writer, so it is destroyed after it and the limit holds for the writer's
    // whole life.
    const TFileSizeLimit limit(80);
    TCECPSyncWriter writer(syncFile);
    writer.Append(first);
    ASSERT_TRUE(writer.Flush(HangLimitMs));
    writer.Append(second);  // only 32 of its 48 bytes would fit
    // Flush still succeeds although the record could not be stored; the loss shows only in the
    // file.
    ASSERT_TRUE(writer.Flush(HangLimitMs));
    EXPECT_EQ(ReadWholeFile(syncFile), first);
  }
  TCECPSyncWriter writer(syncFile);
  writer.Append(second);
  ASSERT_TRUE(writer.Flush(HangLimitMs));
  EXPECT_EQ(ReadWholeFile(syncFile), first + second) << "the next record tries again";
}
