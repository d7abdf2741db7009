/*
 * Builds the sample by playing a fixed move list from the start position through the game's rules,
 * recording the position before and after every move. Classes and expected scores come from the
 * table, and the class counts are tallied along the way. A move that is not legal where it stands
 * throws, naming the move.
 */
#include "SampleGame.h"

#include <stdexcept>
#include <string>

#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_TutorialTypes.h"

namespace {

struct TSampleMove {
  const char* Coord;
  TMoveClass Kind;
  float Expected;  // the mover's
};

// Scores change viewpoint from row to row: 52 for White and then 48 for Black describe the same
// balance.
constexpr TSampleMove Moves[] = {
    {"e2e4", mcBook, 52},   {"e7e5", mcBook, 48},       {"g1f3", mcBook, 52},    {"b8c6", mcBook, 48},
    {"f1c4", mcBook, 51},   {"c6d4", mcInaccuracy, 40}, {"f3e5", mcBlunder, 22}, {"d8g5", mcGreat, 79},
    {"e5f7", mcMistake, 8}, {"g5g2", mcBest, 93},       {"h1f1", mcGood, 5},     {"g2e4", mcBest, 96},
    {"c4e2", mcForced, 1},  {"d4f3", mcBrilliant, 100},
};

}  // namespace

TReviewGame SampleReviewGame() {
  TReviewGame game;
  int side = White;
  if (!ParseFEN(StartPositionFEN, game.StartBoard, side)) throw std::logic_error("sample game: bad start position");
  TBoard board = game.StartBoard;
  for (const TSampleMove& sample : Moves) {
    TCoordMove coord;
    TMove move;
    if (!TryParseCoordMove(sample.Coord, coord) || !FindLegalMove(board, side, coord, move))
      throw std::logic_error(std::string("sample game: no move ") + sample.Coord);
    TReviewMove reviewed;
    reviewed.Ply = static_cast<int32_t>(game.Moves.size());
    reviewed.Side = static_cast<int8_t>(side);
    reviewed.Move = move;
    // The notation and the earlier position must be taken before PlayMove, which changes the board
    // and passes the turn.
    reviewed.SAN = SANOfMove(board, side, move);
    reviewed.Before = board;
    PlayMove(board, side, move);
    reviewed.After = board;
    reviewed.Classification = sample.Kind;
    reviewed.Played.Expected = sample.Expected;
    reviewed.Played.Valid = true;
    reviewed.Analysed = true;
    TReviewPlayerSummary& summary = reviewed.Side > 0 ? game.White : game.Black;
    ++summary.Counts[sample.Kind];
    game.Moves.push_back(reviewed);
  }
  game.White.Accuracy = 41.4f;
  game.Black.Accuracy = 87.6f;
  // Plies index the move table, and 29 and 14 match White's drops there, from 51 to 22 and from 22
  // to 8. A change to the table needs a matching change here.
  game.KeyMoments = {
      {kkSwing, 6, White, 29, "Blunder"}, {kkSwing, 8, White, 14, "Mistake"}, {kkTurningPoint, 6, Black, 0, ""}};
  game.Complete = true;
  return game;
}
