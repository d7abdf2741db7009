// Static features of a position that the review's commentary compares before
// and after a move: pawn structure, files, outposts, development, king safety,
// mobility, trapped pieces and endgame facts. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "U_ChessTypes.h"

// The features of one side S: "own" is S's, "enemy" the other side's. Lists
// of squares or files are ascending unless a field says otherwise.
struct TSideFeatures {
  std::vector<int> PassedPawns;
  std::vector<int> IsolatedPawns;
  std::vector<int> DoubledPawns;
  std::vector<int> BackwardPawns;
  std::vector<int> OpenFiles;      // files 0 (a) .. 7 (h) without any pawn
  std::vector<int> HalfOpenFiles;  // without own pawn, with an enemy pawn
  std::vector<int> RooksOnOpenFiles;
  std::vector<int> RooksOnHalfOpenFiles;
  std::vector<int> RooksOnSeventh;
  std::vector<int> KnightOutposts;
  std::vector<int> TrappedPieces;  // attacked with gain and unable to get away
  bool HasBishopPair = false;
  bool Castled = false;
  bool CanStillCastle = false;
  int UndevelopedPieces = 0;  // minor pieces on S's four minor-piece home squares
  bool KingOnHomeFile = false;
  bool QueenHasMoved = false;
  int KingSquare = NoSquare;
  int ShelterPawns = 0;
  int ShelterHoles = 0;
  std::vector<int> OpenFilesTowardKing;
  int AttackersNearKing = 0;
  int Mobility = 0;
  int SafeMobility = 0;  // legal moves whose exchange does not lose material
  int KingDistanceToCentre = 0;
  std::vector<int> UnstoppablePawns;  // in the order of PassedPawns
  int MaterialPawns = 0;
};

struct TPositionFeatures {
  TSideFeatures White;
  TSideFeatures Black;
  int EngineMaterial = 0;    // both sides, pawn 60, knight 320, bishop 330, rook 500, queen 900
  int8_t HasOpposition = 0;  // the side holding the opposition, 0 when the kings do not oppose
  bool IsPawnEndgame = false;
  bool IsEndgame = false;
};

// Pawn 1, knight 3, bishop 3, rook 5, queen 9, king and empty 0.
int PieceValuePawns(int piece);
std::vector<int> BitboardSquares(uint64_t mask);
// The ranks one and two steps ahead of the king (fewer at the edge), on the
// king's file and its neighbours.
uint64_t KingShelterZone(int kingSquare, int side);
// The squares adjacent to Square.
uint64_t KingZone(int square);

// SideToMove matters only for UnstoppablePawns.
TSideFeatures ComputeSideFeatures(const TBoard& board, int side, int sideToMove);
TPositionFeatures ComputePositionFeatures(const TBoard& board, int sideToMove);

// The TrappedPieces list of ComputeSideFeatures on its own, for the motif
// detection.
std::vector<int> TrappedPiecesOf(const TBoard& board, int side);
