// The game on the main board between two sides, each a person or the
// computer. The controller keeps the board and the position of every ply,
// checks and plays a person's move, runs each computer move on a worker
// thread of its own, drives the clock and the engine, decides when the game
// is over and with which result, and tells the window what happened through
// its events. It draws nothing and needs no widget.
//
// Every method runs on the main thread, except the work of a computer move
// and the engine-error event that this work may raise. The controller keeps
// the engine's game in step with its own through the engine's door: each
// played move, each take-back and each position of an outside match goes
// there, and a computer move sends the game's positions with its request.
// The operations that try moves on the engine's board refuse to run while a
// computer move is under way.
//
// Split by concern: U_GameController.cpp (set-up, ending, navigation),
// U_GameController_Moves.cpp (the board, a person's moves, replays),
// U_GameController_Computer.cpp (the worker, the computer's moves,
// animation, pondering).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "U_ChessTypes.h"
#include "U_ComputerPlayer.h"
#include "U_EngineRequest.h"
#include "U_JobWorker.h"
#include "U_MainThreadQueue.h"

class TEngine;
class TChessTimeControl;

using TProc = std::function<void()>;
using TSquareEvent = std::function<void(int square)>;
using TAnimateEvent = std::function<void(int origin, int destination, int piece, TProc done)>;
using TPlyMoveEvent = std::function<void(int ply, int origin, int destination)>;
using TPlyScoreEvent = std::function<void(int ply, int score)>;
using TPlyEvent = std::function<void(int ply)>;
using TTextEvent = std::function<void(const std::string& text)>;

class TGameController {
 public:
  // Engine and clock are the global ones in the window; the queue reaches the
  // main thread; the computer player finds the computer's moves. All four
  // must outlive the controller.
  TGameController(TEngine& engine, TChessTimeControl& clock, TMainThreadQueue& queue, TComputerPlayer& computer);
  // Waits for a running worker, aborting its search on every wait step: no
  // thread outlives the controller.
  ~TGameController();
  TGameController(const TGameController&) = delete;
  TGameController& operator=(const TGameController&) = delete;

  // A computer move's worker is running.
  bool Busy() const { return FBusy; }
  void SetBusy(bool value) { FBusy = value; }
  // A computer move waits for its animation to end.
  bool Animating() const { return FAnimating; }
  bool Ponder() const { return FPonder; }
  void SetPonder(bool value) { FPonder = value; }

  // --- Set-up ---
  // When Ply is past the end, History grows to max(2 * Ply + 2, 2048) slots,
  // the new ones empty.
  void GrowHistory(int ply);
  bool SideIsHuman(int side) const;
  bool ComputerToMove() const;
  bool CanPlayerMove() const;
  // A fixed time per move can flag only a person.
  void ApplyClockRoles();
  // Starts a person's turn on a fixed-per-move clock that stands still.
  void StartHumanPerMoveTurn();
  // A person's fixed-per-move clock starts only when the person lifts a
  // piece: stops the clock while a person is to move in that mode.
  void HoldPersonsPerMoveClock();
  // Records the mover's remaining time after the move of Ply.
  void RecordMoveClock(int ply, int side, int64_t leftMs);
  void NewGame();
  // Plays the moves without clock, score or turn; False at the first move
  // that is not legal here (the moves before it stay played).
  bool ReplayMoves(const std::vector<TMove>& moves);

  // --- An outside engine match shown on the board ---
  // A new game of the match starts at Board with Side to move; its clocks
  // are forgotten.
  void BeginExternalGame(const TBoard& board, int side);
  // The match's move led to After with Side to move. NextPly: the move was
  // read, so it takes the next ply; else it replaces the position shown.
  void PlayExternalMove(const TBoard& after, int side, bool nextPly);
  // The match's engine reports Board with Side to move, its game unchanged.
  void ShowExternalPosition(const TBoard& board, int side);

  // --- Playing ---
  // Starts the next turn or ends the game.
  void Go();
  // A person's move; Promotion 0 takes the first generated move between the
  // squares (a queen for a promotion), else the signed piece code.
  bool TryHumanMove(int origin, int destination, int promotion);
  // The legal moves of the piece on Origin when it belongs to the side to
  // move; empty otherwise and while the engine's board is in use.
  std::vector<TMove> LegalMovesFrom(int origin);
  void ForceComputerMove(int side);
  void StartComputerMove(int side);
  // Runs Work on a new thread, then Done on the main thread; Done learns
  // whether Work raised.
  void RunOnEngineThread(TProc work, std::function<void(bool failed)> done);
  // The window's 100 ms game-clock tick.
  void ClockTick();

  // --- Ending ---
  // Ends a running game with Text; later calls change nothing.
  void EndGame(const std::string& text);
  void FinishGameNotification();
  void TimeForfeit(int side);
  bool CheckTimeForfeit();
  bool CheckBoardGameOver();
  // Stops the game without a result: the window's Stop game command. Never
  // waits: a running search is aborted now and on every clock tick, and the
  // stopped game is shown once its worker has returned.
  void AbortGame();
  // The window asks before it closes: stops the game as AbortGame does. True
  // when no worker runs; else False, and Closable runs on the main thread
  // once the worker has returned (a later call replaces it).
  bool CloseQuery(TProc closable);

  // --- Navigation and take-back ---
  bool CanUndo() const;
  void UndoMove();
  void SeekToPly(int ply);
  void TakeBack();
  void GoForward();
  // The largest p such that History[1] to History[p] are all set.
  int PlyCount() const;
  // The board shows the game's last played ply. While it shows an earlier
  // one, a move or a take-back is refused: it would be played on the
  // viewed position with the side to move of the game's end and leave the
  // later plies in place.
  bool ShowsLastPly() const;

  // A board slot that holds no position.
  static bool IsSet(const TBoard& board) { return static_cast<uint8_t>(board[0]) < 255; }

 private:
  // One computer move's own state, shared by its worker and completion.
  struct TComputerMove {
    TEngineRequest Game;
    TComputerMoveResult Result;
  };
  enum class TMoveless { HasMoves, Mated, Stalemated };

  bool FBusy = false;
  bool FAnimating = false;
  TProc FAnimationDone;
  // Runs once the running worker has returned.
  TProc FWhenWorkerEnds;
  // Per ply: the engine's game history when the ply was reached; none
  // where no mark was taken.
  std::vector<std::optional<TEngineMark>> FHistoryMarks;
  bool FPonder = true;

 public:
  TBoard Board{};
  // History[0] is the start position, History[p] the position after p plies.
  std::vector<TBoard> History;
  // The ply whose position is Board.
  int MoveNumber = 0;
  // PlyClocks[p]: the clock after the move of ply p.
  std::vector<TMoveClock> PlyClocks;
  std::string GameResult = "*";
  bool WhiteIsComputer = false;
  bool BlackIsComputer = true;
  // This controller plays and times the game on the board.
  bool LocalClockEnabled = true;
  // End-of-game text not yet delivered through OnGameFinished.
  std::string PendingGameMessage;

  // Events; each may be empty.
  std::function<bool()> IsExternalGame;
  TSquareEvent OnSquareChanged;
  TProc OnMovePresented;
  TProc OnPositionChanged;
  TAnimateEvent OnAnimateMove;
  TProc OnAnimationCancelled;
  TPlyMoveEvent OnMoveRecorded;
  TPlyScoreEvent OnScore;  // centipawns from White's side
  TPlyEvent OnBookMove;
  TProc OnNavigationChanged;
  TTextEvent OnGameFinished;
  TTextEvent OnMessage;
  TProc OnBeforeSearch;
  TTextEvent OnEngineError;  // raised on the worker thread
  TProc OnTurnChanged;

 private:
  static void Fire(const TProc& event) {
    if (event) event();
  }

  void AfterMove(int mover);
  void ComputerMoveFinished(const TComputerMove& move, bool failed);
  void AbandonComputerMove(int side, const std::string& error);
  // The game up to the position shown, oldest first.
  std::vector<TBoard> GamePositions() const;
  static void ApplyMoveToBoard(TBoard& board, int piece, int origin, int destination, const TSquareEvent& changed);
  void CommitMove(int piece, int origin, int destination);
  void SaveHistoryMark(int ply);
  void PlayComputerMove(int origin, int destination, int piece, TProc continuation);
  void CancelAnimation();
  void MaybeStartPondering();
  void SearchComputerMove(TComputerMove& move);
  int UndoPlyCount() const;
  std::vector<TMove> LegalMovesOf(int side, int origin);
  TMoveless MovelessState(int side) const;
  bool EngineBoardInUse() const;
  // Ends the game's play at once; a running search is aborted.
  void StopPlaying();
  void ShowStoppedGame();
  void SetGameOver();
  void ShowPly(int ply);
  void ShowExternalBoard(const TBoard& board);

  TEngine& FEngine;
  TChessTimeControl& FClock;
  TComputerPlayer& FComputer;
  // One thread per computer move; its work uses the controller, so the
  // controller outlives it.
  TJobWorker FWorker;
  // Tells a pending animation's Done from that of an animation dropped earlier.
  unsigned FAnimationSerial = 0;
};
