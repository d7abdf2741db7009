/*
 * Turns files of self-play records into training positions, split into a training part and a
 * held-out part. For each file ReadTrainFiles reads the records, optionally smooths their scores,
 * converts them one by one and cuts off the tail. Scores stay from White's viewpoint until the
 * conversion, which turns them to the side to move.
 */
#include "NnueTrainData.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "U_NNUE.h"

namespace {

constexpr int HeldOutShare = 10;

}  // namespace

TTrainPosition TrainPositionOf(const TBoard& board, int sideToMove) {
  TTrainPosition position;
  position.SideToMove = static_cast<int8_t>(sideToMove);
  for (int square = 0; square < 64; ++square) {
    const int piece = board[square];
    if (piece == 0) continue;
    // Checked before the write, since the feature arrays have room for just 32 entries. Both
    // halves share one index, so entry i is the same piece in each.
    if (position.Count == TrainMaxPieces) throw std::invalid_argument("more than 32 pieces");
    for (int perspective = 0; perspective < 2; ++perspective) {
      position.Features[perspective][position.Count] = static_cast<uint16_t>(NnueFeature(perspective, piece, square));
    }
    ++position.Count;
  }
  return position;
}

TTrainPosition TrainPositionOfRecord(const TSelfPlayRecord& record, const TBoardEvaluator& reference) {
  const int side = record.SideToMove;
  TTrainPosition position = TrainPositionOf(record.Board, side);
  // The side is +1 or -1, so a White score of 80 becomes -80 with Black to move.
  position.Score = static_cast<int16_t>(record.ScoreWhite * side);
  // A stored result of 2 gives 1 to White and 0 to Black; 1 gives both 0.5.
  const float resultWhite = static_cast<float>(record.Result) / 2;
  position.Result = side == White ? resultWhite : 1.0f - resultWhite;
  // An empty evaluator counts as false and leaves Reference at 0.
  if (reference) position.Reference = static_cast<int16_t>(reference(record.Board, side));
  return position;
}

void AverageScoresAhead(std::vector<TSelfPlayRecord>& records, int lookahead) {
  // Front to back: a record is rewritten only after the last mean that reads it.
  for (size_t i = 0; i < records.size(); ++i) {
    int sum = 0, count = 0;
    for (size_t j = i; j < records.size() && j <= i + static_cast<size_t>(lookahead); ++j) {
      // Stops at the game's end, which relies on a game's records standing together. Scores 10,
      // 20, 60 of one game with lookahead 1 become 15, 40, 60.
      if (records[j].Game != records[i].Game) break;
      sum += records[j].ScoreWhite;
      ++count;
    }
    records[i].ScoreWhite = static_cast<int16_t>(std::lround(static_cast<double>(sum) / count));
  }
}

TTrainData ReadTrainFiles(const std::vector<std::string>& paths, const TBoardEvaluator& reference, int scoreLookahead) {
  TTrainData data;
  for (const std::string& path : paths) {
    std::vector<TSelfPlayRecord> records = ReadSelfPlayFile(path);
    // Must come before the conversion: once turned to the side to move, scores of successive plies
    // would differ in sign and cancel out.
    if (scoreLookahead > 0) AverageScoresAhead(records, scoreLookahead);
    std::vector<TTrainPosition> positions;
    for (const TSelfPlayRecord& record : records) {
      positions.push_back(TrainPositionOfRecord(record, reference));
    }
    // The division rounds down: 25 positions give 23 for training and 2 held out, and fewer than
    // ten hold out none.
    const size_t train = positions.size() - positions.size() / HeldOutShare;
    data.Train.insert(data.Train.end(), positions.begin(), positions.begin() + static_cast<ptrdiff_t>(train));
    data.HeldOut.insert(data.HeldOut.end(), positions.begin() + static_cast<ptrdiff_t>(train), positions.end());
  }
  return data;
}
