#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestAccess.h"
#include "U_Platform.h"
#include "U_Transposition.h"

struct TTranspositionTableTestAccess {
  static const void* Memory(const TTranspositionTable& table) { return table.FClusters; }
  // Flips bits of one stored word, as a write racing with a reader would.
  static void FlipWord(TTranspositionTable& table, uint64_t key, int word, uint64_t bits) {
    std::atomic_ref<uint64_t>(table.ClusterOf(key).Words[word]).fetch_xor(bits, std::memory_order_relaxed);
  }
};

namespace {

struct TProbeResult {
  bool Found = false;
  int Depth = -999;
  int Score = -999;
  uint8_t Bound = 99;
  TMove Move = NoMove;
  uint8_t Profile = 99;
};

TProbeResult ProbeOf(TTranspositionTable& table, uint64_t key) {
  TProbeResult r;
  r.Found = table.Probe(key, r.Depth, r.Score, r.Bound, r.Move, &r.Profile);
  return r;
}

constexpr TMove E2E4{12, 28, 1, 0};
constexpr TMove G1F3{6, 21, 2, 0};

// Keys that share the cluster of Base (same low 32 bits) but differ in the key.
constexpr uint64_t Base = 0x1234567800000042ull;
constexpr uint64_t SameCluster(int i) { return Base + (uint64_t(i) << 32); }

// Resident memory of this process, from the kernel's own count.
int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * 4096;
}

}  // namespace

TEST(Transposition, SizingRoundsDownToPowerOfTwoClusters) {
  struct {
    int Megabytes, Clusters, ReportedMegabytes;
  } const cases[] = {{1, 16384, 1}, {3, 32768, 2}, {256, 4194304, 256}, {1000, 8388608, 512}, {1024, 16777216, 1024}};
  for (const auto& c : cases) {
    EXPECT_EQ(TTranspositionTable::ClusterCountFor(c.Megabytes), c.Clusters) << c.Megabytes;
    EXPECT_EQ(uint64_t(c.Clusters) * 64 / 1048576, uint64_t(c.ReportedMegabytes)) << c.Megabytes;
  }
  TTranspositionTable table(3);
  EXPECT_EQ(table.ClusterCount(), 32768);
  EXPECT_EQ(table.SizeInMegabytes(), 2);
  EXPECT_EQ(table.Capacity(), 3 * 32768);
  EXPECT_EQ(table.Generation(), 1);
}

// The kernel's flags for the mapping that holds an address ("hg": large
// pages asked for), from /proc/self/smaps.
std::string MappingFlags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2) inside = start <= at && at < end;
    if (inside && line.starts_with("VmFlags:")) return line;
  }
  return {};
}

// Large pages unless the command line refuses them, and then only where the
// kernel hands them out; the whole table asks for them from the start, so
// that a search reaching a page before the toucher faults in a large one.
TEST(Transposition, LargePagesUnlessRefused) {
  const TTranspositionTable large(64);
  const bool offered = large.UsesLargePages();
  void* probe = AllocLargePages(size_t{2} << 20);
  EXPECT_EQ(offered, probe != nullptr);
  FreeLargePages(probe, size_t{2} << 20);
  if (offered) {
    const char* const memory = static_cast<const char*>(TTranspositionTableTestAccess::Memory(large));
    for (const size_t offset : {size_t{0}, size_t{63} << 20}) {
      EXPECT_NE(MappingFlags(memory + offset).find(" hg"), std::string::npos) << offset;
    }
  }
  for (const char* refusal : {"-no-large-pages", "--No-Large-Pages"}) {
    TCommandLineScope scope({refusal});
    TTranspositionTable table(2);
    EXPECT_FALSE(table.UsesLargePages()) << refusal;
    table.Store(Base, 5, 7, BoundExact, E2E4, 0);
    EXPECT_TRUE(ProbeOf(table, Base).Found) << refusal;
  }
}

// The toucher brings every page in and changes no entry, also while entries
// are written beside it; a clear afterwards still empties the table.
TEST(Transposition, TouchingPagesKeepsEntries) {
  constexpr int64_t Megabyte = 1048576;
  const int64_t before = ResidentBytes();
  TTranspositionTable table(64);
  table.Store(Base, 5, 7, BoundExact, E2E4, 0);
  table.TouchPagesInBackground();
  table.TouchPagesInBackground();
  for (int i = 1; i < 3; ++i) table.Store(SameCluster(i), 6, i, BoundLower, G1F3, 1);
  table.WaitForTouchedPages();
  EXPECT_GE(ResidentBytes() - before, 60 * Megabyte);
  EXPECT_EQ(ProbeOf(table, Base).Score, 7);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(ProbeOf(table, SameCluster(i)).Score, i) << i;
  EXPECT_FALSE(ProbeOf(table, SameCluster(3)).Found);
  table.Clear();
  EXPECT_FALSE(ProbeOf(table, Base).Found);
}

// The table's memory is only taken as entries are written, and a clear zeroes
// only what was written: neither creating a large table nor clearing it after
// a few stores brings its other pages in.
TEST(Transposition, MemoryIsTakenAsEntriesAreWritten) {
  constexpr int64_t Megabyte = 1048576;
  const int64_t before = ResidentBytes();
  TTranspositionTable table(1024);
  EXPECT_LT(ResidentBytes() - before, 16 * Megabyte);
  for (int i = 0; i < 3; ++i) table.Store(SameCluster(i), 5, i, BoundExact, E2E4, 0);
  constexpr uint64_t FarKey = 0x00ABCDEF00FFFFF0ull;  // a cluster near the far end
  table.Store(FarKey, 5, 9, BoundExact, E2E4, 0);
  table.Clear();
  table.Clear();
  EXPECT_LT(ResidentBytes() - before, 16 * Megabyte);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(ProbeOf(table, SameCluster(i)).Found) << i;
  EXPECT_FALSE(ProbeOf(table, FarKey).Found);
  table.Store(Base, 5, 1, BoundExact, E2E4, 0);
  EXPECT_TRUE(ProbeOf(table, Base).Found) << "a cleared page takes entries again";
  table.Clear();
  EXPECT_FALSE(ProbeOf(table, Base).Found) << "and a second clear empties it again";
}

TEST(Transposition, StoreAndProbeKeepEveryField) {
  TTranspositionTable table(1);
  EXPECT_FALSE(ProbeOf(table, Base).Found);
  const TMove promotion{52, 60, 5, 77};
  table.Store(Base, -3, -99990, BoundUpper, promotion, 2);
  const TProbeResult r = ProbeOf(table, Base);
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Depth, -3);
  EXPECT_EQ(r.Score, -99990);
  EXPECT_EQ(r.Bound, BoundUpper);
  EXPECT_EQ(r.Profile, 2);
  EXPECT_EQ(r.Move.From, 52);
  EXPECT_EQ(r.Move.To, 60);
  EXPECT_EQ(r.Move.Piece, 5);
  EXPECT_EQ(r.Move.Key, 77);

  // No move and a depth beyond 16 bits (only the low 16 bits are kept).
  table.Store(SameCluster(1), 65536 + 7, 12, BoundExact | 0xF0, NoMove, 0xFD);
  const TProbeResult s = ProbeOf(table, SameCluster(1));
  ASSERT_TRUE(s.Found);
  EXPECT_EQ(s.Depth, 7);
  EXPECT_EQ(s.Bound, BoundExact);
  EXPECT_EQ(s.Profile, 1);
  EXPECT_TRUE(s.Move.IsNone());
  EXPECT_EQ(s.Move.Key, -1);

  int depth = 0, score = 0;
  uint8_t bound = 0;
  TMove move;
  EXPECT_TRUE(table.Probe(Base, depth, score, bound, move));  // no profile wanted
}

TEST(Transposition, BoundCodeZeroIsRefused) {
  TTranspositionTable table(1);
  table.Store(Base, 5, 40, BoundEmpty, E2E4, 0);
  EXPECT_FALSE(ProbeOf(table, Base).Found);
  // Nor may it wipe out what the slot held.
  table.Store(Base, 5, 40, BoundExact, E2E4, 0);
  table.Store(Base, 9, 70, BoundEmpty | 4, G1F3, 1);
  const TProbeResult r = ProbeOf(table, Base);
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Score, 40);
}

TEST(Transposition, KeyCheckRejectsForeignAndTornEntries) {
  TTranspositionTable table(1);
  table.Store(Base, 6, 25, BoundLower, E2E4, 0);
  EXPECT_FALSE(ProbeOf(table, SameCluster(1)).Found) << "same cluster, other key";
  EXPECT_FALSE(ProbeOf(table, Base ^ 1).Found) << "other cluster";

  // Score, move, depth and bound each take part in the check.
  const struct {
    int Word;
    uint64_t Bits;
  } tears[] = {{1, 0x1}, {1, 0x0000000100000000ull}, {6, 0x1}, {6, 0x10000}};
  for (const auto& t : tears) {
    TTranspositionTableTestAccess::FlipWord(table, Base, t.Word, t.Bits);
    EXPECT_FALSE(ProbeOf(table, Base).Found) << t.Word << " " << t.Bits;
    TTranspositionTableTestAccess::FlipWord(table, Base, t.Word, t.Bits);
    EXPECT_TRUE(ProbeOf(table, Base).Found);
  }
  // The generation does not.
  TTranspositionTableTestAccess::FlipWord(table, Base, 6, 0x7F000000);
  EXPECT_TRUE(ProbeOf(table, Base).Found);
}

TEST(Transposition, SameKeyKeepsDeeperBoundUnlessExact) {
  TTranspositionTable table(1);
  table.Store(Base, 10, 100, BoundLower, E2E4, 0);
  table.NewGeneration();
  table.Store(Base, 8, 200, BoundLower, G1F3, 0);  // 10 > 8 + 1: kept
  EXPECT_EQ(ProbeOf(table, Base).Score, 100);
  table.Store(Base, 9, 300, BoundUpper, G1F3, 0);  // 10 > 9 + 1 fails: taken
  EXPECT_EQ(ProbeOf(table, Base).Score, 300);
  table.Store(Base, 2, 400, BoundExact, G1F3, 0);  // exact always taken
  const TProbeResult r = ProbeOf(table, Base);
  EXPECT_EQ(r.Score, 400);
  EXPECT_EQ(r.Depth, 2);
  // One key never holds two slots.
  EXPECT_FALSE(ProbeOf(table, SameCluster(1)).Found);
}

TEST(Transposition, KeptEntryHasItsGenerationRefreshed) {
  TTranspositionTable table(1);
  table.Store(SameCluster(0), 10, 1, BoundLower, E2E4, 0);  // slot 0, generation 1
  table.Store(SameCluster(1), 12, 2, BoundLower, E2E4, 0);  // slot 1
  table.Store(SameCluster(2), 14, 3, BoundLower, E2E4, 0);  // slot 2
  for (int i = 0; i < 3; ++i) table.NewGeneration();        // generation 4: values -2, 0, 2
  table.Store(SameCluster(0), 5, 9, BoundLower, G1F3, 0);   // refused, but slot 0 counts as fresh again
  table.Store(SameCluster(3), 1, 4, BoundLower, E2E4, 0);   // values 10, 0, 2: slot 1 goes
  EXPECT_TRUE(ProbeOf(table, SameCluster(0)).Found);
  EXPECT_FALSE(ProbeOf(table, SameCluster(1)).Found);
  EXPECT_TRUE(ProbeOf(table, SameCluster(2)).Found);
  EXPECT_TRUE(ProbeOf(table, SameCluster(3)).Found);
}

TEST(Transposition, VictimByDepthAgeAndExactness) {
  struct TSlot {
    int Depth;
    uint8_t Bound;
    int Age;  // generations before the new store; older slots come first
  };
  struct {
    const char* Name;
    TSlot Slots[3];
    int Victim;
  } const cases[] = {
      {"shallowest goes", {{8, BoundLower, 0}, {3, BoundLower, 0}, {5, BoundLower, 0}}, 1},
      {"first of equals", {{4, BoundLower, 0}, {4, BoundLower, 0}, {4, BoundLower, 0}}, 0},
      {"exact counts four more", {{3, BoundExact, 0}, {6, BoundUpper, 0}, {9, BoundLower, 0}}, 1},
      {"age costs four a generation", {{10, BoundLower, 1}, {3, BoundLower, 0}, {5, BoundLower, 0}}, 1},
      {"older loses", {{10, BoundLower, 2}, {3, BoundLower, 0}, {5, BoundLower, 0}}, 0},
      {"age is capped at eight", {{40, BoundLower, 20}, {7, BoundLower, 0}, {20, BoundLower, 0}}, 1},
  };
  for (const auto& c : cases) {
    TTranspositionTable table(1);
    const int oldest = std::max({c.Slots[0].Age, c.Slots[1].Age, c.Slots[2].Age});
    for (int g = oldest; g >= 0; --g) {
      for (int i = 0; i < 3; ++i) {
        if (c.Slots[i].Age == g) table.Store(SameCluster(i), c.Slots[i].Depth, i, c.Slots[i].Bound, E2E4, 0);
      }
      if (g > 0) table.NewGeneration();
    }
    table.Store(SameCluster(7), 1, 7, BoundLower, G1F3, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ProbeOf(table, SameCluster(i)).Found, i != c.Victim) << c.Name << ", slot " << i;
    }
  }
}

TEST(Transposition, ProbeMarksEntryAsUsedThisSearch) {
  TTranspositionTable table(1);
  table.Store(SameCluster(0), 12, 0, BoundLower, E2E4, 0);
  table.Store(SameCluster(1), 10, 0, BoundLower, E2E4, 0);
  table.Store(SameCluster(2), 11, 0, BoundLower, E2E4, 0);
  table.NewGeneration();
  table.NewGeneration();
  EXPECT_TRUE(ProbeOf(table, SameCluster(1)).Found);  // 10 stays, 12 - 8 and 11 - 8 remain
  table.Store(SameCluster(3), 1, 0, BoundLower, E2E4, 0);
  EXPECT_TRUE(ProbeOf(table, SameCluster(0)).Found);
  EXPECT_TRUE(ProbeOf(table, SameCluster(1)).Found);
  EXPECT_FALSE(ProbeOf(table, SameCluster(2)).Found);
}

TEST(Transposition, GenerationWrapsByClearing) {
  TTranspositionTable table(1);
  table.Store(Base, 4, 1, BoundExact, E2E4, 0);
  for (int i = 0; i < 254; ++i) table.NewGeneration();
  EXPECT_EQ(table.Generation(), 255);
  EXPECT_TRUE(ProbeOf(table, Base).Found);
  table.NewGeneration();
  EXPECT_EQ(table.Generation(), 1);
  EXPECT_FALSE(ProbeOf(table, Base).Found);
  table.Store(Base, 4, 1, BoundExact, E2E4, 0);
  table.Clear();
  EXPECT_FALSE(ProbeOf(table, Base).Found);
}

// A cleared table starts its generations over as a new one does: searches
// after the clear keep their entries just as long, whatever came before.
TEST(Transposition, ClearStartsTheGenerationsOver) {
  TTranspositionTable fresh(1), cleared(1);
  for (int i = 0; i < 100; ++i) cleared.NewGeneration();
  cleared.Clear();
  for (TTranspositionTable* table : {&fresh, &cleared}) {
    table->Store(Base, 4, 1, BoundExact, E2E4, 0);
    for (int i = 0; i < 200; ++i) table->NewGeneration();
    EXPECT_TRUE(ProbeOf(*table, Base).Found) << (table == &fresh ? "fresh" : "cleared");
  }
}

// Writers store, for a small set of keys, a score and move that are functions
// of key and depth; readers check that every hit is one whole write.
TEST(Transposition, ConcurrentStoreAndProbeNeverMixWrites) {
  TTranspositionTable table(1);
  constexpr int Threads = 4;
  constexpr int Rounds = 1000000;
  constexpr int Keys = 64;
  // 8 clusters of 8 keys each, so that the three slots are fought over.
  auto keyOf = [](int i) { return Base + (uint64_t(i % 8) << 3) + (uint64_t(i / 8 + 1) << 40); };
  auto scoreOf = [](uint64_t key, int depth) { return static_cast<int>(((key >> 32) * 131 + depth * 7) % 90000); };
  auto moveOf = [](uint64_t key, int depth) {
    return TMove{static_cast<int8_t>(depth & 63), static_cast<int8_t>((key >> 32) & 63), static_cast<int8_t>(depth % 7),
                 static_cast<int8_t>(key & 0x7F)};
  };
  std::atomic<int> mixed{0};
  std::atomic<int> hits{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      uint32_t seed = 12345u + t;
      for (int r = 0; r < Rounds; ++r) {
        seed = seed * 1664525u + 1013904223u;
        const uint64_t key = keyOf(static_cast<int>(seed >> 8) % Keys);
        const int depth = static_cast<int>(seed >> 20) % 30;
        if (seed & 1) {
          table.Store(key, depth, scoreOf(key, depth), static_cast<uint8_t>(1 + (seed >> 4) % 3), moveOf(key, depth),
                      0);
        } else {
          TProbeResult p = ProbeOf(table, key);
          if (!p.Found) continue;
          hits.fetch_add(1, std::memory_order_relaxed);
          if (p.Score != scoreOf(key, p.Depth) || !(p.Move == moveOf(key, p.Depth)) ||
              p.Move.Key != moveOf(key, p.Depth).Key) {
            mixed.fetch_add(1, std::memory_order_relaxed);
          }
        }
        if (t == 0 && r % 20000 == 0) table.NewGeneration();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_GT(hits.load(), 0);
}

TEST(Zobrist, KeysAndSideKey) {
  TBoard board{};
  board[BoardWhiteKing] = board[BoardBlackKing] = board[BoardEnPassant] = -1;
  EXPECT_EQ(ComputeZobristKey(board), 0u);

  board[4] = King;
  board[60] = -King;
  board[12] = Pawn;
  board[BoardWhiteShort] = 1;
  board[BoardEnPassant] = 20;
  uint64_t expected = 0;
  XorZobristPiece(expected, King, 4);
  XorZobristPiece(expected, -King, 60);
  XorZobristPiece(expected, Pawn, 12);
  XorZobristCastling(expected, 0);
  XorZobristEnPassant(expected, 20);
  EXPECT_EQ(ComputeZobristKey(board), expected);

  EXPECT_EQ(ApplyZobristSide(expected, White), expected);
  EXPECT_EQ(ApplyZobristSide(expected, Black), expected ^ ZobristSideKey);
  EXPECT_NE(ZobristSideKey, 0u);

  // Out-of-range arguments add nothing.
  uint64_t key = expected;
  XorZobristPiece(key, 0, 10);
  XorZobristPiece(key, Pawn, 64);
  XorZobristPiece(key, Pawn, -1);
  XorZobristCastling(key, 4);
  XorZobristEnPassant(key, -1);
  EXPECT_EQ(key, expected);
}

TEST(Zobrist, EveryKeyDistinct) {
  std::vector<uint64_t> keys;
  for (int piece = -6; piece <= 6; ++piece) {
    if (piece != 0) keys.insert(keys.end(), ZobristPieceKeys[piece + 6].begin(), ZobristPieceKeys[piece + 6].end());
  }
  keys.insert(keys.end(), ZobristCastlingKeys.begin(), ZobristCastlingKeys.end());
  keys.insert(keys.end(), ZobristEnPassantKeys.begin(), ZobristEnPassantKeys.end());
  keys.push_back(ZobristSideKey);
  ASSERT_EQ(keys.size(), 837u);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  EXPECT_NE(keys.front(), 0u);
}
