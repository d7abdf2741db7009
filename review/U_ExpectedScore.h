// The expected-score model: a centipawn score turned into win, draw and loss
// probabilities for the side the score belongs to, depending on how much
// material is left on the board. Pure functions in single precision.
#pragma once

#include <cstdint>

// 60 per pawn (not 100), 320 per knight, 330 per bishop, 500 per rook and 900
// per queen, both colours counted: the start position gives 7360.
int32_t MaterialIndex(int32_t pawns, int32_t knights, int32_t bishops, int32_t rooks, int32_t queens);
// 0..7: the highest bucket whose threshold is not above the index.
int32_t MaterialBucket(int32_t materialIndex);
// The logistic function, written so that it never overflows.
float Sigmoid(float x);
// Scores of 85000 and more (and their negatives) are decided results; other
// scores are clamped to -2000..2000 first.
void WinDrawLoss(int32_t score, int32_t materialIndex, float& win, float& draw, float& loss);
// Win plus half the draw, 0..1.
float ExpectedScore(int32_t score, int32_t materialIndex);
// ExpectedScore in percent, 0..100.
float ExpectedPercent(int32_t score, int32_t materialIndex);
