// Lessons drawn from a reviewed game: the options they will be made with.
// Only the record is declared; nothing makes such lessons yet.
#pragma once

#include <cstdint>

#include "U_ReviewCommentary.h"

struct TLessonOptions {
  float FromLoss = 0;        // the loss, in points, from which a move becomes a lesson
  float ToleratePoints = 0;  // how much worse than the best an answer may be and still count
  int32_t MaxSteps = 0;      // the most steps of one lesson
  TCommentaryOptions Commentary;
};
