// The engine's door: a game loaded into it, a move played on it and a game
// taken back, each in the order the engine's game history needs; and one
// search as the windows ask for it, in the order every caller drives a
// search: the position with its game, the limits, the root moves left out,
// the search over the whole score window, then its results. The lines of a
// request for several are searched one after the other, each with the moves
// of the lines before it left out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "U_ChessTypes.h"

class TEngine;

struct TEngineLimits {
  int Level = 99;  // iterations 1..min(Level, 63)
  // The engine may move Level by the time the search took.
  bool AdaptiveLevel = false;
  int TimeMs = 0;  // hard limit of the search
  // Nodes per search; none leaves the engine's own limit.
  std::optional<int64_t> NodeBudget;
};

struct TEngineLine {
  TMove Move = NoMove;  // From -1 when the search found none
  int Score = 0;        // centipawns for the searching side
  int Depth = 0;        // the last completed iteration
  // The committed principal variation, from the searched position.
  std::vector<TMove> PV;
};

struct TEngineRequest {
  // The game up to the position to search, oldest first; the sides alternate
  // backwards from Side, and the earlier positions only let the engine see
  // repetitions. Empty: the engine's board and game as they stand.
  std::vector<TBoard> Positions;
  int Side = White;
  // None: the limits the engine holds, as a caller that prepared the time
  // from the clock left them.
  std::optional<TEngineLimits> Limits;
  std::vector<TMove> ExcludedMoves;
  int MultiPV = 1;
  // After each line, before the next is searched; answers whether to go on.
  // It may search the engine again: the next line restores what it needs.
  std::function<bool(const TEngineLine& line)> OnLine;
};

struct TEngineResult {
  // What the first search found: the best move, its score, depth and line,
  // also when it found no move.
  TEngineLine Best;
  // The lines found, in the order searched; a search that finds no move, or
  // a move of an earlier line, ends them.
  std::vector<TEngineLine> Lines;
  int64_t Nodes = 0;  // of all its searches
  int Searches = 0;
  int Level = 0;  // the engine's level after the searches
};

// The side to move in the first of Count positions whose last has Side to move.
int FirstSideToMove(int count, int side);

// Loads a game into the engine: its board and side become the first
// position's, its history starts there, every later position is recorded
// with the sides alternating backwards from Side, and Side is to move in the
// last one. A new history also forgets which side the tablebases convert for.
void LoadEngineGame(TEngine& engine, const std::vector<TBoard>& positions, int side);
// The same game loaded again, or one that goes on from it: as LoadEngineGame,
// but the side the tablebases convert for stays, and with it the table.
void ReloadEngineGame(TEngine& engine, const std::vector<TBoard>& positions, int side);

// Plays Mover's legal Move on the engine's board: makes it, hands the turn to
// the other side and records the position. True when that position has now
// occurred three times.
bool PlayEngineMove(TEngine& engine, const TMove& move, int mover);
// The same for a move the caller has applied to a board of its own: the
// engine's board becomes After.
bool PlayEngineMove(TEngine& engine, const TBoard& after, int mover);

// A point of the engine's game history: its length and halfmove clock then.
struct TEngineMark {
  int Count = 0;
  int HalfmoveClock = 0;
};
TEngineMark MarkEngineGame(const TEngine& engine);
// Takes the engine's game back to Board with Side to move, its history cut
// back to Mark; without a mark the history stays.
void TakeEngineBack(TEngine& engine, const TBoard& board, int side, const std::optional<TEngineMark>& mark);

// Whether Side's Move, one the engine generated on Board, leaves Side's king
// safe. The engine's board is put back afterwards; the move counts as the
// last one made for the time the next search is given.
bool IsEngineMoveLegal(TEngine& engine, const TBoard& board, int side, const TMove& move);

// Runs the request on the calling thread. A search that raises leaves the
// engine idle at the searched position and passes the exception on.
TEngineResult RunEngineSearch(TEngine& engine, const TEngineRequest& request);
