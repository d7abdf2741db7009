// What a move was worth: its expected-score loss, class, flags and the
// figures behind a Brilliant or Great verdict; and over a game, each player's
// summary and the key moments. Plain functions that change only the record
// they are given.
#pragma once

#include <cstdint>

#include "U_ReviewTypes.h"

// Sets Loss, Classification, Flags, ClassEvidence and the six figures from
// the move's lines and facts.
void ClassifyMove(TReviewMove& move, const TReviewThresholds& thresholds);
// Sets each move's NextSearchExpected from the first best line of the move
// after it, when that move is analysed and the line's score is an evaluation.
void TakeNextSearches(TReviewGame& game);
// TakeNextSearches, then recomputes White, Black and KeyMoments from the moves as they are.
void SummariseGame(TReviewGame& game, const TReviewThresholds& thresholds);
// ClassifyMove on every move, then SummariseGame.
void ReclassifyGame(TReviewGame& game, const TReviewThresholds& thresholds);

// 0..100, the accuracy of one move.
float MoveAccuracy(float loss, const TReviewThresholds& thresholds);
TReviewPlayerSummary PlayerSummary(const TReviewGame& game, int side, const TReviewThresholds& thresholds);
// +1 White, -1 Black, 0 nobody, by the last analysed move; index is that
// move's, -1 when no move is analysed.
int FinalLeader(const TReviewGame& game, int32_t& index);
// The played line's Expected from White's side; 50 without a played line.
float WhiteExpected(const TReviewMove& move);
// Only scored moves count for averages, accuracy and swings.
bool IsScoredMove(const TReviewMove& move);
// The first best line's Expected minus the played line's, at least 0.
float MoveLoss(const TReviewMove& move);
// Moves to mate for a mate score, at least 1.
int32_t MateMoves(int32_t score);
bool PlayedEngineChoice(const TReviewMove& move);
TMoveClass TierByLoss(bool firstChoice, const TReviewThresholds& thresholds, float loss);
// Replays the first best line: True for a sacrifice the opponent takes at
// once whose deficit lasts to the line's end or ends in mate.
bool VerifySacrifice(const TReviewMove& move, const TReviewThresholds& thresholds, int32_t& deficit, int32_t& held);
// Every other best line loses at least GreatAlternativeLoss.
bool IsOnlyGoodMove(const TReviewMove& move, const TReviewThresholds& thresholds);
// Enough legal moves, not a recapture, not a mate in one.
bool GreatMoveEligible(const TReviewMove& move, const TReviewThresholds& thresholds);
