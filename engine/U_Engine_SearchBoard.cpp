// The views of the position a search keeps in step (CurrentBoard, the linked
// bitboard position, the running piece-square sums and the network
// accumulator stack) and the small move and position questions the search
// and the move ordering ask.

#include <bit>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

#include "U_BitboardPosition.h"
#include "U_Engine.h"

namespace {

// The number of king steps between two squares: two files and one rank apart gives 2.
int ChebyshevDistance(int a, int b) {
  return std::max(std::abs(FileOf(a) - FileOf(b)), std::abs(RankOf(a) - RankOf(b)));
}

void AddPieceSquare(int& mg, int& eg, int piece, int square, int sign) {
  mg += sign * PieceSquareMG[piece][square];
  eg += sign * PieceSquareEG[piece][square];
}

}  // namespace

// Must run before the search makes a move, and EndSearchBoardState must follow. With bitboards
// switched off it returns early and the other methods work on CurrentBoard alone. The position is
// built first because ComputePstSums reads its piece sets.
void TEngine::BeginSearchBoardState(int side) {
  FSearchBitboardsActive = UseBitboardMoveGeneration;
  if (!FSearchBitboardsActive) return;
  FSearchBitboardPosition = TPosition::FromMailboxLinked(CurrentBoard, side);
  ComputePstSums();
  FNnueActive = NnueNetLoaded;
  if (FNnueActive) {
    // Entry 0 is computed in full from the board. MakeSearchMove pushes one entry per move above
    // it and UnmakeSearchMove steps back down, so the root entry serves the whole search.
    FNnueTop = 0;
    TNnueStackEntry& root = (*FNnueStack)[0];
    NnueRefreshAccumulator(CurrentBoard, root.Acc);
    root.Delta.KingSq = NnueKingSquaresOf(CurrentBoard);
    root.Computed = true;
  }
}

void TEngine::EndSearchBoardState() {
  FSearchBitboardsActive = false;
  FPstActive = false;
  FNnueActive = false;
}

void TEngine::ComputePstSums() {
  FPstMG = 0;
  FPstEG = 0;
  // Black pieces have negative codes, so one loop covers both colours. The set is a local copy,
  // which PopLowestSquare empties bit by bit without touching the position.
  for (int piece = -King; piece <= King; ++piece) {
    if (piece == Empty) continue;
    for (uint64_t set = FSearchBitboardPosition.PieceBitboards[piece]; set != 0;) {
      AddPieceSquare(FPstMG, FPstEG, piece, PopLowestSquare(set), 1);
    }
  }
  FPstActive = true;
}

// Plays the move on the bitboard position and then adjusts the piece-square sums, accumulator
// stack and hash by the difference alone. The order matters: the later steps read the undo record
// that pos.MakeMove fills in.
void TEngine::MakeSearchMove(TMove move, TPositionUndo& undo) {
  if (!FSearchBitboardsActive) {
    MakeMove(move);
    return;
  }
  TPosition& pos = FSearchBitboardPosition;
  // A refused move means the views no longer agree, so the search stops with an exception instead
  // of going on with wrong sums and hash.
  if (!pos.MakeMove(move, undo)) {
    throw std::runtime_error(fmt::format("Bitboard search position rejected move {}-{}", move.From, move.To));
  }
  const int from = move.From;
  const int to = move.To;
  // Read after the move, so a promotion takes the pawn's value off the from square and adds the
  // new piece's value on the to square.
  const int pieceAfter = pos.Squares[to];
  undo.SavedPstMG = FPstMG;
  undo.SavedPstEG = FPstEG;
  AddPieceSquare(FPstMG, FPstEG, undo.MovedPiece, from, -1);
  // The captured square is kept apart from the to square because they differ en passant: a pawn
  // going from e5 to d6 takes the pawn on d5.
  if (undo.CapturedPiece != Empty) AddPieceSquare(FPstMG, FPstEG, undo.CapturedPiece, undo.CapturedSquare, -1);
  AddPieceSquare(FPstMG, FPstEG, pieceAfter, to, 1);
  if (FNnueActive) NnuePush(undo, pieceAfter);
  if (FHashActive) {
    XorZobristEnPassant(FBoardHash, undo.PreviousEnPassant);
    XorZobristEnPassant(FBoardHash, pos.EnPassantSquare);
    // XOR leaves only the rights that changed. Going from 1111 to 1101 gives 0010, so just bit 1
    // is toggled; toggling an unchanged right would corrupt the hash.
    const unsigned changedRights = undo.PreviousCastlingRights ^ pos.CastlingRights;
    for (int bit = 0; bit < 4; ++bit) {
      if ((changedRights >> bit) & 1) XorZobristCastling(FBoardHash, bit);
    }
    XorZobristPiece(FBoardHash, undo.MovedPiece, from);
    XorZobristPiece(FBoardHash, undo.CapturedPiece, undo.CapturedSquare);
    XorZobristPiece(FBoardHash, pieceAfter, to);
  }
  // A king moving two squares is castling. The updates above covered the king alone, so the rook's
  // step has to be added to the sums and the hash here.
  if (PieceKind(undo.MovedPiece) == King && std::abs(to - from) == 2) {
    const int rook = Rook * undo.PreviousSideToMove;
    const int rookFrom = CastlingRookFrom(from, to);
    const int rookTo = CastlingRookTo(from, to);
    AddPieceSquare(FPstMG, FPstEG, rook, rookFrom, -1);
    AddPieceSquare(FPstMG, FPstEG, rook, rookTo, 1);
    if (FHashActive) {
      XorZobristPiece(FBoardHash, rook, rookFrom);
      XorZobristPiece(FBoardHash, rook, rookTo);
    }
  }
  // The child node will probe with the opponent to move, so the key is formed for that side and
  // its table entry can be on its way to the cache before the probe.
  if (FHashActive && FTranspositionTable != nullptr) {
    FTranspositionTable->Prefetch(ApplyZobristSide(FBoardHash, -undo.PreviousSideToMove));
  }
}

// Moves must be taken back in reverse order of play, since the accumulator stack just drops its
// top entry. The sums and the hash come back from saved values instead of being recomputed. The
// saved board is read only when bitboards are off.
void TEngine::UnmakeSearchMove(const TPositionUndo& undo, const TBoard& savedBoard, uint64_t savedHash) {
  if (FSearchBitboardsActive) {
    if (FNnueActive) --FNnueTop;
    FSearchBitboardPosition.UnmakeMove(undo);
    FPstMG = undo.SavedPstMG;
    FPstEG = undo.SavedPstEG;
  } else {
    CurrentBoard = savedBoard;
  }
  FBoardHash = savedHash;
}

void TEngine::PlaySearchMove(TMove move, TMadeMove& made) {
  made.SavedHash = FBoardHash;
  made.SavedClock = FHalfmoveClock;
  // With bitboards on, UnmakeSearchMove never reads this copy, so the cost of copying a board at
  // each move is avoided.
  if (!FSearchBitboardsActive) made.SavedBoard = CurrentBoard;
  // Has to come before MakeSearchMove: the question looks at the from and to squares as they stand
  // before the move.
  FHalfmoveClock = MoveResetsHalfmoveClock(move) ? 0 : FHalfmoveClock + 1;
  MakeSearchMove(move, made.Undo);
}

void TEngine::TakeBackSearchMove(const TMadeMove& made) {
  UnmakeSearchMove(made.Undo, made.SavedBoard, made.SavedHash);
  FHalfmoveClock = made.SavedClock;
}

bool TEngine::IsRootExcluded(TMove move) const {
  for (int i = 0; i < FRootExclusionCount; ++i) {
    if (FRootExclusions[i] == move) return true;
  }
  return false;
}

bool TEngine::IsCaptureMove(const TBoard& board, TMove move) {
  if (!OnBoard(move.From) || !OnBoard(move.To)) return false;
  // The two colours have opposite signs, so a negative product means an enemy piece on the target;
  // an empty square gives 0.
  if (board[move.From] * board[move.To] < 0) return true;
  // En passant is the capture whose target is empty. The file test keeps a straight push to that
  // square from counting as one.
  return PieceKind(board[move.From]) == Pawn && move.To == board[BoardEnPassant] && board[move.To] == Empty &&
         std::abs(FileOf(move.From) - FileOf(move.To)) == 1;
}

// Without bitboards the move is really played on CurrentBoard, so the board and the hash are both
// put back. An illegal move answers false even if it attacks the king.
bool TEngine::MoveGivesCheck(TMove move, int side) {
  if (FSearchBitboardsActive) return FSearchBitboardPosition.MoveGivesCheck(move);
  const TBoard savedBoard = CurrentBoard;
  const uint64_t savedHash = FBoardHash;
  MakeMove(move);
  const bool check = IsMoveLegal(side, move) && IsCheck(-side);
  CurrentBoard = savedBoard;
  FBoardHash = savedHash;
  return check;
}

// True when either end of the move lies within the radius of either king, the mover's own
// included. A king without a valid square is skipped.
bool TEngine::MoveNearKing(TMove move, int radius) const {
  const int kings[2] = {
      FSearchBitboardsActive ? FSearchBitboardPosition.WhiteKingSquare : CurrentBoard[BoardWhiteKing],
      FSearchBitboardsActive ? FSearchBitboardPosition.BlackKingSquare : CurrentBoard[BoardBlackKing]};
  for (const int king : kings) {
    if (!OnBoard(king)) continue;
    for (const int square : {static_cast<int>(move.From), static_cast<int>(move.To)}) {
      if (OnBoard(square) && ChebyshevDistance(square, king) <= radius) return true;
    }
  }
  return false;
}

// Expects the move to be on the board already: the attacks are read from the to square and the
// fallback position has the other side to move. One more valuable rook or queen under attack is
// enough; otherwise two pieces are needed. A rook attacking one rook fails, a rook attacking a
// rook and a knight passes.
bool TEngine::MoveCreatesThreat(TMove move, int side) const {
  const int movedKind = PieceKind(move.Piece);
  if (!OnBoard(move.To) || movedKind == Empty || movedKind == King) return false;
  TPosition scratch;
  const TPosition& pos =
      FSearchBitboardsActive ? FSearchBitboardPosition : (scratch = TPosition::FromMailbox(CurrentBoard, -side));
  const uint64_t attacks = pos.AttackMaskFrom(move.To);
  const TPieceBitboards& sets = pos.PieceBitboards;
  const int enemy = -side;
  if (movedKind < Queen && (attacks & sets[enemy * Queen]) != 0) return true;
  if (movedKind < Rook && (attacks & sets[enemy * Rook]) != 0) return true;
  const uint64_t valuable = sets[enemy * Knight] | sets[enemy * Bishop] | sets[enemy * Rook] | sets[enemy * Queen];
  return std::popcount(attacks & valuable) >= 2;
}

// Looks along each ray from the to square for an enemy pawn with an enemy rook or queen behind it,
// worth at least as much as the slider. A rook on e1 facing a pawn on e5 and a queen on e8
// qualifies, while a queen on e1 facing a rook on e8 does not.
bool TEngine::SliderPinsPawn(const TBoard& board, TMove move, int side) {
  if (!OnBoard(move.From) || !OnBoard(move.To)) return false;
  // Works before or after the move is made: an empty from square means the piece already stands on
  // the to square.
  const int piece = board[move.From] != Empty ? board[move.From] : board[move.To];
  const int kind = PieceKind(piece);
  if (piece * side <= 0 || kind < Bishop || kind > Queen) return false;
  // East, west, north, south, then north-east, north-west, south-east, south-west.
  static constexpr int FileSteps[8] = {1, -1, 0, 0, 1, -1, 1, -1};
  static constexpr int RankSteps[8] = {0, 0, 1, -1, 1, 1, -1, -1};
  // Bishops use directions 4 to 7, rooks 0 to 3 and queens all eight.
  const int first = kind == Bishop ? 4 : 0;
  const int last = kind == Rook ? 4 : 8;
  for (int d = first; d < last; ++d) {
    int file = FileOf(move.To);
    int rank = RankOf(move.To);
    int found = 0;  // pieces met so far along this direction
    while (true) {
      file += FileSteps[d];
      rank += RankSteps[d];
      if (file < 0 || file > 7 || rank < 0 || rank > 7) break;
      const int square = rank * 8 + file;
      // The from square counts as empty, so before the move the slider does not block its own ray.
      const int content = square == move.From ? 0 : board[square];
      if (content == Empty) continue;
      if (found == 0) {
        // This break ends only the current ray; the search goes on with the next direction.
        if (content != -side * Pawn) break;
        found = 1;
        continue;
      }
      const int behind = PieceKind(content);
      if (content * side < 0 && (behind == Rook || behind == Queen) && behind >= kind) return true;
      break;
    }
  }
  return false;
}

// Must be asked before the move is played. En passant needs no test of its own, since a pawn move
// resets the clock anyway.
bool TEngine::MoveResetsHalfmoveClock(TMove move) const {
  return PieceKind(CurrentBoard[move.From]) == Pawn || CurrentBoard[move.To] != Empty;
}

bool TEngine::HasSixthRankPawn(const TBoard& board) {
  // Squares 40 to 47 are the sixth rank for White, and 16 to 23 are the sixth as Black counts it.
  for (int s = 0; s < 8; ++s) {
    if (board[40 + s] == Pawn || board[16 + s] == -Pawn) return true;
  }
  return false;
}

std::string TEngine::SearchPathText(int count) const {
  std::string text;
  for (int i = 0; i < std::min(count, MaxSearchPly); ++i) {
    const TMove move = FSearchMovePath[i];
    if (!OnBoard(move.From) || !OnBoard(move.To)) break;
    if (!text.empty()) text += ' ';
    text += MoveToText(move);
  }
  return text;
}

// Sums both colours and leaves out pawns and kings. The two branches give the same total; the
// bitboard one counts whole sets instead of visiting 64 squares.
int TEngine::NonPawnMaterialTotal() const {
  int total = 0;
  if (FSearchBitboardsActive) {
    const TPieceBitboards& sets = FSearchBitboardPosition.PieceBitboards;
    for (int kind = Knight; kind <= Queen; ++kind) {
      total += PieceValues[kind] * std::popcount(sets[kind] | sets[-kind]);
    }
    return total;
  }
  for (int s = 0; s < 64; ++s) {
    const int kind = PieceKind(CurrentBoard[s]);
    if (kind >= Knight && kind <= Queen) total += PieceValues[kind];
  }
  return total;
}
