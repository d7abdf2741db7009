// The coach's reply to a move the lesson does not accept: the rule it breaks,
// the author's own text for it, what it loses, or a plain "try again". Pure
// functions of their arguments.
#pragma once

#include <string>
#include <vector>

#include "U_ChessTypes.h"
#include "U_LocalGameRules.h"
#include "U_TutorialTypes.h"

enum TFeedbackKind { fkIllegal, fkAuthor, fkBlunder, fkFallback };

enum TBlunderKind {
  bkNone,
  bkStalemate,         // stalemates the opponent while ahead in material
  bkMissedMate,        // a mate in one was on the board
  bkAllowsMate,        // the opponent can mate in one
  bkPieceHangs,        // the moved piece can be won
  bkPieceLeftHanging,  // another piece worth 3 or more can be won
};

struct TBlunder {
  TBlunderKind Kind = bkNone;
  int Square = NoSquare;    // the learner's piece that can be taken
  int Attacker = NoSquare;  // where the refuting reply starts
  TMove Reply = NoMove;
};

inline constexpr TBlunder NoBlunder{};

struct TWrongMove {
  TFeedbackKind Kind = fkFallback;
  TIllegalMove Illegal;                // fkIllegal only
  TBlunder Blunder;                    // fkBlunder only
  std::string Text;                    // lesson markup
  std::vector<TOverlayItem> Overlays;  // all osDanger
};

// "{sq:e4}" for square 28.
std::string SquareMarkup(int square);
// "pawn" .. "king" by the absolute piece code; "piece" for anything else.
std::string PieceNoun(int piece);
// Highlight, star, badge and label items get Squares = {from}.
TOverlayItem MakeOverlay(TOverlayKind kind, int fromSquare, int toSquare, TOverlayStyle style);
std::string MovementRuleText(int piece);

// Judges one legal move of Side on its own. Cost: -1 for a mate, 900 for a
// stalemate while ahead, 1000 for allowing mate, the exchange gain of a
// hanging capture, 0 otherwise.
TBlunder AssessBlunder(const TBoard& board, int side, const TMove& move, bool checkMissedMate, int& cost);
// AssessBlunder, kept only when some other legal move costs less.
TBlunder DetectBlunder(const TBoard& board, int side, const TMove& move, bool checkMissedMate);

TWrongMove IllegalMoveFeedback(const TIllegalMove& illegal, const TBoard& board, int side);
// Board is the position before the move and Side the learner's side.
TWrongMove AssessWrongMove(const TBoard& board, int side, const TCoordMove& move,
                           const std::vector<TMoveFeedback>& feedback, bool checkMissedMate);
// True when the list is not empty and every move is legal and mates.
bool AllMovesMate(const TBoard& board, int side, const std::vector<TCoordMove>& moves);
