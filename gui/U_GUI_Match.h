// The main window's side of an engine match: its questions go through the
// window's dialog seam, the running match is shown on its board, clocks,
// history and name plates, and a 100 ms timer ticks the monitor.
#pragma once

#include <memory>

#include "U_MatchMonitor.h"
#include "U_MatchRunner.h"

class QTimer;
class TGUIForm;

class TGUIMatch : public TMatchRunnerHost, public TMatchMonitorHost {
 public:
  explicit TGUIMatch(TGUIForm& form);
  ~TGUIMatch() override;

  // "Play engine match with CuteChess CLI...", also the form's "Engine match"
  // entry while this object lives.
  void CuteChess1Click();
  TMatchMonitor& Monitor() { return *FMonitor; }
  QTimer* MonitorTimer() const { return FTimer; }

  // TMatchRunnerHost
  bool EngineBusy() override;
  void ShowInfo(const std::string& text) override;
  bool SelectExecutable(const std::string& title, const std::string& initialPath, const std::string& defaultName,
                        std::string& path) override;
  TMatchAnswer AskYesNoCancel(const std::string& text) override;
  bool InputText(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool InputInteger(const std::string& caption, const std::string& prompt, int def, int min, int max,
                    const std::string& errorText, int& value) override;
  bool PonderInMatches() override;
  std::string MatchFolder() override;
  void SaveSetting(const std::function<void()>& write) override;
  void MatchStarted() override;

  // TMatchMonitorHost
  void ShowBoard(const TBoard& board) override;
  void SetExternalTimes(int64_t whiteMs, int64_t blackMs, int activeSide) override;
  void ClearExternalTimes() override;
  void ClearHistory() override;
  void SetHistoryTitle(const std::string& title) override;
  void RecordMove(int ply, int from, int to) override;
  void UpdateGraph(int ply, int score) override;
  int HistoryPlyCount() override;
  void UpdateMatchPlates() override;
  void MatchEnded() override;

 private:
  void Tick();
  // The window's view of the match, taken from the monitor.
  void SyncView();

  TGUIForm& FForm;
  std::unique_ptr<TMatchMonitor> FMonitor;
  QTimer* FTimer;
};
