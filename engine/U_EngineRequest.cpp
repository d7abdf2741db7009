/*
 * Drives one engine object through its board, side to move and position history: a load replays a
 * whole game, a played move appends one position, and a take-back rewinds to an earlier mark.
 * RunEngineSearch builds on the load: it repeats a full search per wanted line and feeds the moves
 * already found back as root exclusions. These functions all change the engine they are given, so
 * a mark has to be taken before the move it is meant to undo.
 */
#include "U_EngineRequest.h"

#include <algorithm>

#include "U_Engine.h"

namespace {

// Needs at least one position, since front() on an empty vector is undefined. With three positions
// and side 1 the turns recorded are 1, -1, 1; with two they are -1, 1. The board is set before
// each history call because those calls are given only the side.
void LoadGame(TEngine& engine, const std::vector<TBoard>& positions, int side, bool sameGame) {
  int boardSide = FirstSideToMove(static_cast<int>(positions.size()), side);
  engine.CurrentBoard = positions.front();
  engine.Player = boardSide;
  if (sameGame) {
    engine.RestartPositionHistory(boardSide);
  } else {
    engine.ResetPositionHistory(boardSide);
  }
  for (size_t i = 1; i < positions.size(); ++i) {
    boardSide = -boardSide;
    engine.CurrentBoard = positions[i];
    engine.RecordCurrentPosition(boardSide);
  }
  engine.Player = side;
}

void SetLimits(TEngine& engine, const TEngineLimits& limits) {
  engine.AutoLevel = limits.AdaptiveLevel;
  engine.Level = limits.Level;
  engine.TimePerMove = limits.TimeMs;
  if (limits.NodeBudget) engine.SetSearchNodeLimit(*limits.NodeBudget);
}

// Leaves out the request's moves and those of the lines found; False when
// one cannot be left out.
bool ExcludeMoves(TEngine& engine, const TEngineRequest& request, const std::vector<TEngineLine>& lines) {
  // The exclusions are rebuilt from nothing for each search. all_of stops at the first refusal,
  // which leaves a partial set behind for TExclusionGuard to clear.
  engine.ClearRootExclusions();
  const auto exclude = [&engine](const TMove& move) { return engine.ExcludeRootMove(move); };
  return std::all_of(request.ExcludedMoves.begin(), request.ExcludedMoves.end(), exclude) &&
         std::all_of(lines.begin(), lines.end(), [&](const TEngineLine& line) { return exclude(line.Move); });
}

TEngineLine SearchLine(TEngine& engine, const TEngineRequest& request) {
  if (!request.Positions.empty()) LoadEngineGame(engine, request.Positions, request.Side);
  if (request.Limits) SetLimits(engine, *request.Limits);
  // Copied after loading, so recovery from an exception returns to the searched position and not
  // to the board held before the request.
  const TBoard root = engine.CurrentBoard;
  TEngineLine line;
  try {
    line.Score = engine.IterativeSearch(0, request.Side, -InfiniteScore, InfiniteScore);
  } catch (...) {
    engine.RecoverFromSearchException(root, request.Side);
    throw;
  }
  line.Move = engine.BestMove[0];
  line.Depth = engine.CompletedDepth;
  TBoard committedRoot;
  line.PV = engine.LastCommittedPVMoves(committedRoot);
  return line;
}

bool HoldsMove(const std::vector<TEngineLine>& lines, const TMove& move) {
  return std::any_of(lines.begin(), lines.end(), [&](const TEngineLine& line) { return line.Move == move; });
}

// Clears the engine's root exclusions however the scope is left.
class TExclusionGuard {
 public:
  explicit TExclusionGuard(TEngine& engine) : FEngine(engine) {}
  ~TExclusionGuard() { FEngine.ClearRootExclusions(); }
  TExclusionGuard(const TExclusionGuard&) = delete;
  TExclusionGuard& operator=(const TExclusionGuard&) = delete;

 private:
  TEngine& FEngine;
};

}  // namespace

int FirstSideToMove(int count, int side) { return count % 2 == 1 ? side : -side; }

void LoadEngineGame(TEngine& engine, const std::vector<TBoard>& positions, int side) {
  LoadGame(engine, positions, side, false);
}

void ReloadEngineGame(TEngine& engine, const std::vector<TBoard>& positions, int side) {
  LoadGame(engine, positions, side, true);
}

bool PlayEngineMove(TEngine& engine, const TMove& move, int mover) {
  engine.MakeMove(move);
  engine.Player = -mover;
  return engine.RecordCurrentPosition(engine.Player);
}

bool PlayEngineMove(TEngine& engine, const TBoard& after, int mover) {
  engine.CurrentBoard = after;
  engine.Player = -mover;
  return engine.RecordCurrentPosition(engine.Player);
}

TEngineMark MarkEngineGame(const TEngine& engine) {
  TEngineMark mark;
  engine.SavePositionHistoryMark(mark.Count, mark.HalfmoveClock);
  return mark;
}

void TakeEngineBack(TEngine& engine, const TBoard& board, int side, const std::optional<TEngineMark>& mark) {
  engine.CurrentBoard = board;
  engine.Player = side;
  if (mark) engine.RestorePositionHistoryMark(mark->Count, mark->HalfmoveClock);
}

// MakeMove alters the engine's board, so the whole board is copied and put back. The legality test
// has to run between the two, on the board after the move.
bool IsEngineMoveLegal(TEngine& engine, const TBoard& board, int side, const TMove& move) {
  const TBoard saved = engine.CurrentBoard;
  engine.CurrentBoard = board;
  engine.MakeMove(move);
  const bool legal = engine.IsMoveLegal(side, move);
  engine.CurrentBoard = saved;
  return legal;
}

TEngineResult RunEngineSearch(TEngine& engine, const TEngineRequest& request) {
  TEngineResult result;
  // Constructed before the loop, so an exception from SearchLine or OnLine also clears the
  // exclusions.
  const TExclusionGuard guard(engine);
  const int wanted = std::max(1, request.MultiPV);
  // A MultiPV of zero or less still asks for one line. If an exclusion is refused before the first
  // search, Searches stays 0 and Best keeps its default move.
  while (static_cast<int>(result.Lines.size()) < wanted && ExcludeMoves(engine, request, result.Lines)) {
    TEngineLine line = SearchLine(engine, request);
    ++result.Searches;
    // Each search counts its nodes from zero, so the count after it is its own.
    result.Nodes += engine.TotalSearchNodes();
    // Copied before the test below can end the loop and before the line is moved from.
    if (result.Searches == 1) result.Best = line;
    if (line.Move.From < 0 || line.Move.To < 0 || HoldsMove(result.Lines, line.Move)) break;
    // Cleared before OnLine runs, so a search started by the callback sees every root move again.
    engine.ClearRootExclusions();
    result.Lines.push_back(std::move(line));
    if (request.OnLine && !request.OnLine(result.Lines.back())) break;
  }
  result.Level = engine.Level;
  return result;
}
