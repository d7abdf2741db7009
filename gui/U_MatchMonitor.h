// Follows a running engine match on the main window. Each 100 ms tick reads
// what the own engine process appended to the match's sync file and replays
// it: the board, the move list and graph, the clocks and both engines'
// scores; for a UCI opponent it reads the tool's log for the opponent's
// scores. Once the tool has ended it drains the last records, appends a
// recap of the results to the match PGN and tells the user.
//
// Files are read by byte offset, never locked against their writers, and
// only up to the last complete line: every byte is handled once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "U_ChessTypes.h"
#include "U_MatchRunner.h"
#include "U_Platform.h"

class TEngine;
class TGameController;

// The tool's process. The exit code is kept at the first poll that finds the
// process ended, so later polls cannot lose it.
class TMatchProcess {
 public:
  void Start(TProcessHandle handle, int pid);
  bool Held() const { return FHandle != 0; }
  // False once the process has ended (and when none is held).
  bool Running();
  int ExitCode() const { return FExitCode; }
  int Pid() const { return FPid; }
  void Release();

 private:
  TProcessHandle FHandle = 0;
  int FPid = 0;
  bool FEnded = false;
  int FExitCode = 0;
};

// What the monitor knows of the match; the name plates and the review read it.
struct TMatchState {
  TMatchFiles Files;
  int64_t SyncOffset = 0;
  int64_t LogOffset = 0;
  std::string LogRemainder;  // bytes of an unfinished last log line
  int Drain = 0;             // ticks since the process ended
  int Quiet = 0;             // of those, ticks without new sync data
  int64_t DrainedAt = -1;    // sync offset at the last drain tick
  std::string OpponentName;
  bool OpponentIsUCI = false;
  int GameIndex = 0;  // games begun, counted from the NEW records
  std::string VessickEval;
  std::string OpponentEval;
  int LastEval = 0;       // the own engine's last score, from its side
  int GraphScore = 0;     // the last score entered in the graph, White's view
  bool Finished = false;  // the last match ended having shown a move
  std::string LastOpponentName;
  int LastGameIndex = 0;
  int ClockPendingPly = -1;  // the ply whose clock the next CLOCK record gives
};

// The window's side of the monitor.
class TMatchMonitorHost {
 public:
  virtual ~TMatchMonitorHost() = default;
  // The window's board shows Board, redrawn.
  virtual void ShowBoard(const TBoard& board) = 0;
  virtual void SetExternalTimes(int64_t whiteMs, int64_t blackMs, int activeSide) = 0;
  virtual void ClearExternalTimes() = 0;
  virtual void ClearHistory() = 0;
  virtual void SetHistoryTitle(const std::string& title) = 0;
  virtual void RecordMove(int ply, int from, int to) = 0;
  virtual void UpdateGraph(int ply, int score) = 0;
  virtual int HistoryPlyCount() = 0;
  virtual void UpdateMatchPlates() = 0;
  // The match is over: the monitor's timer stops, the plates hide and the
  // navigation is updated.
  virtual void MatchEnded() = 0;
  virtual void ShowInfo(const std::string& text) = 0;
};

class TMatchMonitor {
 public:
  TMatchMonitor(TMatchMonitorHost& host, TEngine& engine, TGameController& game);

  // A match has started: the state is reset for its files and opponent, and
  // the engine counts as searching while the match runs.
  void Begin(const TMatchFiles& files, TProcessHandle handle, int pid, const std::string& opponentName,
             bool opponentIsUCI);
  void Tick();

  void PollSync();
  void HandleSyncLine(std::string_view line);
  void PollLog();
  void HandleLogLine(std::string_view line);
  // The last 12 lines of the log, trimmed; empty without a log.
  std::string ReadLogTail() const;

  TMatchProcess& Process() { return FProcess; }
  const TMatchState& State() const { return FState; }
  TMatchState& State() { return FState; }

 private:
  void HandleClock(std::string_view white, std::string_view black, std::string_view side);
  void HandleEval(std::string_view score);
  void HandleBoardRecord(const std::string& kind, std::string_view move, int side, const TBoard& board);
  // The move list's and graph's side of a MOVE record; False when its move
  // cannot be read.
  bool RecordMatchMove(std::string_view move, int side);
  void EndMatch();

  TMatchMonitorHost& FHost;
  TEngine& FEngine;
  TGameController& FGame;
  TMatchProcess FProcess;
  TMatchState FState;
};

// A score for the name plates: pawns with two decimals, "+M"/"-M" and the
// moves to mate, or "+TB"/"-TB" in the tablebase range.
std::string FormatMatchEval(int score);
// 71 comma-separated integers within the ranges a board record holds, as
// bytes 0..70 of Board (the rest zero).
bool ParseBoardValues(std::string_view text, TBoard& board);
// The text between the first and last double quote of a line that begins
// with the tag `[Tag "`; empty otherwise.
std::string PGNTagValue(std::string_view line, std::string_view tag);
// Appends once, to an existing PGN file, the own engine's wins, draws and
// losses over its games.
void AppendMatchRecap(const std::string& pgnFile);
