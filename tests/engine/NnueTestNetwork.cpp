#include "NnueTestNetwork.h"

#include <cctype>
#include <fstream>
#include <random>

#include "TestEnvironment.h"

TTestNetwork::TTestNetwork(int width) : Width(width), Values(771 * static_cast<size_t>(width) + 1, 0) {}

TTestNetwork RandomNetwork(int width, uint32_t seed, int outputRange) {
  std::mt19937 random(seed);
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

TBoard BoardFromPlacement(const std::string& placement) {
  TBoard board{};
  board[BoardWhiteKing] = board[BoardBlackKing] = board[BoardEnPassant] = -1;
  const std::string letters = "pnbrqk";
  int rank = 7, file = 0;
  for (char c : placement) {
    if (c == '/') {
      --rank;
      file = 0;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      file += c - '0';
    } else {
      const int kind = static_cast<int>(letters.find(static_cast<char>(std::tolower(c)))) + 1;
      const int square = rank * 8 + file++;
      board[square] = static_cast<int8_t>(std::isupper(static_cast<unsigned char>(c)) ? kind : -kind);
      if (kind == King) board[board[square] > 0 ? BoardWhiteKing : BoardBlackKing] = static_cast<int8_t>(square);
    }
  }
  return board;
}

TBoard ColourMirrored(const TBoard& board) {
  TBoard mirrored = board;
  for (int s = 0; s < 64; ++s) mirrored[s] = static_cast<int8_t>(-board[s ^ 56]);
  auto flip = [](int8_t square) { return static_cast<int8_t>(square < 0 ? square : square ^ 56); };
  mirrored[BoardWhiteKing] = flip(board[BoardBlackKing]);
  mirrored[BoardBlackKing] = flip(board[BoardWhiteKing]);
  return mirrored;
}
