/*
 * Looks over a board for tactical patterns that one side has against the other and appends a motif
 * for each to the caller's vector. Piece codes carry the sign of their side, so board[s] * side is
 * positive for a piece of Side, negative for one of the opponent and 0 for an empty square. A
 * detector first discards candidates, then builds the motif with its participants and marks it
 * verified as it is pushed. The detectors share no state, so they can run in any order. Options
 * decide how much material a motif must win and whether merely positional ones are reported.
 */
#include <algorithm>
#include <climits>

#include "U_LocalGameRules.h"
#include "U_Motifs.h"
#include "U_ReviewFeatures.h"

namespace {

TMotif Verified(TMotif motif) {
  motif.Verified = true;
  return motif;
}

// The opponent's pinned piece on Front can take the slider on Slider without
// losing material.
bool PinnedPieceTakesSlider(const TBoard& board, int side, int front, int slider) {
  // The position has the opponent to move, so the moves are that side's legal ones: a piece pinned
  // to its king may still capture along the line of the pin.
  const TPosition position = TPosition::FromMailbox(board, -side);
  TListMoves moves;
  const int count = position.GenerateLegalMoves(moves);
  for (int i = 0; i < count; ++i) {
    const TMove& m = moves[i];
    // An even exchange is enough. A rook that takes a protected rook and is retaken comes out at
    // 0, and the pin is not reported.
    if (m.From == front && m.To == slider && position.StaticExchangeEvaluation(m) >= 0) return true;
  }
  return false;
}

// What Side still wins on Rear after the opponent's best answer to a check
// along the line: the least over the replies, stopping at the first 0.
int SkewerBehindKing(const TBoard& board, int side, int rear) {
  int least = INT_MAX;
  for (const TMove& reply : LegalMoves(board, -side)) {
    const TBoard after = AfterMove(board, -side, reply);
    // The reply may have moved the rear piece itself; its square then holds something else and
    // nothing is won there.
    const int won = after[rear] == board[rear] ? BestCaptureOn(after, side, rear) : 0;
    least = std::min(least, won);
    if (least == 0) break;
  }
  // INT_MAX is left only when the opponent had no legal reply at all, and must not escape as a
  // gain.
  return least == INT_MAX ? 0 : least;
}

// Follows one ray from the slider on S to the first two pieces on it, both of which must be the
// opponent's. The more valuable piece behind makes a pin, in front a skewer, and equal values make
// neither: 3 in front of 9 is a pin, 9 in front of 3 a skewer. The filters after that drop lines
// the opponent can simply answer by taking the slider.
void TryLine(const TBoard& board, int side, int s, int direction, const TMotifOptions& options, int ply,
             std::vector<TMotif>& motifs) {
  std::vector<int> ray1;
  std::vector<int> ray2;
  int front = NoSquare;
  int rear = NoSquare;
  RayFrom(board, s, direction, ray1, front);
  // NoSquare is tested first because it is no valid index into the board.
  if (front == NoSquare || board[front] * side >= 0) return;
  RayFrom(board, front, direction, ray2, rear);
  if (rear == NoSquare || board[rear] * side >= 0) return;
  const bool rearKing = PieceKind(board[rear]) == King;
  const bool frontKing = PieceKind(board[front]) == King;
  const int f = PieceValuePawns(board[front]);
  const int r = PieceValuePawns(board[rear]);
  TMotifKind kind;
  // Kings are decided before the values are compared, so whatever PieceValuePawns gives for a king
  // does not affect the kind.
  if (rearKing) {
    kind = mkPin;
  } else if (frontKing || f > r) {
    kind = mkSkewer;
  } else if (f < r) {
    kind = mkPin;
  } else {
    return;
  }
  if (kind == mkPin && PinnedPieceTakesSlider(board, side, front, s)) return;
  if (CanBeTakenSafely(board, s)) return;
  // Without a king on the line the front piece is not bound by the rules to stay or to move, so
  // the line must also win something on the rear square, and a skewer must really threaten the
  // front piece.
  if (!rearKing && !frontKing) {
    if (ExchangeGainWithout(board, side, s, front, rear) <= 0) return;
    if (kind == mkSkewer && !IsRealThreat(board, s, front)) return;
  }
  // The gain is taken on the piece expected to fall: the rear one when a checked king has to step
  // aside, the front one in a pin, and the rear one again in a skewer of two ordinary pieces.
  int gain;
  if (kind == mkSkewer && frontKing) {
    gain = SkewerBehindKing(board, side, rear);
  } else if (kind == mkPin) {
    gain = BestCaptureOn(board, side, front);
  } else {
    gain = ExchangeGainWithout(board, side, s, front, rear);
  }
  // With IncludePositional a line below the minimum is still reported, which is why the gain is
  // raised to at least 0 further down.
  if (gain < options.MinGainPawns && !options.IncludePositional) return;
  TMotif motif = NewMotif(kind, side, ply);
  AddParticipant(motif, board, s, mrAttacker);
  AddParticipant(motif, board, front, kind == mkPin ? mrPinned : mrTarget);
  AddParticipant(motif, board, rear, mrRear);
  motif.Ray = ray1;
  motif.Ray.insert(motif.Ray.end(), ray2.begin(), ray2.end());
  motif.GainPawns = std::max(gain, 0);
  motifs.push_back(Verified(std::move(motif)));
}

}  // namespace

void DetectPinsAndSkewers(const TBoard& board, int side, const TMotifOptions& options, int ply,
                          std::vector<TMotif>& motifs) {
  for (int s = 0; s < 64; ++s) {
    int first = 0;
    int last = -1;
    // SliderDirections gives the directions of a slider as one inclusive range and returns false
    // for other pieces, which are skipped.
    if (board[s] * side <= 0 || !SliderDirections(board[s], first, last)) continue;
    for (int direction = first; direction <= last; ++direction)
      TryLine(board, side, s, direction, options, ply, motifs);
  }
}

// Reports a target square at most once, with the first legal capture there that wins material by
// exchange. Attacker and gain therefore follow the order of LegalMoves and need not be those of
// the most profitable capture.
void FindHangingPieces(const TBoard& board, int side, const TMotifOptions& options, int ply,
                       std::vector<TMotif>& motifs) {
  const TPosition position = TPosition::FromMailbox(board, side);
  uint64_t weighed = 0;
  for (const TMove& move : LegalMoves(board, side)) {
    // An empty target square also leaves out en passant captures.
    if (board[move.To] == 0 || (weighed & SquareBit[move.To]) != 0) continue;
    const int see = position.StaticExchangeEvaluation(move);
    if (see <= 0) continue;
    // Marked before the minimum is checked, so a target whose first winning capture gains too
    // little is not tried again with another attacker.
    weighed |= SquareBit[move.To];
    const int gain = CentipawnsToPawns(see);
    if (gain < options.MinGainPawns) continue;
    TMotif motif = NewMotif(mkHangingPiece, side, ply);
    AddParticipant(motif, board, move.From, mrAttacker);
    AddParticipant(motif, board, move.To, mrTarget);
    motif.GainPawns = gain;
    motifs.push_back(Verified(std::move(motif)));
  }
}

// Works in two passes: the first notes for each attacked piece its defender if there is exactly
// one, the second collects by defender the pieces that depend on it. A knight that alone guards
// two attacked pawns is reported with both as targets; with one such pawn it is not.
void DetectOverloadedDefender(const TBoard& board, int side, const TMotifOptions& options, int ply,
                              std::vector<TMotif>& motifs) {
  if (!options.IncludePositional) return;
  // The lone defender of each attacked piece of the opponent, -1 for none.
  int loneDefender[64];
  std::fill(std::begin(loneDefender), std::end(loneDefender), NoSquare);
  for (int t = 0; t < 64; ++t) {
    if (board[t] * side >= 0 || PieceKind(board[t]) == King || GuardsOf(board, side, t).empty()) continue;
    const std::vector<int> defenders = GuardsOf(board, -side, t);
    if (defenders.size() == 1) loneDefender[t] = defenders[0];
  }
  for (int d = 0; d < 64; ++d) {
    // Unlike among the targets, the king is not skipped here: it can be the overloaded defender.
    if (board[d] * side >= 0) continue;
    std::vector<int> duties;
    for (int t = 0; t < 64; ++t) {
      if (t != d && loneDefender[t] == d) duties.push_back(t);
    }
    if (duties.size() < 2) continue;
    TMotif motif = NewMotif(mkOverloadedDefender, side, ply);
    AddParticipant(motif, board, d, mrDefender);
    for (const int t : duties) AddParticipant(motif, board, t, mrTarget);
    motifs.push_back(Verified(std::move(motif)));
  }
}

void DetectTrappedPieces(const TBoard& board, int side, const TMotifOptions& options, int ply,
                         std::vector<TMotif>& motifs) {
  if (!options.IncludePositional) return;
  for (const int t : TrappedPiecesOf(board, -side)) {
    const std::vector<int> guards = GuardsOf(board, side, t);
    // A piece without escape counts only when Side already attacks it.
    if (guards.empty()) continue;
    TMotif motif = NewMotif(mkTrappedPiece, side, ply);
    AddParticipant(motif, board, guards[0], mrAttacker);
    AddParticipant(motif, board, t, mrTarget);
    // The full value of the piece, with no exchange worked out.
    motif.GainPawns = PieceValuePawns(board[t]);
    motifs.push_back(Verified(std::move(motif)));
  }
}

// Needs the opponent's king on its own back rank, no free square in front of it, and a rook or
// queen of Side that reaches that rank. For side > 0 and a king on file 6 the squares checked are
// 6 * 8 + 5 to 6 * 8 + 7, that is 53 to 55; at the edge of the board only two remain.
void DetectBackRank(const TBoard& board, int side, const TMotifOptions& options, int ply, std::vector<TMotif>& motifs) {
  const int king = KingSquare(board, -side);
  const int backRank = side > 0 ? 7 : 0;
  if (!OnBoard(king) || RankOf(king) != backRank) return;
  const TPosition position = TPosition::FromMailbox(board, -side);
  const int front = side > 0 ? 6 : 1;
  const int file = FileOf(king);
  for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); ++f) {
    const int s = front * 8 + f;
    // One empty, unattacked square is an escape and ends the search. An occupied square blocks the
    // king, whichever side's piece stands there.
    if (board[s] == 0 && !position.IsSquareAttacked(-side, s)) return;
  }
  // One byte of the bitboard is one rank: squares 56 to 63 for rank 7, 0 to 7 for rank 0.
  const uint64_t rank = 0xFFull << (8 * backRank);
  const TPieceBitboards& pb = position.PieceBitboards;
  uint64_t heavy = pb[side * Rook] | pb[side * Queen];
  int attacker = NoSquare;
  while (heavy != 0 && attacker == NoSquare) {
    const int s = PopLowestSquare(heavy);
    if ((position.AttackMaskFrom(s) & rank) != 0) attacker = s;
  }
  if (attacker == NoSquare) return;
  // While the opponent is in check it cannot be Side's turn, so no mate is searched for and the
  // motif counts as positional.
  const int mate = InCheck(board, -side) ? -1 : MateIn(board, side, options.MatePlies);
  if (mate < 0 && !options.IncludePositional) return;
  TMotif motif = NewMotif(mkBackRank, side, ply);
  AddParticipant(motif, board, attacker, mrAttacker);
  AddParticipant(motif, board, king, mrTarget);
  motif.GainPawns = mate >= 1 ? 100 : 0;
  motifs.push_back(Verified(std::move(motif)));
}

// Asks whether Side would mate if it were to move. The gain of 100 is the same value MoveGain
// returns for a mate.
void DetectMateThreat(const TBoard& board, int side, const TMotifOptions& options, int ply,
                      std::vector<TMotif>& motifs) {
  if (MateIn(board, side, options.MatePlies) < 0) return;
  TMotif motif = NewMotif(mkMateThreat, side, ply);
  AddParticipant(motif, board, KingSquare(board, -side), mrTarget);
  motif.GainPawns = 100;
  motifs.push_back(Verified(std::move(motif)));
}

void DetectPromotionThreat(const TBoard& board, int side, const TMotifOptions&, int ply, std::vector<TMotif>& motifs) {
  const TPosition position = TPosition::FromMailbox(board, side);
  for (const TMove& move : LegalMoves(board, side)) {
    if (PieceKind(board[move.From]) != Pawn || !IsLastRank(move.To, side)) continue;
    // Underpromotions are skipped, so a pawn gives one motif for each last-rank square it can
    // reach without losing the exchange. The gain stays 8 even when the promotion captures.
    if (PieceKind(move.Piece) != Queen || position.StaticExchangeEvaluation(move) < 0) continue;
    TMotif motif = NewMotif(mkPromotionThreat, side, ply);
    AddParticipant(motif, board, move.From, mrAttacker);
    AddParticipant(motif, board, move.To, mrTarget);
    motif.GainPawns = 8;
    motifs.push_back(Verified(std::move(motif)));
  }
}
