// The probe library over the system's Syzygy prober.
//
// The prober keeps its tables in process-wide state, maps table files lazily
// on first use without any locking, and cannot be loaded again once freed
// (a second load after a free crashes). So it is loaded at most once per
// process, with one folder, and this library is never unloaded (it is linked
// so that closing it keeps it, and the prober with it): owners are counted, a later load of the same
// folder shares the tables, a load of another folder is refused, and when the
// last owner frees them the tables stay mapped but answer nothing until that
// folder is loaded again. Every probe holds one lock.
#include "FathomProbe.h"

#include <mutex>
#include <string>

#include <tbprobe.h>

static_assert(FathomProbeMaxResults == TB_MAX_MOVES);

namespace {

std::mutex ProberLock;
bool ProberLoaded = false;
std::string ProberPath;
int Owners = 0;

constexpr uint64_t BackRanks = 0xFF000000000000FFull;

struct TProbePosition {
  uint64_t White, Black, Kings, Queens, Rooks, Bishops, Knights, Pawns;
  uint32_t EnPassant;
  bool WhiteToMove;
};

bool SideNotToMoveInCheck(const TProbePosition& p) {
  const uint64_t us = p.WhiteToMove ? p.White : p.Black;
  const uint64_t them = p.WhiteToMove ? p.Black : p.White;
  const unsigned king = tb_lsb(p.Kings & them);
  const uint64_t occupied = p.White | p.Black;
  return ((tb_king_attacks(king) & p.Kings) | (tb_knight_attacks(king) & p.Knights) |
          (tb_bishop_attacks(king, occupied) & (p.Bishops | p.Queens)) |
          (tb_rook_attacks(king, occupied) & (p.Rooks | p.Queens)) |
          (tb_pawn_attacks(king, !p.WhiteToMove) & p.Pawns)) &
         us;
}

// The prober asserts on positions outside its tables, which would end the
// whole process; such a position is answered as a failed probe instead.
bool Probeable(const TProbePosition& p) {
  const uint64_t occupied = p.White | p.Black;
  const uint64_t kinds[6] = {p.Kings, p.Queens, p.Rooks, p.Bishops, p.Knights, p.Pawns};
  uint64_t seen = 0;
  for (const uint64_t kind : kinds) {
    if ((seen & kind) != 0) return false;
    seen |= kind;
  }
  if ((p.White & p.Black) != 0 || seen != occupied) return false;
  if (tb_pop_count(occupied) > TB_LARGEST || (p.Pawns & BackRanks) != 0) return false;
  if (tb_pop_count(p.Kings & p.White) != 1 || tb_pop_count(p.Kings & p.Black) != 1) return false;
  if (p.EnPassant != 0) {
    if (p.EnPassant >= 64 || ((occupied >> p.EnPassant) & 1) != 0) return false;
    if (p.EnPassant / 8 != (p.WhiteToMove ? 5u : 2u)) return false;
    const unsigned passedPawn = p.WhiteToMove ? p.EnPassant - 8 : p.EnPassant + 8;
    const uint64_t theirPawns = p.Pawns & (p.WhiteToMove ? p.Black : p.White);
    if (((theirPawns >> passedPawn) & 1) == 0) return false;
  }
  return !SideNotToMoveInCheck(p);
}

}  // namespace

uint32_t vessick_tb_init(const char* path) {
  if (path == nullptr) return 0;
  std::lock_guard lock(ProberLock);
  if (!ProberLoaded) {
    if (!tb_init(path)) return 0;
    ProberLoaded = true;
    ProberPath = path;
  }
  if (ProberPath != path) return 0;
  ++Owners;
  return 1;
}

void vessick_tb_free() {
  std::lock_guard lock(ProberLock);
  if (Owners > 0) --Owners;
}

uint32_t vessick_tb_largest() {
  std::lock_guard lock(ProberLock);
  return Owners > 0 ? TB_LARGEST : 0;
}

uint32_t vessick_tb_probe_wdl(uint64_t white, uint64_t black, uint64_t kings, uint64_t queens, uint64_t rooks,
                              uint64_t bishops, uint64_t knights, uint64_t pawns, uint32_t enPassant,
                              uint32_t whiteToMove) {
  const TProbePosition p{white, black, kings, queens, rooks, bishops, knights, pawns, enPassant, whiteToMove != 0};
  std::lock_guard lock(ProberLock);
  if (Owners == 0 || !Probeable(p)) return FathomProbeFailed;
  return tb_probe_wdl(white, black, kings, queens, rooks, bishops, knights, pawns, 0, 0, enPassant, whiteToMove != 0);
}

uint32_t vessick_tb_probe_root(uint64_t white, uint64_t black, uint64_t kings, uint64_t queens, uint64_t rooks,
                               uint64_t bishops, uint64_t knights, uint64_t pawns, uint32_t rule50, uint32_t enPassant,
                               uint32_t whiteToMove, uint32_t* results) {
  const TProbePosition p{white, black, kings, queens, rooks, bishops, knights, pawns, enPassant, whiteToMove != 0};
  std::lock_guard lock(ProberLock);
  if (results == nullptr || Owners == 0 || !Probeable(p)) return FathomProbeFailed;
  return tb_probe_root(white, black, kings, queens, rooks, bishops, knights, pawns, rule50, 0, enPassant,
                       whiteToMove != 0, results);
}
