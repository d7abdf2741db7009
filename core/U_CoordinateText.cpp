/*
 * Converts squares and moves between numbers and coordinate text such as e2e4 or e7e8q. The
 * parsers reset their output before checking anything, so a failed parse leaves NoSquare or an
 * empty move behind. They check form alone; whether a move is legal is not looked at.
 */
#include "U_CoordinateText.h"

#include <cstdlib>

bool TryParseSquare(std::string_view text, int& square) {
  square = NoSquare;
  if (text.size() != 2) return false;
  const char file = text[0];
  const char rank = text[1];
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return false;
  // For e4 this is 4 + 8 * 3 = 28.
  square = (file - 'a') + 8 * (rank - '1');
  return true;
}

std::string SquareToText(int square) {
  if (square < 0 || square > 63) return {};
  return {static_cast<char>('a' + FileOf(square)), static_cast<char>('1' + RankOf(square))};
}

int8_t PromotionFromLetter(char letter) {
  switch (letter) {
    case 'n': return Knight;
    case 'b': return Bishop;
    case 'r': return Rook;
    case 'q': return Queen;
    default: return Empty;
  }
}

std::string_view PromotionSuffix(int kind) {
  static constexpr std::string_view Letters = "nbrq";
  // Kinds outside knight to queen, including 0 for no promotion, give an empty suffix.
  return kind >= Knight && kind <= Queen ? Letters.substr(kind - Knight, 1) : std::string_view{};
}

bool TryParseCoordMove(std::string_view text, TCoordMove& move) {
  move = TCoordMove{};
  if (text.size() != 4 && text.size() != 5) return false;
  int from = NoSquare;
  int to = NoSquare;
  if (!TryParseSquare(text.substr(0, 2), from) || !TryParseSquare(text.substr(2, 2), to) || from == to) {
    return false;
  }
  const int8_t promotion = text.size() == 5 ? PromotionFromLetter(text[4]) : int8_t{Empty};
  // A fifth character must be one of the four lowercase letters, so e7e8Q is refused.
  if (text.size() == 5 && promotion == Empty) return false;
  move.FromSquare = static_cast<int8_t>(from);
  move.ToSquare = static_cast<int8_t>(to);
  move.Promotion = promotion;
  return true;
}

bool SameCoordMove(const TCoordMove& a, const TCoordMove& b) {
  return a.FromSquare == b.FromSquare && a.ToSquare == b.ToSquare && a.Promotion == b.Promotion;
}

std::string MoveCoordText(const TMove& move, int mover) {
  std::string text = SquareToText(move.From) + SquareToText(move.To);
  // Piece is whatever stands on the target, so without the pawn test a knight move would read
  // g1f3n. A plain pawn move carries Pawn, which has no suffix.
  if (std::abs(mover) == Pawn) text += PromotionSuffix(std::abs(move.Piece));
  return text;
}

std::string CoordMoveToText(const TCoordMove& move) {
  std::string text = SquareToText(move.FromSquare) + SquareToText(move.ToSquare);
  text += PromotionSuffix(move.Promotion);
  return text;
}
