/*
 * Explains why a learner's move is wrong, in words and board overlays, and keeps no state between
 * calls. AssessWrongMove tries the reasons in order: an illegal move, the lesson's own reply to
 * that move, a blunder, and last a plain fallback text. DetectBlunder gets a kind and a cost from
 * AssessBlunder and weighs the cost against the other legal moves before DescribeBlunder words the
 * result. Sides are signs here, so -side is the opponent and a piece times side is positive for
 * the learner's own.
 */
#include "U_TutorialFeedback.h"

#include <cstdlib>
#include <fmt/printf.h>

#include "U_BitboardPosition.h"
#include "U_TutorialStrings.h"

namespace {

// Both tests are needed, since a stalemated side has no legal moves either.
bool IsMated(const TBoard& board, int side) { return InCheck(board, side) && LegalMoves(board, side).empty(); }

TBoard BoardAfter(const TBoard& board, int side, const TMove& move) {
  TBoard after = board;
  PlayMove(after, side, move);
  return after;
}

std::string SideName(int side) { return side == White ? "White" : "Black"; }

// Squares below 0 become empty text. The arguments must follow the placeholder order of each
// template, and that order differs from one reason to the next.
std::string IllegalText(const TIllegalMove& illegal, int side) {
  const std::string sq = illegal.Square >= 0 ? SquareMarkup(illegal.Square) : std::string();
  const std::string tg = illegal.Target >= 0 ? SquareMarkup(illegal.Target) : std::string();
  const std::string sp = PieceNoun(illegal.SquarePiece);
  const std::string p = PieceNoun(illegal.Piece);
  switch (illegal.Reason) {
    case irNone: return {};
    case irNoPiece: return fmt::sprintf(SIllegalNoPiece, sq);
    case irNotYourPiece: return fmt::sprintf(SIllegalNotYours, p, SideName(side));
    case irMovement: return MovementRuleText(illegal.Piece);
    case irPawnBlockedAhead: return fmt::sprintf(SIllegalPawnBlocked, sq);
    case irPawnCapturesOnly: return fmt::sprintf(SIllegalPawnCapturesOnly, sq);
    case irPathBlocked: return fmt::sprintf(SIllegalPathBlocked, sq);
    case irOwnPiece: return fmt::sprintf(SIllegalOwnPiece, sp, sq);
    case irKingIntoCheck: return fmt::sprintf(SIllegalKingIntoCheck, tg, sp, sq);
    case irPinned: return fmt::sprintf(SIllegalPinned, p, sp, sq);
    case irMustAnswerCheck: return fmt::sprintf(SIllegalMustAnswerCheck, sp, sq);
    case irCastlingMoved: return SIllegalCastlingMoved;
    case irCastlingNoRook: return fmt::sprintf(SIllegalCastlingNoRook, sq);
    case irCastlingBlocked: return fmt::sprintf(SIllegalCastlingBlocked, sq);
    case irCastlingInCheck: return fmt::sprintf(SIllegalCastlingInCheck, sp, sq);
    case irCastlingThroughCheck: return fmt::sprintf(SIllegalCastlingThrough, sp, sq, tg);
    case irCastlingIntoCheck: return fmt::sprintf(SIllegalCastlingInto, sp, sq, tg);
    case irEnPassantExpired: return fmt::sprintf(SIllegalEnPassantExpired, sq);
    case irChoosePromotion: return SIllegalChoosePromotion;
    case irEnemyPiece: return fmt::sprintf(SIllegalEnemyPiece, sp, sq);
    case irSquareGuarded:
      if (illegal.Square < 0) return SNotQuite;
      // The king's template takes no noun for the moving piece; for other pieces the noun goes
      // last.
      if (std::abs(illegal.Piece) == King) return fmt::sprintf(SIllegalKingGuarded, sp, sq, tg);
      return fmt::sprintf(SIllegalGuarded, sp, sq, tg, p);
  }
  return {};
}

// Where the fault's arrow ends: the target, the learner's king, or nowhere
// (the fault then highlights its square).
enum TFaultPointer { fpHighlight, fpArrowToTarget, fpArrowToKing };

TFaultPointer PointerOf(TIllegalReason reason) {
  switch (reason) {
    case irKingIntoCheck:
    case irCastlingThroughCheck:
    case irCastlingIntoCheck:
    case irSquareGuarded: return fpArrowToTarget;
    case irPinned:
    case irMustAnswerCheck:
    case irCastlingInCheck: return fpArrowToKing;
    default: return fpHighlight;
  }
}

std::vector<TOverlayItem> IllegalOverlays(const TIllegalMove& illegal, const TBoard& board, int side) {
  // A fault that lacks a square it needs, or a king to point at, keeps its text but gets no
  // overlay.
  if (illegal.Square < 0) return {};
  switch (PointerOf(illegal.Reason)) {
    case fpHighlight: return {MakeOverlay(okHighlight, illegal.Square, NoSquare, osDanger)};
    case fpArrowToTarget:
      if (illegal.Target < 0) return {};
      return {MakeOverlay(okArrow, illegal.Square, illegal.Target, osDanger)};
    case fpArrowToKing: {
      const int king = KingSquare(board, side);
      if (king < 0) return {};
      return {MakeOverlay(okArrow, illegal.Square, king, osDanger)};
    }
  }
  return {};
}

void DescribeBlunder(const TBoard& board, int side, const TMove& move, TWrongMove& result) {
  const TBlunder& b = result.Blunder;
  // The blunder's squares refer to the position after the move: a piece that hangs where it just
  // landed is not yet there on board.
  const TBoard after = BoardAfter(board, side, move);
  switch (b.Kind) {
    case bkNone: break;
    case bkStalemate: result.Text = SBlunderStalemate; break;
    case bkMissedMate: result.Text = SBlunderMissedMate; break;
    case bkAllowsMate:
      // The mating reply is the opponent's, so its notation is built from the new position for
      // -side.
      result.Text = fmt::sprintf(SBlunderAllowsMate, SANOfMove(after, -side, b.Reply));
      result.Overlays = {MakeOverlay(okArrow, b.Reply.From, b.Reply.To, osDanger)};
      break;
    case bkPieceHangs:
    case bkPieceLeftHanging: {
      const std::string victim = PieceNoun(after[b.Square]);
      const std::string attacker = PieceNoun(after[b.Attacker]);
      if (b.Kind == bkPieceLeftHanging) {
        // With no piece of the learner's covering the square, the text calls the loss free; with
        // cover, it names the attacker that gains by the exchange.
        result.Text =
            fmt::sprintf(SBlunderLeftHanging, victim, SquareMarkup(b.Square), attacker, SquareMarkup(b.Attacker));
      } else if (AttackersOf(after, side, b.Square).empty()) {
        result.Text = fmt::sprintf(SBlunderHangsFree, attacker, SquareMarkup(b.Attacker), victim);
      } else {
        result.Text = fmt::sprintf(SBlunderHangsCheaper, victim, attacker, SquareMarkup(b.Attacker));
      }
      result.Overlays = {MakeOverlay(okArrow, b.Attacker, b.Square, osDanger),
                         MakeOverlay(okHighlight, b.Square, NoSquare, osDanger)};
      break;
    }
  }
}

}  // namespace

std::string SquareMarkup(int square) { return "{sq:" + SquareToText(square) + "}"; }

std::string PieceNoun(int piece) {
  static const char* const nouns[] = {"piece", "pawn", "knight", "bishop", "rook", "queen", "king"};
  // Dropping the sign drops the colour: -5 gives nouns[5], queen. Codes above King fall back to
  // the first entry.
  const int kind = std::abs(piece);
  return kind <= King ? nouns[kind] : nouns[0];
}

TOverlayItem MakeOverlay(TOverlayKind kind, int fromSquare, int toSquare, TOverlayStyle style) {
  TOverlayItem item;
  item.Kind = kind;
  item.Style = style;
  item.FromSquare = fromSquare;
  item.ToSquare = toSquare;
  // Only these kinds get a square list; an arrow is left with its two end squares.
  if (kind == okHighlight || kind == okStar || kind == okBadge || kind == okLabel) item.Squares = {fromSquare};
  return item;
}

std::string MovementRuleText(int piece) {
  // Runs parallel to nouns in PieceNoun, so both must follow the piece codes; code 0 gives
  // SNotQuite.
  static const char* const rules[] = {SNotQuite,    SIllegalPawn,  SIllegalKnight, SIllegalBishop,
                                      SIllegalRook, SIllegalQueen, SIllegalKing};
  const int kind = std::abs(piece);
  return kind <= King ? rules[kind] : rules[0];
}

// Judges one move by itself, and the first test that matches decides. cost ranks moves for
// DetectBlunder: -1 for giving mate, 0 when no loss is counted, the exchange gain for a hanging
// piece, 900 for a stalemate when ahead and 1000 for allowing mate.
TBlunder AssessBlunder(const TBoard& board, int side, const TMove& move, bool checkMissedMate, int& cost) {
  cost = 0;
  const TBoard after = BoardAfter(board, side, move);
  const TGameStatus status = GameStatus(after, -side, {});
  if (status == gsCheckmate) {
    cost = -1;
    return NoBlunder;
  }
  // Stalemate counts only when the learner is ahead in material; otherwise the draw goes on to the
  // tests below.
  if (status == gsStalemate && MaterialBalance(after, side) > 0) {
    cost = 900;
    return TBlunder{bkStalemate, NoSquare, NoSquare, NoMove};
  }
  // Tested before the return for ended games, so a stalemate with level material is still a missed
  // mate when one was there. cost stays 0.
  if (checkMissedMate && !MatingMoves(board, side).empty()) return TBlunder{bkMissedMate, NoSquare, NoSquare, NoMove};
  if (status != gsPlaying) return NoBlunder;

  const std::vector<TMove> replies = LegalMoves(after, -side);
  for (const TMove& reply : replies) {
    if (IsMated(BoardAfter(after, -side, reply), side)) {
      cost = 1000;
      return TBlunder{bkAllowsMate, NoSquare, reply.From, reply};
    }
  }
  const TPosition position = TPosition::FromMailbox(after, -side);
  TMove hanging = NoMove;
  TMove leftHanging = NoMove;
  // Both gains start at 0 and the comparisons below are strict, so even trades are dropped and the
  // first of equal captures is kept.
  int hangingGain = 0;
  int leftHangingGain = 0;
  for (const TMove& reply : replies) {
    const int victim = after[reply.To];
    // Leaves only captures of the learner's pieces.
    if (victim * side <= 0 || std::abs(victim) == King) continue;
    const int gain = position.StaticExchangeEvaluation(reply);
    // The piece just moved counts whatever its value, a piece elsewhere only from 3 pawns up.
    if (reply.To == move.To) {
      if (gain > hangingGain) hanging = reply, hangingGain = gain;
    } else if (PieceValueInPawns(victim) >= 3 && gain > leftHangingGain) {
      leftHanging = reply, leftHangingGain = gain;
    }
  }
  // The moved piece comes first even when more is lost elsewhere: gains of 100 here and 500 there
  // report this one, at cost 100.
  if (!hanging.IsNone()) {
    cost = hangingGain;
    return TBlunder{bkPieceHangs, hanging.To, hanging.From, hanging};
  }
  if (!leftHanging.IsNone()) {
    cost = leftHangingGain;
    return TBlunder{bkPieceLeftHanging, leftHanging.To, leftHanging.From, leftHanging};
  }
  return NoBlunder;
}

// A blunder is reported only when some other legal move costs less. If the move costs 300 and the
// others 300 and 500, the loss could not be avoided and NoBlunder comes back; another move at 0
// lets the blunder stand.
TBlunder DetectBlunder(const TBoard& board, int side, const TMove& move, bool checkMissedMate) {
  int cost = 0;
  const TBlunder blunder = AssessBlunder(board, side, move, checkMissedMate, cost);
  // A missed mate needs no comparison, because the mating move is itself the better choice.
  if (blunder.Kind == bkNone || blunder.Kind == bkMissedMate) return blunder;
  for (const TMove& other : LegalMoves(board, side)) {
    if (other == move) continue;
    int otherCost = 0;
    // The missed-mate test stays off here: it returns with cost 0 before the replies are examined,
    // which would make a bad alternative look harmless.
    AssessBlunder(board, side, other, false, otherCost);
    if (otherCost < cost) return blunder;
  }
  return NoBlunder;
}

TWrongMove IllegalMoveFeedback(const TIllegalMove& illegal, const TBoard& board, int side) {
  TWrongMove result;
  result.Kind = fkIllegal;
  result.Illegal = illegal;
  result.Text = IllegalText(illegal, side);
  result.Overlays = IllegalOverlays(illegal, board, side);
  return result;
}

TWrongMove AssessWrongMove(const TBoard& board, int side, const TCoordMove& move,
                           const std::vector<TMoveFeedback>& feedback, bool checkMissedMate) {
  TMove legal;
  if (!FindLegalMove(board, side, move, legal)) {
    return IllegalMoveFeedback(ExplainIllegalMove(board, side, move), board, side);
  }
  TWrongMove result;
  // The first matching entry wins and skips the blunder search, so the lesson's text is used even
  // for a move that loses a piece, and no overlays are set.
  for (const TMoveFeedback& entry : feedback) {
    if (SameCoordMove(entry.Move, move)) {
      result.Kind = fkAuthor;
      result.Text = entry.Text;
      return result;
    }
  }
  result.Blunder = DetectBlunder(board, side, legal, checkMissedMate);
  if (result.Blunder.Kind == bkNone) {
    result.Kind = fkFallback;
    result.Text = SNotQuite;
    return result;
  }
  result.Kind = fkBlunder;
  // Needs result.Blunder already filled, since the kind and squares are read from there.
  DescribeBlunder(board, side, legal, result);
  return result;
}

bool AllMovesMate(const TBoard& board, int side, const std::vector<TCoordMove>& moves) {
  // An empty list gives false rather than passing because nothing in it failed.
  if (moves.empty()) return false;
  for (const TCoordMove& coord : moves) {
    TMove move;
    if (!FindLegalMove(board, side, coord, move)) return false;
    if (GameStatus(BoardAfter(board, side, move), -side, {}) != gsCheckmate) return false;
  }
  return true;
}
