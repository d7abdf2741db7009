// Where the review window puts its parts, where the move card floats, and
// what a key press asks of the window. Pure functions.
#pragma once

#include <QRect>
#include <Qt>

// The side panel's area (and the panel inside its padding), the board host
// beside it, and inside the host the evaluation bar and the board.
struct TReviewFormLayout {
  QRect Side, Panel, BoardHost, Bar, Board;
};
// Below 1000 px of width the panel goes under the board, at least 400 px
// high; otherwise it stands at the right, 440 px wide.
TReviewFormLayout ReviewFormLayout(int width, int height);

// The card's left edge and width over a board host that wide.
QRect CardFrame(int hostWidth);
// The card's top: 16 px above the host's bottom edge, at least 8.
int CardTop(int hostHeight, int cardHeight);

enum TReviewKeyCommand { kcPanel, kcEscape, kcFlip, kcPaste };
TReviewKeyCommand ReviewKeyCommand(int key, Qt::KeyboardModifiers modifiers);
