#include <algorithm>
#include <cstdlib>

#include "U_BitboardPosition.h"
#include "U_CECP.h"
#include "U_CECP_Text.h"
#include "U_CoordinateText.h"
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

void TCECPController::CommandUsermove(const std::string& args) { PlayOpponentMove(LowerAscii(args), args); }

void TCECPController::PlayOpponentMove(const std::string& moveText, const std::string& shownText) {
  if (ApplyUserMove(moveText)) {
    Think();
  } else {
    SendLine("Illegal move: " + shownText);
  }
}

bool TCECPController::ApplyUserMove(const std::string& moveText) {
  int from = NoSquare;
  int to = NoSquare;
  if (moveText.size() < 4 || !TryParseSquare(moveText.substr(0, 2), from) ||
      !TryParseSquare(moveText.substr(2, 2), to)) {
    return false;
  }
  const int promotion = moveText.size() > 4 ? PromotionFromLetter(moveText[4]) : int8_t{Empty};
  TEngine& engine = *GlobalEngine;
  const int mover = FSideToMove;
  const TBoard before = engine.CurrentBoard;
  const bool moverIsPawn = std::abs(before[from]) == Pawn;
  const TListMoves moves = engine.GenMoves(before, mover, 0, true);
  TMove played = NoMove;
  for (const TMove& move : moves) {
    if (move.From < 0) break;
    if (move.From != from || move.To != to) continue;
    const int result = std::abs(move.Piece);
    if (promotion == Empty ? moverIsPawn && result >= Knight && result <= Rook : result != promotion) continue;
    engine.MakeMove(move);
    const bool legal = engine.IsMoveLegal(mover, move);
    engine.CurrentBoard = before;
    if (legal) {
      played = move;
      break;
    }
  }
  if (played.IsNone()) return false;
  GlobalTimeControl().CompleteMoveFromExternalClock(mover);
  PlayOnBoard(played);
  FinishPlayedMove(mover, played, moveText.substr(0, 5));
  return true;
}

void TCECPController::PlayOnBoard(TMove move) {
  PushHistory();
  GlobalEngine->MakeMove(move);
  FSideToMove = -FSideToMove;
  GlobalEngine->Player = FSideToMove;
}

void TCECPController::FinishPlayedMove(int mover, TMove move, std::string_view text) {
  TEngine& engine = *GlobalEngine;
  engine.DebugLogPlayedMove(mover, move);
  engine.RecordCurrentPosition(FSideToMove);
  GlobalTimeControl().StartTurn(FSideToMove);
  FBufferSearchDebug = false;
  FlushSearchDebugBuffer();
  WriteSyncRecord("MOVE", text);
  WriteClockRecord();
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
