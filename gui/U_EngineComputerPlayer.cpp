#include "U_EngineComputerPlayer.h"

#include <mutex>

#include "U_Engine.h"
#include "U_EngineRequest.h"
#include "U_TimeControl.h"

TComputerMoveResult TEngineComputerPlayer::FindMove(const TEngineRequest& game) {
  const int side = game.Side;
  {
    // The main thread sets GameOver under the clock's lock, and a new history
    // clears it: a game that has ended is not loaded again.
    std::lock_guard lock(FClock.Monitor());
    if (FEngine.GameOver) return {};
    ReloadEngineGame(FEngine, game.Positions, side);
  }
  TMove move;
  if (FEngine.TryGetBookMove(side, move)) return {move, 0, true};
  if (FEngine.TryGetTablebaseMove(side, move)) return {move, FEngine.LastSearchScore, false};
  {
    // The game may have ended while the book and tables were asked.
    std::lock_guard lock(FClock.Monitor());
    if (FEngine.GameOver) return {};
    FEngine.PrepareSearchTime(side);
  }
  // The game is loaded and the time prepared from the clock.
  TEngineRequest search;
  search.Side = side;
  const TEngineLine best = RunEngineSearch(FEngine, search).Best;
  return {best.Move, best.Score, false};
}

void TEngineComputerPlayer::StartPondering(int side) {
  FEngine.StartPondering(FEngine.LastCommittedPonderMove(), side);
}
