#include "U_TutorialTypes.h"

bool IsInteractiveStep(TStepKind kind) { return kind != skExplain && kind != skDemo; }

bool TryParseSquare(std::string_view text, int& square) {
  square = NoSquare;
  if (text.size() != 2) return false;
  const char file = text[0];
  const char rank = text[1];
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return false;
  square = (file - 'a') + 8 * (rank - '1');
  return true;
}

std::string SquareToText(int square) {
  if (square < 0 || square > 63) return {};
  return {static_cast<char>('a' + FileOf(square)), static_cast<char>('1' + RankOf(square))};
}

bool TryParseCoordMove(std::string_view text, TCoordMove& move) {
  move = TCoordMove{};
  if (text.size() != 4 && text.size() != 5) return false;
  int from = NoSquare;
  int to = NoSquare;
  if (!TryParseSquare(text.substr(0, 2), from) || !TryParseSquare(text.substr(2, 2), to) || from == to) {
    return false;
  }
  int8_t promotion = 0;
  if (text.size() == 5) {
    switch (text[4]) {
      case 'n': promotion = Knight; break;
      case 'b': promotion = Bishop; break;
      case 'r': promotion = Rook; break;
      case 'q': promotion = Queen; break;
      default: return false;
    }
  }
  move.FromSquare = static_cast<int8_t>(from);
  move.ToSquare = static_cast<int8_t>(to);
  move.Promotion = promotion;
  return true;
}

bool SameCoordMove(const TCoordMove& a, const TCoordMove& b) {
  return a.FromSquare == b.FromSquare && a.ToSquare == b.ToSquare && a.Promotion == b.Promotion;
}
