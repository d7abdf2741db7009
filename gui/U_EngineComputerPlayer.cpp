#include "U_EngineComputerPlayer.h"

#include <mutex>

#include "U_Engine.h"
#include "U_EngineRequest.h"
#include "U_TimeControl.h"

TComputerMoveResult TEngineComputerPlayer::FindMove(int side) {
  TMove move;
  if (FEngine.TryGetBookMove(side, move)) return {0, true};
  if (FEngine.TryGetTablebaseMove(side, move)) return {FEngine.LastSearchScore, false};
  {
    // The game may have ended while the book and tables were asked; the main
    // thread sets GameOver under the clock's lock.
    std::lock_guard lock(FClock.Monitor());
    if (FEngine.GameOver) return {};
    FEngine.PrepareSearchTime(side);
  }
  // The board, the game and the time are the engine's own.
  TEngineRequest search;
  search.Side = side;
  return {RunEngineSearch(FEngine, search).Best.Score, false};
}

void TEngineComputerPlayer::StartPondering(int side) {
  FEngine.StartPondering(FEngine.LastCommittedPonderMove(), side);
}
