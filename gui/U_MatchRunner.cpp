/*
 * Sets up a cutechess-cli match in one pass: it settles the tool's path, collects the answers in a
 * TMatchRequest, turns that into an argument list and spawns the tool. The questions go through
 * the host, and a cancel or refusal returns before a file is created or a setting written. Paths
 * are compared in a normalised form, so that neither the tool nor this program is taken for the
 * opponent. The new process passes to the monitor, whose held process also decides whether another
 * match may start.
 */
#include "U_MatchRunner.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "U_MatchMonitor.h"
#include "U_Platform.h"
#include "U_ProgramFiles.h"
#include "U_Settings.h"
#include "U_TextHelpers.h"

namespace fs = std::filesystem;

namespace {

// The loop stops at one character so that the root "/" survives. A bare file name has no parent
// and gives an empty folder.
std::string FolderOf(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

// The error-code overload makes an unreachable path answer False instead of throwing. A folder is
// no file here, but a link to a regular file is.
bool IsFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_regular_file(path, error);
}

// Normalising works on the text alone: "/opt/x/../tscp" becomes "/opt/tscp" whether or not it
// exists, and symbolic links are not resolved.
std::string Expanded(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return (error ? fs::path(path) : absolute).lexically_normal().string();
}

// The tool's path, asked for until a command-line tool is chosen; empty when
// the user cancels.
std::string ChooseTool(TMatchRunnerHost& host) {
  std::string path = ReadStringSetting("CuteChessCliPath", "");
  const std::string found = FindResourcePath("cutechess-cli");
  // The stored path wins while it still names a file; the one found among the resources only
  // replaces a missing one.
  if (!IsFile(path) && IsFile(found)) path = found;
  for (;;) {
    const bool gui = IsCuteChessGui(path);
    if (IsFile(path) && !gui) return path;
    if (gui) {
      host.ShowInfo("This is the CuteChess GUI. Select cutechess-cli (the command-line version) to run a match.");
      // The dialog then opens on the command-line tool's name in the same folder as the graphical
      // program.
      path = (fs::path(path).parent_path() / "cutechess-cli").string();
    }
    // A copy is needed because the dialog takes the start path by reference and writes its answer
    // to path in the same call.
    const std::string initial = path;
    if (!host.SelectExecutable("Select cutechess-cli", initial, "cutechess-cli", path)) return {};
  }
}

// The refusal for an opponent that is no outside engine; empty when it is one.
std::string OpponentRefusal(const std::string& opponent, const std::string& tool) {
  // Both are tested because they differ when a separate engine file lies beside the executable.
  if (SamePath(opponent, RunningExecutable()) || SamePath(opponent, OwnEngineCommand())) {
    return "Choose another engine executable as the opponent.";
  }
  if (SamePath(opponent, tool)) {
    return "cutechess-cli is the tournament manager, not a chess engine.\n"
           "Choose TSCP, Stockfish, or another engine executable.";
  }
  return {};
}

// "uci" or "xboard"; empty when the user cancels.
std::string AskProtocol(TMatchRunnerHost& host, const std::string& opponent) {
  // A file name beginning with "tscp" settles the protocol without a question.
  if (LowerAscii(FileName(opponent)).starts_with("tscp")) return "xboard";
  switch (host.AskYesNoCancel(
      "Does the opponent use the UCI protocol?\n\nChoose Yes for UCI (Stockfish and most modern engines).\n"
      "Choose No for WinBoard/XBoard.")) {
    case TMatchAnswer::Yes: return "uci";
    case TMatchAnswer::No: return "xboard";
    case TMatchAnswer::Cancel: break;
  }
  return {};
}

// Asks the strength of a Stockfish opponent; False when cancelled or refused.
bool AskStockfishElo(TMatchRunnerHost& host, int& elo) {
  std::string text = ReadStringSetting("StockfishElo", "1500");
  if (!host.InputText("Stockfish playing strength",
                      "Desired Elo from 1320 to 3190 (enter 0 for full strength):", text)) {
    return false;
  }
  if (ParseStockfishElo(text, elo)) return true;
  host.ShowInfo("Enter 0 for full strength, or an Elo between 1320 and 3190.");
  return false;
}

bool CreateEmptyFile(const std::string& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(file);
}

// Asks everything after the tool; False when the user cancels or a refusal
// was shown.
bool AskMatch(TMatchRunnerHost& host, const std::string& tool, TMatchRequest& request) {
  std::string opponentStart = ReadStringSetting("CuteChessOpponentPath", "");
  if (SamePath(opponentStart, tool)) opponentStart.clear();
  if (!host.SelectExecutable("Select the opponent chess engine", opponentStart, "", request.OpponentPath)) {
    return false;
  }
  if (const std::string refusal = OpponentRefusal(request.OpponentPath, tool); !refusal.empty()) {
    host.ShowInfo(refusal);
    return false;
  }
  request.Protocol = AskProtocol(host, request.OpponentPath);
  if (request.Protocol.empty()) return false;
  request.OpponentName = fs::path(request.OpponentPath).stem().string();
  // Only a UCI opponent counts as Stockfish, since the strength is set through UCI options; after
  // the answer No the Elo question is skipped.
  request.Stockfish =
      request.Protocol == "uci" && LowerAscii(FileName(request.OpponentPath)).find("stockfish") != std::string::npos;
  if (request.Stockfish) {
    if (!AskStockfishElo(host, request.Elo)) return false;
    request.OpponentName = StockfishName(request.Elo);
  }
  if (!host.InputInteger("CuteChess match", "Number of games:", 2, 1, 10000,
                         "The number of games must be between 1 and 10000.", request.Games)) {
    return false;
  }
  request.TimeControl = "40/5+0.1";
  if (!host.InputText("CuteChess match",
                      "Time control (CuteChess format, for example 40/5+0.1):", request.TimeControl)) {
    return false;
  }
  return !TrimControl(request.TimeControl).empty();
}

// Each value has its own SaveSetting call, so one failed write does not keep the others from being
// tried. The Elo is left alone for other opponents.
void StoreSettings(TMatchRunnerHost& host, const std::string& tool, const TMatchRequest& request) {
  host.SaveSetting([&] { WriteStringSetting("CuteChessCliPath", tool); });
  host.SaveSetting([&] { WriteStringSetting("CuteChessOpponentPath", request.OpponentPath); });
  if (request.Stockfish) host.SaveSetting([&] { WriteIntegerSetting("StockfishElo", request.Elo); });
}

}  // namespace

std::vector<std::string> BuildMatchArguments(const TMatchRequest& request) {
  std::vector<std::string> args;
  // This must precede the engines' options. It puts the engine traffic into the tool's output, and
  // so into the log where the monitor looks for a UCI opponent's scores.
  if (request.Protocol == "uci") args.insert(args.end(), {"-debug", "all"});
  // What follows "-engine" belongs to that engine until the next dashed option, so the own
  // engine's optional arguments must be added before the second "-engine".
  args.insert(args.end(), {"-engine", std::string("name=") + OwnEngineName, "cmd=" + request.OwnEngine,
                           "dir=" + FolderOf(request.OwnEngine), "arg=-xboard", "arg=-gui-sync=" + request.SyncFile});
  if (!request.NnuePath.empty()) args.push_back("arg=--nnue=" + request.NnuePath);
  if (request.Ponder) args.push_back("arg=-ponder");
  args.push_back("proto=xboard");
  args.insert(args.end(), {"-engine", "name=" + request.OpponentName, "cmd=" + request.OpponentPath,
                           "dir=" + FolderOf(request.OpponentPath), "proto=" + request.Protocol});
  // Elo 0 adds no option and leaves full strength; 1500 adds the limit switch and
  // "option.UCI_Elo=1500".
  if (request.Stockfish && request.Elo >= 1) {
    args.insert(args.end(), {"option.UCI_LimitStrength=true", fmt::format("option.UCI_Elo={}", request.Elo)});
  }
  // "-each" gives both engines the same time control. A concurrency of 1 keeps the games in
  // sequence, as one sync file and one board follow them.
  args.insert(args.end(), {"-each", "tc=" + request.TimeControl, "-games", fmt::format("{}", request.Games), "-repeat",
                           "-recover", "-concurrency", "1", "-pgnout", request.PgnFile});
  return args;
}

TMatchFiles MatchFileNames(const std::string& folder, const std::string& stamp) {
  const fs::path base = fs::path(folder) / ("Vessick_match_" + stamp);
  return {base.string() + ".pgn", base.string() + ".log", base.string() + ".sync"};
}

std::string MatchStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:%Y%m%d_%H%M%S}", local);
}

// The link names the file actually running; the fallback relies on ExecutableDir ending in a
// separator, as does OwnEngineCommand.
std::string RunningExecutable() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? ExecutableDir() + "vessick" : exe.string();
}

std::string OwnEngineCommand() {
  const std::string engine = ExecutableDir() + "VessickEngine";
  return IsFile(engine) ? engine : RunningExecutable();
}

// Two empty paths are the same and an empty one differs from every other, decided before an empty
// text could be expanded.
bool SamePath(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  return LowerAscii(Expanded(a)) == LowerAscii(Expanded(b));
}

// The whole name must match, so "cutechess-cli" is not taken for the graphical program.
bool IsCuteChessGui(const std::string& path) {
  const std::string name = LowerAscii(FileName(path));
  return name == "cutechess" || name == "cutechess.exe";
}

// elo is written only on success: "0" and "1320" are accepted, while "1319" or a text that is no
// number leaves it unchanged.
bool ParseStockfishElo(const std::string& text, int& elo) {
  const std::optional<int> value = ParseInteger(TrimControl(text));
  if (!value || (*value != 0 && (*value < 1320 || *value > 3190))) return false;
  elo = *value;
  return true;
}

std::string StockfishName(int elo) { return elo == 0 ? "Stockfish unrestricted" : fmt::format("Stockfish {}", elo); }

void CuteChess1Click(TMatchRunnerHost& host, TMatchMonitor& monitor) {
  TMatchProcess& process = monitor.Process();
  // The engine counts as busy during a match, so this test is skipped while a process is held; the
  // user then gets the message about the running match.
  if (!process.Held() && host.EngineBusy()) {
    host.ShowInfo("Please wait until the current search has finished.");
    return;
  }
  if (process.Held()) {
    if (process.Running()) {
      host.ShowInfo("A CuteChess match is already running.");
      return;
    }
    // An ended process may still be held; it is released before a new one takes its place.
    process.Release();
  }
  const std::string tool = ChooseTool(host);
  if (tool.empty()) return;
  TMatchRequest request;
  if (!AskMatch(host, tool, request)) return;

  const std::string folder = host.MatchFolder();
  std::error_code error;
  fs::create_directories(folder, error);
  const TMatchFiles files = MatchFileNames(folder, MatchStamp());
  // The sync file exists, empty, before the tool starts, so the monitor can read it from offset 0.
  // This test also catches a folder that could not be created.
  if (!fs::is_directory(folder) || !CreateEmptyFile(files.Sync)) {
    host.ShowInfo("Unable to create match folder:\n" + folder);
    return;
  }
  request.OwnEngine = OwnEngineCommand();
  request.SyncFile = files.Sync;
  request.PgnFile = files.Pgn;
  request.NnuePath = LoadedNnuePath;
  request.Ponder = host.PonderInMatches();

  int pid = 0;
  TProcessHandle handle = 0;
  if (!SpawnProcess(tool, BuildMatchArguments(request), FolderOf(request.OwnEngine), files.Log, pid, handle)) {
    host.ShowInfo("CuteChess could not be started.");
    return;
  }
  // Begin comes before MatchStarted, which updates the name plates and starts the timer, because
  // both use the state that Begin resets.
  monitor.Begin(files, handle, pid, request.OpponentName, request.Protocol == "uci");
  host.MatchStarted();
  // Stored only once the tool runs, so an abandoned set-up leaves the earlier choices as they
  // were.
  StoreSettings(host, tool, request);
  host.ShowInfo(fmt::format(
      "CuteChess match started. Moves will be shown on this board.\nProcess ID: {}\nPGN output:\n{}", pid, files.Pgn));
}
