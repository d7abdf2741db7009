// The computer's turn: a worker thread per move finds it, the main thread
// checks and plays it, with its animation; pondering on the person's time.
#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "U_Engine.h"
#include "U_GameController.h"
#include "U_TextHelpers.h"
#include "U_TimeControl.h"

void TGameController::ForceComputerMove(int side) {
  // From an earlier ply shown the move would be played over the later ones.
  if (FBusy || FEngine.Searching || FEngine.GameOver || FAnimating || !ShowsLastPly()) return;
  // The game goes on with Side to move.
  ReloadEngineGame(FEngine, GamePositions(), side);
  StartComputerMove(side);
}

void TGameController::StartComputerMove(int side) {
  FEngine.StopPondering();
  if (CheckTimeForfeit() || !LocalClockEnabled) return;
  FClock.StartTurn(side);
  FEngine.Searching = true;
  auto move = std::make_shared<TComputerMove>();
  move->Game.Positions = GamePositions();
  move->Game.Side = side;
  RunOnEngineThread([this, move] { SearchComputerMove(*move); },
                    [this, move](bool failed) { ComputerMoveFinished(*move, failed); });
}

void TGameController::RunOnEngineThread(TProc work, std::function<void(bool failed)> done) {
  Fire(OnBeforeSearch);
  FBusy = true;
  FWorker.Submit([this, work = std::move(work), done = std::move(done)] {
    return [this, work, done](const TJobWorker::TPost&) -> TJobWorker::TDelivery {
      bool failed = false;
      std::string error;
      try {
        work();
      } catch (const std::exception& e) {
        failed = true;
        error = fmt::format("Engine error: {}: {}", ExceptionClassName(e), e.what());
      } catch (...) {
        failed = true;
        error = "Engine error: unknown exception";
      }
      if (failed && OnEngineError) OnEngineError(error);
      return [this, done, failed] {
        FBusy = false;
        done(failed);
        FinishGameNotification();
        if (const TProc then = std::exchange(FWhenWorkerEnds, nullptr)) then();
      };
    };
  });
}

void TGameController::SearchComputerMove(TComputerMove& move) {
  move.Result = FComputer.FindMove(move.Game);
  std::lock_guard lock(FClock.Monitor());
  if (!FEngine.GameOver) FClock.CompleteMove(move.Game.Side);
}

// A failed or senseless search leaves the position and the turn as they were:
// no move is played and no result is made up. The clock is stopped so that
// the engine's failure does not turn into a loss on time.
void TGameController::AbandonComputerMove(int side, const std::string& error) {
  if (!error.empty() && OnEngineError) OnEngineError(error);
  {
    std::lock_guard lock(FClock.Monitor());
    FClock.Stop();
  }
  // The search may have left anything on the engine's board.
  ReloadEngineGame(FEngine, GamePositions(), side);
  Fire(OnNavigationChanged);
}

void TGameController::ComputerMoveFinished(const TComputerMove& computed, bool failed) {
  const int side = computed.Game.Side;
  FEngine.Searching = false;
  if (FEngine.GameOver) return;
  if (failed) {
    AbandonComputerMove(side, "");
    return;
  }
  if (FClock.HasFlagged(side)) {
    TimeForfeit(side);
    return;
  }

  const TMove move = computed.Result.Move;
  const int ply = MoveNumber;
  if (move.From < 0) {
    const TMoveless state = MovelessState(side);
    if (state == TMoveless::HasMoves) {
      AbandonComputerMove(side, "Engine error: the search found no move");
      return;
    }
    if (OnMoveRecorded) OnMoveRecorded(ply, -1, -1);
    if (state == TMoveless::Stalemated) {
      EndGame("Draw");
    } else {
      EndGame(side == White ? "Black wins !" : "White wins !");
    }
    return;
  }
  const std::vector<TMove> legal = LegalMovesOf(side, move.From);
  if (std::find(legal.begin(), legal.end(), move) == legal.end()) {
    AbandonComputerMove(side, "Engine error: illegal move " + TEngine::MoveToText(move));
    return;
  }

  if (computed.Result.FromBook) {
    if (OnBookMove) OnBookMove(ply);
  } else if (OnScore) {
    OnScore(ply, side * computed.Result.Score);
  }
  if (OnMoveRecorded) OnMoveRecorded(ply, move.From, move.To);
  FEngine.DebugLogPlayedMove(side, move);
  const bool claimsMate = computed.Result.Score == MateInOneScore;
  PlayComputerMove(move.From, move.To, move.Piece, [this, side, claimsMate] {
    // The mate is played out at once: no clock entry, no turn switch.
    if (claimsMate && MovelessState(-side) == TMoveless::Mated) {
      EndGame(side == White ? "White wins !" : "Black wins !");
    } else {
      AfterMove(side);
    }
  });
}

void TGameController::PlayComputerMove(int origin, int destination, int piece, TProc continuation) {
  if (Board[origin] == Empty || !OnAnimateMove) {
    CommitMove(piece, origin, destination);
    continuation();
    return;
  }
  FAnimating = true;
  FAnimationDone = std::move(continuation);
  const unsigned serial = ++FAnimationSerial;
  OnAnimateMove(origin, destination, piece, [this, serial, piece, origin, destination] {
    if (!FAnimating || serial != FAnimationSerial) return;
    FAnimating = false;
    CommitMove(piece, origin, destination);
    const TProc next = std::move(FAnimationDone);
    FAnimationDone = nullptr;
    next();
  });
}

void TGameController::CancelAnimation() {
  if (!FAnimating) return;
  FAnimating = false;
  FAnimationDone = nullptr;
  Fire(OnAnimationCancelled);
}

void TGameController::MaybeStartPondering() {
  const int side = FEngine.Player;
  const bool computerPlaysOther = (side == White && BlackIsComputer) || (side == Black && WhiteIsComputer);
  if (FPonder && computerPlaysOther) FComputer.StartPondering(side);
}
