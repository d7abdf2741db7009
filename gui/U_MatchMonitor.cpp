/*
 * Follows a CuteChess match run by another process through the files it writes. Each Tick reads
 * new sync records, which drive board, clocks, history and graph, then new log lines, which supply
 * a UCI opponent's score, and then looks at the process. Once that has ended, ticks go on draining
 * the sync file for a while before EndMatch reports the outcome. FState carries the file offsets
 * and scores between ticks; Begin replaces it and must come before the ticks of a match. A move
 * and its clock arrive in separate records, joined through ClockPendingPly.
 */
#include "U_MatchMonitor.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "U_CoordinateText.h"
#include "U_Engine.h"
#include "U_GameController.h"
#include "U_TextFile.h"
#include "U_TextHelpers.h"

namespace fs = std::filesystem;

namespace {

// Upper bound on the wait after the process ends, even if records keep coming.
constexpr int MaxDrainTicks = 25;
constexpr int QuietTicksToEnd = 5;
constexpr int LogTailLines = 12;
constexpr int64_t LogTailBytes = 64 * 1024;
// Both the start of the text written and the mark that tells AppendMatchRecap a file already has
// one.
constexpr std::string_view RecapStart = "{Match recap for The Vessick Tarvel:";

// Empty fields are kept: "a,,b" gives three fields and an empty text gives one. The views point
// into the given text, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    fields.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The bytes of the file from Offset to its end as it stands now; Size gets
// the file's size. False when the file cannot be read.
bool ReadFrom(const std::string& path, int64_t offset, int64_t& size, std::string& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  size = static_cast<int64_t>(file.tellg());
  bytes.clear();
  if (size < 0) return false;
  // Nothing new is a success with no bytes, not a failure.
  if (offset >= size) return true;
  bytes.resize(static_cast<size_t>(size - offset));
  file.seekg(offset);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(file.gcount()));
  // The file may yield less than was asked for. Size is then set to where reading really stopped,
  // so a caller using it as the next offset skips nothing.
  size = offset + static_cast<int64_t>(bytes.size());
  return true;
}

int64_t FileSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file ? static_cast<int64_t>(file.tellg()) : -1;
}

// Turns CR LF and a lone CR into one line feed each: "a\r\nb\rc" becomes "a\nb\nc". A CR at the
// very end counts as a line end too.
std::string WithLineFeeds(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

// The score of a UCI info line ("score cp 23", "score mate -3") for the plate;
// nothing for another kind or a value that is no number.
std::optional<std::string> InfoScoreText(std::string_view rest) {
  const size_t at = rest.find(" score ");
  if (at == std::string_view::npos) return std::nullopt;
  // The 7 is the length of " score ", whose leading blank the caller must provide.
  const std::vector<std::string_view> words = BlankSeparatedWords(rest.substr(at + 7));
  if (words.size() < 2) return std::nullopt;
  const std::optional<int> value = ParseInteger(words[1]);
  if (!value) return std::nullopt;
  const std::string kind = LowerAscii(words[0]);
  if (kind == "cp") return FormatMatchEval(*value);
  if (kind != "mate") return std::nullopt;
  // Mate in 0 carries no sign; -3 gives "-M3".
  if (*value == 0) return "M0";
  return fmt::format("{}M{}", *value > 0 ? '+' : '-', std::abs(*value));
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The range the writer's board records hold for byte I.
bool BoardValueFits(int index, int value) {
  // The tests go by rising index, so each one relies on those before it.
  if (index < 64) return InRange(value, -6, 6);
  if (index <= BoardBlackKing) return InRange(value, -1, 63);
  if (index < BoardEnPassant) return InRange(value, 0, 1);
  return InRange(value, -1, 63);
}

}  // namespace

void TMatchProcess::Start(TProcessHandle handle, int pid) {
  FHandle = handle;
  FPid = pid;
  FEnded = false;
  FExitCode = 0;
}

bool TMatchProcess::Running() {
  // Once the end has been seen, the process is not polled again and the exit code stays available.
  // False also means that no process is held, so Tick asks Held as well.
  if (FHandle == 0 || FEnded) return false;
  int code = 0;
  if (PollProcess(FHandle, code)) return true;
  FEnded = true;
  FExitCode = code;
  return false;
}

void TMatchProcess::Release() {
  ReleaseProcess(FHandle);
  FPid = 0;
  FEnded = false;
}

TMatchMonitor::TMatchMonitor(TMatchMonitorHost& host, TEngine& engine, TGameController& game)
    : FHost(host), FEngine(engine), FGame(game) {}

void TMatchMonitor::Begin(const TMatchFiles& files, TProcessHandle handle, int pid, const std::string& opponentName,
                          bool opponentIsUCI) {
  FProcess.Start(handle, pid);
  // A fresh state sets offsets, counters and scores back to their defaults; just the last
  // opponent's name and game index are carried over.
  TMatchState state;
  state.Files = files;
  state.OpponentName = opponentName;
  state.OpponentIsUCI = opponentIsUCI;
  state.LastOpponentName = FState.LastOpponentName;
  state.LastGameIndex = FState.LastGameIndex;
  FState = std::move(state);
  FEngine.Searching = true;
}

void TMatchMonitor::Tick() {
  std::error_code error;
  // Files are read before the process is checked, so records written shortly before its end are
  // still taken in.
  if (fs::exists(FState.Files.Sync, error)) PollSync();
  PollLog();
  if (!FProcess.Held() || FProcess.Running()) {
    FState.Drain = 0;
    FState.Quiet = 0;
    return;
  }
  ++FState.Drain;
  // SyncOffset moves when whole lines were read, so an unchanged value means a quiet tick. Five of
  // these in a row end the match early; any movement starts the count again.
  if (FState.SyncOffset == FState.DrainedAt) {
    ++FState.Quiet;
  } else {
    FState.DrainedAt = FState.SyncOffset;
    FState.Quiet = 0;
  }
  if (FState.Drain < MaxDrainTicks && FState.Quiet < QuietTicksToEnd) return;
  EndMatch();
}

void TMatchMonitor::EndMatch() {
  const int exitCode = FProcess.ExitCode();
  FProcess.Release();
  FEngine.Searching = false;
  // The names and index are copied before they are cleared, and all of this is settled before
  // MatchEnded, so the host finds the final state when it is called.
  FState.LastOpponentName = FState.OpponentName;
  FState.LastGameIndex = FState.GameIndex;
  FState.OpponentName.clear();
  FState.OpponentIsUCI = false;
  FState.GameIndex = 0;
  FState.VessickEval.clear();
  FState.OpponentEval.clear();
  FState.LastEval = 0;
  FState.GraphScore = 0;
  FHost.ClearExternalTimes();
  FState.Finished = FHost.HistoryPlyCount() > 0;
  FHost.MatchEnded();

  const TMatchFiles& files = FState.Files;
  std::error_code error;
  // The presence of the PGN file, not the exit code, decides between the normal message and the
  // failure text with the end of the log.
  if (fs::exists(files.Pgn, error)) {
    AppendMatchRecap(files.Pgn);
    FHost.ShowInfo("CuteChess match finished.\nPGN:\n" + files.Pgn + "\nDiagnostic log:\n" + files.Log);
    return;
  }
  std::string tail = ReadLogTail();
  if (tail.empty()) tail = "CuteChess produced no diagnostic text.";
  FHost.ShowInfo(fmt::format("CuteChess stopped before producing a game.\nExit code: {}\n\n{}\n\nFull log:\n{}",
                             exitCode, tail, files.Log));
}

void TMatchMonitor::PollSync() {
  int64_t size = 0;
  // A file shorter than the offset has been started anew, so it is read from the beginning.
  if (FileSize(FState.Files.Sync) < FState.SyncOffset) FState.SyncOffset = 0;
  std::string bytes;
  if (!ReadFrom(FState.Files.Sync, FState.SyncOffset, size, bytes) || bytes.empty()) return;
  // Only whole lines: an unfinished record is read again, whole, later.
  const size_t last = bytes.rfind('\n');
  if (last == std::string::npos) return;
  // With "A\nB\nCD" the offset moves on by 4 and "CD" waits for its line end.
  FState.SyncOffset += static_cast<int64_t>(last + 1);
  // Leaving out the final line feed avoids an empty last line in the split.
  const std::string_view text = std::string_view(bytes).substr(0, last);
  for (std::string_view line : SplitFields(text, '\n')) HandleSyncLine(line);
}

// Board records have the form kind|move|side|values. A record with a wrong field count, an
// unreadable side or a bad board is dropped whole.
void TMatchMonitor::HandleSyncLine(std::string_view line) {
  const std::vector<std::string_view> fields = SplitFields(line, '|');
  if (fields.size() < 2) return;
  const std::string kind = UpperAscii(fields[0]);
  if (kind == "CLOCK") {
    if (fields.size() == 4) HandleClock(fields[1], fields[2], fields[3]);
  } else if (kind == "DEBUG") {
    // The window shows nothing of the engine's debug lines.
  } else if (kind == "RESULT") {
    FHost.SetHistoryTitle("Game history - " + std::string(fields[1]));
  } else if (kind == "EVAL") {
    if (fields.size() == 2) HandleEval(fields[1]);
  } else if (fields.size() == 4) {
    const std::optional<int> side = ParseInteger(fields[2]);
    TBoard board{};
    if (side && ParseBoardValues(fields[3], board)) HandleBoardRecord(kind, fields[1], *side, board);
  }
}

void TMatchMonitor::HandleClock(std::string_view white, std::string_view black, std::string_view side) {
  const std::optional<int64_t> whiteMs = ParseInteger64(white);
  const std::optional<int64_t> blackMs = ParseInteger64(black);
  const std::optional<int> activeSide = ParseInteger(side);
  // One unreadable value discards the record, so no half-updated clocks are shown.
  if (!whiteMs || !blackMs || !activeSide) return;
  FHost.SetExternalTimes(*whiteMs, *blackMs, *activeSide);
  // The first clock after a move belongs to the side that made it: White for even plies, Black for
  // odd ones. Clearing the ply afterwards keeps later clock records from overwriting that time.
  const int ply = FState.ClockPendingPly;
  if (ply < 0) return;
  if (ply % 2 == 0) {
    FGame.RecordMoveClock(ply, White, *whiteMs);
  } else {
    FGame.RecordMoveClock(ply, Black, *blackMs);
  }
  FState.ClockPendingPly = -1;
}

void TMatchMonitor::HandleEval(std::string_view score) {
  const std::optional<int> value = ParseInteger(score);
  if (!value) return;
  FState.VessickEval = FormatMatchEval(*value);
  // The raw number is kept beside the text because RecordMatchMove needs it for the graph.
  FState.LastEval = *value;
  FHost.UpdateMatchPlates();
}

void TMatchMonitor::HandleBoardRecord(const std::string& kind, std::string_view move, int side, const TBoard& board) {
  FEngine.Searching = FProcess.Held();
  if (kind == "NEW") {
    ++FState.GameIndex;
    // A clock still awaited from the previous game must not be booked on a move of this one.
    FState.ClockPendingPly = -1;
    FState.VessickEval.clear();
    FState.OpponentEval.clear();
    FState.LastEval = 0;
    FState.GraphScore = 0;
    FHost.UpdateMatchPlates();
    FHost.ClearHistory();
    FHost.SetHistoryTitle("Game history - CuteChess match");
    FGame.BeginExternalGame(board, side);
  } else if (kind == "MOVE") {
    // RecordMatchMove runs first, as an argument, so it takes the ply from MoveNumber before the
    // controller is given the move. Its result tells the controller whether the move text could be
    // read.
    FGame.PlayExternalMove(board, side, RecordMatchMove(LowerAscii(move), side));
  } else {
    FGame.ShowExternalPosition(board, side);
  }
  FHost.ShowBoard(board);
}

bool TMatchMonitor::RecordMatchMove(std::string_view move, int side) {
  int from = -1, to = -1;
  // Four characters are needed; anything after them, such as a promotion letter, is ignored.
  if (move.size() < 4 || !TryParseSquare(move.substr(0, 2), from) || !TryParseSquare(move.substr(2, 2), to)) {
    return false;
  }
  const int ply = FGame.MoveNumber;
  FHost.RecordMove(ply, from, to);
  // The own engine plays White in odd-numbered games, Black in even ones.
  const int own = FState.GameIndex % 2 == 0 && FState.GameIndex != 0 ? Black : White;
  // The side in the record is the one to move next, so this holds after the own engine's move.
  // Multiplying by own turns its score to White's view: 40 as Black becomes -40. After an
  // opponent's move the former score is repeated.
  if (side == -own) FState.GraphScore = own * FState.LastEval;
  FHost.UpdateGraph(ply, FState.GraphScore);
  FState.ClockPendingPly = ply;
  return true;
}

void TMatchMonitor::PollLog() {
  if (!FState.OpponentIsUCI) return;
  const std::string& path = FState.Files.Log;
  const int64_t current = FileSize(path);
  if (current < 0) return;
  // A shrunken log is a new one, so the kept piece of an old line must go too.
  if (current < FState.LogOffset) {
    FState.LogOffset = 0;
    FState.LogRemainder.clear();
  }
  if (current == FState.LogOffset) return;
  int64_t size = 0;
  std::string bytes;
  if (!ReadFrom(path, FState.LogOffset, size, bytes)) return;
  // Unlike PollSync, this moves past all bytes read; an unfinished line is carried over in
  // LogRemainder and put in front of the next bytes.
  FState.LogOffset = size;
  const std::string text = WithLineFeeds(FState.LogRemainder + bytes);
  const size_t last = text.rfind('\n');
  if (last == std::string::npos) {
    FState.LogRemainder = text;
    return;
  }
  FState.LogRemainder = text.substr(last + 1);
  for (std::string_view line : SplitFields(std::string_view(text).substr(0, last), '\n')) HandleLogLine(line);
}

void TMatchMonitor::HandleLogLine(std::string_view line) {
  if (Contains(line, "Started game ")) {
    // The opponent's score from the game before must not stay on the plate.
    FState.OpponentEval.clear();
    FHost.UpdateMatchPlates();
    return;
  }
  // The tool's record of an info line from the second engine, the opponent.
  constexpr std::string_view marker = "(1): info ";
  const size_t at = line.find(marker);
  if (at == std::string_view::npos) return;
  // The added blank lets the searches for " multipv " and " score " match at the first word as
  // well.
  const std::string rest = " " + std::string(line.substr(at + marker.size()));
  // With several lines per search, the first one counts. The closing blank keeps "multipv 12" from
  // passing as 1, and lines without multipv are accepted.
  if (Contains(rest, " multipv ") && !Contains(rest, " multipv 1 ")) return;
  const std::optional<std::string> score = InfoScoreText(rest);
  if (!score) return;
  FState.OpponentEval = *score;
  FHost.UpdateMatchPlates();
}

// Reads at most the last 64 KiB and keeps the last 12 lines. If that piece holds no line feed at
// all, npos + 1 wraps to 0, nothing is erased and the piece is kept.
std::string TMatchMonitor::ReadLogTail() const {
  const int64_t size = FileSize(FState.Files.Log);
  if (size < 0) return {};
  const int64_t start = std::max<int64_t>(0, size - LogTailBytes);
  int64_t read = 0;
  std::string bytes;
  if (!ReadFrom(FState.Files.Log, start, read, bytes)) return {};
  // A read that starts inside the file may start inside a line: drop it.
  if (start > 0) bytes.erase(0, std::min(bytes.size(), bytes.find('\n') + 1));
  const std::string text = WithLineFeeds(bytes);
  std::vector<std::string_view> lines = SplitFields(text, '\n');
  // A final line feed leaves an empty last field, which would otherwise use up one of the 12
  // lines.
  if (!text.empty() && text.back() == '\n') lines.pop_back();
  const size_t first = lines.size() > LogTailLines ? lines.size() - LogTailLines : 0;
  std::string tail;
  for (size_t i = first; i < lines.size(); ++i) tail += std::string(lines[i]) + "\n";
  return std::string(TrimControl(tail));
}

std::string FormatMatchEval(int score) {
  const int a = std::abs(score);
  const char* sign = score > 0 ? "+" : score < 0 ? "-" : "";
  // Plies become moves, rounded up: 3 plies short of MateScore give M2. Scores beyond MateScore
  // are held at M0.
  if (a >= MateRange) return fmt::format("{}M{}", sign, (std::max(0, MateScore - a) + 1) / 2);
  // For example, -135 gives "-1.35" and 0 gives "0.00" without a sign. Scores from DecisiveScore
  // up to MateRange fall through to the TB text.
  if (a < DecisiveScore) return fmt::format("{}{}.{:02}", sign, a / 100, a % 100);
  return fmt::format("{}TB", sign);
}

bool ParseBoardValues(std::string_view text, TBoard& board) {
  board = TBoard{};
  const std::vector<std::string_view> fields = SplitFields(text, ',');
  if (fields.size() != BoardEnPassant + 1) return false;
  // Values are gathered apart and handed over when all of them fit, so a failed call leaves the
  // board zeroed, never half filled. The range check also makes the cast to int8_t lossless.
  TBoard values{};
  for (int i = 0; i <= BoardEnPassant; ++i) {
    const std::optional<int> value = ParseInteger(fields[i]);
    if (!value || !BoardValueFits(i, *value)) return false;
    values[i] = static_cast<int8_t>(*value);
  }
  board = values;
  return true;
}

std::string PGNTagValue(std::string_view line, std::string_view tag) {
  const std::string prefix = "[" + std::string(tag) + " \"";
  if (!line.starts_with(prefix)) return {};
  const size_t first = line.find('"');
  // Taking the last quote of the line keeps quotes inside the value. A missing tag and an empty
  // value both give an empty string.
  const size_t last = line.rfind('"');
  return last > first ? std::string(line.substr(first + 1, last - first - 1)) : std::string();
}

void AppendMatchRecap(const std::string& pgnFile) {
  std::vector<std::string> lines;
  std::error_code error;
  if (!fs::exists(pgnFile, error) || !ReadTextLines(pgnFile, lines)) return;
  for (const std::string& line : lines) {
    // An existing recap ends the work, so calling this again for the same file adds nothing.
    if (line.starts_with(RecapStart)) return;
  }
  const std::string own = LowerAscii(OwnEngineName);
  int wins = 0, draws = 0, losses = 0;
  std::string white, black;
  for (const std::string& raw : lines) {
    const std::string_view line = TrimControl(raw);
    if (line.starts_with("[White \"")) {
      white = PGNTagValue(line, "White");
    } else if (line.starts_with("[Black \"")) {
      black = PGNTagValue(line, "Black");
    } else if (line.starts_with("[Result \"")) {
      const std::string result = PGNTagValue(line, "Result");
      // The names must have come before the Result tag. If both players bear the own name, the
      // game counts from White's side.
      const int ownSide = LowerAscii(white) == own ? White : LowerAscii(black) == own ? Black : 0;
      if (ownSide != 0 && result == "1/2-1/2") {
        ++draws;
      } else if ((ownSide == White && result == "1-0") || (ownSide == Black && result == "0-1")) {
        ++wins;
      } else if ((ownSide == White && result == "0-1") || (ownSide == Black && result == "1-0")) {
        ++losses;
      }
      // Cleared after each result, so a game lacking a name tag doesn't take over the one before.
      white.clear();
      black.clear();
    }
  }
  std::ofstream file(pgnFile, std::ios::binary | std::ios::app);
  // The doubled brace prints a single one, closing the PGN comment that RecapStart opens. With
  // three wins, one draw and two losses the line ends "Wins 3, Draws 1, Losses 2.}".
  file << fmt::format("\n{} Wins {}, Draws {}, Losses {}.}}\n", RecapStart, wins, draws, losses);
}
