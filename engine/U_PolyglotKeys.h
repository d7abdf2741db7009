// The published Polyglot book hash keys: 768 piece-square values indexed
// 64 * (2 * (kind - 1) + (1 for White, 0 for Black)) + square, four castling
// values (White short, White long, Black short, Black long), eight
// en-passant file values and the value XORed when White is to move.
#pragma once

#include <array>
#include <cstdint>

constexpr int PolyglotKeyCount = 781;
constexpr int PolyglotCastlingKeys = 768;
constexpr int PolyglotEnPassantKeys = 772;
constexpr int PolyglotWhiteToMoveKey = 780;

extern const std::array<uint64_t, PolyglotKeyCount> PolyglotRandom64;
