/*
 * Turns the recorded history of a game, kept as boards and move texts, into forms the review and
 * the export can use, and composes the names and messages that go with them. RecordedPlyCount
 * first limits the history to what was really recorded. BuildReviewRecord then replays it move by
 * move against the legal moves, while ExportText hands the texts on without replaying them. No
 * state is kept between calls.
 */
#include "U_ReviewEntries.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <ctime>

#include "U_CoordinateText.h"
#include "U_GameController.h"
#include "U_LocalGameRules.h"
#include "U_PGN.h"

namespace {

constexpr const char* OwnEngineName = "The Vessick Tarvel";
constexpr int ListedGames = 12;

// Compares the 64 squares and nothing else, so whatever else a board may hold cannot make two
// positions differ here.
bool SameSquares(const TBoard& a, const TBoard& b) { return std::equal(a.begin(), a.begin() + 64, b.begin()); }

// The move of Coord on Board that gives Target's squares; False when none.
bool MoveGiving(const TBoard& board, int side, const TCoordMove& coord, const TBoard& target, TMove& found) {
  for (const TMove& move : LegalMoves(board, side)) {
    const TCoordMove squares = MoveToCoord(board, move);
    if (squares.FromSquare != coord.FromSquare || squares.ToSquare != coord.ToSquare) continue;
    // The move is tried on copies, because PlayMove changes both the board and the side it is
    // given.
    TBoard after = board;
    int next = side;
    PlayMove(after, next, move);
    if (!SameSquares(after, target)) continue;
    found = move;
    return true;
  }
  return false;
}

}  // namespace

// With 4 boards and a plyCount of 6, n starts at 3; if boards[3] is not set it drops to 2. Only
// the tail is checked, so the search stops at the last set board. With no boards n starts at -1
// and the result is 0.
int RecordedPlyCount(const std::vector<TBoard>& boards, int plyCount) {
  int n = std::min(plyCount, static_cast<int>(boards.size()) - 1);
  while (n > 0 && !TGameController::IsSet(boards[n])) --n;
  return std::max(n, 0);
}

bool BuildReviewRecord(const std::vector<TBoard>& boards, const std::vector<std::string>& moveTexts, int plyCount,
                       const std::vector<TMoveClock>& plyClocks, TReviewRecord& record) {
  // Clearing the record first means that nothing from an earlier game survives a failure.
  record = TReviewRecord{};
  if (boards.empty()) return false;
  record.StartBoard = boards[0];
  const int n = RecordedPlyCount(boards, plyCount);
  TBoard board = record.StartBoard;
  int side = White;
  // Ply 0 pairs moveTexts[2] with boards[1]. PlayMove advances board and side together, so each
  // following move is sought in the position the rebuilt moves have reached.
  for (int ply = 0; ply < n && ply + 2 < static_cast<int>(moveTexts.size()); ++ply) {
    TCoordMove coord;
    TMove move;
    if (!TryParseCoordMove(moveTexts[ply + 2], coord) || !MoveGiving(board, side, coord, boards[ply + 1], move)) break;
    record.Moves.push_back(move);
    PlayMove(board, side, move);
  }
  const size_t count = record.Moves.size();
  // Moves and Clocks must end up equally long. With 40 moves and 38 clocks, all 38 are copied and
  // 2 fillers added; with 45 clocks the last 5 are left out.
  record.Clocks.assign(plyClocks.begin(),
                       plyClocks.begin() + static_cast<std::ptrdiff_t>(std::min(count, plyClocks.size())));
  record.Clocks.resize(count, TMoveClock{false, -1, -1});
  return count > 0;
}

TPlayerNames ResolvePlayerNames(const std::string& opponentName, int gameIndex, const std::string& lastOpponentName,
                                int lastGameIndex, bool matchFinished, bool whiteIsComputer, bool blackIsComputer) {
  const auto trimmed = [](const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
  };
  std::string name = trimmed(opponentName);
  int index = gameIndex;
  // The name and index of the last match are taken together, since the index decides which colour
  // that opponent had.
  if (name.empty() && matchFinished) {
    name = trimmed(lastOpponentName);
    index = lastGameIndex;
  }
  if (name.empty()) return {whiteIsComputer ? "Vessick" : "Human", blackIsComputer ? "Vessick" : "Human"};
  // Index 2 puts the opponent on White, index 3 on Black. Index 0 is even but is excluded, so it
  // also puts the opponent on Black.
  if (index % 2 == 0 && index != 0) return {name, OwnEngineName};
  return {OwnEngineName, name};
}

bool GameInProgress(int moveNumber, bool busy, bool pondering, bool clockRunning) {
  return moveNumber > 0 && (busy || pondering || clockRunning);
}

std::string MatchRunningText(const std::string& what) {
  return "A CuteChess match is running. " + what + " can open once it is over.";
}

std::string StopGameQuestion(const std::string& what) {
  return what + " will stop the game in progress.\nA stopped game cannot be resumed; only a new game can follow.";
}

std::string ChooseGameList(const std::vector<TPGNGame>& games) {
  std::string list = fmt::format("The file holds {} games:", games.size());
  // Numbers shown start at 1, while TChooseGame returns an index from 0. With 15 games the list
  // has 12 lines and then "... and 3 more."
  for (size_t i = 0; i < games.size() && i < ListedGames; ++i) {
    const TPGNTags& tags = games[i].Tags;
    list += fmt::format("\n{}. {} - {}  {}", i + 1, tags.White, tags.Black, tags.Outcome);
  }
  if (games.size() > ListedGames) list += fmt::format("\n... and {} more.", games.size() - ListedGames);
  return list;
}

std::string ChooseGamePrompt(int count) { return fmt::format("Which game? Type a number from 1 to {}:", count); }

std::string ExportFileName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("Vessick-{:%Y%m%d-%H%M%S}.pgn", local);
}

std::string ExportText(const std::vector<TBoard>& boards, const std::vector<std::string>& moveTexts, int plyCount,
                       bool whiteIsComputer, bool blackIsComputer, const std::string& result) {
  // The boards must hold at least the start position, because n + 1 of them are copied even when n
  // is 0.
  const int n = RecordedPlyCount(boards, plyCount);
  const TBoardList played(boards.begin(), boards.begin() + n + 1);
  std::vector<std::string> moves;
  for (int ply = 0; ply < n && ply + 2 < static_cast<int>(moveTexts.size()); ++ply) moves.push_back(moveTexts[ply + 2]);
  return BuildPGN(played, moves, whiteIsComputer ? "Vessick" : "Human", blackIsComputer ? "Vessick" : "Human", result);
}
