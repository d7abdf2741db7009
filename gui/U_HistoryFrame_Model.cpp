/*
 * Keeps the moves and scores of a game and converts between scores, graph coordinates, positions
 * and grid cells. RecordMove, UpdateGraph and MarkBookMove each extend LastPly as needed and move
 * ViewPly to the end. InBook, set by MarkBookMove and cleared by UpdateGraph or Clear, decides
 * whether a recorded move also extends the opening part, for which PositionText gives names
 * instead of scores.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fmt/core.h>
#include <limits>

#include "U_CoordinateText.h"
#include "U_HistoryFrame.h"
#include "U_Openings.h"

namespace {
constexpr int MinSlots = 2048;
}  // namespace

std::string ScoreText(int score) {
  // Mate scores count plies and are shown in moves, rounded up: 1 or 2 plies short of MateScore
  // give M1, 3 give M2.
  const int magnitude = std::abs(score);
  const std::string body = magnitude < MateRange ? fmt::format("{:.2f}", magnitude / 100.0)
                                                 : "M" + std::to_string((MateScore - magnitude + 1) / 2);
  return (score < 0 ? "-" : "+") + body;
}

double GraphStep(double width, int lastPly) { return width / std::max(lastPly, 60); }

double GraphY(int score, double mid, double amp) { return mid - score * amp / (std::abs(score) + 250.0); }

int PlyUnderPointer(double x, double width, int lastPly, int viewPly) {
  if (width < 1) return viewPly;
  // Inverse of GraphStep. Short games leave the right part empty, so a pointer there gives a
  // position past lastPly; callers clamp it.
  return static_cast<int>(std::nearbyint(std::max(lastPly, 60) * x / width));
}

// Position 1 gives row 0, column 1; position 2 gives row 0, column 2.
TGridCell CellOfPosition(int p) { return {(p + 1) / 2 - 1, (p + 1) % 2 + 1}; }

int PositionOfCell(int row, int col) { return row * 2 + std::max(col, 1); }

void THistoryModel::Clear() {
  History.assign(MinSlots, {});
  Scores.assign(MinSlots, 0);
  LastPly = ViewPly = BookPly = 0;
  InBook = false;
  EvalText.clear();
}

// Both lists grow together, so an index valid in one is valid in the other. Growing to over twice
// the slot keeps resizing rare.
void THistoryModel::MakeRoom(int slot) {
  if (slot < static_cast<int>(History.size())) return;
  const size_t length = std::max(2 * slot + 2, MinSlots);
  History.resize(length);
  Scores.resize(length);
}

bool THistoryModel::RecordMove(int ply, int origin, int destination) {
  if (ply < 0 || origin < 0 || origin > 63 || destination < 0 || destination > 63) return false;
  MakeRoom(ply + 2);
  History[ply + 2] = MoveCoordText(TMove{static_cast<int8_t>(origin), static_cast<int8_t>(destination)});
  if (ply + 1 > LastPly) {
    // A new move takes over the last score, so the graph runs level until UpdateGraph brings its
    // own.
    Scores[ply + 1] = Scores[LastPly];
    LastPly = ply + 1;
  }
  ViewPly = LastPly;
  if (InBook) {
    BookPly = LastPly;
    EvalText = OpeningText(LastPly);
  }
  return true;
}

void THistoryModel::UpdateGraph(int ply, int centipawns) {
  if (ply < 0) return;
  MakeRoom(ply + 1);
  Scores[ply + 1] = centipawns;
  LastPly = std::max(LastPly, ply + 1);
  ViewPly = LastPly;
  InBook = false;
  EvalText = ScoreText(centipawns);
}

void THistoryModel::MarkBookMove(int ply) {
  if (ply < 0) return;
  MakeRoom(ply + 1);
  Scores[ply + 1] = Scores[ply];
  LastPly = std::max(LastPly, ply + 1);
  ViewPly = LastPly;
  InBook = true;
  EvalText = "book";
}

int THistoryModel::Clamp(int ply) const { return std::clamp(ply, 0, LastPly); }

std::string THistoryModel::PositionText(int p) const {
  if (p < 1) return {};
  return p > BookPly ? ScoreText(Scores[p]) : OpeningText(p);
}

std::string THistoryModel::OpeningText(int p) const {
  std::vector<std::string> moves;
  // Position p is reached by the moves in slots 2 to p + 1.
  for (int slot = 2; slot <= p + 1 && slot < static_cast<int>(History.size()); ++slot) moves.push_back(History[slot]);
  const std::string name = OpeningName(moves, p);
  return name.empty() ? "book" : name;
}
