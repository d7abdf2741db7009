// Building a position from a board and back, attack queries, make and unmake.
#include "U_BitboardPosition.h"

namespace {

// The castling right tied to a corner square, 0 for any other square.
constexpr uint8_t CornerRight(int square) {
  switch (square) {
    case 0: return CastleWhiteLong;
    case 7: return CastleWhiteShort;
    case 56: return CastleBlackLong;
    case 63: return CastleBlackShort;
    default: return 0;
  }
}

// Both rights of one colour, chosen by sign, so a signed piece code serves as well as a side.
constexpr uint8_t SideRights(int side) {
  return side > 0 ? CastleWhiteShort | CastleWhiteLong : CastleBlackShort | CastleBlackLong;
}

}  // namespace

// King squares are taken from the pieces found, not from the board's own king bytes, so outdated
// bytes do no harm. With two kings of one colour the higher square wins.
TPosition TPosition::FromMailbox(const TBoard& board, int player) {
  TPosition p;
  p.SideToMove = static_cast<int8_t>(player);
  p.EnPassantSquare = board[BoardEnPassant];
  for (int i = 0; i < 4; ++i) {
    // Byte i of the four castling bytes becomes bit i, so a nonzero byte at offset 2 sets the
    // value 4. ToMailbox and MirrorToLinkedBoard undo this in the same order, and the Castle masks
    // must agree with it.
    if (board[BoardWhiteShort + i] != 0) p.CastlingRights |= static_cast<uint8_t>(1 << i);
  }
  for (int s = 0; s < 64; ++s) {
    const int piece = board[s];
    // A code outside -King..King has no bitboard to go into, so its square is treated as empty.
    if (piece == 0 || piece < -King || piece > King) continue;
    p.PlacePiece(s, piece);
    if (piece == King) p.WhiteKingSquare = static_cast<int8_t>(s);
    if (piece == -King) p.BlackKingSquare = static_cast<int8_t>(s);
  }
  return p;
}

// The position keeps a pointer to the board, which must outlive it. Pieces are read once, here; a
// later direct change to the board is not seen by the position.
TPosition TPosition::FromMailboxLinked(TBoard& board, int player) {
  TPosition p = FromMailbox(board, player);
  p.FLinkedBoard = &board;
  return p;
}

TBoard TPosition::ToMailbox() const {
  // The linked board also carries bytes that the position does not hold, such as the halfmove
  // byte; without a link those come out as zero.
  if (FLinkedBoard) return *FLinkedBoard;
  TBoard board{};
  for (int s = 0; s < 64; ++s) board[s] = Squares[s];
  board[BoardWhiteKing] = WhiteKingSquare;
  board[BoardBlackKing] = BlackKingSquare;
  for (int i = 0; i < 4; ++i) board[BoardWhiteShort + i] = (CastlingRights >> i) & 1;
  board[BoardEnPassant] = EnPassantSquare;
  return board;
}

// Squares holding pieces of the same colour are included, as the slider sets see one occupancy for
// both sides. An empty or off-board square gives 0.
uint64_t TPosition::AttackMaskFrom(int square) const {
  if (!OnBoard(square)) return 0;
  const int piece = Squares[square];
  switch (PieceKind(piece)) {
    case Pawn: return PawnAttacks[ColourIndex(piece)][square];
    case Knight: return KnightAttacks[square];
    case Bishop: return BishopAttackSet(square, Occupied);
    case Rook: return RookAttackSet(square, Occupied);
    case Queen: return QueenAttackSet(square, Occupied);
    case King: return KingAttacks[square];
    default: return 0;
  }
}

bool TPosition::IsSquareAttacked(int defendingSide, int square) const {
  return IsSquareAttackedBy(defendingSide, square, Occupied, 0);
}

bool TPosition::CastlingRookInPlace(int from, int to, int side) const {
  // The rank comparison keeps a king step near the edge of the board from being paired with a rook
  // on another rank.
  const int rookFrom = CastlingRookFrom(from, to);
  return OnBoard(rookFrom) && RankOf(rookFrom) == RankOf(from) && Squares[rookFrom] == side * Rook;
}

// The square must be empty and the piece nonzero: an old piece would keep its bit in its own
// bitboard, and a 0 would be counted as Black's occupancy.
void TPosition::PlacePiece(int square, int piece) {
  const uint64_t bit = SquareBit[square];
  Squares[square] = static_cast<int8_t>(piece);
  PieceBitboards[piece] |= bit;
  (piece > 0 ? WhiteOccupancy : BlackOccupancy) |= bit;
  Occupied |= bit;
}

// The piece must be the one standing on the square, since its code picks the bitboard and the
// colour to clear.
void TPosition::RemovePiece(int square, int piece) {
  const uint64_t bit = SquareBit[square];
  Squares[square] = 0;
  PieceBitboards[piece] &= ~bit;
  (piece > 0 ? WhiteOccupancy : BlackOccupancy) &= ~bit;
  Occupied &= ~bit;
}

// Copies the squares a move touched and the state bytes 64..70 into the
// linked board; its halfmove byte and bytes 72..127 stay as they are.
void TPosition::MirrorToLinkedBoard(int from, int to, int captureSquare, bool castling) {
  TBoard& board = *FLinkedBoard;
  // Reads the squares as they are now, so MakeMove and UnmakeMove call this after all their own
  // changes.
  board[from] = Squares[from];
  board[to] = Squares[to];
  board[captureSquare] = Squares[captureSquare];
  if (castling) {
    board[CastlingRookFrom(from, to)] = Squares[CastlingRookFrom(from, to)];
    board[CastlingRookTo(from, to)] = Squares[CastlingRookTo(from, to)];
  }
  board[BoardWhiteKing] = WhiteKingSquare;
  board[BoardBlackKing] = BlackKingSquare;
  for (int i = 0; i < 4; ++i) board[BoardWhiteShort + i] = static_cast<int8_t>((CastlingRights >> i) & 1);
  board[BoardEnPassant] = EnPassantSquare;
}

// A refused move leaves position and undo untouched. A true answer does not prove the move legal:
// castling rights and an attack on the mover's own king are not tested here.
bool TPosition::MakeMove(const TMove& move, TPositionUndo& undo) {
  const int from = move.From;
  const int to = move.To;
  if (!OnBoard(from) || !OnBoard(to)) return false;
  const int side = SideToMove;
  const int mover = Squares[from];
  // The product of code and side is 0 for an empty square and negative for an enemy piece.
  if (mover * side <= 0) return false;

  // Every condition is checked before anything is written.
  const int kind = PieceKind(mover);
  const bool castling = kind == King && IsCastlingStep(from, to);
  const int rookFrom = castling ? CastlingRookFrom(from, to) : NoSquare;
  const int rookTo = castling ? CastlingRookTo(from, to) : NoSquare;
  if (castling && (!CastlingRookInPlace(from, to, side) || Squares[rookTo] != 0)) return false;
  int placed = mover;
  if (kind == Pawn && IsLastRank(to, side)) {
    // The promotion piece must have the mover's colour and lie between Knight and Queen; for other
    // moves this method does not read move.Piece.
    if (move.Piece * side <= 0 || PieceKind(move.Piece) < Knight || PieceKind(move.Piece) > Queen) return false;
    placed = move.Piece;
  }
  const int captureSquare = CaptureSquare(from, to, mover);
  if (captureSquare == NoSquare) return false;
  const int captured = Squares[captureSquare];
  if (captured * side > 0) return false;
  // The two squares differ for en passant, where an enemy pawn has to stand on the capture square.
  if (captureSquare != to && captured != -side * Pawn) return false;

  undo.Move = move;
  undo.MovedPiece = static_cast<int8_t>(mover);
  undo.CapturedPiece = static_cast<int8_t>(captured);
  undo.CapturedSquare = static_cast<int8_t>(captureSquare);
  undo.PreviousEnPassant = EnPassantSquare;
  undo.PreviousCastlingRights = CastlingRights;
  undo.PreviousWhiteKing = WhiteKingSquare;
  undo.PreviousBlackKing = BlackKingSquare;
  undo.PreviousSideToMove = SideToMove;

  // The captured piece goes before the mover arrives: on a shared square, removing it later would
  // wipe the new piece from Squares and Occupied.
  if (captured != 0) RemovePiece(captureSquare, captured);
  RemovePiece(from, mover);
  if (castling) {
    RemovePiece(rookFrom, side * Rook);
    PlacePiece(rookTo, side * Rook);
  }
  PlacePiece(to, placed);

  if (mover == King) {
    CastlingRights &= ~SideRights(White);
    WhiteKingSquare = static_cast<int8_t>(to);
  } else if (mover == -King) {
    CastlingRights &= ~SideRights(Black);
    BlackKingSquare = static_cast<int8_t>(to);
  }
  // A rook leaving square 7 ends White's short castling. A white rook going from 0 to 56 and
  // taking a rook there ends the long right of both sides, the second through the next line.
  CastlingRights &= ~CornerRight(from);
  // The mask by the captured rook's colour keeps a white rook taken on a black corner from
  // touching Black's right.
  if (PieceKind(captured) == Rook) CastlingRights &= ~(CornerRight(captureSquare) & SideRights(captured));
  // A captured king (possible only in an illegal position) leaves no square.
  if (captured == King) WhiteKingSquare = NoSquare;
  if (captured == -King) BlackKingSquare = NoSquare;

  // A pawn going from 12 to 28 leaves 20, one going from 52 to 36 leaves 44. The square is set
  // whether or not an enemy pawn could capture there.
  EnPassantSquare = (kind == Pawn && to - from == 16 * side) ? static_cast<int8_t>((from + to) / 2) : NoSquare;
  SideToMove = static_cast<int8_t>(-side);

  if (FLinkedBoard) MirrorToLinkedBoard(from, to, captureSquare, castling);
  return true;
}

// Needs the undo record of the latest move still standing, so moves are taken back in reverse
// order; nothing here checks that.
void TPosition::UnmakeMove(const TPositionUndo& undo) {
  const int from = undo.Move.From;
  const int to = undo.Move.To;
  const int mover = undo.MovedPiece;
  const bool castling = PieceKind(mover) == King && IsCastlingStep(from, to);
  SideToMove = undo.PreviousSideToMove;

  // Takes whatever stands on the target, which after a promotion is the new piece; placing
  // MovedPiece on the origin then brings the pawn back.
  RemovePiece(to, Squares[to]);
  if (castling) {
    const int rookTo = CastlingRookTo(from, to);
    RemovePiece(rookTo, PieceSide(mover) * Rook);
    PlacePiece(CastlingRookFrom(from, to), PieceSide(mover) * Rook);
  }
  PlacePiece(from, mover);
  // Comes after the target was cleared, since an ordinary capture happened on that same square.
  if (undo.CapturedPiece != 0) PlacePiece(undo.CapturedSquare, undo.CapturedPiece);

  EnPassantSquare = undo.PreviousEnPassant;
  CastlingRights = undo.PreviousCastlingRights;
  // Restored from the record, not worked out from the move, which also brings back the square of a
  // captured king.
  WhiteKingSquare = undo.PreviousWhiteKing;
  BlackKingSquare = undo.PreviousBlackKing;

  if (FLinkedBoard) MirrorToLinkedBoard(from, to, undo.CapturedSquare, castling);
}

// Rebuilds the bitboards from Squares and compares them with the stored ones. Both kings must be
// present; side to move, castling rights and en passant square are not examined.
bool TPosition::IsConsistent() const {
  TPosition rebuilt;
  for (int s = 0; s < 64; ++s) {
    const int piece = Squares[s];
    // Comes first, as PlacePiece uses the code as an index.
    if (piece < -King || piece > King) return false;
    if (piece != 0) rebuilt.PlacePiece(s, piece);
  }
  for (int i = 0; i < 13; ++i) {
    if (rebuilt.PieceBitboards.Sets[i] != PieceBitboards.Sets[i]) return false;
  }
  return rebuilt.WhiteOccupancy == WhiteOccupancy && rebuilt.BlackOccupancy == BlackOccupancy &&
         rebuilt.Occupied == Occupied && OnBoard(WhiteKingSquare) && Squares[WhiteKingSquare] == King &&
         OnBoard(BlackKingSquare) && Squares[BlackKingSquare] == -King;
}

// Works out the position after the move in local copies and looks from the enemy king outwards for
// attackers, so nothing has to be made and unmade. Without an enemy king on the board the answer
// is false.
bool TPosition::MoveGivesCheck(const TMove& move) const {
  const int side = SideToMove;
  const int enemyKing = KingSquare(-side);
  const int from = move.From;
  const int to = move.To;
  if (!OnBoard(enemyKing) || !OnBoard(from) || !OnBoard(to)) return false;
  const int mover = Squares[from];
  if (mover * side <= 0) return false;
  int captureSquare = CaptureSquare(from, to, mover);
  if (captureSquare == NoSquare) captureSquare = to;
  const bool castling = PieceKind(mover) == King && IsCastlingStep(from, to) && CastlingRookInPlace(from, to, side);
  // A quick way out: if neither square lies in the king's candidate mask, the move can neither
  // attack the king nor open a line to it. En passant and castling change further squares, so they
  // take the full test.
  if ((CheckCandidateMasks[enemyKing] & (SquareBit[from] | SquareBit[to])) == 0 && captureSquare == to && !castling) {
    return false;
  }

  // The mover's pieces by kind and the occupancy as they stand after the move.
  uint64_t pieces[7];
  for (int kind = Pawn; kind <= King; ++kind) pieces[kind] = PieceBitboards[side * kind];
  // The target bit is set last, because in an ordinary capture the capture square is the target
  // and would otherwise end up empty.
  uint64_t occupancy = (Occupied & ~SquareBit[from] & ~SquareBit[captureSquare]) | SquareBit[to];
  // A promotion names its new piece in move.Piece; a zero or enemy code there means that the mover
  // itself arrives.
  const int placed = move.Piece * side > 0 && PieceKind(move.Piece) <= King ? move.Piece : mover;
  pieces[PieceKind(mover)] &= ~SquareBit[from];
  pieces[PieceKind(placed)] |= SquareBit[to];
  if (castling) {
    const uint64_t rookStep = SquareBit[CastlingRookFrom(from, to)] | SquareBit[CastlingRookTo(from, to)];
    // The exclusive or clears the rook's old square and sets its new one, which relies on the new
    // one being empty.
    pieces[Rook] ^= rookStep;
    occupancy ^= rookStep;
  }
  return (PawnAttackers[ColourIndex(side)][enemyKing] & pieces[Pawn]) || (KnightAttacks[enemyKing] & pieces[Knight]) ||
         (KingAttacks[enemyKing] & pieces[King]) ||
         (RookAttackSet(enemyKing, occupancy) & (pieces[Rook] | pieces[Queen])) ||
         (BishopAttackSet(enemyKing, occupancy) & (pieces[Bishop] | pieces[Queen]));
}
