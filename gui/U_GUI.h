// The main window, in which a person plays the engine on the drawn board,
// with the clocks and the move history in the sidebar. It is a thin view over
// the game controller: it shows the controller's board, forwards the mouse
// and the commands, and animates what the controller plays.
//
// Split by concern: U_GUI.cpp (creation, settings, layout, reveal,
// distraction-free mode, closing), U_GUI_Board.cpp (the board view: frame and
// coordinates, mouse, animations, sprite refinement, name plates),
// U_GUI_Game.cpp (the controller's events), U_GUI_Style.cpp (board styles
// and piece sets). Other units of the window add their own files.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "U_BoardRender.h"
#include "U_ChessTypes.h"
#include "U_DialogSeam.h"
#include "U_GUI_Geometry.h"
#include "U_JobWorker.h"
#include "U_Platform.h"
#include "U_ReviewServices.h"
#include "U_TimeControl.h"

class QKeyEvent;
class QTimer;
class QLabel;
class QAction;
class QMenu;
class TEngine;
class TMainThreadQueue;
class TComputerPlayer;
class TGameController;
class THistoryFrame;
class TClocksFrame;
class TTiledBackground;
class TPaintArea;
class TImageView;
class TFocusButton;
class TGUIForm;
struct TReviewRecord;
struct TPlayerNames;

// The board seen from Black.
extern bool GUIBoardFlipped;
// 0 Wooden, 1 Blue, 2 Marble, 3 Custom colours, 4 Ballpoint pen.
extern int GUIBoardStyle;
// 0..7.
extern int GUIPieceSet;
extern TAlphaColor GUICustomLight;
extern TAlphaColor GUICustomDark;
// The program's main window; null until it is created.
extern TGUIForm* GUIForm;

// What the window runs on. All must outlive the window.
struct TGUIServices {
  TEngine& Engine;
  TChessTimeControl& Clock;
  TMainThreadQueue& Queue;
  TComputerPlayer& Computer;
  // Null: the program's own boxes and file dialogs.
  TDialogSeam* Dialogs = nullptr;
  // The millisecond tick of the animations and the clock display; empty:
  // the platform's tick.
  TTickSource Tick;
  // Where the board, background and piece images come from; null: the
  // images compiled into the program.
  std::shared_ptr<const IBoardImageSource> Images;
};

// What the window shows of an engine match; the match runner keeps it.
struct TMatchView {
  uint64_t ProcessHandle = 0;  // 0: no match process held
  std::string OpponentName;
  int GameIndex = 0;
  std::string VessickEval;
  std::string OpponentEval;
  bool Finished = false;
  std::string LastOpponentName;
  int LastGameIndex = 0;
  int ClockPendingPly = -1;
  // Whether the held match process still runs; empty: it does.
  std::function<bool()> ProcessRuns;
};

class TGUIForm : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window hidden: it shows only after RevealAfterSplash.
  explicit TGUIForm(const TGUIServices& services);
  ~TGUIForm() override;

  void RevealAfterSplash();
  bool Revealed() const { return FRevealed; }
  void DrawAll();
  void RenderAtCurrentSize();
  void LayoutBoard();
  void ToggleDistractionFree(bool enable);
  bool DistractionFree() const { return FDistractionFree; }
  void ApplyBoardStyle(int style);
  void ApplyPieceSet(int set);
  void ShowPosition(const TBoard& board);
  // The board art and piece sheets of every look, the stored look's first:
  // what start-up prepares ahead. Board is empty for a generated board.
  struct TArtOrder {
    std::string Board, Sheet;
    std::vector<std::string> Boards, Sheets;
  };
  static TArtOrder ArtToPrepare();

  // Thin forwards to the controller.
  bool Busy() const;
  void ForceComputerMove(int side);
  void TakeBack();
  void GoForward();

  TGameController& Game() { return *FGame; }
  TEngine& Engine() { return FEngine; }
  TChessTimeControl& Clock() { return FClock; }
  TDialogSeam& Dialogs() { return *FDialogs; }
  uint64_t Now() const { return FTick(); }
  THistoryFrame* HistoryFrame() const { return FHistoryFrame; }
  TClocksFrame* ClocksFrame() const { return FClocksFrame; }
  TBoardRenderer& Renderer() { return FRenderer; }
  const TBoard& DisplayBoard() const { return GUIBoard; }
  // The board image in the board area, the area itself, and the drag image.
  QWidget* BoardImage() const;
  QWidget* BoardArea() const;
  QWidget* DragImage() const;
  QWidget* FocusButton() const;
  int BoardPixels() const { return FBoardPixels; }
  double LiftScale() const { return FLift; }
  TSquareSet IntroPending() const { return FIntroPending; }
  // The engine match the window follows, kept by the match runner.
  TMatchView Match;

  // Runs the action, showing any exception it raises in an information box
  // instead of letting it leave a slot or an event handler.
  void Guarded(const std::function<void()>& action);
  // Runs a settings write; a file that cannot be written leaves the values
  // in memory and is told once.
  void SaveSetting(const std::function<void()>& write);

  // The lesson and review windows, which the program sets before the reveal;
  // the review then chooses among a file's games through ChooseGame.
  void SetServices(const TWindowServices& services);
  const TWindowServices& Services() const { return FServices; }

  // The entries that open the lessons and the review (U_GUI_Review.cpp).
  void LearnClick();
  void ReviewCurrentGame();
  void OpenAnalysisBoard();
  // Reviews a game or position from a file, or from a PGN or FEN text.
  void AnalyseFile();
  void AnalyseText(const std::string& text);
  // The history frame's actions.
  void AnalyseGame();
  void ExportGame();
  // Asks before another window opens over a running game, and stops it on
  // Yes; True when the window may open. Nothing opens while a match runs.
  bool StopGameForTutorial(const std::string& what);
  // The 0-based index of the game the person picks, -1 when none.
  int ChooseGame(const std::vector<TPGNGame>& games);

  // The welcome tour (Help menu), and at the reveal when it has not been
  // shown yet; the program sets OnRevealed to it.
  void WelcomeTour();
  std::function<void()> OnRevealed;
  // Writes the help page and opens it with HelpOpener.
  void HelpCommand();
  std::string HelpOpener = "xdg-open";
  // Whether the splash still shows (sprites are refined only once it is gone).
  std::function<bool()> SplashVisible;
  // Entries other parts of the program provide, by name: "Engine match",
  // "Custom colours". A missing one says it is not built yet.
  std::map<std::string, std::function<void()>> Entries;
  // The New game dialog: sets both sides and whether a new game starts from
  // the values it is given; false when cancelled. The program hands it its
  // New game form; empty: New game and Change players do nothing.
  struct TNewGameChoice {
    bool WhiteIsComputer = false;
    bool BlackIsComputer = true;
    bool StartNewGame = true;
  };
  std::function<bool(TNewGameChoice&)> AskNewGame;

  // Commands of the menus and keys (U_GUI_Menus.cpp).
  void NewGameCommand();
  void ChangePlayersCommand();
  void StopGameCommand();
  // Stops the game without asking; the history says it was stopped.
  void StopGameNow();
  void SetStrength(int item);
  void ChooseTimeControl(int item);
  bool CanChangeTimeControl() const;
  void ApplyTimeControl(int item);
  // The ticks of the items in force; run after every command.
  void SyncChecks();
  QAction* MenuAction(const std::string& caption) const;
  int StrengthItem() const { return FStrengthItem; }
  int TimeItem() const { return FTimeItem; }

  void UpdateMatchPlates();
  // Whether the engine match's name plates show: a match process is held
  // and runs, with an opponent's name.
  bool MatchPlatesShown() const;
  void UpdateNavigation();
  void StopIntro();
  void IntroGlide();

 protected:
  void setVisible(bool visible) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Creation and layout (U_GUI.cpp).
  void BuildWidgets();
  // The board style and piece set the settings hold; no set: the first.
  struct TStoredLook {
    int BoardStyle = 0;
    std::optional<int> PieceSet;
  };
  static TStoredLook StoredLook();
  void ReadSettings();
  void LayoutContent();
  void LayoutSidebar();
  void RestoreWindowPlacement();
  void SaveWindowPlacement();
  void PositionFocusButton();
  void TellSettingsFailure(const std::string& reason);
  bool CloseQuery();

  // Board view (U_GUI_Board.cpp).
  void BindBoardView();
  void PaintBoardFrame(QPainter& painter);
  void DrawSquareAt(int square);
  void PresentBoard();
  void PaintCellEmpty(int square);
  double CellSize() const;
  TPointF CentreOf(int square) const;
  void PlaceImage(QWidget* image, TPointF at);
  void StartDrag(int piece, TPointF at);
  void StartLift(double to, int ms, bool drop);
  void BoardMouseDown(Qt::MouseButton button, QPointF at);
  void BoardMouseMove(QPointF at);
  void BoardMouseUp(Qt::MouseButton button, QPointF at);
  void LiftTick();
  void AnimateComputerMove(int from, int to, std::function<void()> done);
  void AnimationTick();
  void PieceCacheTick();
  void PrepareGlide(int square, TImageView* image);

  // Menus (U_GUI_Menus.cpp).
  void BuildMenus();
  QAction* AddCommand(QMenu* menu, const std::string& caption, std::function<void()> command, bool checkable = false);
  void RunEntry(const std::string& name);
  void ShowPopup(QPoint at);
  void WatchHelpOpeners();
  void NewGameWith(bool startNewGame);

  // The review and lesson entries (U_GUI_Review.cpp).
  TBoardArt BoardArt() const;
  // False, telling the person, when the window behind an entry is missing.
  bool ServiceBuilt(bool assigned);
  bool MatchProcessRuns() const;
  bool BuildReviewRecord(TReviewRecord& record) const;
  TPlayerNames ReviewPlayerNames() const;
  void ShowReview(const TReviewRecord& record, TReviewPreset preset, const TPlayerNames& names,
                  const std::string& result);
  void SetReviewFlipped(bool flipped);

  // The window's keys (U_GUI_Keys.cpp); true when the key is consumed.
  bool FormKeyDown(const QKeyEvent& event, QObject* receiver);

  // The controller's events (U_GUI_Game.cpp).
  void WireGame();
  void HandleGameFinished(const std::string& text);

  TEngine& FEngine;
  TChessTimeControl& FClock;
  TMainThreadQueue& FQueue;
  TTickSource FTick;
  std::unique_ptr<TDialogSeam> FOwnDialogs;
  TDialogSeam* FDialogs;
  std::shared_ptr<const IBoardImageSource> FImages;
  TBoardRenderer FRenderer;
  // Resamples the pen board at the board's size, below the usual priority.
  TJobWorker FPenBoardWorker;
  TWindowServices FServices;
  std::unique_ptr<TGameController> FGame;

  TTiledBackground* FBackground = nullptr;
  QWidget* FSidebar = nullptr;
  TClocksFrame* FClocksFrame = nullptr;
  THistoryFrame* FHistoryFrame = nullptr;
  TPaintArea* FBoardLayout = nullptr;
  TImageView* FBoardImage = nullptr;
  TImageView* FCurseur = nullptr;
  TImageView* FPartner = nullptr;
  QLabel* FBlackPlate = nullptr;
  QLabel* FWhitePlate = nullptr;
  TFocusButton* FFocusButton = nullptr;
  QTimer* FResizeTimer = nullptr;
  QTimer* FPieceCacheTimer = nullptr;
  QTimer* FAnimationTimer = nullptr;
  QTimer* FLiftTimer = nullptr;
  QTimer* FGameClockTimer = nullptr;
  QTimer* FHelpWatch = nullptr;
  // The help openers still running, with the page each was given.
  std::vector<std::pair<TProcessHandle, std::string>> FHelpOpeners;

  bool FRevealed = false;
  int FBoardPixels = 0;
  bool FLayoutPending = false;
  int FMovingPiece = 0;
  int FOrigin = 0;
  int FDestination = 0;
  uint64_t FAnimStart = 0;
  int FAnimDuration = 0;
  TPointF FAnimFrom, FAnimTo;
  int FAnimPiece = 0;
  std::function<void()> FAnimDone;
  double FLift = 1.0;
  double FLiftFrom = 1.0;
  double FLiftTo = 1.0;
  uint64_t FLiftStart = 0;
  int FLiftMs = 0;
  TPointF FLiftAt;
  TPointF FDropFrom, FDropTo;
  TPointF FPartnerFrom, FPartnerTo;
  bool FLiftDrop = false;
  TSquareSet FIntroPending = 0;
  int FIntroSquares[2] = {-1, -1};
  bool FDistractionFree = false;
  // The board was laid out with room for the match plates.
  bool FPlateRoom = false;
  bool FSettingsFailureTold = false;
  std::string FSettingsFailurePending;
  TBoard GUIBoard{};
  int FStrengthItem = 7;
  int FTimeItem = 0;
  QMenu* FPopup = nullptr;
  QMenu* FTimeMenu = nullptr;
  std::vector<QAction*> FBoardActions, FPieceActions, FStrengthActions, FTimeActions;
  QAction* FPonderAction = nullptr;
};
