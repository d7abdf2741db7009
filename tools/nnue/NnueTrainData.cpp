#include "NnueTrainData.h"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <stdexcept>

#include "U_FEN.h"
#include "U_NNUE.h"

namespace {

constexpr int HeldOutShare = 10;

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

int ParseScore(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < INT16_MIN ||
      value > INT16_MAX) {
    throw std::invalid_argument(fmt::format("the score '{}' is no 16-bit integer", text));
  }
  return value;
}

float ParseResult(std::string_view text) {
  if (text == "1.0") return 1.0f;
  if (text == "0.5") return 0.5f;
  if (text == "0.0") return 0.0f;
  throw std::invalid_argument(fmt::format("the result '{}' is none of 1.0, 0.5, 0.0", text));
}

}  // namespace

TTrainPosition TrainPositionOf(const TBoard& board, int sideToMove) {
  TTrainPosition position;
  position.SideToMove = static_cast<int8_t>(sideToMove);
  for (int square = 0; square < 64; ++square) {
    const int piece = board[square];
    if (piece == 0) continue;
    if (position.Count == TrainMaxPieces) throw std::invalid_argument("more than 32 pieces");
    for (int perspective = 0; perspective < 2; ++perspective) {
      position.Features[perspective][position.Count] = static_cast<uint16_t>(NnueFeature(perspective, piece, square));
    }
    ++position.Count;
  }
  return position;
}

TTrainPosition ParseTrainLine(std::string_view line, const TBoardEvaluator& reference) {
  std::string_view fields[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t bar = line.find('|', start);
    if ((bar == std::string_view::npos) != (i == 3)) throw std::invalid_argument("not four fields split by '|'");
    fields[i] = Trimmed(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    start = bar + 1;
  }
  TBoard board{};
  int side = White;
  if (!ParseFEN(fields[0], board, side)) throw std::invalid_argument(fmt::format("bad FEN '{}'", fields[0]));
  TTrainPosition position = TrainPositionOf(board, side);
  position.Score = static_cast<int16_t>(ParseScore(fields[1]) * side);
  const float resultWhite = ParseResult(fields[2]);
  position.Result = side == White ? resultWhite : 1.0f - resultWhite;
  if (reference) position.Reference = static_cast<int16_t>(reference(board, side));
  return position;
}

TTrainData ReadTrainFiles(const std::vector<std::string>& paths, const TBoardEvaluator& reference) {
  TTrainData data;
  for (const std::string& path : paths) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(fmt::format("cannot read {}", path));
    std::vector<TTrainPosition> positions;
    std::string line;
    for (size_t number = 1; std::getline(in, line); ++number) {
      if (Trimmed(line).empty()) continue;
      try {
        positions.push_back(ParseTrainLine(line, reference));
      } catch (const std::invalid_argument& error) {
        throw std::runtime_error(fmt::format("{}:{}: {}", path, number, error.what()));
      }
    }
    const size_t train = positions.size() - positions.size() / HeldOutShare;
    data.Train.insert(data.Train.end(), positions.begin(), positions.begin() + static_cast<ptrdiff_t>(train));
    data.HeldOut.insert(data.HeldOut.end(), positions.begin() + static_cast<ptrdiff_t>(train), positions.end());
  }
  return data;
}
