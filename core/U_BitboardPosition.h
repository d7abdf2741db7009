// The bitboard position: square-set tables with magic slider lookups, a
// position built from a TBoard that makes and unmakes moves (optionally
// mirrored into a linked board), attack, check and pin queries, the static
// exchange, the king-pressure count of the evaluation and the move generators.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <new>

#include "U_ChessTypes.h"

// ---------------------------------------------------------------------------
// Square-set tables, constant data made when the program is built.
// A square set has bit s for square s (a1 = bit 0, h8 = bit 63). Tables with
// a colour index use 0 for White and 1 for Black.

// Directions (file step, rank step): east, west, north, south, north-east,
// north-west, south-east, south-west. Rooks use 0..3, bishops 4..7.
enum TDirection : int {
  DirEast,
  DirWest,
  DirNorth,
  DirSouth,
  DirNorthEast,
  DirNorthWest,
  DirSouthEast,
  DirSouthWest,
};

struct TMagicEntry {
  uint64_t Mask = 0;        // relevant occupancy: the rays without their edge squares
  uint64_t Multiplier = 0;  // maps each subset of Mask to a slot of its own attack set
  int32_t Offset = 0;       // first index of the square's block in SlidingAttacks
  int32_t Shift = 0;        // 64 minus the bits in Mask
};

constexpr int RookTableSize = 102400;
constexpr int SlidingTableSize = 107648;

using TSquareSets = std::array<uint64_t, 64>;

extern const TSquareSets SquareBit;
extern const std::array<uint64_t, 8> FileMasks;
extern const std::array<uint64_t, 8> AdjacentFileMasks;
extern const std::array<TSquareSets, 2> ForwardSpanMasks;
extern const TSquareSets KnightAttacks;
extern const TSquareSets KingAttacks;
extern const TSquareSets KingOuterRing;
extern const std::array<TSquareSets, 2> PawnAttacks;    // squares a pawn of that colour on s attacks
extern const std::array<TSquareSets, 2> PawnAttackers;  // squares from which a pawn of that colour attacks s
extern const std::array<TSquareSets, 8> RayMasks;
extern const TSquareSets CheckCandidateMasks;
extern const std::array<TSquareSets, 64> LineThrough;
extern const std::array<TSquareSets, 64> BetweenSquares;
extern const std::array<TMagicEntry, 64> RookMagics;
extern const std::array<TMagicEntry, 64> BishopMagics;
extern const std::array<uint64_t, SlidingTableSize> SlidingAttacks;

// True when the multiplier sends every subset of the square's relevant
// occupancy to a slot that no subset with other attacks shares.
bool MagicMultiplierFits(int square, bool bishop, uint64_t multiplier);

constexpr int ColourIndex(int side) { return side > 0 ? 0 : 1; }
constexpr bool OnBoard(int square) { return square >= 0 && square < 64; }

inline uint64_t MagicAttacks(const TMagicEntry& entry, uint64_t occupancy) {
  return SlidingAttacks[entry.Offset + (((occupancy & entry.Mask) * entry.Multiplier) >> entry.Shift)];
}
inline uint64_t RookAttackSet(int square, uint64_t occupancy) { return MagicAttacks(RookMagics[square], occupancy); }
inline uint64_t BishopAttackSet(int square, uint64_t occupancy) {
  return MagicAttacks(BishopMagics[square], occupancy);
}
inline uint64_t QueenAttackSet(int square, uint64_t occupancy) {
  return RookAttackSet(square, occupancy) | BishopAttackSet(square, occupancy);
}

// The lowest square of a non-empty set; loops take squares in ascending order,
// which is the order every generated move list inherits.
constexpr int LowestSquare(uint64_t set) { return std::countr_zero(set); }
constexpr int PopLowestSquare(uint64_t& set) {
  const int square = std::countr_zero(set);
  set &= set - 1;
  return square;
}

// ---------------------------------------------------------------------------
// The position.

using TSquareBoard = std::array<int8_t, 64>;
using TSquareAttackMasks = std::array<uint64_t, 64>;

// One square set per signed piece code -6..6; the set of code 0 stays empty.
struct TPieceBitboards {
  uint64_t Sets[13] = {};
  uint64_t& operator[](int piece) { return Sets[piece + 6]; }
  uint64_t operator[](int piece) const { return Sets[piece + 6]; }
};

// Room for a move list whose entries start undefined, for hot loops that
// cannot afford to set all 256 entries before a generator fills the list up
// to its terminator. The list lives in the storage (an aggregate of implicit
// lifetime, so the bytes hold one from the start).
class TMoveListStorage {
 public:
  TListMoves& Moves() { return *std::launder(reinterpret_cast<TListMoves*>(FBytes)); }

 private:
  alignas(TListMoves) unsigned char FBytes[sizeof(TListMoves)];
};

// The king-pressure weights in attack units. The evaluation owns the tuned
// values and hands them to KingAttackPressure.
struct TKingPressureWeights {
  int32_t Pawn = 0;
  int32_t Knight = 0;
  int32_t Bishop = 0;
  int32_t Rook = 0;
  int32_t Queen = 0;
  int32_t OuterRing = 0;
};

struct TPositionUndo {
  TMove Move = NoMove;
  int8_t MovedPiece = 0;
  int8_t CapturedPiece = 0;    // 0 when nothing was taken
  int8_t CapturedSquare = -1;  // differs from the target for en passant
  int8_t PreviousEnPassant = -1;
  uint8_t PreviousCastlingRights = 0;
  int8_t PreviousWhiteKing = -1;
  int8_t PreviousBlackKing = -1;
  int8_t PreviousSideToMove = White;
  // Slots for the search's running piece-square sums; the position never
  // touches them.
  int32_t SavedPstMG = 0;
  int32_t SavedPstEG = 0;
};

// Castling-right bits of TPosition::CastlingRights.
enum : uint8_t {
  CastleWhiteShort = 1,
  CastleWhiteLong = 2,
  CastleBlackShort = 4,
  CastleBlackLong = 8,
};

// A plain value: it owns nothing and is copied freely. A linked position
// mirrors every make and unmake into its board, which must outlive it and
// change only through it while linked.
struct TPosition {
  TBoard* FLinkedBoard = nullptr;
  TSquareBoard Squares{};
  TPieceBitboards PieceBitboards;
  uint64_t WhiteOccupancy = 0;
  uint64_t BlackOccupancy = 0;
  uint64_t Occupied = 0;
  int8_t SideToMove = White;
  uint8_t CastlingRights = 0;
  int8_t EnPassantSquare = -1;
  int8_t WhiteKingSquare = -1;  // -1 when that king is absent
  int8_t BlackKingSquare = -1;

  // Squares holding codes outside -6..6 are read as empty. The king bytes and
  // the halfmove clock of the board are not read.
  static TPosition FromMailbox(const TBoard& board, int player);
  static TPosition FromMailboxLinked(TBoard& board, int player);
  TBoard ToMailbox() const;

  int8_t PieceOnSquare(int square) const { return Squares[square]; }
  int KingSquare(int side) const { return side > 0 ? WhiteKingSquare : BlackKingSquare; }
  uint64_t SideOccupancy(int side) const { return side > 0 ? WhiteOccupancy : BlackOccupancy; }

  // The squares the piece on Square attacks under the current occupancy, own
  // pieces included; 0 for an empty square or one off the board.
  uint64_t AttackMaskFrom(int square) const;
  // True when a piece of -DefendingSide attacks Square; the in-check test for
  // a king's square.
  bool IsSquareAttacked(int defendingSide, int square) const;
  bool MoveGivesCheck(const TMove& move) const;
  // Material balance in centipawns, for the side that moves, of the capture
  // sequence the move starts on its target.
  int StaticExchangeEvaluation(const TMove& move) const;
  // King-danger units against DefendingSide's king. PieceAttacks, when given,
  // holds the attack set of each slider's square.
  int KingAttackPressure(int defendingSide, const TSquareAttackMasks* pieceAttacks,
                         const TKingPressureWeights& weights) const;

  // Plays a move without testing its geometry or king safety. Answers False,
  // touching neither the position, Undo nor the linked board, for a move that
  // is no move of the side to move.
  bool MakeMove(const TMove& move, TPositionUndo& undo);
  void UnmakeMove(const TPositionUndo& undo);
  bool IsConsistent() const;

  // Move lists end with NoMove and keep the generator order: pieces by
  // ascending square, targets ascending, promotions as queen, rook, bishop,
  // knight. Byte 3 is 1 for a capture and 0 otherwise.
  TListMoves GeneratePseudoLegalMoves() const;
  TListMoves GeneratePseudoLegalTacticalMoves() const;
  TListMoves GenerateLegalMoves() const;
  // As above, answering the number of moves.
  int GenerateLegalMoves(TListMoves& moves) const;
  // Legal moves with the tactical ones (captures, promotions) first.
  void GenerateSearchLegalMoves(TListMoves& moves, int& tacticalCount) const;
  void GenerateSearchLegalTacticalMoves(TListMoves& moves, int& tacticalCount) const;
  bool HasAtMostLegalMoves(int maximumMoves) const;
  // The number of legal moves, counted by target sets without listing the
  // moves (a list holds at most 255 of them).
  int CountLegalMoves() const;
  uint64_t Perft(int depth);

 private:
  // The pieces of AttackerSide that attack Square under Occupancy.
  uint64_t AttackersOf(int attackerSide, int square, uint64_t occupancy) const;
  bool IsSquareAttackedBy(int defendingSide, int square, uint64_t occupancy, uint64_t excluded) const;
  uint64_t PinnedPieces(int kingSquare) const;
  bool EnPassantIsLegal(int from) const;
  bool CastlingIsSafe(int from, int to, bool inCheck, uint64_t safeSteps) const;
  // The square whose piece the move takes: the target, or for a pawn moving
  // one file onto the empty en-passant square the square behind it (NoSquare
  // when that lies off the board).
  int CaptureSquare(int from, int to, int piece) const;
  bool CastlingRookInPlace(int from, int to, int side) const;

  // Pseudo-legal moves, or with LegalOnly the legal ones among them in the
  // same order; LegalOnly needs a king of the side to move.
  template <bool TacticalOnly, bool LegalOnly>
  int Generate(TMove* moves) const;
  template <bool TacticalOnly>
  int GenerateLegal(TMove* moves) const;

  void PlacePiece(int square, int piece);
  void RemovePiece(int square, int piece);
  void MirrorToLinkedBoard(int from, int to, int captureSquare, bool castling);
};

constexpr int PieceKind(int piece) { return piece < 0 ? -piece : piece; }
constexpr int PieceSide(int piece) { return piece > 0 ? White : Black; }

inline int TPosition::CaptureSquare(int from, int to, int piece) const {
  if (PieceKind(piece) != Pawn || to != EnPassantSquare || Squares[to] != 0) return to;
  const int fileStep = FileOf(to) - FileOf(from);
  if (fileStep != 1 && fileStep != -1) return to;
  const int behind = to - 8 * PieceSide(piece);
  return OnBoard(behind) ? behind : NoSquare;
}

inline uint64_t TPosition::AttackersOf(int attackerSide, int square, uint64_t occupancy) const {
  const int a = attackerSide;
  const TPieceBitboards& pb = PieceBitboards;
  return (PawnAttackers[ColourIndex(a)][square] & pb[a * Pawn]) | (KnightAttacks[square] & pb[a * Knight]) |
         (KingAttacks[square] & pb[a * King]) | (RookAttackSet(square, occupancy) & (pb[a * Rook] | pb[a * Queen])) |
         (BishopAttackSet(square, occupancy) & (pb[a * Bishop] | pb[a * Queen]));
}

inline bool TPosition::IsSquareAttackedBy(int defendingSide, int square, uint64_t occupancy, uint64_t excluded) const {
  return OnBoard(square) && (AttackersOf(-defendingSide, square, occupancy) & ~excluded) != 0;
}

constexpr bool IsLastRank(int square, int side) { return RankOf(square) == (side > 0 ? 7 : 0); }

// A king step of two files along its rank is castling; the rook stands three
// files to the right or four to the left and crosses to the king's side.
constexpr bool IsCastlingStep(int from, int to) {
  return RankOf(from) == RankOf(to) && (to - from == 2 || from - to == 2);
}
constexpr int CastlingRookFrom(int from, int to) { return to > from ? from + 3 : from - 4; }
constexpr int CastlingRookTo(int from, int to) { return to > from ? from + 1 : from - 1; }
