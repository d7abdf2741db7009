// A game as a referee follows it, on the rules layer: coordinate moves are
// checked and played, and the end of the game is decided.
#pragma once

#include <string>
#include <vector>

#include "U_ChessTypes.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"

class TGameReferee {
 public:
  explicit TGameReferee(const std::string& fen = StartPositionFEN);

  // Plays a coordinate move ("e2e4", "e7e8q"; a pawn reaching the last rank
  // without a letter becomes a queen); False, changing nothing, when it is
  // not legal here.
  bool Play(const std::string& text);
  std::vector<std::string> LegalMoveTexts() const;
  TGameStatus Status() const { return GameStatus(FBoard, FSide, FEarlierKeys); }
  int SideToMove() const { return FSide; }
  int Plies() const { return static_cast<int>(FEarlierKeys.size()); }

 private:
  TBoard FBoard{};
  int FSide = White;
  std::vector<std::string> FEarlierKeys;
};

// "1-0", "0-1" or "1/2-1/2" for a finished game; empty while it goes on.
std::string ResultText(TGameStatus status, int sideToMove);
