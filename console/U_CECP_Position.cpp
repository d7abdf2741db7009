#include <algorithm>

#include "U_BitboardPosition.h"
#include "U_CECP.h"
#include "U_Engine.h"
#include "U_FEN.h"
#include "U_TimeControl.h"

namespace {

// The search takes a king that stands attacked with its opponent to move, and
// expects one king a side: such boards are refused.
bool SearchCanPlay(const TBoard& board, int side) {
  const int whiteKings = static_cast<int>(std::count(board.begin(), board.begin() + 64, King));
  const int blackKings = static_cast<int>(std::count(board.begin(), board.begin() + 64, -King));
  if (whiteKings > 1 || blackKings > 1) return false;
  const int waitingKing = board[side == White ? BoardBlackKing : BoardWhiteKing];
  return waitingKing < 0 || !TPosition::FromMailbox(board, side).IsSquareAttacked(-side, waitingKing);
}

}  // namespace

void TCECPController::CommandSetboard(const std::string& args) {
  if (!SetBoardFromFEN(args)) SendLine("Error (invalid FEN): " + args);
}

void TCECPController::CommandUndo(const std::string&) { UndoOnePly(); }

void TCECPController::CommandRemove(const std::string&) {
  UndoOnePly();
  UndoOnePly();
}

bool TCECPController::SetBoardFromFEN(const std::string& fen) {
  TBoard board{};
  int side = White;
  if (!ParseFEN(fen, board, side, true) || !SearchCanPlay(board, side)) return false;
  TEngine& engine = *GlobalEngine;
  FSideToMove = side;
  engine.CurrentBoard = board;
  engine.Player = side;
  engine.ClearKillers();
  engine.ResetPositionHistory(side);
  FHistoryCount = 0;
  RestartClock();
  WriteSyncRecord("POSITION", "");
  return true;
}

void TCECPController::UndoOnePly() {
  if (FHistoryCount == 0) return;
  --FHistoryCount;
  TEngine& engine = *GlobalEngine;
  engine.CurrentBoard = FBoardHistory[FHistoryCount];
  FSideToMove = FSideHistory[FHistoryCount];
  engine.Player = FSideToMove;
  // The reset would clear the tablebase conversion side (and with it the table).
  const int convertSide = engine.TbConvertSide();
  engine.ResetPositionHistory(FSideToMove);
  engine.SetTbConvertSide(convertSide);
  TChessTimeControl& clock = GlobalTimeControl();
  clock.UndoMoveCount(FSideToMove);
  clock.StartTurn(FSideToMove);
  ForgetReportedClocks();
  WriteSyncRecord("POSITION", "");
}

void TCECPController::PushHistory() {
  if (FHistoryCount == CECPHistoryCapacity) {
    std::move(FBoardHistory.begin() + 1, FBoardHistory.end(), FBoardHistory.begin());
    std::move(FSideHistory.begin() + 1, FSideHistory.end(), FSideHistory.begin());
    --FHistoryCount;
  }
  FBoardHistory[FHistoryCount] = GlobalEngine->CurrentBoard;
  FSideHistory[FHistoryCount] = static_cast<int8_t>(FSideToMove);
  ++FHistoryCount;
  ForgetReportedClocks();
}
