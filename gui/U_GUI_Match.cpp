/*
 * Connects a running engine match to the main window by serving as host for both the match runner
 * and the match monitor. Their questions and display calls arrive here and are passed on to the
 * form's dialogs, frames and engine. Match state flows one way: SyncView copies it from the
 * monitor into the form's Match view, which the form consults, for example, before it starts a new
 * game. MatchStarted starts the timer and MatchEnded stops it.
 */
#include "U_GUI_Match.h"

#include <QTimer>

#include <filesystem>

#include "U_ClocksFrame.h"
#include "U_Engine.h"
#include "U_GUI.h"
#include "U_GameController.h"
#include "U_HistoryFrame.h"
#include "U_Settings.h"
#include "U_UserFolders.h"

namespace fs = std::filesystem;

TGUIMatch::TGUIMatch(TGUIForm& form)
    : FForm(form),
      FMonitor(std::make_unique<TMatchMonitor>(*this, form.Engine(), form.Game())),
      FTimer(new QTimer(&form)) {
  FTimer->setInterval(100);
  QObject::connect(FTimer, &QTimer::timeout, &form, [this] { FForm.Guarded([this] { Tick(); }); });
  FForm.Match.ProcessRuns = [this] { return FMonitor->Process().Running(); };
  FForm.Entries["Engine match"] = [this] { CuteChess1Click(); };
}

// The timer is a child of the form and can outlive this object, so it is stopped before the
// monitor goes. The two callbacks left in the form capture this object and must be withdrawn as
// well.
TGUIMatch::~TGUIMatch() {
  FTimer->stop();
  FForm.Match.ProcessRuns = nullptr;
  FForm.Entries.erase("Engine match");
  FMonitor->Process().Release();
}

void TGUIMatch::CuteChess1Click() {
  FForm.Guarded([this] {
    ::CuteChess1Click(*this, *FMonitor);
    // Runs after the runner returns, whether a match began or the user cancelled, so the form's
    // view matches the monitor.
    SyncView();
  });
}

void TGUIMatch::Tick() {
  FMonitor->Tick();
  SyncView();
}

void TGUIMatch::SyncView() {
  const TMatchState& state = FMonitor->State();
  TMatchView& view = FForm.Match;
  // The form gets only a flag, 1 while a process is held and 0 otherwise. A held process may
  // already have ended, so ProcessRuns is the separate test for that.
  view.ProcessHandle = static_cast<uint64_t>(FMonitor->Process().Held() ? 1 : 0);
  view.OpponentName = state.OpponentName;
  view.GameIndex = state.GameIndex;
  view.VessickEval = state.VessickEval;
  view.OpponentEval = state.OpponentEval;
  view.Finished = state.Finished;
  view.LastOpponentName = state.LastOpponentName;
  view.LastGameIndex = state.LastGameIndex;
  view.ClockPendingPly = state.ClockPendingPly;
}

bool TGUIMatch::EngineBusy() { return FForm.Engine().Searching || FForm.Busy(); }

void TGUIMatch::ShowInfo(const std::string& text) { FForm.Dialogs().Information(text); }

// The suggested path and name are not used. Cancelling clears path and returns false; a chosen
// relative path is made absolute, with parts such as "a/../" folded away.
bool TGUIMatch::SelectExecutable(const std::string& title, const std::string&, const std::string&, std::string& path) {
  const std::string chosen = FForm.Dialogs().OpenFile(title, "All files (*)");
  path = chosen.empty() ? std::string() : fs::absolute(chosen).lexically_normal().string();
  return !path.empty();
}

TMatchAnswer TGUIMatch::AskYesNoCancel(const std::string& text) {
  switch (FForm.Dialogs().Question(text, mbYesNo | ButtonBit(mbCancel))) {
    case mrYes: return TMatchAnswer::Yes;
    case mrNo: return TMatchAnswer::No;
    default: return TMatchAnswer::Cancel;
  }
}

bool TGUIMatch::InputText(const std::string& caption, const std::string& prompt, std::string& value) {
  std::vector<std::string> values{value};
  if (!FForm.Dialogs().Input(caption, {}, {prompt}, values)) return false;
  value = values.at(0);
  return true;
}

bool TGUIMatch::InputInteger(const std::string& caption, const std::string& prompt, int def, int min, int max,
                             const std::string& errorText, int& value) {
  return FForm.Dialogs().InputInteger(caption, prompt, def, min, max, errorText, value);
}

bool TGUIMatch::PonderInMatches() { return ReadBoolSetting("PonderInMatches", true); }

std::string TGUIMatch::MatchFolder() { return MatchFilesFolder(); }

void TGUIMatch::SaveSetting(const std::function<void()>& write) { FForm.SaveSetting(write); }

// The window's own thinking and clock are stopped before the timer begins to tick. With
// LocalClockEnabled off, StopGameCommand reports that no game is in progress.
void TGUIMatch::MatchStarted() {
  FForm.Engine().StopPondering();
  if (FForm.Services().PauseReviewAnalysis) FForm.Services().PauseReviewAnalysis();
  FForm.Game().LocalClockEnabled = false;
  FForm.Clock().Stop();
  SyncView();
  FForm.ClocksFrame()->ClearExternalTimes();
  FForm.UpdateMatchPlates();
  FTimer->start();
}

void TGUIMatch::ShowBoard(const TBoard& board) { FForm.ShowPosition(board); }

void TGUIMatch::SetExternalTimes(int64_t whiteMs, int64_t blackMs, int activeSide) {
  FForm.ClocksFrame()->SetExternalTimes(whiteMs, blackMs, activeSide);
}

void TGUIMatch::ClearExternalTimes() { FForm.ClocksFrame()->ClearExternalTimes(); }

void TGUIMatch::ClearHistory() { FForm.HistoryFrame()->ClearHistory(); }

void TGUIMatch::SetHistoryTitle(const std::string& title) { FForm.HistoryFrame()->SetTitle(title); }

void TGUIMatch::RecordMove(int ply, int from, int to) { FForm.HistoryFrame()->RecordMove(ply, from, to); }

void TGUIMatch::UpdateGraph(int ply, int score) { FForm.HistoryFrame()->UpdateGraph(ply, score); }

int TGUIMatch::HistoryPlyCount() { return FForm.HistoryFrame()->PlyCount(); }

void TGUIMatch::UpdateMatchPlates() {
  SyncView();
  FForm.UpdateMatchPlates();
}

void TGUIMatch::MatchEnded() {
  FTimer->stop();
  SyncView();
  FForm.UpdateMatchPlates();
  FForm.UpdateNavigation();
}
