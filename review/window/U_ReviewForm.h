// The review window: the board with its evaluation bar and floating move
// card on the left, the review panel on the right (below the board when the
// window is narrow). It shows what its review session decides and hands the
// session every click, key and panel event. It is made once, shown modally
// and kept, hidden, while its analysis goes on.
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "U_FormTheme.h"
#include "U_ReviewPanel_Layout.h"
#include "U_ReviewServices.h"
#include "U_ReviewSession.h"
#include "U_ReviewWidgets.h"

class TDialogSeam;
class TReviewPanel;
class TTutorialBoard;

class TReviewForm : public QDialog, private IReviewView {
 public:
  // Runner analyses the game; MakeLineRunner makes the best-line runner on
  // its first use. Dialogs answers the file choices and messages; without
  // one the window uses the program's own boxes.
  TReviewForm(QWidget* parent, std::unique_ptr<IReviewRunner> runner, TMakeReviewRunner makeLineRunner,
              TDialogSeam* dialogs = nullptr);
  // The program's window: the review runner with 64 MB of hash, the
  // best-line runner with 32 MB, both delivering over Qt's event queue.
  explicit TReviewForm(QWidget* parent, TDialogSeam* dialogs = nullptr);
  ~TReviewForm() override;

  // A new game: the skeleton at once, then the analysis.
  void Prepare(int boardStyle, int pieceSet, TAlphaColor light, TAlphaColor dark, const TBoard& startBoard,
               int startSide, const std::vector<TMove>& moves, TReviewPreset preset, const std::string& white,
               const std::string& black, const std::string& outcome, const std::vector<TMoveClock>& clocks,
               int startNumber);
  // New board art; a paused analysis resumes.
  void Reopen(int boardStyle, int pieceSet, TAlphaColor light, TAlphaColor dark);
  // Only while the window is hidden.
  void PauseAnalysis();
  bool HoldsGame() const;
  bool HoldsThisGame(const TBoard& startBoard, int startSide, const std::vector<TMove>& moves) const;
  // New names and result for the game held, its review kept.
  void SetPlayers(const std::string& white, const std::string& black, const std::string& outcome);
  // Opens the game of a pasted or loaded text; a text that holds none
  // leaves the game as it is and says why in the status line.
  void LoadFromText(const std::string& text);
  std::string ExportPGN(const TPGNTags& tags) const;
  TPGNTags SaveTags() const;
  std::string StatusText() const;
  bool CardVisible() const;
  int CardSquare() const;
  int SelectedPly() const;
  void FlipBoard();
  bool BoardInverted() const;

  // The parts, for the entry procedures' tests and the pictures.
  TReviewSession& Session() { return *FSession; }
  TTutorialBoard* Board() const { return FBoard; }
  TReviewPanel* Panel() const { return FPanel; }
  TReviewCard* Card() const { return FCard; }
  TReviewEvalBar* Bar() const { return FBar; }
  QWidget* Side() const { return FSide; }
  QWidget* BoardHost() const { return FBoardHost; }
  bool DeepPassScheduled() const;

  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TReviewForm(QWidget* parent, const std::shared_ptr<TMainThreadQueue>& queue, TDialogSeam* dialogs);
  void BuildContent();
  void Relayout();
  void PrepareView(int boardStyle, int pieceSet, TAlphaColor light, TAlphaColor dark, const std::string& white,
                   const std::string& black);
  void ApplyArt(int boardStyle, int pieceSet, TAlphaColor light, TAlphaColor dark);
  // The file actions (U_ReviewForm_Files.cpp).
  void OpenFile();
  void PasteFromClipboard();
  void SaveAnnotated();
  void HandleKey(QKeyEvent* event);
  void HandleAction(TReviewAction action);
  TReviewTheme CurrentTheme() const;
  void RestorePlacement();
  void SavePlacement();
  void PlaceCard();

  // What the session shows through.
  void ShowGame(const TReviewGame& game, int analysed, int total) override;
  void ShowPly(int ply) override;
  void SetCommentary(const std::string& text) override;
  void SetStatus(const std::string& text) override;
  void EnableActions(bool best, bool exportGame) override;
  void EnableBestLine(bool available) override;
  void SetLinePreview(bool active, int step, int total) override;
  TCommentTier Tier() const override;
  TLanguage Language() const override;
  void ShowPosition(const TBoard& board, const TMove& lastMove) override;
  void SetOverlays(const std::vector<TOverlayItem>& items) override;
  void SetInverted(bool inverted) override;
  void SetBarPoints(float points) override;
  void ShowCard(const TReviewCardText& card) override;
  void HideCard() override;

  QWidget* FSide;
  QWidget* FBoardHost;
  TTutorialBoard* FBoard = nullptr;
  TReviewEvalBar* FBar = nullptr;
  TReviewCard* FCard = nullptr;
  TReviewPanel* FPanel = nullptr;
  TDialogSeam* FDialogs;
  std::unique_ptr<TDialogSeam> FOwnDialogs;
  int FBoardStyle = 0;
  int FPieceSet = 0;
  TAlphaColor FLight = 0;
  TAlphaColor FDark = 0;
  std::unique_ptr<IReviewTimer> FDeepTimer;
  std::unique_ptr<TReviewSession> FSession;  // after the timer it uses
};
