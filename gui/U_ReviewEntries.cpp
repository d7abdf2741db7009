#include "U_ReviewEntries.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <ctime>

#include "U_GameController.h"
#include "U_LocalGameRules.h"
#include "U_PGN.h"
#include "U_TutorialTypes.h"

namespace {

constexpr const char* OwnEngineName = "The Vessick Tarvel";
constexpr int ListedGames = 12;

bool SameSquares(const TBoard& a, const TBoard& b) { return std::equal(a.begin(), a.begin() + 64, b.begin()); }

// The move of Coord on Board that gives Target's squares; False when none.
bool MoveGiving(const TBoard& board, int side, const TCoordMove& coord, const TBoard& target, TMove& found) {
  for (const TMove& move : LegalMoves(board, side)) {
    const TCoordMove squares = MoveToCoord(board, move);
    if (squares.FromSquare != coord.FromSquare || squares.ToSquare != coord.ToSquare) continue;
    TBoard after = board;
    int next = side;
    PlayMove(after, next, move);
    if (!SameSquares(after, target)) continue;
    found = move;
    return true;
  }
  return false;
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string FromUtf16(std::string_view bytes, bool littleEndian) {
  std::string out;
  const auto unit = [&](size_t i) {
    const auto lo = static_cast<uint8_t>(bytes[i + (littleEndian ? 0 : 1)]);
    const auto hi = static_cast<uint8_t>(bytes[i + (littleEndian ? 1 : 0)]);
    return static_cast<uint32_t>(hi << 8 | lo);
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t code = unit(i);
    if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

bool ValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || (length == 2 && lead < 0xC2) || i + length > bytes.size()) return false;
    for (int k = 1; k < length; ++k) {
      if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Windows-1252 where it differs from Latin-1 (0x80..0x9F); 0 is unassigned.
constexpr uint16_t Cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178};

std::string FromWindows1252(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    const uint32_t code = byte >= 0x80 && byte < 0xA0 ? Cp1252High[byte - 0x80] : byte;
    AppendUtf8(out, code == 0 ? 0xFFFD : code);
  }
  return out;
}

}  // namespace

int RecordedPlyCount(const std::vector<TBoard>& boards, int plyCount) {
  int n = std::min(plyCount, static_cast<int>(boards.size()) - 1);
  while (n > 0 && !TGameController::IsSet(boards[n])) --n;
  return std::max(n, 0);
}

bool BuildReviewRecord(const std::vector<TBoard>& boards, const std::vector<std::string>& moveTexts, int plyCount,
                       const std::vector<TMoveClock>& plyClocks, TReviewRecord& record) {
  record = TReviewRecord{};
  if (boards.empty()) return false;
  record.StartBoard = boards[0];
  const int n = RecordedPlyCount(boards, plyCount);
  TBoard board = record.StartBoard;
  int side = White;
  for (int ply = 0; ply < n && ply + 2 < static_cast<int>(moveTexts.size()); ++ply) {
    TCoordMove coord;
    TMove move;
    if (!TryParseCoordMove(moveTexts[ply + 2], coord) || !MoveGiving(board, side, coord, boards[ply + 1], move)) break;
    record.Moves.push_back(move);
    PlayMove(board, side, move);
  }
  const size_t count = record.Moves.size();
  record.Clocks.assign(plyClocks.begin(), plyClocks.begin() + static_cast<std::ptrdiff_t>(std::min(count, plyClocks.size())));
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
  if (name.empty() && matchFinished) {
    name = trimmed(lastOpponentName);
    index = lastGameIndex;
  }
  if (name.empty()) return {whiteIsComputer ? "Vessick" : "Human", blackIsComputer ? "Vessick" : "Human"};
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
  const int n = RecordedPlyCount(boards, plyCount);
  const TBoardList played(boards.begin(), boards.begin() + n + 1);
  std::vector<std::string> moves;
  for (int ply = 0; ply < n && ply + 2 < static_cast<int>(moveTexts.size()); ++ply) moves.push_back(moveTexts[ply + 2]);
  return BuildPGN(played, moves, whiteIsComputer ? "Vessick" : "Human", blackIsComputer ? "Vessick" : "Human", result);
}

std::string DecodeGameFile(const std::string& bytes) {
  const std::string_view view(bytes);
  if (view.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
  if (view.starts_with("\xFF\xFE")) return FromUtf16(view.substr(2), true);
  if (view.starts_with("\xFE\xFF")) return FromUtf16(view.substr(2), false);
  return ValidUtf8(view) ? bytes : FromWindows1252(view);
}
