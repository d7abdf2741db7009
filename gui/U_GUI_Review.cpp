// The entries that open the lessons and the review, and the export of the
// played game. The windows behind them are reached through the form's
// Services; an entry whose window is missing says so and changes nothing.
#include <QAction>
#include <QMenu>

#include <filesystem>

#include "U_ClocksFrame.h"
#include "U_Engine.h"
#include "U_GUI.h"
#include "U_GameController.h"
#include "U_HistoryFrame.h"
#include "U_ReviewEntries.h"
#include "U_UserFolders.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* NotBuiltText = "This part of The Vessick is not built yet.";

}  // namespace

TBoardArt TGUIForm::BoardArt() const { return {GUIBoardStyle, GUIPieceSet, GUICustomLight, GUICustomDark}; }

// Reports a missing window and passes the answer on. Callers put it to the left of
// StopGameForTutorial, so a missing window never costs the user the game.
bool TGUIForm::ServiceBuilt(bool assigned) {
  if (!assigned) FDialogs->Information(NotBuiltText);
  return assigned;
}

// A held handle counts as running unless the ProcessRuns callback says otherwise, so a match whose
// process has ended no longer blocks the lessons and the review.
bool TGUIForm::MatchProcessRuns() const {
  return Match.ProcessHandle != 0 && (!Match.ProcessRuns || Match.ProcessRuns());
}

// Returns true when the caller may go on. A running match refuses outright, an idle board passes
// without a question, and a game in progress is stopped only after the user agrees.
bool TGUIForm::StopGameForTutorial(const std::string& what) {
  if (MatchProcessRuns()) {
    FDialogs->Information(MatchRunningText(what));
    return false;
  }
  if (!GameInProgress(FGame->MoveNumber, FGame->Busy(), FEngine.Pondering(), FClock.Running())) return true;
  if (!FDialogs->Confirm(StopGameQuestion(what))) return false;
  StopGameNow();
  return true;
}

bool TGUIForm::BuildReviewRecord(TReviewRecord& record) const {
  return ::BuildReviewRecord(FGame->History, FHistoryFrame->History(), FHistoryFrame->PlyCount(), FGame->PlyClocks,
                             record);
}

TPlayerNames TGUIForm::ReviewPlayerNames() const {
  return ResolvePlayerNames(Match.OpponentName, Match.GameIndex, Match.LastOpponentName, Match.LastGameIndex,
                            Match.Finished, FGame->WhiteIsComputer, FGame->BlackIsComputer);
}

// Calls the service without testing it, so callers must have passed ServiceBuilt first.
void TGUIForm::ShowReview(const TReviewRecord& record, TReviewPreset preset, const TPlayerNames& names,
                          const std::string& result) {
  FServices.ShowReviewForm(this, BoardArt(), record.StartBoard, static_cast<int8_t>(record.StartSide), record.Moves,
                           preset, names.White, names.Black, result, record.Clocks);
}

void TGUIForm::SetReviewFlipped(bool flipped) {
  if (FServices.SetReviewFlipped) FServices.SetReviewFlipped(flipped);
}

void TGUIForm::LearnClick() {
  if (!ServiceBuilt(bool(FServices.ShowTutorial)) || !StopGameForTutorial("Learn to play chess...")) return;
  FServices.ShowTutorial(this, BoardArt());
}

// The record is taken before the game is stopped, while the result and the player names are read
// after it.
void TGUIForm::ReviewCurrentGame() {
  TReviewRecord record;
  if (!BuildReviewRecord(record)) {
    FDialogs->Information("There is no game to review yet.");
    return;
  }
  if (!ServiceBuilt(bool(FServices.ShowReviewForm)) || !StopGameForTutorial("The review")) return;
  SetReviewFlipped(GUIBoardFlipped);
  ShowReview(record, rpStandard, ReviewPlayerNames(), FGame->GameResult);
}

void TGUIForm::OpenAnalysisBoard() {
  if (!ServiceBuilt(bool(FServices.ShowReviewForm)) || !StopGameForTutorial("The analysis board")) return;
  // A review that still holds a game is brought back as it was, and the window's own game is not
  // loaded over it. This needs both services; without either one, a new review is opened.
  if (FServices.ReviewFormHoldsGame && FServices.ReviewFormHoldsGame() && FServices.ReopenReviewForm) {
    FServices.ReopenReviewForm(this, BoardArt());
    return;
  }
  SetReviewFlipped(GUIBoardFlipped);
  TReviewRecord record;
  if (BuildReviewRecord(record)) {
    ShowReview(record, rpQuick, ReviewPlayerNames(), FGame->GameResult);
  } else {
    // With no moves to show, the review starts from the position on the board, with no names and
    // no result.
    record.StartBoard = GUIBoard;
    ShowReview(record, rpQuick, {}, {});
  }
}

// The record serves only as a test here, as both branches build their own.
void TGUIForm::AnalyseGame() {
  TReviewRecord record;
  if (BuildReviewRecord(record))
    ReviewCurrentGame();
  else
    OpenAnalysisBoard();
}

void TGUIForm::AnalyseFile() {
  if (!ServiceBuilt(bool(FServices.ShowReviewForm))) return;
  // The match runner writes its games there.
  const std::string matches = MatchFilesFolder();
  // With an error code, is_directory returns false for an unreadable path instead of throwing, and
  // the box then gets no starting folder.
  std::error_code code;
  const std::string fileName =
      FDialogs->OpenFile("Analyse a PGN or FEN file", "Games and positions (*.pgn *.fen *.epd *.txt);;All files (*)",
                         fs::is_directory(matches, code) ? matches : std::string());
  if (fileName.empty()) return;
  std::string text, error;
  if (!ReadGameFile(fileName, text, error)) {
    FDialogs->Information(error);
    return;
  }
  AnalyseText(text);
}

void TGUIForm::AnalyseText(const std::string& text) {
  if (!ServiceBuilt(bool(FServices.ShowReviewForm))) return;
  TPGNGame game;
  std::string error;
  const auto choose = [this](const std::vector<TPGNGame>& games) { return ChooseGame(games); };
  // An empty error means there is nothing to report, as when the user cancels the choice of game,
  // so the method ends silently.
  if (!ParseGameText(text, choose, game, error)) {
    if (!error.empty()) FDialogs->Information(error);
    return;
  }
  // Asked only once the text has parsed, so a bad file leaves the current game running.
  if (!StopGameForTutorial("The review")) return;
  SetReviewFlipped(false);
  FServices.ShowReviewForm(this, BoardArt(), game.StartBoard, static_cast<int8_t>(game.StartSide), game.Moves,
                           rpStandard, game.Tags.White, game.Tags.Black, game.Tags.Outcome, ClocksFromPGN(game));
}

// The user counts from 1 and the caller from 0: with three games, entering 2 returns 1. Cancelling
// returns -1.
int TGUIForm::ChooseGame(const std::vector<TPGNGame>& games) {
  const int count = static_cast<int>(games.size());
  int number = 0;
  if (!FDialogs->InputInteger("Analyse a game", ChooseGamePrompt(count), 1, 1, count,
                              "There is no game with that number.", number, ChooseGameList(games)))
    return -1;
  return number - 1;
}

void TGUIForm::ExportGame() {
  const int plies = RecordedPlyCount(FGame->History, FHistoryFrame->PlyCount());
  if (plies < 1) {
    FDialogs->Information("There is no game to export yet.");
    return;
  }
  if (!FDialogs->Confirm("Save this game to a PGN file?")) return;
  std::string fileName =
      FDialogs->SaveFile("Export game", ProposedSavePath(ExportFileName()), "PGN files (*.pgn);;All files (*)");
  if (fileName.empty()) return;
  // Only a name without an extension gets one: "game" becomes "game.pgn" and "game.txt" stays. A
  // dot inside the name counts too, so "round1.2" is left alone.
  if (fs::path(fileName).extension().empty()) fileName += ".pgn";
  const std::string text = ExportText(FGame->History, FHistoryFrame->History(), plies, FGame->WhiteIsComputer,
                                      FGame->BlackIsComputer, FGame->GameResult);
  std::string error;
  if (!WriteFileWhole(fileName, WithByteOrderMark(text), error))
    FDialogs->Information("Could not save the game to " + fileName + ": " + error);
}

// A text of several games opened inside the review is chosen through this
// window's box too.
void TGUIForm::SetServices(const TWindowServices& services) {
  FServices = services;
  // The chooser captures this window, so the window must outlive the service's use of it.
  if (FServices.SetReviewGameChooser)
    FServices.SetReviewGameChooser([this](const std::vector<TPGNGame>& games) { return ChooseGame(games); });
}
