// Square names, coordinate-move text and the lesson-step kinds shared by the
// course model, the lesson runner, the main window and the review.
#pragma once

#include <string>
#include <string_view>

#include "U_ChessTypes.h"

enum TStepKind {
  skExplain,
  skDemo,
  skSelectSquares,
  skCollect,
  skSetup,
  skFindMove,
  skSequence,
  skPlayOut,
  skQuiz,
};

// True for the step kinds that wait for the learner.
bool IsInteractiveStep(TStepKind kind);

// "a1".."h8", lower case only; Square is -1 on failure.
bool TryParseSquare(std::string_view text, int& square);
// The name of a square 0..63; an empty text for any other value.
std::string SquareToText(int square);

// "e2e4", "e7e8q": two different squares and an optional lower-case
// promotion letter n, b, r or q.
bool TryParseCoordMove(std::string_view text, TCoordMove& move);
bool SameCoordMove(const TCoordMove& a, const TCoordMove& b);
