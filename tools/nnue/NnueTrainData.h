// Training positions read from the self-play generator's binary files of
// self-play records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "U_ChessTypes.h"
#include "U_SelfPlayRecord.h"

constexpr int TrainMaxPieces = 32;

struct TTrainPosition {
  // The network's input features of every piece, for White's perspective
  // (half 0) and Black's (half 1), in square order.
  uint16_t Features[2][TrainMaxPieces];
  uint8_t Count = 0;
  int8_t SideToMove = White;
  // The search score and the result, both for the side to move.
  int16_t Score = 0;
  float Result = 0.5f;
  // The comparison evaluation for the side to move, when one was asked for.
  int16_t Reference = 0;
};

// Evaluates a board for the side to move (+1 White, -1 Black).
using TBoardEvaluator = std::function<int(const TBoard&, int)>;

// The position of one record, score and result turned to the side to move.
TTrainPosition TrainPositionOfRecord(const TSelfPlayRecord& record, const TBoardEvaluator& reference = {});

// Builds the position's features of a board with more than 32 pieces rejected.
TTrainPosition TrainPositionOf(const TBoard& board, int sideToMove);

struct TTrainData {
  std::vector<TTrainPosition> Train;
  std::vector<TTrainPosition> HeldOut;
};

// Gives each record the mean score of itself and the next Lookahead records
// of its game (fewer at the game's end): the later positions' searches looked
// further along the line the game took.
void AverageScoresAhead(std::vector<TSelfPlayRecord>& records, int lookahead);

// Reads every file, the scores averaged over scoreLookahead records ahead
// when that is above 0; the last tenth of each file's positions is held out,
// so that the held-out games are, but for one per file, unseen in training.
// Throws std::runtime_error naming the file when one cannot be read or holds
// anything but whole valid records.
TTrainData ReadTrainFiles(const std::vector<std::string>& paths, const TBoardEvaluator& reference = {},
                          int scoreLookahead = 0);
