// Fixtures shared by the tablebase tests: boards from placements, the real
// probe library over the shared 3- and 4-piece tables, and the stand-in
// library that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ChessTestHelpers.h"
#include "TestEnvironment.h"
#include "U_Engine.h"
#include "U_FEN.h"
#include "U_Platform.h"
#include "U_Syzygy.h"

inline const std::string ProbeLibrary = VESSICK_BIN_DIR "/libFathomProbe.so";
inline const std::string FakeLibrary = VESSICK_BIN_DIR "/libFakeFathomProbe.so";
inline const std::string TableFolder = VESSICK_SOURCE_DIR "/../shared/data/syzygy34";

inline TBoard BoardOf(std::string_view placement) {
  // Zero-initialized, so bytes that parsing does not set stay 0. A bad placement records a failure
  // without stopping the test, and the board is still returned.
  TBoard board{};
  EXPECT_TRUE(ParsePlacement(placement, board)) << placement;
  return board;
}

inline std::string MoveText(const TMove& move) { return TEngine::MoveToText(move); }

// The library that records what reaches it, with its control entry points.
struct TFake {
  // The dynamic loader keeps one instance of a library file, so this handle reaches the same
  // counters and scripted answers as the wrapper's own load.
  TLibraryHandle Handle = OpenLibrary(FakeLibrary);
  template <typename F>
  F* Get(const char* name) const {
    // The cast is unchecked: F must match the signature that the library exports under this name.
    return reinterpret_cast<F*>(LibrarySymbol(Handle, name));
  }
  void Reset() const { Get<void()>("fake_tb_reset")(); }
  int Count(const char* what) const { return Get<int()>(what)(); }
  uint32_t Last(const char* what) const { return Get<uint32_t()>(what)(); }
  uint64_t LastSet(const char* what) const { return Get<uint64_t()>(what)(); }
  void SetWdl(uint32_t answer) const { Get<void(uint32_t)>("fake_tb_set_wdl")(answer); }
  void SetRoot(uint32_t answer, const std::vector<uint32_t>& words) const {
    Get<void(uint32_t, const uint32_t*, int)>("fake_tb_set_root")(answer, words.data(), static_cast<int>(words.size()));
  }
  ~TFake() { CloseLibrary(Handle); }
};

class FakeProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fatal, because Reset calls through this handle.
    ASSERT_NE(Fake.Handle, nullptr) << FakeLibrary;
    Fake.Reset();
  }
  std::string Folder(const std::string& name) {
    // The last path component stays exactly as given, which the refused and empty load cases
    // depend on.
    const std::string folder = MakeTempFolder("tables") + "/" + name;
    std::filesystem::create_directory(folder);
    return folder;
  }
  TFake Fake;
};

// The real tables of three and four pieces.
class SyzygyTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (!std::filesystem::is_directory(TableFolder)) GTEST_SKIP() << "no tables in " << TableFolder;
    ASSERT_TRUE(Tables.Initialize(ProbeLibrary, TableFolder));
    // A folder with only the smaller tables stops here, before it can cause puzzling failures in
    // the tests themselves.
    ASSERT_EQ(Tables.MaxPieces(), 4);
  }
  std::vector<TSyzygyRootMove> RootMoves(const char* placement, int side) {
    TSyzygyRootMoves moves;
    int count = 0;
    EXPECT_TRUE(Tables.TryProbeRootDTZ(BoardOf(placement), side, moves, count, 0)) << placement;
    // Only the first count entries belong to this probe, so the rest are cut off.
    return {moves.begin(), moves.begin() + count};
  }
  TSyzygyTablebase Tables;
};
