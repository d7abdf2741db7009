// The C interface of the tablebase probe library. Bitboards have bit n set
// for square n (a1 = 0, h8 = 63); the side is White when WhiteToMove is not
// 0. Every probe answers FathomProbeFailed when the tables cannot answer,
// including for a position no table holds (a king missing or doubled, a pawn
// on the first or last rank, the side not to move in check, a false
// en-passant square).
#pragma once

#include <cstdint>

constexpr uint32_t FathomProbeFailed = 0xFFFFFFFFu;

// Room for every legal move of a position plus the end marker.
constexpr int FathomProbeMaxResults = 193;

#define FATHOM_PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// Loads the tables of the folder Path (zero-terminated UTF-8); non-zero on
// success. One folder serves the whole process: loading it again shares its
// tables, loading another folder fails. Each successful call is matched by
// one vessick_tb_free.
FATHOM_PROBE_EXPORT uint32_t vessick_tb_init(const char* path);

// Ends one owner's use; when no owner is left, probes fail until the folder
// is loaded again.
FATHOM_PROBE_EXPORT void vessick_tb_free();

// Pieces of the largest table found, 0 when none.
FATHOM_PROBE_EXPORT uint32_t vessick_tb_largest();

// 0 loss, 1 blessed loss, 2 draw, 3 cursed win, 4 win for the side to move.
// Safe to call from several threads at once (probes take turns).
FATHOM_PROBE_EXPORT uint32_t vessick_tb_probe_wdl(uint64_t white, uint64_t black, uint64_t kings, uint64_t queens,
                                                  uint64_t rooks, uint64_t bishops, uint64_t knights, uint64_t pawns,
                                                  uint32_t enPassant, uint32_t whiteToMove);

// Fills Results (FathomProbeMaxResults words) with one word per legal move,
// ended by FathomProbeFailed: bits 0..3 WDL, 4..9 target, 10..15 origin,
// 16..18 promotion (1 queen, 2 rook, 3 bishop, 4 knight), 19 en passant,
// 20..31 DTZ. Safe to call from several threads at once.
FATHOM_PROBE_EXPORT uint32_t vessick_tb_probe_root(uint64_t white, uint64_t black, uint64_t kings, uint64_t queens,
                                                   uint64_t rooks, uint64_t bishops, uint64_t knights, uint64_t pawns,
                                                   uint32_t rule50, uint32_t enPassant, uint32_t whiteToMove,
                                                   uint32_t* results);
