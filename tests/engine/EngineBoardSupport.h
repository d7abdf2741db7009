// Positions and moves for the engine board tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <tuple>
#include <vector>

#include "../core/PositionTestSupport.h"  // the reference perft positions
#include "U_BitboardPosition.h"
#include "U_Engine.h"
#include "U_EngineRequest.h"
#include "U_FEN.h"

// Sets the engine's board and side from a FEN and starts a new history there.
inline void SetEnginePosition(TEngine& engine, std::string_view fen) {
  TBoard board{};
  int side = White;
  ASSERT_TRUE(ParseFEN(fen, board, side)) << fen;
  LoadEngineGame(engine, {board}, side);
}

// "e2e4", "e7e8q": the piece byte is the promoted piece of the mover's colour
// or the moving piece.
inline TMove EngineMove(const TEngine& engine, std::string_view text) {
  return UncheckedMove(engine.CurrentBoard, text);
}

// Plays a move the way a game does: make, negate the side, record.
inline bool PlayEngineMove(TEngine& engine, std::string_view text) {
  return PlayEngineMove(engine, EngineMove(engine, text), engine.Player);
}

using TMoveKey = std::tuple<int, int, int>;

inline TMoveKey KeyOf(const TMove& m) { return {m.From, m.To, m.Piece}; }

// The moves of a list before its terminator, sorted, without the key byte.
inline std::vector<TMoveKey> SortedKeys(const TListMoves& moves) {
  std::vector<TMoveKey> keys;
  for (const TMove& m : moves) {
    if (m.IsNone()) break;
    keys.push_back(KeyOf(m));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The moves GenMoves gives for the engine's side that pass IsMoveLegal.
inline std::vector<TMoveKey> EngineLegalMoves(TEngine& engine) {
  std::vector<TMoveKey> keys;
  for (const TMove& m : engine.GenMoves(engine.CurrentBoard, engine.Player, 1, true)) {
    if (m.IsNone()) break;
    const TBoard saved = engine.CurrentBoard;
    engine.MakeMove(m);
    if (engine.IsMoveLegal(engine.Player, m)) keys.push_back(KeyOf(m));
    engine.CurrentBoard = saved;
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}
