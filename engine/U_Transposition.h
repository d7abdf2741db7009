// The transposition table shared by a searching engine, its helpers and its
// ponder helper, and the Zobrist keys that position keys are built from.
//
// Entries are read and written by several threads at once without a lock.
// Every word of an entry is a relaxed 64-bit atomic, so each single load or
// store is well defined, and the entry's key word holds the position key
// XORed with the data word and the depth word: an entry whose words come
// from two different writes fails that check and reads as a miss.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "U_ChessTypes.h"

// Bound codes (bits 0-1 of the bound byte). Bits 2-3 carry the profile of the
// engine that wrote the entry.
enum : uint8_t {
  BoundEmpty = 0,
  BoundExact = 1,
  BoundLower = 2,  // the search failed high: score >= beta
  BoundUpper = 3,  // the search failed low: score <= alpha
};

// Zobrist keys, drawn once by InitZobristKeys. Piece keys are indexed by the
// signed piece code plus 6 (row 6, the empty square, is never read).
extern std::array<std::array<uint64_t, 64>, 13> ZobristPieceKeys;
extern std::array<uint64_t, 4> ZobristCastlingKeys;  // TBoard bytes 66..69
extern std::array<uint64_t, 64> ZobristEnPassantKeys;
extern uint64_t ZobristSideKey;

// Draws the keys from a fixed xorshift sequence; safe to call many times and
// from several threads.
void InitZobristKeys();

inline void XorZobristPiece(uint64_t& key, int piece, int square) {
  if (piece != 0 && piece >= -6 && piece <= 6 && square >= 0 && square < 64) {
    key ^= ZobristPieceKeys[piece + 6][square];
  }
}

inline void XorZobristCastling(uint64_t& key, int index) {
  if (index >= 0 && index < 4) key ^= ZobristCastlingKeys[index];
}

inline void XorZobristEnPassant(uint64_t& key, int square) {
  if (square >= 0 && square < 64) key ^= ZobristEnPassantKeys[square];
}

// The key with Black to move carries the side key; White's does not.
inline uint64_t ApplyZobristSide(uint64_t key, int side) { return side < 0 ? key ^ ZobristSideKey : key; }

// Pieces, castling flags and the en-passant square; not the side to move.
uint64_t ComputeZobristKey(const TBoard& board);

class TTranspositionTable {
 public:
  // Clusters of three entries, one cache line each; the cluster count is the
  // largest power of two that fits the size (at least one cluster). The
  // memory comes straight from the system as zero pages, so a table costs
  // neither time nor resident memory until its pages are touched. It is laid
  // out for 2 MB pages where the kernel gives them, unless the command line
  // holds -no-large-pages (one or two dashes, any letter case); the page
  // toucher asks for them.
  explicit TTranspositionTable(int sizeInMegabytes);
  // Stops the page toucher and returns the memory.
  ~TTranspositionTable();
  static int ClusterCountFor(int sizeInMegabytes);
  TTranspositionTable(const TTranspositionTable&) = delete;
  TTranspositionTable& operator=(const TTranspositionTable&) = delete;

  // The first entry of the key's cluster whose key check holds; it is marked
  // as used in this search. Outputs are left untouched on a miss.
  bool Probe(uint64_t key, int& searchDepth, int& score, uint8_t& bound, TMove& bestMove,
             uint8_t* writerProfile = nullptr);
  // Replaces an empty or matching entry, else the least valuable one by depth,
  // age and exactness. A deeper non-exact entry of the same key is kept. A
  // bound code of 0 would make the entry read as empty and is refused.
  void Store(uint64_t key, int searchDepth, int score, uint8_t bound, TMove bestMove, uint8_t writerProfile);
  void Prefetch(uint64_t key) const { __builtin_prefetch(&ClusterOf(key)); }

  // Once per search. After generation 255 the table starts over empty.
  void NewGeneration();
  // Every slot empty and the generation back at 1, as in a new table, so that
  // the searches after a clear do not depend on the searches before it. Only
  // the pages written since the last clear are zeroed; the others still hold
  // the system's zeros. Not while a search runs.
  void Clear();

  // Brings every page of the table into memory on a thread of its own, in
  // large pages where the table is laid out for them, so that the searches
  // pay neither the first touch of each page nor an address-translation miss
  // per small page. The toucher changes no entry (it adds nothing to a word
  // of each page with an atomic operation), so searches may run meanwhile.
  // Only the first call starts it, its thread that many priority steps
  // below the usual.
  void TouchPagesInBackground(int lowering = 0);
  // Returns once the toucher, when one was started, has finished.
  void WaitForTouchedPages();

  int SizeInMegabytes() const {
    return static_cast<int>(static_cast<uint64_t>(FClusterCount) * sizeof(TTranspositionCluster) / 1048576);
  }
  bool UsesLargePages() const { return FLargePages; }
  int Capacity() const { return FClusterCount * EntriesPerCluster; }
  int ClusterCount() const { return FClusterCount; }
  uint8_t Generation() const { return FGeneration.load(std::memory_order_relaxed); }

  static constexpr int EntriesPerCluster = 3;

 private:
  friend struct TTranspositionTableTestAccess;

  // Words 0..5 are key and data word of each entry in turn. Words 6 and 7 hold
  // the 32-bit depth words of entries 0 and 1 and of entry 2; the depth word's
  // bits 24-31 are the generation, which takes no part in the key check.
  // Every access goes through a relaxed std::atomic_ref.
  struct alignas(64) TTranspositionCluster {
    uint64_t Words[8];
  };
  static_assert(sizeof(TTranspositionCluster) == 64);
  // A page of clusters is the unit of the written-page record.
  static constexpr int ClustersPerPage = 4096 / sizeof(TTranspositionCluster);

  TTranspositionCluster& ClusterOf(uint64_t key) const { return FClusters[ClusterIndexOf(key)]; }
  uint32_t ClusterIndexOf(uint64_t key) const { return static_cast<uint32_t>(key) & FMask; }
  void MarkWritten(uint32_t clusterIndex);
  int PageCount() const { return (FClusterCount + ClustersPerPage - 1) / ClustersPerPage; }

  void TouchPages();

  TTranspositionCluster* FClusters = nullptr;
  size_t FMappedBytes = 0;
  bool FLargePages = false;
  std::thread FToucher;
  std::atomic<bool> FStopTouching{false};
  int FClusterCount = 0;
  uint32_t FMask = 0;
  std::atomic<uint8_t> FGeneration{1};
  // One flag per page of clusters, set by the first store to it, read and
  // written through a relaxed std::atomic_ref. The flags lie in zeroed pages
  // that only a store brings in, and a clear reads them only when some flag
  // has been set since the clear before, so a new table touches none of them.
  uint8_t* FWrittenPages = nullptr;
  std::atomic<bool> FWrittenSinceClear{false};
};
