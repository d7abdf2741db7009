/*
 * Fills a table of callbacks with the tutorial and review functions, so that its user can open and
 * steer those windows through the table alone.
 */
#include "U_ProgramWindows.h"

#include "U_ReviewForm_Entries.h"
#include "U_ProgramFiles.h"
#include "U_TutorialForm.h"

TWindowServices MakeWindowServices() {
  TWindowServices services;
  services.ShowTutorial = [](QWidget* mainForm, const TBoardArt& art) {
    TTutorialSeams seams;
    seams.Trace = TraceLog;
    ShowTutorial(mainForm, art.BoardStyle, art.PieceSet, art.Light, art.Dark, std::move(seams));
  };
  services.ShowReviewForm = ShowReviewForm;
  services.ReopenReviewForm = ReopenReviewForm;
  services.ReviewFormHoldsGame = ReviewFormHoldsGame;
  services.PauseReviewAnalysis = PauseReviewAnalysis;
  // This and the next entry store into a variable, so a later call replaces the earlier value.
  services.SetReviewFlipped = [](bool flipped) { ReviewFlipped = flipped; };
  services.SetReviewGameChooser = [](TChooseGame chooser) { ReviewGameChooser = std::move(chooser); };
  return services;
}
