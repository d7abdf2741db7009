/*
 * Connects the game controller's events to the board view and the history frame, and history seeks
 * back to the controller. The controller's Board is the source, and GUIBoard is refreshed from it
 * as moves are shown.
 */
#include <QTimer>

#include "U_Engine.h"
#include "U_GUI.h"
#include "U_GUI_Widgets.h"
#include "U_GameController.h"
#include "U_HistoryFrame.h"

// Each event runs inside Guarded: the controller calls them from slots and
// queued calls, where an exception would end the program.
void TGUIForm::WireGame() {
  TGameController& g = *FGame;
  g.IsExternalGame = [this] { return Match.ProcessHandle != 0; };
  // Draws into the renderer without presenting, so the squares of a move appear together when
  // OnMovePresented runs.
  g.OnSquareChanged = [this](int square) {
    Guarded([&] {
      GUIBoard[square] = FGame->Board[square];
      DrawSquareAt(square);
    });
  };
  g.OnMovePresented = [this] {
    Guarded([&] {
      GUIBoard = FGame->Board;
      PresentBoard();
    });
  };
  g.OnPositionChanged = [this] {
    Guarded([&] {
      GUIBoard = FGame->Board;
      DrawAll();
    });
  };
  g.OnAnimateMove = [this](int from, int to, int, TProc done) {
    Guarded([&] { AnimateComputerMove(from, to, std::move(done)); });
  };
  // The stored callback is dropped without being run, so a cancelled glide does not report that it
  // finished.
  g.OnAnimationCancelled = [this] {
    FAnimationTimer->stop();
    FAnimDone = nullptr;
    FCurseur->hide();
  };
  g.OnMoveRecorded = [this](int ply, int from, int to) { Guarded([&] { FHistoryFrame->RecordMove(ply, from, to); }); };
  g.OnScore = [this](int ply, int score) { Guarded([&] { FHistoryFrame->UpdateGraph(ply, score); }); };
  g.OnBookMove = [this](int ply) { Guarded([&] { FHistoryFrame->MarkBookMove(ply); }); };
  g.OnNavigationChanged = [this] { Guarded([this] { UpdateNavigation(); }); };
  g.OnGameFinished = [this](const std::string& text) { Guarded([&] { HandleGameFinished(text); }); };
  g.OnMessage = [this](const std::string& text) { Guarded([&] { FDialogs->Information(text); }); };
  // The review's background analysis gives the engine search the machine.
  g.OnBeforeSearch = [this] {
    // The callback is optional, so it is tested before Guarded calls it.
    if (FServices.PauseReviewAnalysis) Guarded(FServices.PauseReviewAnalysis);
  };
  g.OnEngineError = [](const std::string&) {};
  FHistoryFrame->OnSeek = [this](int ply) { Guarded([&] { FGame->SeekToPly(ply); }); };
}

void TGUIForm::UpdateNavigation() { FHistoryFrame->ShowNavigation(FEngine.GameOver || Match.Finished); }

void TGUIForm::HandleGameFinished(const std::string& text) {
  // A piece still held by the mouse goes back into GUIBoard before DrawAll, which would otherwise
  // show its square empty. All this comes before the message, so the board is in order behind it.
  if (FMovingPiece != 0) {
    GUIBoard[FOrigin] = static_cast<int8_t>(FMovingPiece);
    FMovingPiece = 0;
  }
  FCurseur->hide();
  unsetCursor();
  DrawAll();
  FDialogs->Information(text);
}
