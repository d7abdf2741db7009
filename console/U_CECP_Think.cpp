// The engine's turn: a book move, a tablebase move or a timed search, the
// decisions to resign or to offer a draw, and the thinking output.
#include <fmt/format.h>

#include <cstdlib>

#include "U_CECP.h"
#include "U_Engine.h"
#include "U_TextHelpers.h"
#include "U_TimeControl.h"

namespace {

constexpr int ResignScore = -900;  // this or worse
constexpr int ResignAfterSearches = 5;
constexpr int DrawishScore = 26;  // below this in absolute value
constexpr int DrawishFromPly = 40;
constexpr int OfferDrawAfterSearches = 8;
constexpr int DrawOffersPerGame = 2;

// Checks only that both squares lie on the board, not that the move is legal.
bool IsMove(TMove move) { return OnBoard(move.From) && OnBoard(move.To); }

}  // namespace

// Scores short of DecisiveScore pass unchanged, decisive ones short of MateRange become a flat
// 9999, and mates become 100000 plus the moves to mate, each with its sign kept. A mate 3 plies
// away gives (3 + 1) / 2 = 2, so 100002, or -100002 for the side being mated.
int DisplayedScore(int score) {
  const int magnitude = std::abs(score);
  const int sign = score < 0 ? -1 : 1;
  if (magnitude < DecisiveScore) return score;
  if (magnitude < MateRange) return sign * 9999;
  const int plies = std::max(MateScore - magnitude, 0);
  return sign * (100000 + (plies + 1) / 2);
}

// Time is shown in hundredths of a second: 1234 ms becomes 123.
std::string ThinkingLine(int depth, int score, int64_t elapsedMs, int64_t nodes, const std::string& pv) {
  return fmt::format("{} {} {} {} {}", depth, DisplayedScore(score), elapsedMs / 10, nodes, pv);
}

// Tries the book, then the tablebase, then a timed search, and passes the move to AnswerThink. The
// root board and side are saved first, so that an exception in the middle of a search can still be
// answered from the position the turn began with.
void TCECPController::Think() {
  if (!EngineToMove()) {
    WriteSyncLine(fmt::format("CECP|THINK_SKIPPED|force={}|engineSide={}|sideToMove={}", BoolText(FForceMode),
                              FEngineSide, FSideToMove));
    return;
  }
  TEngine& engine = *GlobalEngine;
  FThinkRootBoard = engine.CurrentBoard;
  FThinkRootSide = FSideToMove;
  FThinkActive = true;
  FThinkResponseSent = false;
  FSuppressSearchResult = false;
  WriteSyncLine(fmt::format("CECP|THINK_BEGIN|side={}", FSideToMove));
  try {
    FSearchDebugBuffer.clear();
    FBufferSearchDebug = true;
    FSearchScoreValid = false;
    engine.Player = FSideToMove;
    const TChessTimeControl& clock = GlobalTimeControl();
    if (clock.RequiresImmediateMove(FSideToMove)) {
      DropSearchDebug();
      PlayEmergencyMove(FThinkRootBoard, FThinkRootSide,
                        fmt::format("low clock: {} ms", clock.RemainingMilliseconds(FSideToMove)));
      FThinkActive = false;
      return;
    }
    LogLatency("think-begin");
    TMove move = NoMove;
    const bool fromBook = engine.TryGetBookMove(FSideToMove, move);
    LogLatency("after-book");
    const bool fromTablebase = !fromBook && TryTablebaseMove(move);
    LogLatency("after-tb");
    if (!fromBook && !fromTablebase) {
      PrepareThinkTime();
      LogLatency("after-timecontrol");
      FForegroundActive = true;
      try {
        engine.IterativeSearch(0, FSideToMove, -InfiniteScore, InfiniteScore);
      } catch (...) {
        // The flag is cleared before the outer handler runs, which may play an emergency move.
        FForegroundActive = false;
        throw;
      }
      FForegroundActive = false;
      move = engine.BestMove[0];
    }
    // Set before AnswerThink, because SendEngineMove does not ask for pondering after a tablebase
    // move.
    FMoveFromTablebase = fromTablebase;
    AnswerThink(move);
  } catch (const std::exception& e) {
    DropSearchDebug();
    const std::string error = ErrorText(e);
    WriteSyncLine(fmt::format("CECP|THINK_EXCEPTION|side={}|error={}|responseSent={}", FThinkRootSide, error,
                              BoolText(FThinkResponseSent)));
    // Once a response has gone out a second move must not follow, so the fallback is played only
    // when none was sent and the result is still wanted.
    if (!FThinkResponseSent && !FSuppressSearchResult) PlayEmergencyMove(FThinkRootBoard, FThinkRootSide, error);
    FThinkActive = false;
    FPonderRequested = false;
  }
  ReplayPendingCommands();
}

void TCECPController::AnswerThink(TMove move) {
  if (FSuppressSearchResult) {
    CancelThink();
  } else {
    SendEngineMove(move);
  }
}

void TCECPController::PrepareThinkTime() {
  GlobalTimeControl().StartTurn(FSideToMove);
  GlobalEngine->PrepareSearchTime(FSideToMove);
  GlobalEngine->Level = FSearchDepthLimit;
}

// In a won ending a searched mate is played in place of the tables' move
// when the tables agree that it wins in time.
bool TCECPController::TryTablebaseMove(TMove& move) {
  TEngine& engine = *GlobalEngine;
  if (!engine.TryGetTablebaseMove(FSideToMove, move)) return false;
  // A root that is not a win takes the tables' move at once; only a win goes on to the mate
  // search.
  if (!engine.TablebaseRootIsWin()) return true;
  const TMove tablebaseMove = move;
  PrepareThinkTime();
  FForegroundActive = true;
  TMove mate = NoMove;
  int matePlies = 0;
  bool mated = false;
  try {
    mated = engine.TrySearchedMate(FSideToMove, tablebaseMove, mate, matePlies);
  } catch (...) {
    FForegroundActive = false;
    throw;
  }
  FForegroundActive = false;
  // Without a searched mate the tables are asked again, and the move they gave before the search
  // is used if they now give none.
  if (mated) {
    move = mate;
  } else if (!engine.TryGetTablebaseMove(FSideToMove, move)) {
    move = tablebaseMove;
  }
  return true;
}

// Counts searches in a row: scores -950, -920, -300 take the resign count to 1, 2 and back to 0. A
// move without a reported score clears both counts.
void TCECPController::UpdateResignDrawCounters(bool valid, int score) {
  if (!valid) {
    FResignCandidateMoves = FDrawCandidateMoves = 0;
    return;
  }
  FResignCandidateMoves = score <= ResignScore ? FResignCandidateMoves + 1 : 0;
  FDrawCandidateMoves = std::abs(score) < DrawishScore && FHistoryCount >= DrawishFromPly ? FDrawCandidateMoves + 1 : 0;
}

void TCECPController::SendEngineMove(TMove move) {
  TEngine& engine = *GlobalEngine;
  const TMove expectedReply = engine.LastCommittedPonderMove();
  FPonderRequested = false;
  const int mover = FSideToMove;
  if (!IsMove(move)) {
    // A search that ends without a move (aborted before it had one) does not
    // prove that there is none: only a position without legal moves is lost
    // or drawn.
    if (HasLegalMove(engine.CurrentBoard, mover)) {
      PlayEmergencyMove(engine.CurrentBoard, mover, "search gave no move");
    } else {
      AnswerNoLegalMove(mover);
      FBufferSearchDebug = false;
      FlushSearchDebugBuffer();
      WriteSyncLine("CECP|THINK_NO_LEGAL_MOVE");
    }
    FThinkActive = false;
    return;
  }
  UpdateResignDrawCounters(FSearchScoreValid, FSearchScore);
  // The current search is already counted, so the fifth bad score in a row resigns instead of
  // moving.
  if (FResignCandidateMoves >= ResignAfterSearches) {
    SendLine("resign");
    FThinkResponseSent = true;
    FBufferSearchDebug = false;
    FlushSearchDebugBuffer();
    FForceMode = true;
    WriteSyncLine(fmt::format("CECP|THINK_RESIGN|score={}", FSearchScore));
    FThinkActive = false;
    return;
  }
  // The text is made from the board before the move, so this must come before PlayOnBoard.
  const std::string text = MoveText(move, engine.CurrentBoard);
  PlayOnBoard(move);
  if (FDrawOfferPending || (FDrawCandidateMoves >= OfferDrawAfterSearches && FDrawOffersMade < DrawOffersPerGame)) {
    // Answering the opponent's offer is not one of the engine's own offers.
    if (!FDrawOfferPending) ++FDrawOffersMade;
    FDrawOfferPending = false;
    // Starting again from zero, the next offer of its own needs another eight drawish searches.
    FDrawCandidateMoves = 0;
    SendLine("offer draw");
    WriteSyncLine(fmt::format("CECP|THINK_OFFER_DRAW|score={}", FSearchScore));
  }
  SendLine("move " + text);
  GlobalTimeControl().CompleteMove(mover);
  // From here on an exception in the bookkeeping no longer makes Think play an emergency move.
  FThinkResponseSent = true;
  WriteSyncLine("CECP|THINK_MOVE_SENT|move=" + text);
  FinishPlayedMove(mover, move, text);
  WriteSyncLine("CECP|THINK_END|move=" + text);
  FThinkActive = false;
  FPonderMove = expectedReply;
  // Pondering needs an expected reply to search on and the opponent to be on move.
  FPonderRequested = FPonderEnabled && !FForceMode && !FMoveFromTablebase && FEngineSide != 0 &&
                     FSideToMove != FEngineSide && IsMove(expectedReply);
}

void TCECPController::EngineSearchProgress(int depth, int score, int64_t elapsedMs, int64_t nodes,
                                           const std::string& pv) {
  // The last score reported stays for the resign and draw counts. Think clears the valid flag at
  // its start, so a score left by pondering is not counted for the next move.
  FSearchScore = score;
  FSearchScoreValid = true;
  WriteSyncLine(fmt::format("EVAL|{}", score));
  if (FPostMode && !FPonderActive) SendLine(ThinkingLine(depth, score, elapsedMs, nodes, pv));
}
