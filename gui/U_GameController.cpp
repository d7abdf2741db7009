/*
 * Drives the turn cycle: Go tests for mate or stalemate, a fallen flag and a draw by rule, then
 * starts the computer's move or pondering. Endings that carry a result text meet in EndGame, which
 * accepts the first one and keeps its text in PendingGameMessage until no worker runs. Take-back
 * and navigation read History, set MoveNumber and Board from it and load the engine with the same
 * position. EndGame and StopPlaying set GameOver under the clock's monitor, because the worker
 * reads it there before it completes a move on the clock.
 */
#include "U_GameController.h"

#include <algorithm>
#include <mutex>

#include "U_Engine.h"
#include "U_LocalGameRules.h"
#include "U_TimeControl.h"

namespace {

constexpr int InitialHistorySlots = 2048;
// Spare entries added past the wanted ply when PlyClocks or FHistoryMarks grows: ply 0 makes 64
// entries.
constexpr int MarkGrowth = 64;
constexpr int CloseWaitMs = 3000;

// IsSet reads board[0] as an unsigned byte, so the -1 becomes 255 and the slot counts as holding
// no position.
TBoard EmptySlot() {
  TBoard board;
  board.fill(-1);
  return board;
}

// "White wins" is tested first; the tests are case-sensitive.
std::string ResultOfText(const std::string& text) {
  const auto holds = [&text](const char* part) { return text.find(part) != std::string::npos; };
  if (holds("White wins") || holds("Black loses")) return "1-0";
  if (holds("Black wins") || holds("White loses")) return "0-1";
  // Text without one of the four phrases is a draw, so the wording passed to EndGame decides the
  // result: "White loses on time." gives 0-1, "Draw by stalemate." ends here.
  return "1/2-1/2";
}

}  // namespace

// The shared_ptr for the worker is built with an empty owner: it points at the queue but never
// deletes it.
TGameController::TGameController(TEngine& engine, TChessTimeControl& clock, TMainThreadQueue& queue,
                                 TComputerPlayer& computer)
    : FEngine(engine),
      FClock(clock),
      FComputer(computer),
      FWorker(std::shared_ptr<TMainThreadQueue>(std::shared_ptr<TMainThreadQueue>{}, &queue),
              [&engine] { engine.AbortSearch(); }) {
  GrowHistory(0);
  Board = FEngine.CurrentBoard;
  ApplyClockRoles();
  // The game on the board at start-up waits for the person as a new game
  // does; the clock has run since the engine was made.
  HoldPersonsPerMoveClock();
}

TGameController::~TGameController() {
  // The running job captures this controller, so destruction goes on only after Shutdown has
  // reported success; each try may wait 3000 ms.
  while (!FWorker.Shutdown(CloseWaitMs)) {}
}

void TGameController::GrowHistory(int ply) {
  if (ply < static_cast<int>(History.size())) return;
  // Ply 2048 is the first that does not fit the initial 2048 slots; it grows History to 4098.
  // Positions already stored are kept.
  History.resize(std::max(2 * ply + 2, InitialHistorySlots), EmptySlot());
}

bool TGameController::SideIsHuman(int side) const { return side == White ? !WhiteIsComputer : !BlackIsComputer; }

bool TGameController::ComputerToMove() const {
  return (FEngine.Player == White && WhiteIsComputer) || (FEngine.Player == Black && BlackIsComputer);
}

bool TGameController::CanPlayerMove() const { return !FBusy && !FEngine.Searching && !FEngine.GameOver && !FAnimating; }

// GameOver is left out, unlike in CanPlayerMove, so a finished game can still be browsed.
bool TGameController::EngineBoardInUse() const { return FBusy || FAnimating || FEngine.Searching; }

void TGameController::ApplyClockRoles() {
  FClock.SetPerMoveFlagging(White, !WhiteIsComputer);
  FClock.SetPerMoveFlagging(Black, !BlackIsComputer);
}

void TGameController::StartHumanPerMoveTurn() {
  if (FClock.Mode() == tcFixedPerMove && !FClock.Running() && LocalClockEnabled && !FEngine.GameOver &&
      SideIsHuman(FEngine.Player)) {
    FClock.StartTurn(FEngine.Player);
  }
}

void TGameController::HoldPersonsPerMoveClock() {
  if (FClock.Mode() == tcFixedPerMove && SideIsHuman(FEngine.Player)) FClock.Stop();
}

void TGameController::RecordMoveClock(int ply, int /*side*/, int64_t leftMs) {
  if (ply < 0 || leftMs < 0) return;
  if (ply >= static_cast<int>(PlyClocks.size())) PlyClocks.resize(ply + MarkGrowth);
  // Times above INT32_MAX milliseconds, nearly 25 days, are capped before the narrowing, which
  // would otherwise change their value.
  const int32_t left = static_cast<int32_t>(std::min<int64_t>(leftMs, INT32_MAX));
  PlyClocks[ply] = TMoveClock{true, left, -1};
}

// Call it after the engine has played the move to this ply, or the mark describes the ply before.
// Entries skipped by the growth stay without a mark.
void TGameController::SaveHistoryMark(int ply) {
  if (ply < 0) return;
  if (ply >= static_cast<int>(FHistoryMarks.size())) FHistoryMarks.resize(ply + MarkGrowth);
  FHistoryMarks[ply] = MarkEngineGame(FEngine);
}

void TGameController::NewGame() {
  FEngine.StopPondering();
  FEngine.Init();
  FEngine.GameOver = false;
  PlyClocks.clear();
  FHistoryMarks.clear();
  LocalClockEnabled = true;
  PendingGameMessage.clear();
  MoveNumber = 0;
  GameResult = "*";
  Board = FEngine.CurrentBoard;
  // GrowHistory keeps existing slots, so the old game must go first. After a game of 40 plies
  // PlyCount would still give 40, and ShowsLastPly would refuse the first move of the new one.
  History.clear();
  GrowHistory(0);
  History[0] = Board;
  SaveHistoryMark(0);
  Fire(OnPositionChanged);
}

void TGameController::Go() {
  Fire(OnNavigationChanged);
  if (FEngine.GameOver || FBusy || FAnimating || !LocalClockEnabled) return;
  // The board is judged before the clock: a mate already delivered stands even if a flag falls
  // now.
  if (CheckBoardGameOver()) return;
  if (CheckTimeForfeit()) return;
  if (LocalClockEnabled && FEngine.EndGameIfDrawn()) {
    // A draw by rule is told as a message; the game-finished event stays for
    // the other endings.
    GameResult = "1/2-1/2";
    Fire(OnNavigationChanged);
    if (OnMessage) OnMessage("Draw by " + FEngine.LastDrawReason);
    return;
  }
  Fire(OnTurnChanged);
  if (ComputerToMove()) {
    StartComputerMove(FEngine.Player);
  } else {
    MaybeStartPondering();
  }
}

void TGameController::ClockTick() {
  // The search clears its abort flag when it starts, so the search of a game
  // that is over is aborted again on every tick until the worker has returned.
  if (FBusy && FEngine.GameOver) {
    FEngine.AbortSearch();
  } else {
    CheckTimeForfeit();
  }
}

// --- Ending ---

void TGameController::SetGameOver() {
  // The worker reads the flag under the clock's lock.
  std::lock_guard lock(FClock.Monitor());
  FEngine.GameOver = true;
}

void TGameController::EndGame(const std::string& text) {
  // The first ending counts. A flag noticed after a mate finds a result other than "*" and changes
  // nothing.
  if (GameResult != "*") return;
  GameResult = ResultOfText(text);
  {
    // SearchComputerMove tests GameOver and completes its move under this same lock, so the worker
    // cannot touch the clock once the game has ended here.
    std::lock_guard lock(FClock.Monitor());
    FEngine.GameOver = true;
    FClock.Stop();
  }
  LocalClockEnabled = false;
  PendingGameMessage = text;
  FEngine.StopPondering();
  if (FBusy) FEngine.AbortSearch();
  FinishGameNotification();
}

void TGameController::FinishGameNotification() {
  // While a worker runs, its completion delivers the text.
  if (FBusy || PendingGameMessage.empty()) return;
  const std::string text = std::move(PendingGameMessage);
  // A moved-from string may still hold text. It is emptied before the events fire, so a handler
  // that leads back here does not deliver the ending twice.
  PendingGameMessage.clear();
  FEngine.Searching = false;
  CancelAnimation();
  Fire(OnNavigationChanged);
  if (OnGameFinished) OnGameFinished(text);
}

void TGameController::TimeForfeit(int side) {
  // When White's flag falls, Black's material is tested: if Black cannot mate, the result is
  // 1/2-1/2 instead of 0-1.
  if (SideCannotMate(Board, -side)) {
    EndGame("Draw on time: the opponent has insufficient mating material.");
  } else {
    EndGame(side == White ? "White loses on time." : "Black loses on time.");
  }
}

bool TGameController::CheckTimeForfeit() {
  // True tells the caller to stop, whether the game ended just now or earlier.
  if (FEngine.GameOver) return true;
  if (!LocalClockEnabled || (IsExternalGame && IsExternalGame())) return false;
  int flagged = 0;
  {
    std::lock_guard lock(FClock.Monitor());
    if (FClock.Running() && FClock.HasFlagged(FClock.ActiveSide())) {
      flagged = FClock.ActiveSide();
      FClock.Stop();
    }
  }
  // Sides are nonzero and opposite in sign, so 0 means that no flag fell. The forfeit waits until
  // the lock is released, since EndGame takes it again and fires events.
  if (flagged == 0) return false;
  TimeForfeit(flagged);
  return true;
}

bool TGameController::CheckBoardGameOver() {
  const int side = FEngine.Player;
  switch (MovelessState(side)) {
    case TMoveless::HasMoves: return false;
    case TMoveless::Mated: EndGame(side == White ? "Black wins !" : "White wins !"); return true;
    case TMoveless::Stalemated: EndGame("Draw by stalemate."); return true;
  }
  return false;
}

// Unlike EndGame this leaves GameResult alone, and it drops a waiting text so that the worker's
// completion has nothing to announce.
void TGameController::StopPlaying() {
  SetGameOver();
  LocalClockEnabled = false;
  PendingGameMessage.clear();
  FEngine.StopPondering();
  {
    std::lock_guard lock(FClock.Monitor());
    FClock.Stop();
  }
  if (FBusy) FEngine.AbortSearch();
}

void TGameController::ShowStoppedGame() {
  CancelAnimation();
  FEngine.Searching = false;
  Fire(OnNavigationChanged);
  Fire(OnPositionChanged);
}

void TGameController::AbortGame() {
  StopPlaying();
  if (FBusy)
    FWhenWorkerEnds = [this] { ShowStoppedGame(); };
  else
    ShowStoppedGame();
}

bool TGameController::CloseQuery(TProc closable) {
  StopPlaying();
  if (!FBusy) return true;
  // AbortGame uses the same slot, so closing while a stop is pending replaces the showing of the
  // stopped game.
  FWhenWorkerEnds = std::move(closable);
  return false;
}

// --- Navigation and take-back ---

bool TGameController::CanUndo() const {
  // GameOver is not tested: a mating move can be taken back, and UndoMove reopens the game. A
  // fallen flag bars it.
  return !FBusy && !FAnimating && !FEngine.Searching && ShowsLastPly() && UndoPlyCount() > 0 &&
         !FClock.HasFlagged(White) && !FClock.HasFlagged(Black);
}

int TGameController::UndoPlyCount() const {
  int n;
  if (WhiteIsComputer && BlackIsComputer) {
    n = 0;
  } else if (!WhiteIsComputer && !BlackIsComputer) {
    n = 1;
  } else {
    // Against the computer the person gets the move back: with the person to move, the computer's
    // reply and the person's own move go; with the computer to move, just the person's move.
    n = SideIsHuman(FEngine.Player) ? 2 : 1;
  }
  // If the computer opened and only its move was played, 2 exceeds 1 and nothing can be taken
  // back.
  if (n > MoveNumber) return 0;
  const int sideAfter = n % 2 == 0 ? FEngine.Player : -FEngine.Player;
  return SideIsHuman(sideAfter) ? n : 0;
}

void TGameController::UndoMove() {
  if (!CanUndo()) return;
  FEngine.StopPondering();
  const int n = UndoPlyCount();
  // The clock of the move that led to position p is at index p - 1. Undoing 2 plies from ply 6
  // empties History[6] and History[5] and forgets PlyClocks[5] and PlyClocks[4]; PlyCount then
  // gives 4.
  for (int p = MoveNumber; p > MoveNumber - n; --p) {
    History[p] = EmptySlot();
    if (p - 1 < static_cast<int>(PlyClocks.size())) PlyClocks[p - 1].Known = false;
  }
  MoveNumber -= n;
  const int side = n % 2 != 0 ? -FEngine.Player : FEngine.Player;
  Board = History[MoveNumber];
  TakeEngineBack(FEngine, Board, side,
                 MoveNumber < static_cast<int>(FHistoryMarks.size()) ? FHistoryMarks[MoveNumber] : std::nullopt);
  // Go returns early on GameOver or without LocalClockEnabled, so both are reset before it is
  // called.
  FEngine.GameOver = false;
  GameResult = "*";
  PendingGameMessage.clear();
  LocalClockEnabled = true;
  FClock.StartTurn(FEngine.Player);
  Fire(OnPositionChanged);
  Go();
}

// The engine's board follows; its game history and side to move stay.
void TGameController::ShowPly(int ply) {
  MoveNumber = ply;
  Board = History[ply];
  TakeEngineBack(FEngine, Board, FEngine.Player, std::nullopt);
  Fire(OnPositionChanged);
}

void TGameController::SeekToPly(int ply) {
  if (EngineBoardInUse()) return;
  if (ply >= 0 && ply < static_cast<int>(History.size()) && IsSet(History[ply])) ShowPly(ply);
}

void TGameController::TakeBack() {
  if (EngineBoardInUse()) return;
  FEngine.StopPondering();
  if (MoveNumber > 0 && IsSet(History[MoveNumber])) ShowPly(MoveNumber - 1);
}

void TGameController::GoForward() {
  if (EngineBoardInUse()) return;
  FEngine.StopPondering();
  if (MoveNumber < static_cast<int>(History.size()) - 1 && IsSet(History[MoveNumber + 1])) ShowPly(MoveNumber + 1);
}

bool TGameController::ShowsLastPly() const { return MoveNumber >= PlyCount(); }

std::vector<TBoard> TGameController::GamePositions() const {
  // The end is exclusive: at ply 3 this copies four positions, History[0] to History[3].
  return {History.begin(), History.begin() + MoveNumber + 1};
}

int TGameController::PlyCount() const {
  int p = 0;
  while (p + 1 < static_cast<int>(History.size()) && IsSet(History[p + 1])) ++p;
  return p;
}
