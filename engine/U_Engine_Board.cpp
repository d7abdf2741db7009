// The engine's own board: move lists for callers outside the search, playing
// a move, and the mailbox check and legality tests.

#include <cstdlib>

#include "U_BitboardPosition.h"
#include "U_Engine.h"
#include "U_Precompute.h"

namespace {

// With no en passant square on offer the board holds -1 there, which no move's target equals. The
// file test keeps out a pawn that steps straight ahead.
bool IsEnPassantCapture(const TBoard& board, TMove move) {
  return PieceKind(board[move.From]) == Pawn && move.To == board[BoardEnPassant] &&
         std::abs(FileOf(move.From) - FileOf(move.To)) == 1;
}

// Colour is the sign of a piece, so the product of two opposite colours is negative.
bool IsEnemy(int piece, int defender) { return piece * defender < 0; }

// Whether the first piece met along one of the rays is an enemy of one of the
// two kinds.
template <size_t N>
bool RayHits(const TBoard& board, int square, int defender, const TRayDirection (&rays)[N], int kind) {
  // Each ray is a list of squares ending in -1. The first piece met settles the ray: a harmless
  // one, of either colour, shields the square from all that stands behind it.
  for (const TRayDirection d : rays) {
    for (const int8_t* s = PrecomputedRays[square][d]; *s != -1; ++s) {
      const int piece = board[*s];
      if (piece == Empty) continue;
      if (IsEnemy(piece, defender) && (PieceKind(piece) == kind || PieceKind(piece) == Queen)) return true;
      break;
    }
  }
  return false;
}

bool StepHits(const TBoard& board, const int8_t* targets, int enemyPiece) {
  for (const int8_t* s = targets; *s != -1; ++s) {
    if (board[*s] == enemyPiece) return true;
  }
  return false;
}

// A pawn strikes one rank forward, so the search goes one rank back towards the enemy's side. For
// a Black king on 60 the White pawns that matter stand on 51 and 53. The file tests stop
// wrap-around (16 - 9 = 7 would jump from the a-file to the h-file), and the square limits keep
// the index on the board.
bool PawnHits(const TBoard& board, int square, int defender) {
  const int file = FileOf(square);
  if (defender < 0) {
    return (file > 0 && square >= 9 && board[square - 9] == Pawn) ||
           (file < 7 && square >= 7 && board[square - 7] == Pawn);
  }
  return (file < 7 && square <= 54 && board[square + 9] == -Pawn) ||
         (file > 0 && square <= 56 && board[square + 7] == -Pawn);
}

}  // namespace

// move.Piece is the piece that will stand on the target, so a promotion shows as a pawn on the
// from square with another kind in the move. Ask before the move is made, while the pawn is still
// there.
bool TEngine::IsPromotionMove(const TBoard& board, TMove move) {
  const int kind = PieceKind(move.Piece);
  return move.From >= 0 && move.From < 64 && PieceKind(board[move.From]) == Pawn && kind >= Knight && kind <= Queen;
}

// Only the live search position yields legal moves here. The mailbox path gives pseudo-legal ones,
// which the caller must try with MakeMove and IsMoveLegal.
void TEngine::GenMoves(TListMoves& moves, const TBoard& board, int player, int depth, bool sortTactical) {
  if (!UseBitboardMoveGeneration) {
    moves = GenMovesLegacy(board, player, depth);
    return;
  }
  int tacticalCount = 0;
  if (FSearchBitboardsActive && FSearchBitboardPosition.SideToMove == player) {
    // The live search position gives legal moves, tactical ones first.
    FSearchBitboardPosition.GenerateSearchLegalMoves(moves, tacticalCount);
    if (sortTactical) SortTacticalMoves(moves, tacticalCount, board);
    return;
  }
  const TListMoves generated = TPosition::FromMailbox(board, player).GeneratePseudoLegalMoves();
  // Quiet moves wait here because their place in the list is unknown until the tactical ones have
  // been counted. Both groups keep the order of generation unless the tactical ones are sorted.
  TMoveListStorage quietRoom;
  TListMoves& quiet = quietRoom.Moves();
  int quietCount = 0;
  for (const TMove& move : generated) {
    if (move.IsNone()) break;
    // The last two tests catch tactical moves whose target square is empty: en passant and
    // promotion by a plain push.
    if (board[move.To] != Empty || IsEnPassantCapture(board, move) || IsPromotionMove(board, move)) {
      moves[tacticalCount++] = move;
    } else {
      quiet[quietCount] = move;
      quiet[quietCount++].Key = 0;
    }
  }
  if (sortTactical) SortTacticalMoves(moves, tacticalCount, board);
  std::copy(quiet.begin(), quiet.begin() + quietCount, moves.begin() + tacticalCount);
  // Readers stop at this end mark, so the list needs one slot more than it has moves.
  moves[tacticalCount + quietCount] = NoMove;
}

TListMoves TEngine::GenMoves(const TBoard& board, int player, int depth, bool sortTactical) {
  TListMoves moves;
  GenMoves(moves, board, player, depth, sortTactical);
  return moves;
}

// The old piece is XORed out of the hash and the new one in. This must come before the write, as
// the old piece is read from the board. King squares are not updated here; MakeMove does that.
void TEngine::PutPiece(int square, int piece) {
  if (FHashActive) {
    XorZobristPiece(FBoardHash, CurrentBoard[square], square);
    XorZobristPiece(FBoardHash, piece, square);
  }
  CurrentBoard[square] = static_cast<int8_t>(piece);
}

// Indices 0 to 3 are White short, White long, Black short and Black long. The early return
// matters: XORing a right out a second time would put it back into the hash.
void TEngine::ClearCastlingFlag(int index) {
  if (CurrentBoard[BoardWhiteShort + index] == 0) return;
  if (FHashActive) XorZobristCastling(FBoardHash, index);
  CurrentBoard[BoardWhiteShort + index] = 0;
}

// Does no legality check and keeps nothing to undo with, so a caller that wants to go back must
// save CurrentBoard and FBoardHash first.
void TEngine::MakeMove(TMove move) {
  TBoard& board = CurrentBoard;
  const int from = move.From;
  const int to = move.To;
  const int piece = move.Piece;
  FLastGameMove = move;
  if (FHashActive) XorZobristEnPassant(FBoardHash, board[BoardEnPassant]);
  board[BoardEnPassant] = -1;

  // A rook taken in its corner takes its side's castling right with it.
  if (to == 7 && board[7] == Rook) ClearCastlingFlag(0);
  if (to == 0 && board[0] == Rook) ClearCastlingFlag(1);
  if (to == 63 && board[63] == -Rook) ClearCastlingFlag(2);
  if (to == 56 && board[56] == -Rook) ClearCastlingFlag(3);
  if (piece == King || piece == -King) {
    board[piece > 0 ? BoardWhiteKing : BoardBlackKing] = static_cast<int8_t>(to);
    ClearCastlingFlag(piece > 0 ? 0 : 2);
    ClearCastlingFlag(piece > 0 ? 1 : 3);
  }
  if (piece == Rook && (from == 7 || from == 0)) ClearCastlingFlag(from == 7 ? 0 : 1);
  if (piece == -Rook && (from == 63 || from == 56)) ClearCastlingFlag(from == 63 ? 2 : 3);

  // A king step of two squares is castling. From 4 to 6 the rook goes from 7 to 5; from 60 to 58
  // it goes from 56 to 59.
  if (PieceKind(piece) == King && std::abs(to - from) == 2) {
    const int rookFrom = piece > 0 ? (to == 6 ? 7 : to == 2 ? 0 : -1) : (to == 62 ? 63 : to == 58 ? 56 : -1);
    if (rookFrom >= 0) {
      const int rookTo = to > from ? to - 1 : to + 1;
      PutPiece(rookTo, board[rookFrom]);
      PutPiece(rookFrom, Empty);
    }
  }
  // This must run before the pawn is put on its target, since an empty target is what tells en
  // passant from an ordinary capture.
  if (piece == Pawn || piece == -Pawn) {
    const int forward = piece > 0 ? 8 : -8;
    if (to - from == 2 * forward) {
      board[BoardEnPassant] = static_cast<int8_t>(from + forward);
      if (FHashActive) XorZobristEnPassant(FBoardHash, from + forward);
    } else if ((std::abs(to - from) == 7 || std::abs(to - from) == 9) && board[to] == Empty) {
      // A White pawn going from 36 to 43 removes the pawn on 43 - 8 = 35.
      PutPiece(to - forward, Empty);  // en passant: the pawn passed over
    }
  }
  PutPiece(to, piece);
  PutPiece(from, Empty);
}

// The player is the defender: the question is whether the other side hits the square. On the
// mailbox path a square off the board counts as not attacked, which IsCheck relies on.
bool TEngine::IsAttacked(int player, int square) const {
  if (FSearchBitboardsActive) return FSearchBitboardPosition.IsSquareAttacked(player, square);
  if (square < 0 || square >= 64) return false;
  static constexpr TRayDirection Straight[] = {RayE, RayW, RayN, RayS};
  static constexpr TRayDirection Diagonal[] = {RayNE, RayNW, RaySE, RaySW};
  const TBoard& board = CurrentBoard;
  return PawnHits(board, square, player) || StepHits(board, PrecomputedKnightMoves[square], -player * Knight) ||
         StepHits(board, PrecomputedKingMoves[square], -player * King) ||
         RayHits(board, square, player, Straight, Rook) || RayHits(board, square, player, Diagonal, Bishop);
}

bool TEngine::IsCheck(int player) const {
  // A board without that king (square -1) leaves the side never in check.
  if (FSearchBitboardsActive) {
    return FSearchBitboardPosition.IsSquareAttacked(player, FSearchBitboardPosition.KingSquare(player));
  }
  return IsAttacked(player, CurrentBoard[player > 0 ? BoardWhiteKing : BoardBlackKing]);
}

// Call this after MakeMove, with the side that has just moved. IsCheck then covers the king's
// target square, so castling needs just the start and the square between tested in addition.
bool TEngine::IsMoveLegal(int player, TMove move) const {
  if (FSearchBitboardsActive) return true;  // the search generator yields legal moves only
  if (IsCheck(player)) return false;
  // Castling may neither start from nor pass through an attacked square.
  if (move.Piece == King && move.From == 4 && (move.To == 6 || move.To == 2)) {
    return !IsAttacked(player, move.To == 6 ? 5 : 3) && !IsAttacked(player, 4);
  }
  if (move.Piece == -King && move.From == 60 && (move.To == 62 || move.To == 58)) {
    return !IsAttacked(player, move.To == 62 ? 61 : 59) && !IsAttacked(player, 60);
  }
  return true;
}

// Multiplying by side makes the side's own pieces positive, so the range from Knight to Queen
// leaves out pawns, kings, empty squares and enemy pieces.
bool TEngine::HasNonPawnMaterial(int side) const {
  if (FSearchBitboardsActive) {
    const TPieceBitboards& sets = FSearchBitboardPosition.PieceBitboards;
    return (sets[side * Knight] | sets[side * Bishop] | sets[side * Rook] | sets[side * Queen]) != 0;
  }
  for (int s = 0; s < 64; ++s) {
    const int piece = CurrentBoard[s] * side;
    if (piece >= Knight && piece <= Queen) return true;
  }
  return false;
}

int64_t TEngine::Perft(int depth) {
  NumberOfNodes = 0;
  MaxDepth = depth;
  return PerftSearch(0, Player);
}

int64_t TEngine::PerftSearch(int depth, int player) {
  if (depth >= MaxDepth) {
    // A separate load and store is not one atomic add, so the count is exact only with a single
    // writer.
    NumberOfNodes.store(NumberOfNodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return 1;
  }
  const TListMoves moves = GenMoves(CurrentBoard, player, depth, false);
  int64_t count = 0;
  for (const TMove& move : moves) {
    if (move.IsNone()) break;
    // The copy also holds castling rights, en passant square and king squares, so restoring it
    // with the hash takes back all of these at once.
    const TBoard savedBoard = CurrentBoard;
    const uint64_t savedHash = FBoardHash;
    MakeMove(move);
    if (IsMoveLegal(player, move)) count += PerftSearch(depth + 1, -player);
    CurrentBoard = savedBoard;
    FBoardHash = savedHash;
  }
  return count;
}
