// Engine matches against an outside engine through cutechess-cli: the
// questions that set a match up, the tool's argument list, the match files,
// and the start of the tool as a child process whose output goes to a log.
// The running match is then followed by the match monitor.
//
// Plain C++: the window answers the questions and does its part of the start
// through TMatchRunnerHost.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TMatchMonitor;

inline constexpr const char* OwnEngineName = "The Vessick Tarvel";

// Everything the argument list is made of.
struct TMatchRequest {
  std::string OwnEngine;  // OwnEngineCommand
  std::string SyncFile;
  std::string NnuePath;  // the network loaded at start-up; empty: none
  bool Ponder = false;
  std::string OpponentPath;
  std::string OpponentName;
  std::string Protocol;  // "uci" or "xboard"
  bool Stockfish = false;
  int Elo = 0;  // Stockfish's strength; limited only from 1 up
  std::string TimeControl;
  int Games = 2;
  std::string PgnFile;
};

// cutechess-cli's arguments, each one element, for the request.
std::vector<std::string> BuildMatchArguments(const TMatchRequest& request);

// The three files of a match started at Stamp ("yyyymmdd_hhnnss").
struct TMatchFiles {
  std::string Pgn;
  std::string Log;
  std::string Sync;
};
TMatchFiles MatchFileNames(const std::string& folder, const std::string& stamp);
// The local time now as "yyyymmdd_hhnnss".
std::string MatchStamp();

// "VessickEngine" beside the executable when it is there, else the running
// executable itself, which becomes a console engine through "-xboard".
std::string OwnEngineCommand();
std::string RunningExecutable();

// Both made absolute and compared without regard to letter case.
bool SamePath(const std::string& a, const std::string& b);
// The graphical program of the tool's project: "cutechess" or "cutechess.exe".
bool IsCuteChessGui(const std::string& path);
// A Stockfish strength: 0 (unrestricted) or 1320..3190, as typed.
bool ParseStockfishElo(const std::string& text, int& elo);
std::string StockfishName(int elo);

enum class TMatchAnswer { Yes, No, Cancel };

// What the window does for the match command.
class TMatchRunnerHost {
 public:
  virtual ~TMatchRunnerHost() = default;
  // The engine searches or the game controller is busy.
  virtual bool EngineBusy() = 0;
  virtual void ShowInfo(const std::string& text) = 0;
  // A file to run: the dialog starts in InitialPath's folder when it exists,
  // on InitialPath when that file exists, else on DefaultName. True with the
  // absolute path of the chosen file; False when cancelled.
  virtual bool SelectExecutable(const std::string& title, const std::string& initialPath,
                                const std::string& defaultName, std::string& path) = 0;
  virtual TMatchAnswer AskYesNoCancel(const std::string& text) = 0;
  virtual bool InputText(const std::string& caption, const std::string& prompt, std::string& value) = 0;
  // A whole number in min..max; a typed number outside shows errorText and
  // answers False, as does a cancel.
  virtual bool InputInteger(const std::string& caption, const std::string& prompt, int def, int min, int max,
                            const std::string& errorText, int& value) = 0;
  virtual bool PonderInMatches() = 0;
  // Where the match files go (created here when missing).
  virtual std::string MatchFolder() = 0;
  // Runs a settings write; one that fails is told, not raised.
  virtual void SaveSetting(const std::function<void()>& write) = 0;
  // The window's part once the tool runs: pondering stopped, the local clock
  // off and stopped, the review's analysis paused, the external times
  // cleared, the name plates updated and the monitor's timer started.
  virtual void MatchStarted() = 0;
};

// The menu command "Play engine match with CuteChess CLI...": asks, starts
// the tool and hands the match to the monitor. Every refusal is shown and
// starts nothing; a cancelled question ends it silently.
void CuteChess1Click(TMatchRunnerHost& host, TMatchMonitor& monitor);
