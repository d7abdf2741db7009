// The state of one alpha-beta node and of the move it is examining, shared
// by the node procedure's files. Lives in the node's stack frame.
#pragma once

#include "U_Engine.h"
#include "U_SearchDecisions.h"

struct TEngine::TSearchNode {
  // Parameters.
  int Ply = 0;
  int Extension = 0;
  int Side = White;
  int Alpha = 0;
  int Beta = 0;
  bool AllowNull = true;
  bool InNullSearch = false;
  int FullWidthPlies = 0;
  int Reduction = 0;
  bool RepetitionDependent = false;  // the node's out value

  // Entry.
  int D = 0;  // remaining depth
  int EntryAlpha = 0;
  bool ExcludedNode = false;
  bool CutNode = false;
  int CheckExtensionCount = 0;
  uint64_t Key = 0;
  bool Hit = false;
  int TTDepth = 0;
  int TTScore = 0;
  uint8_t TTBound = 0;
  TMove TTMove = NoMove;
  bool SideInCheck = false;
  int OwnKing = NoSquare;
  int KingPressure = 0;
  int E = NoScore;  // static evaluation
  int Q = NoScore;  // corrected static evaluation
  bool Improving = false;

  // Move loop.
  bool Done = false;  // the node returns Result at once
  int Result = 0;
  int BestScore = NoScore;
  TMove BestMove = NoMove;
  int MovesSearched = 0;
  bool BestQuiet = false;
  bool BestIsRepetition = false;
  bool AnyRepetition = false;
  // The lists below are built at every node and read only up to what was
  // written (the moves to their terminator, the flags and exchange values at
  // the moves scored, the quiet moves to QuietCount), so none of them is
  // filled when the frame is made: that fill took a sixth of the search.
  TMoveListStorage MoveRoom;
  TListMoves& Moves() { return MoveRoom.Moves(); }
  TMoveFlagArray ThreatFlags;
  TMoveFlagArray CheckFlags;
  TMoveSeeValues SeeValues;
  TMoveListStorage QuietRoom;
  TListMoves& QuietsTried() { return QuietRoom.Moves(); }
  int QuietCount = 0;
  struct TCaptureTried {
    int8_t Moving, To, Captured;
  };
  std::array<TCaptureTried, 32> CapturesTried;
  int CaptureCount = 0;

  // Root only.
  int RootBest = NoScore;
  bool DrawA = false;  // the best root move's expected reply repeats
  bool DrawB = false;  // the best root move repeats, or checks into a 0 score

  bool NullWindow() const { return Alpha + 1 == Beta; }
  // Not in check, not excluded, below the root, not full width, null window.
  bool NormalNullWindow() const {
    return !SideInCheck && !ExcludedNode && Ply > 0 && FullWidthPlies == 0 && NullWindow();
  }
};

struct TEngine::TMoveState {
  int Index = 0;
  TMove Move = NoMove;
  int Moving = 0;
  int Captured = 0;
  bool IsCapture = false;
  bool IsPromotion = false;
  bool GivesCheck = false;
  int See16 = NoSeeValue;
  bool SeeKnown = false;
  int See = 0;
  bool NormalMove = false;  // the per-move pruning rules may apply
  int SeeForPruning = 0;
  bool ThreatFlag = false;
  bool Pawn7th = false;
  bool KingZoneSacrifice = false;
  bool CheckSacrifice = false;
  bool QueenRepeat = false;
  bool ShelterPush = false;
  int SingularExtension = 0;
  bool LmrVeto = false;
  bool Safety = false;
  int ChildExtension = 0;
  int ChildReduction = 0;
  bool IsTT = false;
  bool IsPV = false;
  bool Reduce = false;
  bool CaptureReduce = false;
  bool IsRepetition = false;
  bool RepAfterReply = false;
  bool Probe = false;
  TMadeMove Made;
};
