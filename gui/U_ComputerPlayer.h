// The computer's side of a game on the main board: where its moves come from
// (book, tablebases, search) and its pondering on the person's time. The game
// controller asks it for each computer move on a worker thread.
#pragma once

#include "U_ChessTypes.h"

struct TEngineRequest;

// What the worker found.
struct TComputerMoveResult {
  TMove Move = NoMove;  // From -1 when there is none
  int Score = 0;        // from the mover's side; 0 for a book move
  bool FromBook = false;
};

class TComputerPlayer {
 public:
  virtual ~TComputerPlayer() = default;
  // Worker thread: finds the move of the game's side to move in its last
  // position; the game holds the positions and the side, the limits are the
  // player's own. May raise.
  virtual TComputerMoveResult FindMove(const TEngineRequest& game) = 0;
  // Main thread: thinks on the person's time while Side, a person, is to move.
  virtual void StartPondering(int side) = 0;
};
