// Pondering: after its own move the engine plays the reply it expects and
// searches on the opponent's time; the opponent playing that reply turns the
// search into the search for the engine's next move.
#include <fmt/format.h>

#include "U_CECP.h"
#include "U_Engine.h"
#include "U_EngineRequest.h"
#include "U_TextHelpers.h"
#include "U_TimeControl.h"

void TCECPController::RunPonderLoop() {
  // A command replayed at the end of Ponder can lead back here; the running loop then picks up the
  // new request.
  if (FPonderLoopActive) return;
  FPonderLoopActive = true;
  struct TLoopGuard {
    bool& Flag;
    ~TLoopGuard() { Flag = false; }
  } guard{FPonderLoopActive};
  while (FPonderRequested) {
    // Cleared before the call, so that a request made during Ponder survives and gives another
    // round.
    FPonderRequested = false;
    Ponder();
  }
}

// Plays the expected reply if it is still a legal move in this position; otherwise it returns
// false and the board is unchanged.
bool TCECPController::PlayPredictedMove() {
  TEngine& engine = *GlobalEngine;
  const TBoard before = engine.CurrentBoard;
  const TListMoves moves = engine.GenMoves(before, FSideToMove, 0, true);
  for (const TMove& move : moves) {
    if (move.From < 0) break;
    if (move != FPonderMove) continue;
    if (!IsEngineMoveLegal(engine, before, FSideToMove, move)) return false;
    // The text and the history mark are taken before the move is played: the text needs the piece
    // on its old square, and UndoPonderMove goes back to the mark.
    FPonderMoveText = MoveText(move, before);
    FPonderPlayed = move;
    engine.SavePositionHistoryMark(FPonderHistoryCount, FPonderHalfmoveClock);
    PlayOnBoard(move);
    FPredictionOnBoard = true;
    return true;
  }
  return false;
}

void TCECPController::UndoPonderMove() {
  TEngine& engine = *GlobalEngine;
  FPredictionOnBoard = false;
  TBoard board = engine.CurrentBoard;
  if (FHistoryCount > 0) {
    // Removes the entry that PlayOnBoard pushed for the prediction, so the opponent is to move
    // again.
    --FHistoryCount;
    board = (*FBoardHistory)[FHistoryCount];
    FSideToMove = FSideHistory[FHistoryCount];
  }
  TakeEngineBack(engine, board, FSideToMove, TEngineMark{FPonderHistoryCount, FPonderHalfmoveClock});
}

void TCECPController::TakePonderHit() {
  TEngine& engine = *GlobalEngine;
  FPonderHit = true;
  // From here on, input lines take the route for a running think instead of the one for pondering.
  FForegroundActive = true;
  FPonderActive = false;
  FPredictionOnBoard = false;
  // The reply counts as the opponent's move, as one that was not predicted.
  TChessTimeControl& clock = GlobalTimeControl();
  // The reply is already on the board, so the side to move is the engine and its negative is the
  // opponent who just moved. The opponent's turn is closed before the engine's begins.
  clock.CompleteMoveFromExternalClock(-FSideToMove);
  clock.StartTurn(FSideToMove);
  engine.ConvertPonderToSearch();
  WriteSyncLine("CECP|PONDER_HIT|move=" + FPonderMoveText);
  engine.DebugLogPlayedMove(-FSideToMove, FPonderPlayed);
  WriteSyncRecord("MOVE", FPonderMoveText, FThinkRootBoard);
  WriteClockRecord();
}

void TCECPController::Ponder() {
  if (!FPonderEnabled || FForceMode || FEngineSide == 0 || FSideToMove == FEngineSide) return;
  if (!PlayPredictedMove()) {
    WriteSyncLine("CECP|PONDER_SKIPPED|reason=prediction not legal");
    return;
  }
  TEngine& engine = *GlobalEngine;
  // Saved after the prediction was played: after a hit, an emergency move has to start from this
  // position.
  FThinkRootBoard = engine.CurrentBoard;
  FThinkRootSide = FSideToMove;
  FThinkActive = true;
  FThinkResponseSent = FPonderHit = FForegroundActive = FSuppressSearchResult = false;
  WriteSyncLine("CECP|PONDER_BEGIN|assumed=" + FPonderMoveText);
  // Has to run however the search ends, which is why the inner catch calls it before passing the
  // exception on.
  auto endSearch = [this, &engine] {
    engine.SetPonderMode(false);
    FPonderActive = false;
    FForegroundActive = false;
  };
  try {
    FSearchDebugBuffer.clear();
    FBufferSearchDebug = true;
    FSearchScoreValid = false;
    engine.Player = FSideToMove;
    engine.PrepareSearchTime(FSideToMove);
    engine.Level = FSearchDepthLimit;
    FPonderActive = true;
    engine.SetPonderMode(true);
    try {
      engine.IterativeSearch(0, FSideToMove, -InfiniteScore, InfiniteScore);
    } catch (...) {
      endSearch();
      throw;
    }
    endSearch();
    TMove move = engine.BestMove[0];
    // The search also returns when it was aborted for another command, so the hit flag alone
    // decides whether its move is answered or the prediction taken back.
    if (!FPonderHit) {
      WriteSyncLine("CECP|PONDER_MISS|assumed=" + FPonderMoveText);
      FThinkActive = false;
      DropSearchDebug();
      UndoPonderMove();
    } else {
      TMove tablebaseMove = NoMove;
      // The tablebase is asked only when the result will be played.
      FMoveFromTablebase = !FSuppressSearchResult && TryTablebaseMove(tablebaseMove);
      if (FMoveFromTablebase) move = tablebaseMove;
      AnswerThink(move);
    }
  } catch (const std::exception& e) {
    DropSearchDebug();
    const std::string error = ErrorText(e);
    WriteSyncLine(fmt::format("CECP|PONDER_EXCEPTION|hit={}|error={}", BoolText(FPonderHit), error));
    endSearch();
    // Without a hit no move is owed, and the prediction is taken back. After a hit the opponent's
    // move stands, so an emergency move answers it unless an answer was sent or is no longer
    // wanted.
    if (!FPonderHit) {
      UndoPonderMove();
    } else if (!FThinkResponseSent && !FSuppressSearchResult) {
      PlayEmergencyMove(FThinkRootBoard, FThinkRootSide, error);
    }
    FThinkActive = false;
    FPonderRequested = false;
  }
  // Comes last, so that a queued move meets the board after the prediction has been taken back or
  // the hit dealt with.
  ReplayPendingCommands();
}
