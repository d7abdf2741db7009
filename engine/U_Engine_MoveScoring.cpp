// Move ordering of the node search: score tiers (table move, root order,
// promotions, good captures, checks, killers, counter move, quiet history,
// bad captures) and a stable sort; the history updates after a cutoff; the
// exchange evaluation on the mailbox board; the reduction tables.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "U_BitboardPosition.h"
#include "U_Engine.h"
#include "U_SearchDecisions.h"

namespace {

// A higher base is searched earlier. History is added on top of several bases, so it has to stay
// small against the gaps: a counter move has 40000 points before it would pass the second killer.
constexpr int TableMoveScore = 1000000;
constexpr int RootOrderScore = 950000;
constexpr int PromotionScore = 900000;
constexpr int GoodCaptureScore = 800000;
constexpr int QuietCheckScore = 700000;
constexpr int ThreatScore = 675000;
constexpr int CheckingBadCaptureScore = 650000;
constexpr int FirstKillerScore = 600000;
constexpr int SecondKillerScore = 590000;
constexpr int CounterMoveScore = 550000;
constexpr int QuietScore = 400000;
constexpr int BadCaptureScore = 100000;
// The clamp keeps remembered root scores between 910000 and 990000, below the table move and above
// the base for promotions.
constexpr int RootOrderSpread = 40000;

// Guards the tables indexed by a move's squares against an entry that holds no real move.
bool HoldsMove(TMove move) { return OnBoard(move.From) && OnBoard(move.To); }

int ValueOfKind(int kind) { return PieceValues[kind]; }

// Whether the piece on from attacks target on the mailbox board.
bool MailboxAttacks(const TBoard& board, int from, int target) {
  // Tests geometry and blockers only; pins are ignored. A pawn counts as attacking its forward
  // diagonals even when they are empty.
  const int piece = board[from];
  const int kind = PieceKind(piece);
  const int df = FileOf(target) - FileOf(from);
  const int dr = RankOf(target) - RankOf(from);
  switch (kind) {
    case Pawn: return std::abs(df) == 1 && dr == (piece > 0 ? 1 : -1);
    case Knight: return (std::abs(df) == 1 && std::abs(dr) == 2) || (std::abs(df) == 2 && std::abs(dr) == 1);
    case King: return from != target && std::abs(df) <= 1 && std::abs(dr) <= 1;
    case Bishop:
    case Rook:
    case Queen: {
      const bool straight = df == 0 || dr == 0;
      const bool diagonal = std::abs(df) == std::abs(dr);
      if (from == target || (!straight && !diagonal)) return false;
      if ((kind == Bishop && !diagonal) || (kind == Rook && !straight)) return false;
      // Up and to the left gives 8 - 1 = 7. The alignment tests above ensure that the walk meets
      // the target instead of running off the board.
      const int step = (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
      for (int s = from + step; s != target; s += step) {
        if (board[s] != Empty) return false;
      }
      return true;
    }
    default: return false;
  }
}

bool MailboxSquareAttackedBy(const TBoard& board, int square, int attacker) {
  for (int s = 0; s < 64; ++s) {
    if (board[s] * attacker > 0 && MailboxAttacks(board, s, square)) return true;
  }
  return false;
}

int MailboxKingSquare(const TBoard& board, int side) {
  for (int s = 0; s < 64; ++s) {
    if (board[s] == side * King) return s;
  }
  // The callers treat a missing king as one that cannot be in check.
  return NoSquare;
}

// The capture of square by the piece on from, on a copy: a pawn reaching the
// last rank becomes a queen.
TBoard AfterMailboxCapture(const TBoard& board, int from, int square) {
  TBoard copy = board;
  int piece = copy[from];
  if (PieceKind(piece) == Pawn && IsLastRank(square, PieceSide(piece))) piece = PieceSide(piece) * Queen;
  copy[square] = static_cast<int8_t>(piece);
  copy[from] = Empty;
  // The king's square is also stored behind the board squares, so it has to follow the king on the
  // copy.
  if (PieceKind(piece) == King) copy[piece > 0 ? BoardWhiteKing : BoardBlackKing] = static_cast<int8_t>(square);
  return copy;
}

// Best gain for side from recapturing on square, each side free to stop.
int SeeRecapture(const TBoard& board, int side, int square) {
  int best = NoSquare;
  for (int s = 0; s < 64; ++s) {
    if (board[s] * side <= 0 || !MailboxAttacks(board, s, square)) continue;
    // The cheapest attacker is used, and on equal value the lowest square wins. The king test
    // comes after this, so a cheaper piece that may not legally capture does not block a dearer
    // one.
    if (best != NoSquare && ValueOfKind(PieceKind(board[s])) >= ValueOfKind(PieceKind(board[best]))) continue;
    const TBoard after = AfterMailboxCapture(board, s, square);
    const int king = MailboxKingSquare(after, side);
    if (king != NoSquare && MailboxSquareAttackedBy(after, king, -side)) continue;
    best = s;
  }
  if (best == NoSquare) return 0;
  int value = ValueOfKind(PieceKind(board[square]));
  // The extra 800 is what the pawn gains by becoming a queen. The copy then holds that queen, so
  // the next recapture wins its full value.
  if (PieceKind(board[best]) == Pawn && IsLastRank(square, side)) value += 800;
  // The zero lets a side decline. If a knight worth 300 takes a pawn worth 100 and is itself taken
  // for free, 100 - 300 becomes 0. Each step removes a piece, so the recursion ends.
  return std::max(0, value - SeeRecapture(AfterMailboxCapture(board, best, square), -side, square));
}

}  // namespace

// The first capture is taken as played, so the result can be negative, while every later one is
// optional. A queen worth 900 taking a defended pawn worth 100 gives -800.
int TEngine::StaticExchangeMailbox(const TBoard& board, TMove move, int side) {
  const int from = move.From;
  const int to = move.To;
  const int mover = PieceKind(board[from]);
  int gain = ValueOfKind(PieceKind(board[to]));
  TBoard copy = board;
  if (mover == Pawn && to == board[BoardEnPassant] && board[to] == Empty && std::abs(FileOf(from) - FileOf(to)) == 1) {
    // In an en passant capture the victim is not on the target square. It is removed here so that
    // lines through its square open for the recaptures.
    const int behind = to - 8 * side;
    gain = ValueOfKind(PieceKind(board[behind]));
    copy[behind] = Empty;
  }
  copy[from] = Empty;
  // The piece placed is the one named in the move, so a promotion is exposed to recapture at its
  // new value.
  copy[to] = move.Piece;
  if (PieceKind(move.Piece) == King) copy[move.Piece > 0 ? BoardWhiteKing : BoardBlackKing] = static_cast<int8_t>(to);
  const int placed = PieceKind(move.Piece);
  if (mover == Pawn && placed >= Knight && placed <= Queen) gain += ValueOfKind(placed) - 100;
  return gain - SeeRecapture(copy, -side, to);
}

// Scores and sorts the entries from startIndex on, and carries the flags and exchange values along
// with their moves. With a start index of 1, the move already at the front stays untouched.
void TEngine::ScoreMoves(TListMoves& moves, const TBoard& board, int side, int ply, TMove ttMove, bool hasTTMove,
                         TMoveFlagArray& threatFlags, TMoveFlagArray& checkFlags, TMoveSeeValues& seeValues,
                         int startIndex) {
  // PrepareMove reads the threat flags under the same condition. The two must change together, or
  // it would read flags that were never written.
  const bool detail = ply <= 3 && (FOrderTiers || FLmrVetoes || (ply == 0 && FRootTerms));
  const int c = ColourIndex(side);
  const TMove previous = ply > 0 && ply < MaxSearchPly ? FSearchMovePath[ply - 1] : NoMove;
  const TMove beforePrevious = FUseContinuation2 && ply > 1 && ply < MaxSearchPly ? FSearchMovePath[ply - 2] : NoMove;
  std::array<int64_t, 256> keys;
  int count = startIndex;
  for (; count < 256 && !moves[count].IsNone(); ++count) {
    const TMove move = moves[count];
    const int i = count;
    if (detail) threatFlags[i] = 0;
    checkFlags[i] = 0;
    seeValues[i] = NoSeeValue;
    auto givesCheck = [&] {
      const bool check = MoveGivesCheck(move, side);
      // On the mailbox path the flag stays 0, so PrepareMove works the check out again.
      if (FSearchBitboardsActive) checkFlags[i] = check ? 2 : 1;
      return check;
    };
    const bool capture = IsCaptureMove(board, move);
    const bool promotion = IsPromotionMove(board, move);
    const int mover = PieceKind(board[move.From]);
    int victim = 0;
    int captureHistory = 0;
    if (capture || promotion) {
      victim = PieceKind(board[move.To]);
      if (capture && victim == Empty) victim = Pawn;  // en passant
      captureHistory = FCaptureHistory[c][mover][move.To][victim];
    }
    int exchange = 0;
    if (capture) {
      // Taking a piece of at least equal value cannot lose material, so the plain difference is
      // enough. The stored value then stays unknown, and CachedSee computes the exact one on
      // demand.
      if (ValueOfKind(victim) < ValueOfKind(mover)) {
        exchange = FSearchBitboardsActive ? FSearchBitboardPosition.StaticExchangeEvaluation(move)
                                          : StaticExchangeMailbox(board, move, side);
        if (exchange >= -32767 && exchange <= 32767) seeValues[i] = static_cast<int16_t>(exchange);
      } else {
        exchange = ValueOfKind(victim) - ValueOfKind(mover);
      }
    }
    const bool isTableMove = hasTTMove && move == ttMove;
    int score = 0;
    if (isTableMove) {
      score = TableMoveScore;
    } else if (promotion) {
      score = PromotionScore + ValueOfKind(PieceKind(move.Piece)) + std::max(exchange, -500) + captureHistory;
    } else if (capture && exchange >= 0) {
      score = GoodCaptureScore + captureHistory + MvvLvaKey(board, move) + exchange;
    } else if (capture) {
      score = givesCheck() ? CheckingBadCaptureScore + std::max(exchange, -1000) + captureHistory
                           : BadCaptureScore + exchange + captureHistory;
    } else {
      // The check test costs time, so a quiet move gets it only when the ordering or the threat
      // flags need the answer.
      const bool check = (FOrderTiers || detail) && givesCheck();
      bool threat = false;
      if (!check && detail && SliderPinsPawn(board, move, side)) {
        threat = true;
        threatFlags[i] = 1;
      }
      if (check && FOrderTiers) {
        score = QuietCheckScore;
      } else if (threat && FOrderTiers) {
        score = ThreatScore;
      } else if (move == KillerMove[ply]) {
        score = FirstKillerScore;
      } else if (move == KillerMove2[ply]) {
        score = SecondKillerScore;
      } else {
        int history = FHistoryScores[c][move.From][move.To];
        if (mover >= Pawn && mover <= King) history += FPieceHistory[c][mover][move.To];
        int continuation = 0;
        bool counter = false;
        if (HoldsMove(previous)) {
          continuation = (*FContinuationHistory)[c][previous.To][move.From][move.To];
          if (HoldsMove(beforePrevious))
            continuation += (*FContinuationHistory2)[c][beforePrevious.To][move.From][move.To];
          counter = move == FCounterMoves[previous.From][previous.To];
        }
        score = (counter ? CounterMoveScore : QuietScore) + history + continuation;
      }
    }
    // At the root the score remembered from an earlier search replaces every tier except the table
    // move's.
    if (ply == 0 && !isTableMove && FRootMoveOrderingValid[move.From][move.To]) {
      score =
          RootOrderScore + std::clamp(FRootMoveOrderingScores[move.From][move.To], -RootOrderSpread, RootOrderSpread);
    }
    // Two moves scoring 400000 at indices 3 and 7 get the keys 102400252 and 102400248, so the
    // earlier one stays ahead.
    keys[i] = static_cast<int64_t>(score) * 256 + (255 - i);
  }
  // Insertion sort, highest key first; the index term keeps equal scores in
  // generator order.
  for (int i = startIndex + 1; i < count; ++i) {
    const int64_t key = keys[i];
    const TMove move = moves[i];
    const uint8_t threat = threatFlags[i];
    const uint8_t check = checkFlags[i];
    const int16_t see = seeValues[i];
    int j = i;
    for (; j > startIndex && keys[j - 1] < key; --j) {
      keys[j] = keys[j - 1];
      moves[j] = moves[j - 1];
      if (detail) threatFlags[j] = threatFlags[j - 1];
      checkFlags[j] = checkFlags[j - 1];
      seeValues[j] = seeValues[j - 1];
    }
    keys[j] = key;
    moves[j] = move;
    if (detail) threatFlags[j] = threat;
    checkFlags[j] = check;
    seeValues[j] = see;
  }
}

// CurrentBoard must show the position before the move, as the moving piece is read from its origin
// square. The ply picks the one or two earlier moves whose continuation entries are raised as
// well.
void TEngine::UpdateHistoryBonus(TMove move, int side, int ply, int depth) {
  const int bonus = HistoryBonusSize(depth);
  const int c = ColourIndex(side);
  int32_t& history = FHistoryScores[c][move.From][move.To];
  history = HistoryAfterBonus(history, bonus);
  const int mover = PieceKind(CurrentBoard[move.From]);
  if (mover >= Pawn && mover <= King) {
    int32_t& pieceHistory = FPieceHistory[c][mover][move.To];
    pieceHistory = HistoryAfterBonus(pieceHistory, bonus);
  }
  if (ply >= 1 && ply < MaxSearchPly && HoldsMove(FSearchMovePath[ply - 1])) {
    const TMove previous = FSearchMovePath[ply - 1];
    int16_t& entry = (*FContinuationHistory)[c][previous.To][move.From][move.To];
    entry = static_cast<int16_t>(ContinuationAfterBonus(entry, bonus));
    // Only a bonus records a counter move; the malus leaves that table alone.
    FCounterMoves[previous.From][previous.To] = move;
  }
  if (FUseContinuation2 && ply >= 2 && ply < MaxSearchPly && HoldsMove(FSearchMovePath[ply - 2])) {
    int16_t& entry = (*FContinuationHistory2)[c][FSearchMovePath[ply - 2].To][move.From][move.To];
    entry = static_cast<int16_t>(ContinuationAfterBonus(entry, bonus));
  }
}

// Lowers the same entries that UpdateHistoryBonus raises, for quiet moves that were searched
// before the cutoff and failed to bring it.
void TEngine::UpdateHistoryMalus(TMove move, int side, int ply, int depth) {
  const int malus = HistoryMalusSize(depth);
  const int c = ColourIndex(side);
  int32_t& history = FHistoryScores[c][move.From][move.To];
  history = HistoryAfterMalus(history, malus);
  const int mover = PieceKind(CurrentBoard[move.From]);
  if (mover >= Pawn && mover <= King) {
    int32_t& pieceHistory = FPieceHistory[c][mover][move.To];
    pieceHistory = HistoryAfterMalus(pieceHistory, malus);
  }
  if (ply >= 1 && ply < MaxSearchPly && HoldsMove(FSearchMovePath[ply - 1])) {
    int16_t& entry = (*FContinuationHistory)[c][FSearchMovePath[ply - 1].To][move.From][move.To];
    entry = static_cast<int16_t>(ContinuationAfterMalus(entry, malus));
  }
  if (FUseContinuation2 && ply >= 2 && ply < MaxSearchPly && HoldsMove(FSearchMovePath[ply - 2])) {
    int16_t& entry = (*FContinuationHistory2)[c][FSearchMovePath[ply - 2].To][move.From][move.To];
    entry = static_cast<int16_t>(ContinuationAfterMalus(entry, malus));
  }
}

void TEngine::UpdateCaptureHistoryBonus(int side, int movingKind, int toSquare, int capturedKind, int depth) {
  // Values that would index outside the table are ignored.
  if (movingKind < Pawn || movingKind > King || !OnBoard(toSquare) || capturedKind < 0 || capturedKind > King) return;
  int32_t& entry = FCaptureHistory[ColourIndex(side)][movingKind][toSquare][capturedKind];
  entry = CaptureHistoryAfterBonus(entry, HistoryBonusSize(depth));
}

void TEngine::UpdateCaptureHistoryMalus(int side, int movingKind, int toSquare, int capturedKind, int depth) {
  if (movingKind < Pawn || movingKind > King || !OnBoard(toSquare) || capturedKind < 0 || capturedKind > King) return;
  int32_t& entry = FCaptureHistory[ColourIndex(side)][movingKind][toSquare][capturedKind];
  entry = CaptureHistoryAfterMalus(entry, HistoryBonusSize(depth));
}

// The tables follow from the two parameters alone: a new game rebuilds them
// only when one of them has changed.
void TEngine::InitLMRTables() {
  const std::pair<int, int> parameters{TuneLmrBase, TuneLmrDivisor};
  if (FLMRTablesBuiltFor == parameters) return;
  BuildLMRTables(FLMRReductions, FLMRReductionsFrac, TuneLmrBase, TuneLmrDivisor);
  // Noted only after the build, so that the early return vouches for finished tables.
  FLMRTablesBuiltFor = parameters;
}

// Forgets what earlier searches have learned about moves. The reduction tables hold no such
// knowledge and are only checked against their parameters.
void TEngine::ClearSearchTables() {
  FHistoryScores.Clear();
  // The sizeof covers the data only as long as the elements are stored inside the member itself; a
  // container that keeps them elsewhere would be cleared only in part.
  std::memset(FPieceHistory.data(), 0, sizeof(FPieceHistory));
  FCaptureHistory.Clear();
  FContinuationHistory.Clear();
  FContinuationHistory2.Clear();
  for (auto& row : FCounterMoves) row.fill(NoMove);
  // An empty path makes the continuation lookups skip their tables until real moves have been
  // played.
  FSearchMovePath.fill(NoMove);
  FCutNodeStack.fill(false);
  InitLMRTables();
  ResetCommittedPV();
}
