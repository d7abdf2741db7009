// Root decisions from the tables: the move to play, and whether a short
// search's move may replace it.
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "U_BitboardPosition.h"
#include "U_CoordinateText.h"
#include "U_Syzygy.h"

namespace {

// Winning more material than this on the reply makes the tables' move suspect.
constexpr int ThreatMargin = 250;
// A search score below this never replaces the tables' move unless it is a mate score, however
// large the threat against that move.
constexpr int SearchWinMargin = 300;
// Plies a non-mating searched move keeps in hand for the fifty-move rule.
constexpr int ConversionReserve = 30;
// Added to the evaluation of a capture or pawn move in the WDL choice. It is weighed only between
// moves of equal result, so it cannot lift a draw over a win.
constexpr int ProgressBonus = 2000;

// The board after the move with the halfmove clock carried on; False when
// the move cannot be made here.
bool BoardAfter(const TBoard& board, int side, const TMove& move, TBoard& after) {
  TPosition position = TPosition::FromMailbox(board, side);
  TPositionUndo undo;
  if (!position.MakeMove(move, undo)) return false;
  after = position.ToMailbox();
  // The clock saturates at 100, which keeps it within the int8_t entry of the board: 99 becomes
  // 100 and 100 stays 100, while a capture or pawn move sets it to 0.
  const bool zeroing = undo.CapturedPiece != 0 || std::abs(undo.MovedPiece) == Pawn;
  after[BoardHalfmove] = static_cast<int8_t>(zeroing ? 0 : std::min(board[BoardHalfmove] + 1, 100));
  return true;
}

// The largest exchange gain the opponent has on the reply to the move; 0 when
// it has no capture or the move cannot be made.
int ThreatAfter(const TBoard& board, int side, const TMove& move) {
  TPosition position = TPosition::FromMailbox(board, side);
  TPositionUndo undo;
  if (!position.MakeMove(move, undo)) return 0;
  TListMoves replies;
  position.GenerateLegalMoves(replies);
  int threat = 0;
  for (const TMove& reply : replies) {
    // An empty move ends the list, so nothing behind it is read.
    if (reply.IsNone()) break;
    // The maximum starts from 0, so a losing exchange never counts as a threat.
    if (reply.Key == 1) threat = std::max(threat, position.StaticExchangeEvaluation(reply));
  }
  return threat;
}

// The sign of a piece is its colour, so a negative product with side marks an opposing piece. The
// side's own pieces may be anything but pawns.
bool OpponentHasBareKingAndNoPawnIsLeft(const TBoard& board, int side) {
  return std::none_of(board.begin(), board.begin() + 64, [side](int8_t piece) {
    return std::abs(piece) == Pawn || (piece * side < 0 && std::abs(piece) != King);
  });
}

// The result points into the caller's array and is valid only as long as that array. Without
// samePiece the first entry with the same two squares is taken; with it the piece must agree too,
// compared without its colour sign.
const TSyzygyRootMove* FindRootMove(const TSyzygyRootMoves& moves, int count, const TMove& move, bool samePiece) {
  for (int i = 0; i < count; ++i) {
    const TMove& m = moves[i].Move;
    if (m.From == move.From && m.To == move.To && (!samePiece || std::abs(m.Piece) == std::abs(move.Piece))) {
      return &moves[i];
    }
  }
  return nullptr;
}

// Whether a move of the best result with this DTZ and evaluation beats the
// one chosen so far: a win as fast as possible, a loss as slow as possible,
// and otherwise (or on equal DTZ) the better evaluation.
bool BetterDtzChoice(int best, int dtz, int eval, int chosenDtz, int chosenEval) {
  // When winning, DTZ 5 beats DTZ 9; when losing, 20 beats 8. The evaluation must be strictly
  // better to win a tie, so among equals the earlier move stays.
  if (best > 0 && dtz != chosenDtz) return dtz < chosenDtz;
  if (best < 0 && dtz != chosenDtz) return dtz > chosenDtz;
  return eval > chosenEval;
}

// Works in two passes over the root moves: the first marks those that keep the best result and can
// be made, the second chooses among them. A false return lets the caller fall back on the WDL
// probe.
bool DecideByDtz(const TSyzygyTablebase& tables, const TBoard& board, int side, int halfmoveClock,
                 const TTablebaseRootContext& context, TTablebaseRootDecision& decision) {
  TSyzygyRootMoves moves;
  int count = 0;
  if (!tables.TryProbeRootDTZ(board, side, moves, count, halfmoveClock) || count == 0) return false;
  decision.Probes = count + 1;
  int best = WdlLoss;
  for (int i = 0; i < count; ++i) best = std::max(best, moves[i].WDL);

  std::vector<TBoard> after(count);
  std::vector<bool> playable(count, false);
  std::vector<bool> repeats(count, false);
  bool freshWin = false;
  // Whether a win without repetition exists must be known before any move is dropped, hence the
  // separate pass. If every winning move leads to a position already seen twice, freshWin stays
  // false and they all remain candidates.
  for (int i = 0; i < count; ++i) {
    if (moves[i].WDL != best || !BoardAfter(board, side, moves[i].Move, after[i])) continue;
    playable[i] = true;
    repeats[i] = context.Occurrences(after[i], -side) >= 2;
    freshWin = freshWin || (best > 0 && !repeats[i]);
  }
  int chosen = -1;
  int chosenEval = 0;
  for (int i = 0; i < count; ++i) {
    if (!playable[i] || (freshWin && repeats[i])) continue;
    // The evaluation is asked for with the opponent to move, so it is negated to suit side.
    const int eval = -context.Evaluate(after[i], -side);
    if (chosen < 0 || BetterDtzChoice(best, moves[i].DTZ, eval, moves[chosen].DTZ, chosenEval)) {
      chosen = i;
      chosenEval = eval;
    }
  }
  if (chosen < 0) return false;
  decision.Move = moves[chosen].Move;
  decision.WDL = best;
  decision.Score = WdlToScore(best, 0);
  decision.Report = fmt::format("Syzygy DTZ {}: {} (DTZ {}, {} probes)", WdlName(best), MoveCoordText(decision.Move),
                                moves[chosen].DTZ, decision.Probes);
  return true;
}

// The root probe only tells whether the tables cover the position; its value is not used. The
// result comes from probing the position after each legal move, and a move whose probe fails is
// left out.
bool DecideByWdl(const TSyzygyTablebase& tables, const TBoard& board, int side, const TTablebaseRootContext& context,
                 TTablebaseRootDecision& decision) {
  int rootWdl = 0;
  if (!tables.TryProbeWDL(board, side, rootWdl)) return false;
  decision.Probes = 1;
  TListMoves legal;
  int tacticalCount = 0;
  TPosition::FromMailbox(board, side).GenerateSearchLegalMoves(legal, tacticalCount);
  int bestValue = 0;
  int bestEval = 0;
  for (const TMove& move : legal) {
    if (move.IsNone()) break;
    TBoard after;
    int wdl = 0;
    if (!BoardAfter(board, side, move, after)) continue;
    ++decision.Probes;
    if (!tables.TryProbeWDL(after, -side, wdl)) continue;
    int value = -wdl;
    // A win that reaches a position already seen twice is worth only a draw, so a winning move
    // without that repetition is preferred.
    if (value > 0 && context.Occurrences(after, -side) >= 2) value = WdlDraw;
    // Captures and pawn moves make progress toward resetting the fifty-move count.
    const bool progress = move.Key == 1 || std::abs(board[move.From]) == Pawn;
    // At equal result a pawn move evaluated at -100 scores 1900 and goes before a quiet move at
    // 400.
    const int eval = -context.Evaluate(after, -side) + (progress ? ProgressBonus : 0);
    // The first usable move is taken unconditionally: bestValue starts at 0, and in a lost
    // position no negative value would ever exceed it.
    if (decision.Move.IsNone() || value > bestValue || (value == bestValue && eval > bestEval)) {
      decision.Move = move;
      bestValue = value;
      bestEval = eval;
    }
  }
  if (decision.Move.IsNone()) return false;
  decision.WDL = bestValue;
  decision.Score = WdlToScore(bestValue, 0);
  decision.Report =
      fmt::format("Syzygy {}: {} ({} probes)", WdlName(bestValue), MoveCoordText(decision.Move), decision.Probes);
  return true;
}

}  // namespace

bool DecideTablebaseRootMove(const TSyzygyTablebase& tables, const TBoard& board, int side, int halfmoveClock,
                             const TTablebaseRootContext& context, TTablebaseRootDecision& decision) {
  decision = TTablebaseRootDecision{};
  if (DecideByDtz(tables, board, side, halfmoveClock, context, decision)) return true;
  // DecideByWdl reads an empty move as nothing chosen yet, so it has to start from one.
  decision.Move = NoMove;
  return DecideByWdl(tables, board, side, context, decision);
}

// Only the return value tells whether the move was accepted: after a refusal matePlies may still
// hold the mate distance, and report may explain why the tables' move stays.
bool AcceptSearchedMove(const TSyzygyTablebase& tables, const TBoard& board, int side, const TSearchedMoveCheck& check,
                        const TTablebaseRootContext& context, TMove& move, int& matePlies, std::string& report) {
  move = NoMove;
  matePlies = 0;
  report.clear();
  if (check.SearchedMove.IsNone()) return false;
  const bool mate = check.SearchScore >= MateRange;
  if (mate) {
    // A score 5 below MateScore is a mate in 5 plies. With the halfmove clock at 96 it would end
    // at 101, past the fifty-move limit, and is refused.
    matePlies = MateScore - check.SearchScore;
    if (matePlies < 1 || check.HalfmoveClock + matePlies > 100) return false;
  } else if (ThreatAfter(board, side, check.TablebaseMove) < ThreatMargin || check.SearchScore < SearchWinMargin) {
    // Without a mate, both conditions must hold: the reply to the tables' move gains at least 250
    // and the search scores at least 300.
    return false;
  }
  TSyzygyRootMoves roots;
  int count = 0;
  if (!tables.TryProbeRootDTZ(board, side, roots, count, check.HalfmoveClock)) return false;

  // Here the winner has no capture or pawn move left, so DTZ can be set against the length of the
  // mate. A DTZ of 7 keeps the tables' move against a mate in 11; an equal length does not.
  if (mate && OpponentHasBareKingAndNoPawnIsLeft(board, side) && ThreatAfter(board, side, check.TablebaseMove) == 0) {
    const TSyzygyRootMove* tablesMove = FindRootMove(roots, count, check.TablebaseMove, false);
    if (tablesMove != nullptr && tablesMove->WDL == WdlWin && tablesMove->DTZ < matePlies) {
      report = fmt::format("Syzygy root: the search mates in {} plies, the tables in {}: the tables' move is played",
                           matePlies, tablesMove->DTZ);
      return false;
    }
  }
  // The piece must match as well, because this entry's result and DTZ decide about exactly the
  // move that will be played. Anything short of a full win is refused.
  const TSyzygyRootMove* searched = FindRootMove(roots, count, check.SearchedMove, true);
  if (searched == nullptr || searched->WDL != WdlWin) return false;
  if (!mate) {
    TBoard after;
    // With the clock at 60 and DTZ 12 the sum is 102 and the move is refused; with the clock at 50
    // it is 92 and passes.
    if (check.HalfmoveClock + ConversionReserve + searched->DTZ > 100) return false;
    // A move that cannot be made counts as one that repeats.
    if (!BoardAfter(board, side, check.SearchedMove, after) || context.Occurrences(after, -side) > 0) return false;
  }
  move = check.SearchedMove;
  report = mate
               ? fmt::format("Syzygy root: the search mates in {} plies with {}, and the tables agree it wins (DTZ {})",
                             matePlies, MoveCoordText(move), searched->DTZ)
               : fmt::format(
                     "Syzygy root: no mate in sight, the search plays {} and the tables agree it wins (DTZ {}, "
                     "halfmove {})",
                     MoveCoordText(move), searched->DTZ, check.HalfmoveClock);
  return true;
}
