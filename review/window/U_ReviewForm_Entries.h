// The door through which the main window reaches the game review: the one
// review window, made on first use and kept, hidden, between uses while its
// analysis goes on; the orientation a newly prepared board takes; and the
// game chooser the main window lends the review. Main thread only.
#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "U_ReviewForm.h"
#include "U_ReviewGameText.h"
#include "U_ReviewServices.h"

class QWidget;
class TDialogSeam;

// The one review window; a child of the main window, so it goes with it.
extern QPointer<TReviewForm> ReviewForm;
// True shows a newly prepared review board from Black's side.
extern bool ReviewFlipped;
// Asked first when a text opened in the review window holds several games.
extern TChooseGame ReviewGameChooser;

// Shows the window modally with the game. The game it already holds comes
// back as it was, with its analysis and orientation; any other is prepared
// anew from move 1 and takes ReviewFlipped.
void ShowReviewForm(QWidget* mainForm, const TBoardArt& art, const TBoard& startBoard, int8_t startSide,
                    const std::vector<TMove>& moves, TReviewPreset preset, const std::string& white,
                    const std::string& black, const std::string& result, const std::vector<TMoveClock>& clocks);
// Shows the window again with new board art, resuming a paused analysis;
// nothing when it was never made.
void ReopenReviewForm(QWidget* mainForm, const TBoardArt& art);
bool ReviewFormHoldsGame();
// Pauses the hidden window's analysis while the main window's engine works.
void PauseReviewAnalysis();

// The review window's choice among the games of one text: ReviewGameChooser
// when installed, else an input box asking for the game's number. The index,
// or -1 for a cancel or an answer that names no game.
int AskWhichGame(const std::vector<TPGNGame>& games, TDialogSeam& dialogs);
