/*
 * Collects the chess facts that a comment on a move can rest on: motifs, squares gained, material
 * won along a line, lines opened and pieces newly defended. Lines are played out on a copy of the
 * board, mostly by FollowLine, and gains are differences of material balance between two boards.
 * Sides are +1 and -1, so negation gives the opponent, and the sign of a piece is its colour. The
 * played line begins with the move itself, so work that starts from the board after the move takes
 * the line from index 1.
 */
#include "U_ReviewCommentary.h"

#include <algorithm>
#include <bit>

#include "U_BitboardPosition.h"
#include "U_LocalGameRules.h"
#include "U_Motifs.h"

namespace {

constexpr int QuietPliesFollowed = 4;
// Keeps a long run of captures from carrying the line on without end.
constexpr int MostPliesFollowed = 10;
// A gain is counted this far into the line, and on through its captures.
constexpr int SettlePlies = 8;
constexpr int MostSettlePlies = 14;

// Must be asked before the move is played. The second test finds en passant, where a pawn changes
// file onto an empty square.
bool IsCaptureOn(const TBoard& board, const TMove& move) {
  if (board[move.To] != 0) return true;
  return PieceKind(board[move.From]) == Pawn && FileOf(move.From) != FileOf(move.To);
}

// Hands back the generated move, which the callers play in place of the line's own record. When
// nothing matches, the output is left untouched.
bool FindSameLegalMove(const TBoard& board, int side, const TMove& move, TMove& legal) {
  for (const TMove& m : LegalMoves(board, side)) {
    if (SameMove(m, move)) {
      legal = m;
      return true;
    }
  }
  return false;
}

// Plays Line from First on Board, at least QuietPlies plies of it and then
// only while it captures, at most MostPlies, stopping before the no-move or a
// move that is not legal; answers the plies played.
int FollowLine(TBoard& board, int side, const std::vector<TMove>& line, int first, int quietPlies, int mostPlies) {
  int played = 0;
  for (size_t i = std::max(first, 0); i < line.size(); ++i) {
    const TMove& move = line[i];
    if (IsNoMove(move) || played >= mostPlies) break;
    // With 4 quiet plies and a maximum of 10, captures at plies 5 and 6 are still played and a
    // quiet seventh move ends the line, giving 6.
    if (played >= quietPlies && !IsCaptureOn(board, move)) break;
    TMove legal;
    if (!FindSameLegalMove(board, side, move, legal)) break;
    PlayMove(board, side, legal);
    ++played;
  }
  return played;
}

bool IsSliderOf(int piece, int side) {
  const int kind = PieceKind(piece);
  return piece * side > 0 && (kind == Bishop || kind == Rook || kind == Queen);
}

}  // namespace

TCommentaryOptions DefaultCommentaryOptions() { return TCommentaryOptions{}; }

// A novice gets one fact, or two when the move was an error; other readers get three whatever the
// class.
int FactsPerComment(TCommentTier tier, TMoveClass moveClass) {
  if (tier != ctNovice) return 3;
  return moveClass == mcInaccuracy || moveClass == mcMistake || moveClass == mcBlunder ? 2 : 1;
}

TFact NewFact(TFactKind kind, int side) {
  TFact fact;
  fact.Kind = kind;
  fact.Side = static_cast<int8_t>(side);
  return fact;
}

TFactKind MotifFactKind(const TMotif& motif, bool created) {
  if (motif.Kind == mkMateThreat) return created ? fkMateThreatCreated : fkMateThreatAllowed;
  return created ? fkMotifCreated : fkMotifAllowed;
}

// A pin or skewer whose listed participant is a pawn is dropped even if it gains something.
// Otherwise a positive gain is required, except for pins and double checks, which matter without
// one.
bool MotifWorthMentioning(const TMotif& motif) {
  const auto& p = motif.Participants;
  if (motif.Kind == mkPin && p.size() >= 2 && PieceKind(p[1].Piece) == Pawn) return false;
  if (motif.Kind == mkSkewer && p.size() >= 3 && PieceKind(p[2].Piece) == Pawn) return false;
  return motif.GainPawns > 0 || motif.Kind == mkPin || motif.Kind == mkDoubleCheck;
}

// Starts with the motifs of the move itself. Only when it lost at least 10 points are those of the
// opponent's reply added, and then just the verified ones that gain a pawn or more.
std::vector<TMotif> MotifsForMove(const TReviewMove& move) {
  std::vector<TMotif> motifs = DetectMotifs(move.Before, move.Side, move.Move, DefaultMotifOptions());
  const std::vector<TMove>& line = move.Played.PV;
  if (!move.Analysed || move.InBook || move.Loss < 10.0f || line.size() < 2) return motifs;
  for (TMotif& reply : DetectMotifs(move.After, -move.Side, line[1], DefaultMotifOptions())) {
    if (!reply.Verified || reply.GainPawns < 1) continue;
    // Ply 1 tells a motif of the reply from one of the move itself.
    reply.Ply = 1;
    motifs.push_back(std::move(reply));
  }
  return motifs;
}

const TSideFeatures& SideFeaturesOf(const TPositionFeatures& features, int side) {
  return side >= 1 ? features.White : features.Black;
}

bool ContainsSquare(const std::vector<int>& squares, int square) {
  return std::find(squares.begin(), squares.end(), square) != squares.end();
}

std::vector<int> SquaresAdded(const std::vector<int>& before, const std::vector<int>& after) {
  std::vector<int> added;
  for (const int s : after) {
    if (!ContainsSquare(before, s)) added.push_back(s);
  }
  return added;
}

// A piece that only carries its property along is no gain: if e2 was listed before and the pawn
// goes to e4, e4 is removed from the result. If e2 was not listed, e4 stays.
std::vector<int> SquaresGained(const std::vector<int>& before, const std::vector<int>& after, const TMove& move) {
  std::vector<int> gained = SquaresAdded(before, after);
  if (ContainsSquare(before, move.From)) std::erase(gained, static_cast<int>(move.To));
  return gained;
}

int CapturedValue(const TReviewMove& move) {
  // The squares are used as board indices below, so a move without real squares has to leave here.
  if (!OnBoard(move.Move.To) || !OnBoard(move.Move.From)) return 0;
  const int captured = move.Before[move.Move.To];
  if (captured != 0) return PieceValuePawns(captured);
  const bool enPassant =
      PieceKind(move.Before[move.Move.From]) == Pawn && FileOf(move.Move.From) != FileOf(move.Move.To);
  return enPassant ? 1 : 0;
}

TBoard PlayOutLine(const TBoard& board, int side, const std::vector<TMove>& line, int first) {
  TBoard current = board;
  FollowLine(current, side, line, first, QuietPliesFollowed, MostPliesFollowed);
  return current;
}

// Gain is measured from start, which need not be the board the line is played from, so a capture
// made between the two is included. The result is True only if the other side has no capture gain
// left at the end; on False, gain and end are still filled but the balance is not settled.
bool SettledLineGain(const TBoard& start, const TBoard& board, int side, const std::vector<TMove>& line, int first,
                     int gainer, int& gain, TBoard& end) {
  end = board;
  int played = FollowLine(end, side, line, first, SettlePlies, MostSettlePlies);
  const int capturePlies = DefaultMotifOptions().CapturePlies;
  // While the other side could take something back, the line goes on to show
  // whether it does.
  int toMove = played % 2 == 0 ? side : -side;
  TMove legal;
  // Goes on at the index where FollowLine stopped, now through quiet moves too, and shares the
  // same limit of 14 plies in total.
  for (size_t next = std::max(first, 0) + played;
       CaptureGain(end, -gainer, capturePlies) != 0 && played < MostSettlePlies && next < line.size() &&
       !IsNoMove(line[next]) && FindSameLegalMove(end, toMove, line[next], legal);
       ++next, ++played) {
    PlayMove(end, toMove, legal);
  }
  gain = MaterialBalance(end, gainer) - MaterialBalance(start, gainer);
  return CaptureGain(end, -gainer, capturePlies) == 0;
}

// The balance is taken from before the move, so what the mover captured is deducted: if he takes a
// pawn and the reply wins 3, the result is 2.
int ReplyLineGain(const TReviewMove& move, TBoard& endBoard) {
  const int opponent = -move.Side;
  endBoard = PlayOutLine(move.After, opponent, move.Played.PV, 1);
  return MaterialBalance(endBoard, opponent) - MaterialBalance(move.Before, opponent);
}

bool OpenedLineSquare(const TReviewMove& move, int& square) {
  square = NoSquare;
  if (!OnBoard(move.Move.From)) return false;
  const int mover = move.Side;
  const TPosition before = TPosition::FromMailbox(move.Before, mover);
  const TPosition after = TPosition::FromMailbox(move.After, mover);
  // A piece must reach at least 3 more squares to count; from 2 squares to 7 is a gain of 5. On
  // equal gains the lowest square stays.
  int bestGain = 2;
  for (int s = 0; s < 64; ++s) {
    // Only sliders that stayed in place are compared, which also leaves out the moved piece.
    if (!IsSliderOf(move.Before[s], mover) || move.After[s] != move.Before[s]) continue;
    const uint64_t was = before.AttackMaskFrom(s);
    // The slider must have reached the square the piece left; otherwise its wider range has
    // another cause.
    if ((was & SquareBit[move.Move.From]) == 0) continue;
    const int gain = std::popcount(after.AttackMaskFrom(s)) - std::popcount(was);
    if (gain > bestGain) {
      bestGain = gain;
      square = s;
    }
  }
  return square != NoSquare;
}

// Finds the most valuable piece that was attacked and undefended before the move and is still
// attacked but defended after it. The attack test with the mover's side asks for enemy attackers,
// with the opposite side for the mover's own defenders.
bool DefendedSquare(const TReviewMove& move, int& square) {
  square = NoSquare;
  const int mover = move.Side;
  const TPosition before = TPosition::FromMailbox(move.Before, mover);
  const TPosition after = TPosition::FromMailbox(move.After, -mover);
  int bestValue = 0;
  for (int s = 0; s < 64; ++s) {
    const int piece = move.Before[s];
    // The moved piece is left out, since it would be saved by moving and not by a new defender.
    if (piece * mover <= 0 || s == move.Move.To || move.After[s] != piece) continue;
    const bool stillAttacked = before.IsSquareAttacked(mover, s) && after.IsSquareAttacked(mover, s);
    const bool newlyDefended = !before.IsSquareAttacked(-mover, s) && after.IsSquareAttacked(-mover, s);
    const int value = PieceValueInPawns(piece);
    if (stillAttacked && newlyDefended && value > bestValue) {
      bestValue = value;
      square = s;
    }
  }
  return square != NoSquare;
}
