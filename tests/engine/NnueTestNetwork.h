// Synthetic networks and boards for the network evaluation tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "U_ChessTypes.h"

// A network in file layout: 768 feature rows of W, W hidden biases, 2W output
// weights, one output bias.
struct TTestNetwork {
  int Width = 0;
  std::vector<int16_t> Values;

  explicit TTestNetwork(int width);
  int16_t& Feature(int feature, int unit) { return Values[feature * Width + unit]; }
  int16_t& HiddenBias(int unit) { return Values[768 * Width + unit]; }
  int16_t& OutputWeight(int index) { return Values[769 * Width + index]; }
  int16_t& OutputBias() { return Values[771 * Width]; }
};

// Feature weights in -24..24 and hidden biases in -40..200, so that the
// clipped activations span their whole range; output weights in
// -outputRange..outputRange.
TTestNetwork RandomNetwork(int width, uint32_t seed, int outputRange);

// A network that counts material for the side to move: unit 0 sums the
// perspective's own pieces, unit 1 the opponent's (pawn 6 .. queen 54), and
// the output is the difference of their squares, about 550 for a queen up.
// It evaluates like a chess network and runs on the kernels.
TTestNetwork MaterialNetwork(int width);

// Writes the network to a fresh file, followed by extraBytes zero bytes.
std::string SaveNetwork(const TTestNetwork& net, int extraBytes = 0);
// A file of exactly Size zero bytes.
std::string SaveBytes(int64_t size);
// A file of Size bytes drawn from a generator seeded with seed.
std::string SaveRandomBytes(int64_t size, uint32_t seed);

// The board of a FEN piece placement ("rnbqkbnr/pppppppp/8/..."), kings
// not required.
TBoard BoardFromPlacement(const std::string& placement);
// The same position with the colours swapped and the board turned over,
// castling rights and en-passant square included.
TBoard ColourMirrored(const TBoard& board);
