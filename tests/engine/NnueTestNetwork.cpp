/*
 * Builds networks and boards in memory, and files on disk, as known input for tests. A network
 * starts as all zeros, RandomNetwork or MaterialNetwork fills it through its accessors, and
 * SaveNetwork writes the values as one unbroken block of 16-bit numbers, so their order in memory
 * is the file layout. SaveBytes and SaveRandomBytes write files without that structure. Boards
 * come from BoardFromPlacement, and ColourMirrored turns one into its counterpart.
 */
#include "NnueTestNetwork.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "TestEnvironment.h"
#include "U_FEN.h"

TTestNetwork::TTestNetwork(int width) : Width(width), Values(771 * static_cast<size_t>(width) + 1, 0) {}

TTestNetwork RandomNetwork(int width, uint32_t seed, int outputRange) {
  std::mt19937 random(seed);
  // Plain modulo on mt19937 gives the same network for a seed with every standard library, which
  // std::uniform_int_distribution does not promise. For -24..24 the remainder runs 0..48.
  auto between = [&random](int low, int high) { return static_cast<int16_t>(low + random() % (high - low + 1)); };
  TTestNetwork net(width);
  for (int f = 0; f < 768; ++f) {
    for (int i = 0; i < width; ++i) net.Feature(f, i) = between(-24, 24);
  }
  for (int i = 0; i < width; ++i) net.HiddenBias(i) = between(-40, 200);
  for (int i = 0; i < 2 * width; ++i) net.OutputWeight(i) = between(-outputRange, outputRange);
  net.OutputBias() = between(-500, 500);
  return net;
}

TTestNetwork MaterialNetwork(int width) {
  constexpr int16_t Values[] = {6, 18, 18, 30, 54, 0};  // pawn .. king
  TTestNetwork net(width);
  for (int kind = 0; kind < 6; ++kind) {
    for (int square = 0; square < 64; ++square) {
      // Features 0..383 feed unit 0 and 384..767 feed unit 1, so width must be at least 2: with
      // width 1, unit 1 would land in the next feature row.
      net.Feature(kind * 64 + square, 0) = Values[kind];
      net.Feature(384 + kind * 64 + square, 1) = Values[kind];
    }
  }
  net.OutputWeight(0) = 128;
  net.OutputWeight(1) = -128;
  net.OutputWeight(width) = -128;
  net.OutputWeight(width + 1) = 128;
  return net;
}

namespace {

std::string FreshFile() {
  static int count = 0;
  return MakeTempFolder("nnue") + "/net" + std::to_string(++count) + ".nnue";
}

}  // namespace

std::string SaveNetwork(const TTestNetwork& net, int extraBytes) {
  const std::string path = FreshFile();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(net.Values.data()), static_cast<std::streamsize>(net.Values.size() * 2));
  out.write(std::string(extraBytes, '\0').data(), extraBytes);
  return path;
}

std::string SaveBytes(int64_t size) {
  const std::string path = FreshFile();
  std::ofstream out(path, std::ios::binary);
  out.write(std::string(size, '\0').data(), size);
  return path;
}

std::string SaveRandomBytes(int64_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(static_cast<size_t>(size), '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  const std::string path = FreshFile();
  std::ofstream(path, std::ios::binary).write(bytes.data(), size);
  return path;
}

TBoard BoardFromPlacement(const std::string& placement) {
  TBoard board;
  if (!ParsePlacement(placement, board)) throw std::invalid_argument("bad placement " + placement);
  return board;
}

TBoard ColourMirrored(const TBoard& board) {
  TBoard mirrored = board;
  for (int s = 0; s < 64; ++s) mirrored[s] = static_cast<int8_t>(-board[s ^ 56]);
  // XOR with 56 flips the rank and keeps the file, so e1 (4) becomes e8 (60). A negative value is
  // no square and passes unchanged.
  auto flip = [](int8_t square) { return static_cast<int8_t>(square < 0 ? square : square ^ 56); };
  mirrored[BoardWhiteKing] = flip(board[BoardBlackKing]);
  mirrored[BoardBlackKing] = flip(board[BoardWhiteKing]);
  mirrored[BoardWhiteShort] = board[BoardBlackShort];
  mirrored[BoardWhiteLong] = board[BoardBlackLong];
  mirrored[BoardBlackShort] = board[BoardWhiteShort];
  mirrored[BoardBlackLong] = board[BoardWhiteLong];
  mirrored[BoardEnPassant] = flip(board[BoardEnPassant]);
  return mirrored;
}
