/*
 * Board helpers shared by the motif detectors: rays, attackers, exchange values and the building
 * of motif records. Many of them turn the plain board into a TPosition for one question, and those
 * that change a board work on a copy. Exchange values arrive in centipawns and are cut to whole
 * pawns before detectors compare them.
 */
#include <algorithm>
#include <climits>

#include "U_LocalGameRules.h"
#include "U_Motifs.h"

namespace {

// Entries 0 to 3 are the straight lines and 4 to 7 the diagonals. SliderDirections returns ranges
// into this order, so the two must change together.
constexpr int DirectionFile[8] = {1, -1, 0, 0, 1, -1, 1, -1};
constexpr int DirectionRank[8] = {0, 0, 1, -1, 1, 1, -1, -1};

}  // namespace

int StaticExchange(const TBoard& board, int side, const TMove& move) {
  return TPosition::FromMailbox(board, side).StaticExchangeEvaluation(move);
}

bool IsCheckmated(const TBoard& board, int side) {
  const TPosition position = TPosition::FromMailbox(board, side);
  const int king = position.KingSquare(side);
  // A board without a king of this side is not mate. The attack test is what tells mate from
  // stalemate.
  return OnBoard(king) && position.IsSquareAttacked(side, king) && position.HasAtMostLegalMoves(0);
}

TBoard AfterMove(const TBoard& board, int side, const TMove& move) {
  TBoard after = board;
  PlayMove(after, side, move);
  return after;
}

void RayFrom(const TBoard& board, int square, int direction, std::vector<int>& ray, int& blocker) {
  ray.clear();
  blocker = NoSquare;
  if (!OnBoard(square) || direction < 0 || direction > 7) return;
  int file = FileOf(square);
  int rank = RankOf(square);
  while (true) {
    file += DirectionFile[direction];
    rank += DirectionRank[direction];
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return;
    // Squares count along the ranks: from square 0 in direction 4 the ray runs 9, 18, 27.
    const int s = rank * 8 + file;
    ray.push_back(s);
    if (board[s] != 0) {
      blocker = s;
      return;
    }
  }
}

bool SliderDirections(int piece, int& first, int& last) {
  switch (PieceKind(piece)) {
    case Bishop:
      first = 4;
      last = 7;
      return true;
    case Rook:
      first = 0;
      last = 3;
      return true;
    case Queen:
      first = 0;
      last = 7;
      return true;
    default:
      // An empty range, so a loop from first to last does nothing for other pieces.
      first = 0;
      last = -1;
      return false;
  }
}

bool AttacksSquare(const TBoard& board, int fromSquare, int toSquare) {
  if (!OnBoard(fromSquare) || !OnBoard(toSquare) || board[fromSquare] == 0) return false;
  const TPosition position = TPosition::FromMailbox(board, PieceSide(board[fromSquare]));
  return (position.AttackMaskFrom(fromSquare) & SquareBit[toSquare]) != 0;
}

std::vector<int> GuardsOf(const TBoard& board, int side, int square) {
  if (!OnBoard(square)) return {};
  TBoard emptied = board;
  emptied[square] = 0;
  return AttackersOf(emptied, side, square);
}

// Starts from 0, so losing captures and gains under a full pawn both give 0. Legal moves are used,
// which keeps out a pinned piece that may not capture.
int BestCaptureOn(const TBoard& board, int side, int square) {
  const TPosition position = TPosition::FromMailbox(board, side);
  TListMoves moves;
  const int count = position.GenerateLegalMoves(moves);
  int best = 0;
  for (int i = 0; i < count; ++i) {
    if (moves[i].To != square) continue;
    best = std::max(best, CentipawnsToPawns(position.StaticExchangeEvaluation(moves[i])));
  }
  return best;
}

bool CanBeTakenSafely(const TBoard& board, int square) {
  if (!OnBoard(square) || board[square] == 0) return false;
  const TPosition position = TPosition::FromMailbox(board, -PieceSide(board[square]));
  TListMoves moves;
  const int count = position.GenerateLegalMoves(moves);
  for (int i = 0; i < count; ++i) {
    // An even exchange, value 0, counts as safe here, whereas IsRealThreat asks for more than 0.
    if (moves[i].To == square && position.StaticExchangeEvaluation(moves[i]) >= 0) return true;
  }
  return false;
}

int ExchangeGainWithout(const TBoard& board, int side, int fromSquare, int removedSquare, int toSquare) {
  if (!OnBoard(fromSquare) || !OnBoard(toSquare)) return 0;
  TBoard copy = board;
  // Lifting this piece opens the lines through its square. The mover's piece is read from the copy
  // afterwards, so the two squares must differ.
  if (OnBoard(removedSquare)) copy[removedSquare] = 0;
  const TMove capture{static_cast<int8_t>(fromSquare), static_cast<int8_t>(toSquare), copy[fromSquare], 0};
  return CentipawnsToPawns(StaticExchange(copy, side, capture));
}

int GuaranteedCaptureOn(const TBoard& board, int side, int targetSquare) {
  if (!OnBoard(targetSquare)) return 0;
  int worst = INT_MAX;
  for (const TMove& reply : LegalMoves(board, -side)) {
    const TBoard after = AfterMove(board, -side, reply);
    // True when the target no longer holds an opposing piece. For side 1 a piece of -4 gives 4 and
    // goes on; once it has moved away the square gives 0, and nothing is guaranteed.
    if (after[targetSquare] * -side <= 0) return 0;
    worst = std::min(worst, BestCaptureOn(after, side, targetSquare));
    // BestCaptureOn is at least 0, so no later reply can lower the minimum further.
    if (worst == 0) return 0;
  }
  // INT_MAX is left when the opponent has no legal reply at all, which counts as no gain.
  return worst == INT_MAX ? 0 : worst;
}

int CentipawnsToPawns(int centipawns) { return centipawns / 100; }

TMotif NewMotif(TMotifKind kind, int side, int ply) {
  TMotif motif;
  motif.Kind = kind;
  motif.Side = static_cast<int8_t>(side);
  motif.Ply = ply;
  return motif;
}

TMotifParticipant MakeParticipant(const TBoard& board, int square, TMotifRole role) {
  return {square, OnBoard(square) ? board[square] : int8_t{0}, role};
}

// Keeps Participants and Squares in step. The order of calls becomes the order of Squares, which
// SameMotif compares and other code reads by position.
void AddParticipant(TMotif& motif, const TBoard& board, int square, TMotifRole role) {
  motif.Participants.push_back(MakeParticipant(board, square, role));
  motif.Squares.push_back(square);
}
