// Why an attempted move is illegal, and the free moves of a piece alone.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <deque>

#include "U_BitboardPosition.h"
#include "U_LocalGameRules.h"

namespace {

// These are e1 (0 * 8 + 4) and e8 (7 * 8 + 4).
constexpr int HomeKingSquare(int side) { return side == White ? 4 : 60; }

int Sign(int value) { return (value > 0) - (value < 0); }

// The 64-bit one is needed because shifting an int would fail for the upper squares. The square
// must be 0..63.
uint64_t Bit(int square) { return uint64_t{1} << square; }

TIllegalMove MakeIllegalMove(TIllegalReason reason, int piece, const TBoard& board, int square = NoSquare,
                             int target = NoSquare) {
  // The piece is looked up on the board passed in, so callers give the board before the attempt,
  // the one the user sees.
  return {reason, static_cast<int8_t>(piece), square, square == NoSquare ? int8_t{0} : board[square], target};
}

// Whether a piece could go from From to To on an empty board; castling is
// not a king move here.
bool MovesLikePiece(int piece, int from, int to) {
  const int side = Sign(piece);
  const int files = FileOf(to) - FileOf(from);
  const int ranks = RankOf(to) - RankOf(from);
  const bool diagonal = files != 0 && std::abs(files) == std::abs(ranks);
  // Exactly one difference may be zero. Like the diagonal test, this refuses a move from a square
  // to itself.
  const bool straight = (files == 0) != (ranks == 0);
  switch (std::abs(piece)) {
    case Pawn: {
      const int secondRank = side == White ? 1 : 6;
      // Occupancy is ignored here: a diagonal step passes even without a capture, and
      // ExplainMovement sorts that out afterwards.
      return (ranks == side && std::abs(files) <= 1) || (files == 0 && ranks == 2 * side && RankOf(from) == secondRank);
    }
    // A product of 2 arises only from one step one way and two the other.
    case Knight: return std::abs(files * ranks) == 2;
    case Bishop: return diagonal;
    case Rook: return straight;
    case Queen: return diagonal || straight;
    case King: return std::max(std::abs(files), std::abs(ranks)) == 1;
    default: return false;
  }
}

// The first occupied square stepping from From toward To along a line,
// To itself excluded; -1 when the way is clear.
int FirstBlocker(const TBoard& board, int from, int to) {
  // Needs two different squares on one line, or the loop would miss its end and leave the board.
  // From a1 (0) to d4 (27) the step is 1 + 8 = 9, so 9 and 18 are looked at.
  const int step = Sign(FileOf(to) - FileOf(from)) + 8 * Sign(RankOf(to) - RankOf(from));
  for (int s = from + step; s != to; s += step) {
    if (board[s] != Empty) return s;
  }
  return NoSquare;
}

TIllegalMove ExplainMovement(const TBoard& board, int from, int to) {
  const int piece = board[from];
  const int kind = std::abs(piece);
  // Comes first because FirstBlocker relies on the squares sharing a line.
  if (!MovesLikePiece(piece, from, to)) return MakeIllegalMove(irMovement, piece, board);
  if (kind == Pawn) {
    const bool straight = FileOf(from) == FileOf(to);
    // For e2e4 a piece on e4 is reported here, while one on e3 is found below as a blocked path.
    if (straight && board[to] != Empty) return MakeIllegalMove(irPawnBlockedAhead, piece, board, to);
    if (!straight && board[to] == Empty) return MakeIllegalMove(irPawnCapturesOnly, piece, board, to);
  }
  // Knights jump and a king goes one step, so neither has squares between. A pawn's single step
  // has none either and finds no blocker.
  if (kind == Pawn || kind == Bishop || kind == Rook || kind == Queen) {
    if (const int blocker = FirstBlocker(board, from, to); blocker != NoSquare) {
      return MakeIllegalMove(irPathBlocked, piece, board, blocker);
    }
  }
  // irNone means only that the piece can make the movement; the king's safety has not been looked
  // at.
  return MakeIllegalMove(irNone, piece, board);
}

TIllegalMove ExplainCastling(const TBoard& board, int side, int from, int to) {
  const int king = board[from];
  const bool isShort = to > from;
  // From e1 (4) the corners are h1 (7) and a1 (0).
  const int corner = isShort ? from + 3 : from - 4;
  const int right =
      side == White ? (isShort ? BoardWhiteShort : BoardWhiteLong) : (isShort ? BoardBlackShort : BoardBlackLong);
  // Tested before the castling right, so an empty corner is explained by the missing rook even
  // when the right is gone too.
  if (board[corner] != side * Rook) return MakeIllegalMove(irCastlingNoRook, king, board, corner);
  if (board[right] == 0) return MakeIllegalMove(irCastlingMoved, king, board, corner);
  const int step = isShort ? 1 : -1;
  // Runs to the corner, not to the king's target: on the long side b1 must be empty although the
  // king never crosses it.
  for (int s = from + step; s != corner; s += step) {
    if (board[s] != Empty) return MakeIllegalMove(irCastlingBlocked, king, board, s);
  }
  const struct {
    int Square;
    TIllegalReason Reason;
    // Tried in the order the king travels, so a king in check is told that first. The rook's own
    // path is not tested for attacks, since only the king's squares matter.
    int Target;
  } tests[] = {{from, irCastlingInCheck, NoSquare},
               {from + step, irCastlingThroughCheck, from + step},
               {to, irCastlingIntoCheck, to}};
  for (const auto& test : tests) {
    const std::vector<int> attackers = AttackersOf(board, -side, test.Square);
    // Attackers come in ascending order, so the one on the lowest square is named.
    if (!attackers.empty()) return MakeIllegalMove(test.Reason, king, board, attackers[0], test.Target);
  }
  return MakeIllegalMove(irMovement, king, board);
}

// An en-passant capture whose chance has passed: a pawn on its fifth rank
// moving diagonally onto an empty square behind an enemy pawn.
bool EnPassantExpired(const TBoard& board, int side, int from, int to) {
  const int fifthRank = side == White ? 4 : 3;
  // For White's e5d6 the target is 43 and the pawn passed stands on 35, which is d5.
  const int behind = to - 8 * side;
  // The square the board still offers for en passant is left out, because that chance has not
  // passed.
  return std::abs(board[from]) == Pawn && FileOf(from) != FileOf(to) && MovesLikePiece(board[from], from, to) &&
         board[to] == Empty && to != board[BoardEnPassant] && RankOf(from) == fifthRank && OnBoard(behind) &&
         board[behind] == -side * Pawn;
}

// Plays the attempt and names the attacker of the mover's king that makes it
// illegal.
TIllegalMove ExplainKingSafety(const TBoard& board, int side, const TCoordMove& attempt) {
  const int from = attempt.FromSquare;
  const int to = attempt.ToSquare;
  const int piece = board[from];
  // A promotion puts the new piece, in the mover's colour, on the target square.
  const int placed = attempt.Promotion != 0 ? side * attempt.Promotion : piece;
  TPosition position = TPosition::FromMailbox(board, side);
  TPositionUndo undo;
  const TMove move{static_cast<int8_t>(from), static_cast<int8_t>(to), static_cast<int8_t>(placed), 0};
  if (!position.MakeMove(move, undo)) return MakeIllegalMove(irMovement, piece, board);
  const TBoard after = position.ToMailbox();
  const bool kingMove = std::abs(piece) == King;
  const int kingBefore = KingSquare(board, side);
  // The king must be sought where it will stand after the move; any other piece leaves it where it
  // was.
  const int kingAfter = kingMove ? to : kingBefore;
  // Attacks are taken from the board after the move, so opened lines count and a captured checker
  // no longer does.
  const std::vector<int> attackers = AttackersOf(after, -side, kingAfter);
  // Also reached without a king of this side, since AttackersOf gives nothing for NoSquare.
  if (attackers.empty()) return MakeIllegalMove(irMovement, piece, board);
  if (kingMove) return MakeIllegalMove(irKingIntoCheck, piece, board, attackers[0], to);
  const std::vector<int> checkers = AttackersOf(board, -side, kingBefore);
  for (const int attacker : attackers) {
    // An attacker that already gave check before the move means the check was not answered. One
    // that appears only now was let in by the move: a knight leaving e2 between a rook on e8 and
    // its king on e1 is pinned.
    if (std::find(checkers.begin(), checkers.end(), attacker) != checkers.end()) {
      return MakeIllegalMove(irMustAnswerCheck, piece, board, attacker);
    }
  }
  return MakeIllegalMove(irPinned, piece, board, attackers[0]);
}

}  // namespace

// Goes from the plainest reason to the subtlest and returns the first that holds. A later step
// relies on the earlier ones having ruled out their cases, so the order of the tests is part of
// the result.
TIllegalMove ExplainIllegalMove(const TBoard& board, int side, const TCoordMove& attempt) {
  const int from = attempt.FromSquare;
  const int to = attempt.ToSquare;
  if (!OnBoard(from) || !OnBoard(to)) return MakeIllegalMove(irMovement, Empty, board);
  const int piece = board[from];
  TMove legal;
  if (FindLegalMove(board, side, attempt, legal)) return MakeIllegalMove(irNone, piece, board);
  if (piece == Empty) return MakeIllegalMove(irNoPiece, Empty, board, from);
  if (piece * side < 0) return MakeIllegalMove(irNotYourPiece, piece, board, from);
  // Recognised before the own-piece test, so that a knight still on g1 is reported as blocking the
  // castling, not as an occupied target.
  const bool castling = std::abs(piece) == King && from == HomeKingSquare(side) && RankOf(to) == RankOf(from) &&
                        std::abs(FileOf(to) - FileOf(from)) == 2;
  if (castling) return ExplainCastling(board, side, from, to);
  if (board[to] * side > 0) return MakeIllegalMove(irOwnPiece, piece, board, to);
  // Has to precede ExplainMovement, which would call the same attempt a diagonal pawn step without
  // a capture.
  if (EnPassantExpired(board, side, from, to)) {
    return MakeIllegalMove(irEnPassantExpired, piece, board, to - 8 * side);
  }
  const TIllegalMove movement = ExplainMovement(board, from, to);
  // ExplainMovement sees just an empty target; when that is the en-passant square the capture is
  // possible, and what remains is the king's safety.
  const bool enPassant = movement.Reason == irPawnCapturesOnly && to == board[BoardEnPassant];
  if (movement.Reason != irNone && !enPassant) return movement;
  const bool promoting = std::abs(piece) == Pawn && (RankOf(to) == 0 || RankOf(to) == 7);
  // A promotion without a chosen piece matches no legal move, so even a playable one arrives here.
  if (promoting && attempt.Promotion == 0) return MakeIllegalMove(irChoosePromotion, piece, board, to);
  if (!promoting && attempt.Promotion != 0) return MakeIllegalMove(irMovement, piece, board);
  return ExplainKingSafety(board, side, attempt);
}

uint64_t TFreeMoves::Targets(const TBoard& board, int square) {
  if (!OnBoard(square) || board[square] == Empty) return 0;
  const int piece = board[square];
  const int side = Sign(piece);
  // Other pieces go where they attack. A pawn does not: it pushes without attacking and goes
  // diagonally only to capture.
  if (std::abs(piece) != Pawn) {
    uint64_t own = 0;
    for (int s = 0; s < 64; ++s) {
      if (board[s] * side > 0) own |= Bit(s);
    }
    return TPosition::FromMailbox(board, side).AttackMaskFrom(square) & ~own;
  }
  uint64_t targets = 0;
  const int ahead = square + 8 * side;
  // A pawn on its last rank has nowhere to go.
  if (!OnBoard(ahead)) return 0;
  for (const int df : {-1, 1}) {
    const int file = FileOf(square) + df;
    // The file test stops wrapping round the edge: from a2 (8) the left diagonal would be 16 - 1 =
    // 15, which is h2.
    if (file >= 0 && file < 8 && board[ahead + df] * side < 0) targets |= Bit(ahead + df);
  }
  if (board[ahead] == Empty) {
    targets |= Bit(ahead);
    const int twoAhead = ahead + 8 * side;
    // The rank is tested first, which also guarantees that the second square is on the board
    // before it is read.
    if (RankOf(square) == (side == White ? 1 : 6) && board[twoAhead] == Empty) targets |= Bit(twoAhead);
  }
  return targets;
}

uint64_t TFreeMoves::Guarded(const TBoard& board, int bySide, int ignore) {
  TBoard copy = board;
  // With the mover lifted off, lines run on through its square, so it cannot hide behind itself by
  // retreating along a rook's file.
  if (OnBoard(ignore)) copy[ignore] = Empty;
  const TPosition position = TPosition::FromMailbox(copy, bySide);
  uint64_t guarded = 0;
  for (int s = 0; s < 64; ++s) {
    // A piece's own square is included, which forbids capturing it.
    if (copy[s] * bySide > 0) guarded |= Bit(s) | position.AttackMaskFrom(s);
  }
  return guarded;
}

uint64_t TFreeMoves::Forbidden(const TBoard& board, int moverSquare) {
  if (!OnBoard(moverSquare)) return 0;
  return Guarded(board, -Sign(board[moverSquare]), moverSquare);
}

// Like ExplainIllegalMove but without turns, castling, promotion or a king to protect. Staying on
// the same square is answered with irOwnPiece.
TIllegalMove TFreeMoves::Explain(const TBoard& board, int fromSquare, int toSquare, uint64_t forbiddenSquares) {
  if (!OnBoard(fromSquare) || !OnBoard(toSquare)) return MakeIllegalMove(irMovement, Empty, board);
  const int piece = board[fromSquare];
  if (piece == Empty) return MakeIllegalMove(irNoPiece, Empty, board, fromSquare);
  if (board[toSquare] * piece > 0) return MakeIllegalMove(irOwnPiece, piece, board, toSquare);
  const TIllegalMove movement = ExplainMovement(board, fromSquare, toSquare);
  if (movement.Reason != irNone) return movement;
  // A movement that would capture is refused: the lone piece may only go to empty squares.
  if (board[toSquare] * piece < 0) return MakeIllegalMove(irEnemyPiece, piece, board, toSquare);
  if (forbiddenSquares & Bit(toSquare)) {
    TBoard withoutMover = board;
    withoutMover[fromSquare] = Empty;
    const std::vector<int> guards = AttackersOf(withoutMover, -Sign(piece), toSquare);
    // The forbidden set comes from the caller and may hold squares nobody attacks; then no guard
    // is named.
    return MakeIllegalMove(irSquareGuarded, piece, board, guards.empty() ? NoSquare : guards[0], toSquare);
  }
  return MakeIllegalMove(irNone, piece, board);
}

// Breadth-first search over pairs of a square and the set of targets visited so far. Moves all
// cost one, so the first pair taken from the queue with every target visited gives the least
// number.
int TFreeMoves::ShortestTour(const TBoard& board, int square, const std::vector<int>& targetSquares,
                             uint64_t forbiddenSquares) {
  constexpr size_t MaxTargets = 12;
  if (!OnBoard(square) || board[square] == Empty || targetSquares.size() > MaxTargets) return -1;
  // Three targets give 7, one bit each. No targets give 0, and the answer is 0 moves.
  const int all = (1 << targetSquares.size()) - 1;
  // Which target entries a square satisfies.
  std::array<int, 64> marks{};
  for (size_t i = 0; i < targetSquares.size(); ++i) {
    if (!OnBoard(targetSquares[i])) return -1;
    // A square listed twice, as entries 0 and 2, gets the mark 5 and satisfies both in one visit.
    marks[targetSquares[i]] |= 1 << i;
  }
  TBoard empty = board;
  // The piece is lifted off so that its starting square can be entered again and does not block
  // its later lines.
  empty[square] = Empty;
  const int8_t piece = board[square];
  // The upper bits of an index are the square and the lower 12 the visited set, which makes 64 *
  // 4096 entries; -1 means not reached yet.
  std::vector<int> distance(64 << MaxTargets, -1);
  std::deque<std::pair<int, int>> queue{{square, 0}};
  distance[square << MaxTargets] = 0;
  while (!queue.empty()) {
    const auto [at, visited] = queue.front();
    queue.pop_front();
    const int steps = distance[at << MaxTargets | visited];
    if (visited == all) return steps;
    TBoard placed = empty;
    placed[at] = piece;
    uint64_t moves = Targets(placed, at) & ~forbiddenSquares;
    for (; moves != 0; moves &= moves - 1) {
      const int next = std::countr_zero(moves);
      // Targets includes captures, but the tour must not take anything, so the other pieces stay
      // fixed throughout.
      if (empty[next] != Empty) continue;
      const int state = next << MaxTargets | (visited | marks[next]);
      // A pair reached earlier was reached in no more moves. Skipping it queues each pair at most
      // once and ends the search even when the piece can move for ever.
      if (distance[state] >= 0) continue;
      distance[state] = steps + 1;
      queue.emplace_back(next, visited | marks[next]);
    }
  }
  return -1;
}
