/*
 * Draws the Zobrist keys, builds position keys from them and keeps search results in a lock-free
 * table of three-entry clusters. The low bits of a position key pick the cluster; Probe and Store
 * then walk its entries through TEntryView, which hides where each word lies. An entry counts as a
 * match only if its key word, XORed with its data word and checked meta bits, gives back the
 * position key. The generation ages entries for replacement, and Store flags each page it writes
 * so that Clear can zero just those.
 */
#include "U_Transposition.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <string>

#include "U_CommandLine.h"
#include "U_Platform.h"

// These arrays stay zero until InitZobristKeys has run, so a position key computed earlier would
// not match one computed afterwards.
std::array<std::array<uint64_t, 64>, 13> ZobristPieceKeys{};
std::array<uint64_t, 4> ZobristCastlingKeys{};
std::array<uint64_t, 64> ZobristEnPassantKeys{};
uint64_t ZobristSideKey = 0;

// The seed and the order of the draws fix every key: adding, removing or moving a draw changes all
// keys drawn after it. The state must start nonzero, since xorshift never leaves zero.
void InitZobristKeys() {
  static std::once_flag once;
  std::call_once(once, [] {
    uint64_t x = 0x9E3779B97F4A7C15ull;
    auto next = [&x] {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      return x;
    };
    for (int piece = -6; piece <= 6; ++piece) {
      if (piece == 0) continue;
      for (uint64_t& key : ZobristPieceKeys[piece + 6]) key = next();
    }
    for (uint64_t& key : ZobristCastlingKeys) key = next();
    for (uint64_t& key : ZobristEnPassantKeys) key = next();
    ZobristSideKey = next();
  });
}

// Castling index i stands for board byte BoardWhiteShort + i, and any nonzero byte counts as set.
// An en-passant value outside 0..63 adds nothing to the key.
uint64_t ComputeZobristKey(const TBoard& board) {
  uint64_t key = 0;
  for (int square = 0; square < 64; ++square) XorZobristPiece(key, board[square], square);
  for (int i = 0; i < 4; ++i) {
    if (board[BoardWhiteShort + i] != 0) XorZobristCastling(key, i);
  }
  XorZobristEnPassant(key, board[BoardEnPassant]);
  return key;
}

namespace {

bool LargePagesRefused() {
  for (const std::string& argument : CommandLineArguments()) {
    if (SameTextAscii(argument, "-no-large-pages") || SameTextAscii(argument, "--no-large-pages")) return true;
  }
  return false;
}

constexpr uint32_t GenerationShift = 24;
// Leaving the generation out of the key check lets SetGeneration refresh an entry without
// rewriting its key word.
constexpr uint32_t CheckedBits = (1u << GenerationShift) - 1;  // depth and bound byte

// Each signed byte passes through uint8_t first; otherwise the sign extension of a negative piece
// code would overwrite the fields above it. A piece of -6 becomes 0xFA in bits 48-55, and MoveOf
// turns it back into -6.
uint64_t DataWord(int score, TMove move) {
  const uint32_t moveBits = uint32_t{static_cast<uint8_t>(move.From)} | uint32_t{static_cast<uint8_t>(move.To)} << 8 |
                            uint32_t{static_cast<uint8_t>(move.Piece)} << 16 |
                            uint32_t{static_cast<uint8_t>(move.Key)} << 24;
  return uint64_t{static_cast<uint32_t>(score)} | uint64_t{moveBits} << 32;
}

TMove MoveOf(uint64_t data) {
  return TMove{static_cast<int8_t>(data >> 32), static_cast<int8_t>(data >> 40), static_cast<int8_t>(data >> 48),
               static_cast<int8_t>(data >> 56)};
}

int ScoreOf(uint64_t data) { return static_cast<int32_t>(static_cast<uint32_t>(data)); }
// The cast to int16_t restores the sign: depth -1 is stored as 0xFFFF and reads back as -1. Depths
// must therefore fit in 16 bits.
int DepthOf(uint32_t meta) { return static_cast<int16_t>(meta & 0xFFFF); }
uint8_t BoundByteOf(uint32_t meta) { return static_cast<uint8_t>(meta >> 16); }
uint8_t GenerationOf(uint32_t meta) { return static_cast<uint8_t>(meta >> GenerationShift); }

// Depth 5, bound byte 9 (profile 2, exact) and generation 3 give 0x03090005.
uint32_t MetaWord(int depth, uint8_t boundByte, uint8_t generation) {
  return uint32_t{static_cast<uint16_t>(depth)} | uint32_t{boundByte} << 16 | uint32_t{generation} << GenerationShift;
}

// Where an entry's words lie in its cluster.
struct TEntryView {
  std::atomic_ref<uint64_t> KeyWord;
  std::atomic_ref<uint64_t> Data;
  std::atomic_ref<uint64_t> MetaHolder;
  int MetaShift;

  uint32_t Meta() const { return static_cast<uint32_t>(MetaHolder.load(std::memory_order_relaxed) >> MetaShift); }

  // Another entry's half may share the word, so the half is replaced with a
  // compare-exchange that leaves the other half as it is.
  void SetMeta(uint32_t meta) const {
    const uint64_t mask = uint64_t{0xFFFFFFFF} << MetaShift;
    uint64_t old = MetaHolder.load(std::memory_order_relaxed);
    // A failed exchange reloads old, so the next try merges with the other half's newest value.
    while (!MetaHolder.compare_exchange_weak(old, (old & ~mask) | uint64_t{meta} << MetaShift,
                                             std::memory_order_relaxed)) {}
  }

  void SetGeneration(uint32_t meta, uint8_t generation) const {
    // An entry that already carries this generation is not written, which spares the cache line a
    // needless transfer between threads.
    if (GenerationOf(meta) != generation) SetMeta((meta & CheckedBits) | uint32_t{generation} << GenerationShift);
  }
};

bool KeyCheckHolds(uint64_t key, uint64_t keyWord, uint64_t data, uint32_t meta) {
  return (keyWord ^ data ^ (meta & CheckedBits)) == key;
}

template <typename Cluster>
TEntryView EntryOf(Cluster& cluster, int i) {
  // Entry 1 uses words 2 and 3 and the upper half of word 6; entry 2 uses words 4 and 5 and the
  // lower half of word 7.
  return TEntryView{std::atomic_ref<uint64_t>(cluster.Words[2 * i]),
                    std::atomic_ref<uint64_t>(cluster.Words[2 * i + 1]),
                    std::atomic_ref<uint64_t>(cluster.Words[6 + i / 2]), 32 * (i % 2)};
}

}  // namespace

// A megabyte holds 16384 clusters, so 100 MB asks for 1638400 and gets 1048576, which is 64 MB.
// Zero or a negative size gives one cluster.
int TTranspositionTable::ClusterCountFor(int sizeInMegabytes) {
  const uint64_t wanted = uint64_t(std::max(sizeInMegabytes, 0)) * (1048576 / sizeof(TTranspositionCluster));
  return wanted < 1 ? 1 : static_cast<int>(std::bit_floor(wanted));
}

TTranspositionTable::TTranspositionTable(int sizeInMegabytes) : FClusterCount(ClusterCountFor(sizeInMegabytes)) {
  InitZobristKeys();
  // Anonymous pages read as zero, so every slot starts empty; they are page
  // aligned, which keeps each cluster on one cache line.
  FMappedBytes = size_t(FClusterCount) * sizeof(TTranspositionCluster);
  // Large pages are asked for over the whole table at once: a search that
  // reaches a page before the toucher does then faults in one large page,
  // not a small one that stays small (and costs an address-translation miss)
  // for the rest of the table's life.
  void* memory = LargePagesRefused() ? nullptr : AllocLargePages(FMappedBytes);
  // The flag also tells the destructor which call must release the memory.
  FLargePages = memory != nullptr;
  if (!FLargePages) memory = AllocZeroedPages(FMappedBytes);
  FClusters = static_cast<TTranspositionCluster*>(memory);
  // Works as a modulo only because the cluster count is a power of two.
  FMask = static_cast<uint32_t>(FClusterCount - 1);
  FWrittenPages = static_cast<uint8_t*>(AllocZeroedPages(PageCount()));
}

TTranspositionTable::~TTranspositionTable() {
  // The toucher has to be joined before the pages are released, as it still writes to them; the
  // stop flag keeps that wait short.
  FStopTouching.store(true, std::memory_order_relaxed);
  WaitForTouchedPages();
  if (FLargePages) {
    FreeLargePages(FClusters, FMappedBytes);
  } else {
    FreeZeroedPages(FClusters, FMappedBytes);
  }
  FreeZeroedPages(FWrittenPages, PageCount());
}

void TTranspositionTable::TouchPagesInBackground(int lowering) {
  // A toucher not yet joined, even a finished one, blocks another start; assigning over a joinable
  // std::thread would end the program.
  if (FToucher.joinable()) return;
  FToucher = std::thread([this, lowering] {
    if (lowering > 0) LowerThreadPriority(lowering);
    TouchPages();
  });
}

void TTranspositionTable::WaitForTouchedPages() {
  if (FToucher.joinable()) FToucher.join();
}

void TTranspositionTable::TouchPages() {
  // One word of every small page.
  for (int page = 0; page < PageCount() && !FStopTouching.load(std::memory_order_relaxed); ++page) {
    // OR with zero is a write, so it brings in a real page, yet it changes no bits; being atomic,
    // it cannot undo a store made by a search meanwhile.
    std::atomic_ref<uint64_t>(FClusters[page * ClustersPerPage].Words[7]).fetch_or(0, std::memory_order_relaxed);
  }
}

void TTranspositionTable::MarkWritten(uint32_t clusterIndex) {
  const std::atomic_ref<uint8_t> flag(FWrittenPages[clusterIndex / ClustersPerPage]);
  // Read first, so that a page's flag line is shared between threads once set.
  if (flag.load(std::memory_order_relaxed) == 0) {
    flag.store(1, std::memory_order_relaxed);
    FWrittenSinceClear.store(true, std::memory_order_relaxed);
  }
}

bool TTranspositionTable::Probe(uint64_t key, int& searchDepth, int& score, uint8_t& bound, TMove& bestMove,
                                uint8_t* writerProfile) {
  TTranspositionCluster& cluster = ClusterOf(key);
  for (int i = 0; i < EntriesPerCluster; ++i) {
    const TEntryView entry = EntryOf(cluster, i);
    const uint32_t meta = entry.Meta();
    if ((BoundByteOf(meta) & 3) == BoundEmpty) continue;
    const uint64_t data = entry.Data.load(std::memory_order_relaxed);
    if (!KeyCheckHolds(key, entry.KeyWord.load(std::memory_order_relaxed), data, meta)) continue;
    // The refresh resets the entry's age to zero for Store's replacement choice. Its page needs no
    // flag here, because the store that filled the entry set it.
    entry.SetGeneration(meta, Generation());
    searchDepth = DepthOf(meta);
    score = ScoreOf(data);
    bound = BoundByteOf(meta) & 3;
    if (writerProfile != nullptr) *writerProfile = (BoundByteOf(meta) >> 2) & 3;
    bestMove = MoveOf(data);
    return true;
  }
  return false;
}

void TTranspositionTable::Store(uint64_t key, int searchDepth, int score, uint8_t bound, TMove bestMove,
                                uint8_t writerProfile) {
  if ((bound & 3) == BoundEmpty) return;
  const uint32_t clusterIndex = ClusterIndexOf(key);
  TTranspositionCluster& cluster = FClusters[clusterIndex];
  const uint8_t generation = Generation();
  int chosen = -1;
  int victim = -1;
  int victimValue = 0;
  for (int i = 0; i < EntriesPerCluster && chosen < 0; ++i) {
    const TEntryView entry = EntryOf(cluster, i);
    const uint32_t meta = entry.Meta();
    const uint8_t entryBound = BoundByteOf(meta) & 3;
    if (entryBound == BoundEmpty) {
      // Slots fill from the front and only a clear empties them, so no match can lie behind an
      // empty one.
      chosen = i;
    } else if (KeyCheckHolds(key, entry.KeyWord.load(std::memory_order_relaxed),
                             entry.Data.load(std::memory_order_relaxed), meta)) {
      entry.SetGeneration(meta, generation);
      // With depth 10 stored, a new bound of depth 8 is dropped but one of depth 9 replaces it; an
      // exact result replaces it at any depth.
      if (DepthOf(meta) > searchDepth + 1 && (bound & 3) != BoundExact) return;
      chosen = i;
    } else {
      const int age = std::min((generation - GenerationOf(meta)) & 0xFF, 8);
      // An exact entry of depth 12 and age 2 is worth 12 - 8 + 4 = 8, so it goes before a current
      // bound of depth 9. On a tie the earlier slot goes.
      const int value = DepthOf(meta) - 4 * age + (entryBound == BoundExact ? 4 : 0);
      if (victim < 0 || value < victimValue) {
        victim = i;
        victimValue = value;
      }
    }
  }
  const TEntryView entry = EntryOf(cluster, chosen >= 0 ? chosen : victim);
  MarkWritten(clusterIndex);
  const uint64_t data = DataWord(score, bestMove);
  const uint32_t meta = MetaWord(searchDepth, static_cast<uint8_t>((writerProfile & 3) << 2 | (bound & 3)), generation);
  // Relaxed stores may be seen in any order by other threads; it is the key check, not this
  // sequence, that exposes a half-written entry.
  entry.Data.store(data, std::memory_order_relaxed);
  entry.SetMeta(meta);
  entry.KeyWord.store(key ^ data ^ (meta & CheckedBits), std::memory_order_relaxed);
}

void TTranspositionTable::NewGeneration() {
  const uint8_t generation = Generation();
  // Starting over here keeps the 8-bit generation from wrapping to 0.
  if (generation == 255) {
    Clear();
  } else {
    FGeneration.store(generation + 1, std::memory_order_relaxed);
  }
}

void TTranspositionTable::Clear() {
  if (FWrittenSinceClear.exchange(false, std::memory_order_relaxed)) {
    for (int page = 0; page < PageCount(); ++page) {
      const std::atomic_ref<uint8_t> flag(FWrittenPages[page]);
      if (flag.load(std::memory_order_relaxed) == 0) continue;
      const int first = page * ClustersPerPage;
      // A table of fewer than 64 clusters fills only part of its single page, so the count is cut
      // to what exists.
      const int count = std::min(ClustersPerPage, FClusterCount - first);
      std::memset(static_cast<void*>(FClusters + first), 0, size_t(count) * sizeof(TTranspositionCluster));
      flag.store(0, std::memory_order_relaxed);
    }
  }
  FGeneration.store(1, std::memory_order_relaxed);
}
