/*
 * Finds the tactical motifs a move creates by comparing the board before it with the board after
 * it. DetectMotifs completes the move from the legal list, runs the detectors that need both
 * boards, then runs the position detectors on the new board and drops what already stood. The
 * remaining functions pick the best motif or answer smaller questions about threats and hanging
 * pieces. Sides are signs, so -side is the opponent.
 */
#include "U_Motifs.h"

#include <algorithm>

#include "U_LocalGameRules.h"
#include "U_ReviewFeatures.h"

namespace {

bool FindMove(const TBoard& board, int side, const TMove& move, TMove& found) {
  for (const TMove& legal : LegalMoves(board, side)) {
    if (legal.From == move.From && legal.To == move.To && (move.Piece == 0 || legal.Piece == move.Piece)) {
      // Hands back the generated move, so that a caller who left the piece byte 0 goes on with a
      // complete one.
      found = legal;
      return true;
    }
  }
  return false;
}

bool MentionsSquare(const TMotif& motif, int square) {
  return std::find(motif.Squares.begin(), motif.Squares.end(), square) != motif.Squares.end();
}

// Motifs that a move out of check does not create: they stand only if the
// move itself takes part.
bool DroppedOutOfCheck(const TMotif& motif, int to) {
  const bool kingSafetyMotif =
      motif.Kind == mkBackRank || motif.Kind == mkMateThreat || motif.Kind == mkPromotionThreat;
  return kingSafetyMotif && !MentionsSquare(motif, to);
}

// Does not look for hanging pieces, unlike StandingMotifs, but does look for mate threats.
std::vector<TMotif> PositionMotifsAfter(const TBoard& after, int side, const TMotifOptions& options) {
  std::vector<TMotif> motifs;
  DetectPinsAndSkewers(after, side, options, 0, motifs);
  DetectOverloadedDefender(after, side, options, 0, motifs);
  DetectTrappedPieces(after, side, options, 0, motifs);
  DetectBackRank(after, side, options, 0, motifs);
  // A mate threat supposes that Side could move again, and with the opponent in check such a
  // position would not be legal.
  if (!InCheck(after, -side)) DetectMateThreat(after, side, options, 0, motifs);
  DetectPromotionThreat(after, side, options, 0, motifs);
  return motifs;
}

// The opponent moves first after the move: a promotion is a threat only when
// some reply still lets the pawn promote safely.
bool SomeReplyLetsItPromote(const TBoard& after, int side, const TMotif& motif) {
  // Relies on the motif listing the pawn's square first and the promotion square second.
  const int from = motif.Squares[0];
  const int to = motif.Squares[1];
  for (const TMove& reply : LegalMoves(after, -side)) {
    const TBoard board = AfterMove(after, -side, reply);
    const TPosition position = TPosition::FromMailbox(board, side);
    for (const TMove& move : LegalMoves(board, side)) {
      // Only a queen counts, and the exchange on the promotion square must not lose material.
      // Without any legal reply the outer loop does not run and the answer is false.
      if (move.From == from && move.To == to && PieceKind(move.Piece) == Queen &&
          position.StaticExchangeEvaluation(move) >= 0) {
        return true;
      }
    }
  }
  return false;
}

// What the line after the move wins beyond the move's own capture, in pawns.
int LineGainBeyondCapture(const TBoard& board, int side, const TMove& move, const TMotifOptions& options) {
  // An en passant capture lands on an empty square, so it is recognised by a pawn changing file
  // and counted as one pawn.
  const bool enPassant =
      board[move.To] == 0 && PieceKind(board[move.From]) == Pawn && FileOf(move.From) != FileOf(move.To);
  const int captured = enPassant ? 1 : PieceValuePawns(board[move.To]);
  // If the line wins 5 and the move took a piece worth 3, 2 remain; if the line wins only 2, the
  // result is 0 and not -1.
  return std::max(0, MoveGain(board, side, move, options) - captured);
}

}  // namespace

TMotifOptions DefaultMotifOptions() { return TMotifOptions{}; }

std::string MotifKindName(TMotifKind kind) {
  // Indexed by the kind itself, so the order must follow TMotifKind. A kind beyond
  // mkPromotionThreat gives an empty name.
  static const char* const Names[] = {
      "fork",
      "pin",
      "skewer",
      "discovered attack",
      "double check",
      "removing the defender",
      "back rank",
      "hanging piece",
      "overloaded defender",
      "trapped piece",
      "mate threat",
      "promotion threat",
  };
  return kind <= mkPromotionThreat ? Names[kind] : "";
}

std::vector<TMotif> DetectMotifs(const TBoard& board, int side, const TMove& move, const TMotifOptions& options) {
  TMove m;
  if (!FindMove(board, side, move, m)) return {};
  const TBoard after = AfterMove(board, side, m);
  std::vector<TMotif> result;
  DetectFork(board, after, side, m, options, result);
  DetectDiscoveredAttack(board, after, side, m, options, result);
  DetectRemovingTheDefender(board, after, side, m, options, result);

  std::vector<TMotif> standing = StandingMotifs(board, side, options);
  // StandingMotifs leaves mate threats out. Without this line a threat that was there before the
  // move would be reported as new.
  DetectMateThreat(board, side, options, 0, standing);
  const bool wasInCheck = InCheck(board, side);
  // -1 means not yet worked out. The real value is at least 0, so the costly line search runs at
  // most once per move, even when it yields 0.
  int lineGain = -1;
  for (TMotif& candidate : PositionMotifsAfter(after, side, options)) {
    if (wasInCheck && DroppedOutOfCheck(candidate, m.To)) continue;
    if (candidate.Kind == mkPromotionThreat && !SomeReplyLetsItPromote(after, side, candidate)) continue;
    // A pin or skewer found on the board after the move wins only what the
    // line wins: the opponent moves first and may defend, or step aside.
    if ((candidate.Kind == mkPin || candidate.Kind == mkSkewer) && candidate.GainPawns > 0) {
      if (lineGain < 0) lineGain = LineGainBeyondCapture(board, side, m, options);
      // A pin rated 5 on a line that wins 2 is lowered to 2. If the line wins nothing it drops to
      // 0 and stays only when positional motifs are wanted or the minimum gain allows it.
      candidate.GainPawns = std::min(candidate.GainPawns, lineGain);
      if (!options.IncludePositional && candidate.GainPawns < options.MinGainPawns) continue;
    }
    const bool stood =
        std::any_of(standing.begin(), standing.end(), [&](const TMotif& s) { return SameMotif(candidate, s); });
    if (!stood) result.push_back(std::move(candidate));
  }
  return result;
}

std::vector<TMotif> StandingMotifs(const TBoard& board, int side, const TMotifOptions& options) {
  std::vector<TMotif> motifs;
  DetectPinsAndSkewers(board, side, options, 0, motifs);
  FindHangingPieces(board, side, options, 0, motifs);
  DetectOverloadedDefender(board, side, options, 0, motifs);
  DetectTrappedPieces(board, side, options, 0, motifs);
  DetectBackRank(board, side, options, 0, motifs);
  DetectPromotionThreat(board, side, options, 0, motifs);
  return motifs;
}

bool SameMotif(const TMotif& a, const TMotif& b) {
  // A motif without squares matches nothing, so it counts as new.
  if (a.Kind != b.Kind || a.Squares.empty() || b.Squares.empty()) return false;
  // For these kinds the last square alone decides: squares {a1, g8} and {d1, g8} are the same back
  // rank motif, while as pins they would be two.
  if (a.Kind == mkBackRank || a.Kind == mkTrappedPiece || a.Kind == mkMateThreat) {
    return a.Squares.back() == b.Squares.back();
  }
  return a.Squares == b.Squares;
}

bool BestVerifiedMotif(const std::vector<TMotif>& motifs, TMotif& motif) {
  const TMotif* best = nullptr;
  for (const TMotif& m : motifs) {
    if (!m.Verified) continue;
    if (best == nullptr || m.GainPawns > best->GainPawns || (m.GainPawns == best->GainPawns && m.Ply < best->Ply)) {
      best = &m;
    }
  }
  if (best == nullptr) {
    motif = TMotif{};
    return false;
  }
  motif = *best;
  return true;
}

std::vector<int> HangingPiecesOf(const TBoard& board, int side) {
  std::vector<TMotif> motifs;
  FindHangingPieces(board, side, DefaultMotifOptions(), 0, motifs);
  std::vector<int> squares;
  // Takes the last square of each motif as the hanging piece, so it depends on the order in which
  // FindHangingPieces adds its squares.
  for (const TMotif& m : motifs) squares.push_back(m.Squares.back());
  return squares;
}

// Judges whether a capture would pay, not whether the attacker reaches the target;
// ThreatenedTargets takes its pairs from the attack mask.
bool IsRealThreat(const TBoard& board, int attackerSquare, int targetSquare) {
  if (!OnBoard(attackerSquare) || !OnBoard(targetSquare)) return false;
  const int attacker = board[attackerSquare];
  const int target = board[targetSquare];
  if (PieceKind(target) == King) return true;
  const int side = PieceSide(attacker);
  const TPosition position = TPosition::FromMailbox(board, side);
  // A king may not capture a guarded piece. The side passed is the one whose piece would stand
  // under attack, as in IsCheckmated.
  if (PieceKind(attacker) == King) return !position.IsSquareAttacked(side, targetSquare);
  // A cheaper attacker threatens even a defended target, since the trade gains material.
  if (PieceValuePawns(attacker) < PieceValuePawns(target)) return true;
  const TMove capture{static_cast<int8_t>(attackerSquare), static_cast<int8_t>(targetSquare),
                      static_cast<int8_t>(attacker), 0};
  // Strictly above 0, so an even trade, such as a rook facing a defended rook, is no threat.
  return position.StaticExchangeEvaluation(capture) > 0;
}

std::vector<int> ThreatenedTargets(const TBoard& board, int square) {
  if (!OnBoard(square) || board[square] == 0) return {};
  const int side = PieceSide(board[square]);
  const TPosition position = TPosition::FromMailbox(board, side);
  std::vector<int> targets;
  // The loop ends because PopLowestSquare takes the square it returns out of the set.
  for (uint64_t set = position.AttackMaskFrom(square) & position.SideOccupancy(-side); set != 0;) {
    const int t = PopLowestSquare(set);
    if (IsRealThreat(board, square, t)) targets.push_back(t);
  }
  return targets;
}

TMotifDetector::TMotifDetector() : FOptions(DefaultMotifOptions()) {}

TMotifDetector::TMotifDetector(const TMotifOptions& options) : FOptions(options) {}

// Passes the stored options on and changes no member, so each call stands alone.
std::vector<TMotif> TMotifDetector::Detect(const TBoard& board, int side, const TMove& move) {
  return DetectMotifs(board, side, move, FOptions);
}
