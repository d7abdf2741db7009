// The rules over the 128-byte board for the window, the tutorial and the
// review: legal moves, playing a move on a board copy, SAN, game status and,
// for teaching, the precise reason why an attempted move is illegal. Every
// routine is a pure function of its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "U_ChessTypes.h"

enum TIllegalReason {
  irNone,
  irNoPiece,
  irNotYourPiece,
  irMovement,
  irPawnBlockedAhead,
  irPawnCapturesOnly,
  irPathBlocked,
  irOwnPiece,
  irKingIntoCheck,
  irPinned,
  irMustAnswerCheck,
  irCastlingMoved,
  irCastlingNoRook,
  irCastlingBlocked,
  irCastlingInCheck,
  irCastlingThroughCheck,
  irCastlingIntoCheck,
  irEnPassantExpired,
  irChoosePromotion,
  irEnemyPiece,
  irSquareGuarded,
};

// Why a move is refused. Square is the square the explanation points at (the
// blocking, attacking, pinning or guarding piece, the corner, the empty from
// square) and SquarePiece what stands there; Target is a second square (the
// square the king wanted to reach or cross).
struct TIllegalMove {
  TIllegalReason Reason = irNone;
  int8_t Piece = 0;
  int Square = NoSquare;
  int8_t SquarePiece = 0;
  int Target = NoSquare;
};

enum TGameStatus {
  gsPlaying,
  gsCheckmate,
  gsStalemate,
  gsInsufficientMaterial,
  gsFiftyMoves,
  gsRepetition,
};

// Pawn 1, knight 3, bishop 3, rook 5, queen 9, king and empty 0.
int PieceValueInPawns(int piece);
// Material in pawns, Side's pieces positive.
int MaterialBalance(const TBoard& board, int side);

// The legal moves of Side in generator order.
std::vector<TMove> LegalMoves(const TBoard& board, int side);
TCoordMove MoveToCoord(const TBoard& board, const TMove& move);
// The first legal move matching Coord (a promotion must name its piece);
// NoMove and False when none does.
bool FindLegalMove(const TBoard& board, int side, const TCoordMove& coord, TMove& move);
// Plays any move the position accepts (king safety and castling rights are
// the caller's concern), updates the halfmove clock and passes the turn.
// Throws std::invalid_argument "PlayMove: not a move here" otherwise.
void PlayMove(TBoard& board, int& side, const TMove& move);
std::string SANOfMove(const TBoard& board, int side, const TMove& move);

int KingSquare(const TBoard& board, int side);
bool InCheck(const TBoard& board, int side);
// Squares of BySide's pieces attacking Square, ascending.
std::vector<int> AttackersOf(const TBoard& board, int bySide, int square);
std::vector<TMove> MatingMoves(const TBoard& board, int side);

// History holds the repetition keys of earlier positions of the game.
TGameStatus GameStatus(const TBoard& board, int side, const std::vector<std::string>& history);
// Placement, side, castling and en-passant fields of the FEN; the en-passant
// square only when Side can really take there.
std::string RepetitionKey(const TBoard& board, int side);
// Side has too little material to mate, whatever the opponent does (the rule
// a time forfeit is judged by).
bool SideCannotMate(const TBoard& board, int side);
// Neither side can mate: no pawn, rook or queen on the board and at most one
// minor piece, or bishops only, all on squares of one colour.
bool IsInsufficientMaterial(const TBoard& board);

TIllegalMove ExplainIllegalMove(const TBoard& board, int side, const TCoordMove& attempt);

// One piece moving alone, without turns: the tutorial's collect exercises.
struct TFreeMoves {
  // Where the piece on Square may go by its own movement: no castling, no
  // en passant, own pieces excluded.
  static uint64_t Targets(const TBoard& board, int square);
  // The squares held or attacked by BySide, with Ignore (or -1) emptied.
  static uint64_t Guarded(const TBoard& board, int bySide, int ignore);
  // What the opponent of the piece on MoverSquare holds or attacks.
  static uint64_t Forbidden(const TBoard& board, int moverSquare);
  static TIllegalMove Explain(const TBoard& board, int fromSquare, int toSquare, uint64_t forbiddenSquares);
  // The least number of moves visiting every target, -1 when impossible or
  // with more than 12 targets.
  static int ShortestTour(const TBoard& board, int square, const std::vector<int>& targetSquares,
                          uint64_t forbiddenSquares);
};
