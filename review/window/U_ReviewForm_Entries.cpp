/*
 * Makes the review window on first use and routes each request to it: a game it already holds is
 * reopened, another is prepared, and both paths block in exec() until the window closes. The three
 * globals are the state shared between calls.
 */
#include "U_ReviewForm_Entries.h"

#include "U_DialogSeam.h"

// QPointer turns null when the window is destroyed with its parent, so the tests below stay valid
// and the next ShowReviewForm makes a new one.
QPointer<TReviewForm> ReviewForm;
bool ReviewFlipped = false;
TChooseGame ReviewGameChooser;

void ShowReviewForm(QWidget* mainForm, const TBoardArt& art, const TBoard& startBoard, int8_t startSide,
                    const std::vector<TMove>& moves, TReviewPreset preset, const std::string& white,
                    const std::string& black, const std::string& result, const std::vector<TMoveClock>& clocks) {
  if (!ReviewForm) {
    DeleteAnalysisBoardFile();
    ReviewForm = new TReviewForm(mainForm);
  }
  if (ReviewForm->HoldsThisGame(startBoard, startSide, moves)) {
    // The review is kept, but the names are those of the game asked for,
    // such as a file's players for moves already under review.
    if (!white.empty() || !black.empty()) ReviewForm->SetPlayers(white, black, result);
    ReopenReviewForm(mainForm, art);
    return;
  }
  ReviewForm->Prepare(art.BoardStyle, art.PieceSet, art.Light, art.Dark, startBoard, startSide, moves, preset, white,
                      black, result, clocks, 1);
  // FlipBoard toggles, so it is called only when the board does not yet stand as ReviewFlipped
  // asks.
  if (ReviewForm->BoardInverted() != ReviewFlipped) ReviewForm->FlipBoard();
  ReviewForm->exec();
}

void ReopenReviewForm(QWidget*, const TBoardArt& art) {
  if (!ReviewForm) return;
  ReviewForm->Reopen(art.BoardStyle, art.PieceSet, art.Light, art.Dark);
  ReviewForm->exec();
}

bool ReviewFormHoldsGame() { return ReviewForm && ReviewForm->HoldsGame(); }

void PauseReviewAnalysis() {
  if (ReviewForm) ReviewForm->PauseAnalysis();
}

int AskWhichGame(const std::vector<TPGNGame>& games, TDialogSeam& dialogs) {
  if (ReviewGameChooser) return ReviewGameChooser(games);
  const int count = static_cast<int>(games.size());
  // The box opens with 1 filled in. One prompt means one answer, read back below at index 0.
  std::vector<std::string> answer{"1"};
  if (!dialogs.Input("Open a game", "", {GameChoicePrompt(count)}, answer)) return -1;
  return GameChoiceFromAnswer(answer.at(0), count);
}
