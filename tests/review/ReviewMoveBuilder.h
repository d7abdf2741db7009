// A reviewed move built from a FEN, the move and a chosen played line, with
// engine figures set by hand: commentary fixtures without an engine.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "ReviewBoards.h"
#include "U_ReviewTypes.h"

inline TReviewLine LineFrom(const TBoard& start, int side, const std::vector<std::string>& moves, int score,
                            float expected) {
  TReviewLine line;
  TBoard board = start;
  for (const std::string& text : moves) {
    const TMove move = LegalMove(board, side, text);
    line.PV.push_back(move);
    PlayMove(board, side, move);
  }
  if (!line.PV.empty()) line.Move = line.PV[0];
  line.Score = score;
  line.Expected = expected;
  line.Valid = !line.PV.empty();
  return line;
}

// The move Text of the FEN's side to move, unanalysed until Analyse is called.
inline TReviewMove ReviewMoveFrom(const std::string& fen, const std::string& text) {
  const TSidedBoard b = FromFen(fen);
  TReviewMove m;
  m.Side = static_cast<int8_t>(b.Side);
  m.Ply = b.Side > 0 ? 0 : 1;
  m.StartNumber = FullmoveFromFEN(fen);
  m.Before = b.Board;
  m.Move = LegalMove(b.Board, b.Side, text);
  m.SAN = SANOfMove(b.Board, b.Side, m.Move);
  m.After = b.Board;
  int side = b.Side;
  PlayMove(m.After, side, m.Move);
  m.LegalMoveCount = static_cast<int>(LegalMoves(b.Board, b.Side).size());
  m.InCheckBefore = InCheck(b.Board, b.Side);
  m.IsCapture = b.Board[m.Move.To] != 0;
  return m;
}

// Sets the engine's view: the best line and the played line (which starts
// with the move itself), the loss and the class.
inline void Analyse(TReviewMove& m, const std::vector<std::string>& best, int bestScore, float bestExpected,
                    const std::vector<std::string>& played, int playedScore, float playedExpected,
                    TMoveClass moveClass) {
  m.Best = {LineFrom(m.Before, m.Side, best, bestScore, bestExpected)};
  m.Played = LineFrom(m.Before, m.Side, played, playedScore, playedExpected);
  m.Loss = std::max(0.0f, bestExpected - playedExpected);
  m.Classification = moveClass;
  m.Analysed = true;
}
