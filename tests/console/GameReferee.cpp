/*
 * Coordinate text becomes squares, is matched against the legal moves, and only then changes the
 * board and side. Each played move first stores the key of the position it leaves, so the stored
 * keys serve both the ply count and the status check.
 */
#include "GameReferee.h"

#include <stdexcept>

#include "U_CoordinateText.h"
#include "U_FEN.h"

namespace {

bool ReadSquare(const std::string& text, size_t at, int8_t& square) {
  int parsed = NoSquare;
  // The length test runs first because substr throws when the offset lies past the end, as with
  // "e" at 2.
  if (text.size() < at + 2 || !TryParseSquare(std::string_view(text).substr(at, 2), parsed)) return false;
  square = static_cast<int8_t>(parsed);
  return true;
}

// An unknown letter, or none, promotes to a queen.
int8_t PromotionOf(char letter) {
  const int8_t kind = PromotionFromLetter(letter);
  return kind != Empty ? kind : static_cast<int8_t>(Queen);
}

}  // namespace

TGameReferee::TGameReferee(const std::string& fen) {
  if (!ParseFEN(fen, FBoard, FSide)) throw std::invalid_argument("bad FEN: " + fen);
}

bool TGameReferee::Play(const std::string& text) {
  TCoordMove coord;
  if (!ReadSquare(text, 0, coord.FromSquare) || !ReadSquare(text, 2, coord.ToSquare)) return false;
  // Squares count from a1 = 0, so e7e8 ends on 60 and 60 / 8 = 7.
  const bool pawnToLastRank =
      (FBoard[coord.FromSquare] == Pawn * FSide) && (coord.ToSquare / 8 == (FSide == White ? 7 : 0));
  if (pawnToLastRank) coord.Promotion = PromotionOf(text.size() > 4 ? text[4] : 'q');
  TMove move;
  if (!FindLegalMove(FBoard, FSide, coord, move)) return false;
  // Must precede PlayMove, which changes the board and side the key is built from.
  FEarlierKeys.push_back(RepetitionKey(FBoard, FSide));
  PlayMove(FBoard, FSide, move);
  return true;
}

std::vector<std::string> TGameReferee::LegalMoveTexts() const {
  std::vector<std::string> texts;
  for (const TMove& move : LegalMoves(FBoard, FSide)) texts.push_back(CoordMoveToText(MoveToCoord(FBoard, move)));
  return texts;
}

std::string ResultText(TGameStatus status, int sideToMove) {
  switch (status) {
    case gsPlaying: return "";
    // The side to move is the one mated.
    case gsCheckmate: return sideToMove == White ? "0-1" : "1-0";
    default: return "1/2-1/2";
  }
}
