// The computer's side of a game on the main board: where its moves come from
// (book, tablebases, search) and its pondering on the person's time. The game
// controller asks it for each computer move on a worker thread.
#pragma once

// What the worker found. The move itself is left in the engine's
// BestMove[0], its From -1 when there is none.
struct TComputerMoveResult {
  int Score = 0;  // from the mover's side; 0 for a book move
  bool FromBook = false;
};

class TComputerPlayer {
 public:
  virtual ~TComputerPlayer() = default;
  // Worker thread: finds Side's move on the engine's board. May raise.
  virtual TComputerMoveResult FindMove(int side) = 0;
  // Main thread: thinks on the person's time while Side, a person, is to move.
  virtual void StartPondering(int side) = 0;
};
