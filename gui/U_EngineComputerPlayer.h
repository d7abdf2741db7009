// The computer player of the main board: the engine's book, then its
// tablebases, then a search timed by the clock; pondering through the
// engine's ponder helper.
#pragma once

#include "U_ComputerPlayer.h"

class TEngine;
class TChessTimeControl;

class TEngineComputerPlayer : public TComputerPlayer {
 public:
  TEngineComputerPlayer(TEngine& engine, TChessTimeControl& clock) : FEngine(engine), FClock(clock) {}

  TComputerMoveResult FindMove(const TEngineRequest& game) override;
  // Ponders the reply that the last search expects.
  void StartPondering(int side) override;

 private:
  TEngine& FEngine;
  TChessTimeControl& FClock;
};
