/*
 * Builds the main window, lays out the board and the sidebar, draws the shown position, and
 * handles reveal and closing. A resize moves the widgets at once through LayoutContent and
 * LayoutBoard, while the costlier drawing waits for a timer that runs RenderAtCurrentSize and then
 * DrawAll. LayoutBoard leaves the board's size in FBoardPixels, so it has to run before a render.
 * DrawAll shows GUIBoard without the squares still marked in FIntroPending. Timer and widget
 * callbacks go through Guarded, so an exception becomes a message instead of reaching Qt.
 */
#include "U_GUI.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <filesystem>

#include "U_ClocksFrame.h"
#include "U_Engine.h"
#include "U_FormTheme.h"
#include "U_GUI_Settings.h"
#include "U_GUI_Widgets.h"
#include "U_GameController.h"
#include "U_HistoryFrame.h"
#include "U_PenBoardOrder.h"
#include "U_Platform.h"
#include "U_Settings.h"
#include "U_ProgramFiles.h"

bool GUIBoardFlipped = false;
int GUIBoardStyle = 0;
int GUIPieceSet = 0;
TAlphaColor GUICustomLight = 0xFFEEEED2;
TAlphaColor GUICustomDark = 0xFF769656;
TGUIForm* GUIForm = nullptr;

namespace {

// SidebarWidth includes both margins: 326 - 12 - 24 leaves 290 pixels for the clocks and the
// history.
constexpr int SidebarWidth = 326, SidebarLeft = 12, SidebarRight = 24;
constexpr int ClocksHeight = 100, ClocksGap = 12;
constexpr int MinWidth = 740, MinHeight = 460, DefaultWidth = 1100, DefaultHeight = 790;

// FTick is called without a check by Now, so an empty tick has to be replaced here.
TTickSource TickOrPlatform(TTickSource tick) {
  if (tick) return tick;
  return [] { return static_cast<uint64_t>(NowMs()); };
}

}  // namespace

// Members are initialised in the order the class declares them: FOwnDialogs has to precede
// FDialogs, which may point into it, and FImages has to precede FRenderer. The worker gets a
// shared_ptr with no owner that merely points at FQueue, so it does not keep the queue alive; the
// caller's queue must outlive the window.
TGUIForm::TGUIForm(const TGUIServices& services)
    : FEngine(services.Engine),
      FClock(services.Clock),
      FQueue(services.Queue),
      FTick(TickOrPlatform(services.Tick)),
      FOwnDialogs(services.Dialogs ? nullptr : std::make_unique<TQtDialogSeam>(this)),
      FDialogs(services.Dialogs ? services.Dialogs : FOwnDialogs.get()),
      FImages(services.Images ? services.Images : ResourceImageSource()),
      FRenderer(FImages),
      FPenBoardWorker(
          std::shared_ptr<TMainThreadQueue>(std::shared_ptr<TMainThreadQueue>{}, &FQueue), [] {},
          TJobWorker::TPriority::Background) {
  TraceLog("FormCreate begin");
  FRenderer.DeferPenBoard();
  setWindowTitle(QStringLiteral("The Vessick"));
  RestyleButtonStyle(this);
  GUIPieceSet = 0;
  BuildWidgets();
  TraceLog("renderer created");
  // The controller comes before WireGame and before anything that draws, because DrawAll reads its
  // history. The clock timer's callback uses it too, which is why that timer starts at the end of
  // the constructor.
  FGame = std::make_unique<TGameController>(FEngine, FClock, FQueue, services.Computer);
  WireGame();
  GUIBoard = FGame->Board;
  FEngine.OnSearchDebug = [](const std::string&) {};
  FEngine.OnPVUpdate = [](const std::string&, const std::string&) {};
  FEngine.OnStatus = [](const std::string&) {};
  BuildMenus();
  ReadSettings();
  FCurseur->hide();
  FHistoryFrame->ClearHistory();
  setMinimumSize(MinWidth, MinHeight);
  RestoreWindowPlacement();
  qApp->installEventFilter(this);
  FGameClockTimer->start();
  TraceLog("FormCreate end");
}

// The application filter and the engine callbacks are taken off first, then the controller is
// destroyed while the widgets and the renderer still exist. GUIForm is cleared only if it points
// to this window, so another window's entry stays.
TGUIForm::~TGUIForm() {
  if (FServices.SetReviewGameChooser) FServices.SetReviewGameChooser(nullptr);
  qApp->removeEventFilter(this);
  FGameClockTimer->stop();
  FEngine.OnSearchDebug = nullptr;
  FEngine.OnPVUpdate = nullptr;
  FEngine.OnStatus = nullptr;
  FGame.reset();
  if (GUIForm == this) GUIForm = nullptr;
}

// Qt parents own the widgets and timers made here; the members are plain pointers and must not be
// deleted by hand.
void TGUIForm::BuildWidgets() {
  FBackground = new TTiledBackground(this);
  setCentralWidget(FBackground);
  FBoardLayout = new TPaintArea(FBackground);
  FSidebar = new QWidget(FBackground);
  FClocksFrame = new TClocksFrame(FSidebar, FClock, FTick);
  FHistoryFrame = new THistoryFrame(FSidebar);
  FHistoryFrame->OnExport = [this] { Guarded([this] { ExportGame(); }); };
  FHistoryFrame->OnAnalyse = [this] { Guarded([this] { AnalyseGame(); }); };
  FBoardImage = new TImageView(FBoardLayout, true);
  FBoardImage->setGeometry(44, 24, 742, 742);
  FCurseur = new TImageView(FBoardLayout, false);
  FCurseur->resize(92, 92);
  FPartner = new TImageView(FBoardLayout, false);
  FPartner->hide();
  // Makes a hidden name plate. It lets the mouse through, so a plate lying over the board area
  // does not swallow clicks.
  const auto plate = [this](const char* style) {
    auto* label = new QLabel(FBoardLayout);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QString::fromLatin1(style));
    label->hide();
    return label;
  };
  FBlackPlate = plate("background: rgba(0,0,0,170); color: white;");
  FWhitePlate = plate("background: rgba(255,255,255,170); color: black;");
  FFocusButton = new TFocusButton(FBackground);
  FFocusButton->OnClick = [this] { Guarded([this] { ToggleDistractionFree(!FDistractionFree); }); };
  FFocusButton->hide();

  // The timers come back stopped; whoever needs one starts it.
  const auto timer = [this](int interval, bool singleShot, void (TGUIForm::*tick)()) {
    auto* t = new QTimer(this);
    t->setInterval(interval);
    t->setSingleShot(singleShot);
    connect(t, &QTimer::timeout, this, [this, tick] { Guarded([this, tick] { (this->*tick)(); }); });
    return t;
  };
  // Starting a running timer begins its wait again, so a series of resizes gives one render: with
  // resizes at 0, 100 and 200 ms the board is drawn at about 350 ms.
  FResizeTimer = timer(150, true, &TGUIForm::RenderAtCurrentSize);
  FPieceCacheTimer = timer(15, false, &TGUIForm::PieceCacheTick);
  FAnimationTimer = timer(15, false, &TGUIForm::AnimationTick);
  FLiftTimer = timer(15, false, &TGUIForm::LiftTick);
  FHelpWatch = timer(250, false, &TGUIForm::WatchHelpOpeners);
  FGameClockTimer = new QTimer(this);
  FGameClockTimer->setInterval(100);
  connect(FGameClockTimer, &QTimer::timeout, this, [this] { Guarded([this] { FGame->ClockTick(); }); });

  // FLayoutPending stays set until RenderAtCurrentSize runs, marking that the widgets have moved
  // but the picture still has the earlier size.
  FBackground->OnResize = [this] {
    Guarded([this] {
      LayoutContent();
      FLayoutPending = true;
      FResizeTimer->start();
    });
  };
  BindBoardView();
}

// BlueBoard matters only as the default for BoardStyle: true gives 1, false gives 0. With neither
// stored, style 1 and piece set 5 are looked up.
TGUIForm::TStoredLook TGUIForm::StoredLook() {
  const bool blue = ReadBoolSetting("BlueBoard", true);
  return {BoardStyleFromSetting(ReadIntegerSetting("BoardStyle", blue ? 1 : 0)),
          PieceSetFromSetting(ReadIntegerSetting("PieceSet", 5))};
}

// The colours are read before the style is applied, so a stored custom board starts with its own
// pair. A colour that does not parse leaves the built-in one, and a missing piece set leaves the
// constructor's set 0.
void TGUIForm::ReadSettings() {
  if (const auto light = ParseColourSetting(ReadStringSetting("CustomLight", ""))) GUICustomLight = *light;
  if (const auto dark = ParseColourSetting(ReadStringSetting("CustomDark", ""))) GUICustomDark = *dark;
  const TStoredLook look = StoredLook();
  ApplyBoardStyle(look.BoardStyle);
  if (look.PieceSet) ApplyPieceSet(*look.PieceSet);
}

// The inner try blocks also stop an exception from the message box itself. Whatever the action
// changed before it threw stays changed.
void TGUIForm::Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    try {
      FDialogs->Information(e.what());
    } catch (...) {}
  } catch (...) {
    try {
      FDialogs->Information("An unexpected error stopped this command.");
    } catch (...) {}
  }
}

void TGUIForm::SaveSetting(const std::function<void()>& write) {
  try {
    write();
  } catch (const std::exception& e) {
    TellSettingsFailure(e.what());
  }
}

// The flag is set before the box opens, so a second failure meanwhile opens no second box. Before
// the reveal the text is kept, and RevealAfterSplash shows it.
void TGUIForm::TellSettingsFailure(const std::string& reason) {
  if (FSettingsFailureTold) return;
  FSettingsFailureTold = true;
  const std::string text = "The settings file could not be written (" + reason +
                           "). The Vessick goes on with the current settings, but they will not be kept.";
  if (FRevealed)
    FDialogs->Information(text);
  else
    FSettingsFailurePending = text;
}

// Qt's show calls end up here, so a request to show the window before the reveal is dropped;
// hiding still passes.
void TGUIForm::setVisible(bool visible) {
  if (visible && !FRevealed) return;
  QMainWindow::setVisible(visible);
}

// FRevealed has to be set before show, or setVisible would ignore the call. The intro squares are
// marked before the first render, so the board appears without its pieces and IntroGlide brings
// them in 200 ms later.
void TGUIForm::RevealAfterSplash() {
  TraceLog("Reveal begin");
  FRevealed = true;
  FFocusButton->show();
  // Bit n stands for square n: a piece on square 5 sets the bit of value 32.
  for (int square = 0; square < 64; ++square)
    if (GUIBoard[square] != 0) FIntroPending |= TSquareSet{1} << square;
  show();
  LayoutBoard();
  TraceLog("layout done");
  RenderAtCurrentSize();
  TraceLog("Reveal end");
  QTimer::singleShot(200, this, [this] { Guarded([this] { IntroGlide(); }); });
  if (!FSettingsFailurePending.empty()) {
    // The lambda takes its own copy of the text, because the member is cleared right after.
    FQueue.Queue([this, text = FSettingsFailurePending] { Guarded([this, &text] { FDialogs->Information(text); }); });
    FSettingsFailurePending.clear();
  }
  if (!ReadBoolSetting("WelcomeTourShown", false) && OnRevealed)
    FQueue.Queue([this] {
      // The callback is tested again because it may have been cleared while the call was queued.
      Guarded([this] {
        if (OnRevealed) OnRevealed();
      });
    });
}

// At a width of 1100 the board area gets 774 and the sidebar starts there. In distraction-free
// mode the board area takes everything, and LayoutBoard places the sidebar beside the board image.
void TGUIForm::LayoutContent() {
  const int w = FBackground->width(), h = FBackground->height();
  if (FDistractionFree) {
    FBoardLayout->setGeometry(0, 0, w, h);
  } else {
    FBoardLayout->setGeometry(0, 0, std::max(0, w - SidebarWidth), h);
    FSidebar->setGeometry(w - SidebarWidth, 0, SidebarWidth, h);
  }
  PositionFocusButton();
  LayoutBoard();
}

// When PlaceBoard finds no placement, the earlier geometry and FBoardPixels stay. The sidebar
// follows the image, so it is laid out after it.
void TGUIForm::LayoutBoard() {
  const double scale = devicePixelRatioF();
  FPlateRoom = MatchPlatesShown();
  const auto placement =
      PlaceBoard(FBoardLayout->width(), FBoardLayout->height(), scale, FPlateRoom ? MatchPlateRoom : 0);
  if (placement) {
    FBoardPixels = placement->Pixels;
    const TRectF& r = placement->Image;
    FBoardImage->setGeometry(static_cast<int>(r.Left), static_cast<int>(r.Top), static_cast<int>(std::lround(r.Width)),
                             static_cast<int>(std::lround(r.Height)));
    if (FDistractionFree) {
      // QRect::right is the last column inside the rectangle, hence the 1: an image at 100 with
      // width 600 has right 699, and the sidebar starts at 700.
      const int x = FBoardLayout->x() + FBoardImage->geometry().right() + 1;
      FSidebar->setGeometry(x, FBoardLayout->y(), std::max(0, FBackground->width() - x), FBoardLayout->height());
      FSidebar->raise();
    }
  }
  LayoutSidebar();
  UpdateMatchPlates();
  PositionFocusButton();
  FBoardLayout->update();
}

// Lines the sidebar up with the top and bottom of the board image. With the image's top at 24, the
// history starts at 24 + 100 + 12 = 136. In distraction-free mode only the clocks are placed,
// since the history is hidden; a sidebar 200 wide gives them 176, starting at 12.
void TGUIForm::LayoutSidebar() {
  const QRect image = FBoardImage->geometry();
  const int top = image.top();
  const int bottom = std::max(0, FBoardLayout->height() - (image.top() + image.height()));
  const int left = FDistractionFree ? 0 : SidebarLeft, right = FDistractionFree ? 0 : SidebarRight;
  const int width = std::max(0, FSidebar->width() - left - right);
  if (FDistractionFree) {
    // Centred, and kept clear of the board on a narrow screen.
    const int clocksWidth =
        std::max(0, std::min(SidebarWidth - SidebarLeft - SidebarRight, FSidebar->width() - 2 * SidebarLeft));
    const int inner = FSidebar->height() - top - bottom;
    FClocksFrame->setGeometry((FSidebar->width() - clocksWidth) / 2, top + (inner - ClocksHeight) / 2, clocksWidth,
                              ClocksHeight);
    return;
  }
  FClocksFrame->setGeometry(left, top, width, ClocksHeight);
  const int historyTop = top + ClocksHeight + ClocksGap;
  FHistoryFrame->setGeometry(left, historyTop, width, std::max(0, FSidebar->height() - historyTop - bottom));
}

// FBoardPixels is 0 until a placement succeeds, so an early call ends here. The piece cache timer
// is stopped while the renderer changes size and restarted after the draw, so its ticks work for
// the new size.
void TGUIForm::RenderAtCurrentSize() {
  FLayoutPending = false;
  if (FBoardPixels < 64) return;
  FPieceCacheTimer->stop();
  FRenderer.SetBoardSize(FBoardPixels);
  DrawAll();
  FPieceCacheTimer->start();
  // The plain pen board shows until its picture resampled on the worker comes.
  OrderPenBoard(FPenBoardWorker, FRenderer, [this] { Guarded([this] { DrawAll(); }); });
}

void TGUIForm::DrawAll() {
  if (FRenderer.BoardSize() < 1) return;
  TraceLog("DrawAll begin " + std::to_string(FRenderer.BoardSize()));
  // Captured pieces are the difference between the first position and the shown one, so without a
  // set first position both lists are empty.
  const TBoard& first = FGame->History[0];
  if (!TGameController::IsSet(first)) {
    FHistoryFrame->SetCaptured({}, {}, GUIPieceSet);
  } else {
    FHistoryFrame->SetCaptured(CapturedPieces(first, GUIBoard, 1), CapturedPieces(first, GUIBoard, -1), GUIPieceSet);
  }
  // The intro squares are emptied in a copy; GUIBoard keeps the real position.
  TBoard shown = GUIBoard;
  for (int square = 0; square < 64; ++square)
    if (FIntroPending & (TSquareSet{1} << square)) shown[square] = 0;
  FRenderer.DrawBoard(shown, GUIBoardFlipped);
  PresentBoard();
  TraceLog("DrawAll presented");
  FBoardLayout->update();
}

// Changes only what the window shows; the controller's own board is not written.
void TGUIForm::ShowPosition(const TBoard& board) {
  GUIBoard = board;
  DrawAll();
}

// The flag changes before the window state does, because showFullScreen and showNormal can bring
// changeEvent, whose LayoutContent reads it. The render at the end spares the wait for the resize
// timer.
void TGUIForm::ToggleDistractionFree(bool enable) {
  if (enable == FDistractionFree) return;
  FDistractionFree = enable;
  menuBar()->setVisible(!enable);
  FHistoryFrame->setVisible(!enable);
  if (enable)
    showFullScreen();
  else
    showNormal();
  FFocusButton->SetCollapse(enable);
  LayoutContent();
  RenderAtCurrentSize();
}

// LayoutBoard raises the sidebar in distraction-free mode, so the button has to be raised again
// afterwards to stay on top.
void TGUIForm::PositionFocusButton() {
  FFocusButton->move(FBackground->width() - FFocusButton->width(), 0);
  FFocusButton->raise();
}

void TGUIForm::RestoreWindowPlacement() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, DefaultWidth, DefaultHeight);
  // The far edges are left plus width and top plus height, since QRect's right and bottom are one
  // less: a width of 1920 from 0 gives 1920, not 1919.
  const TScreenRect work{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
  const TWindowBounds bounds = LoadWindowBounds("GUI", work, MinWidth, MinHeight, DefaultWidth, DefaultHeight);
  resize(bounds.Width, bounds.Height);
  move(bounds.Left, bounds.Top);
  if (bounds.Maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

// Full-screen and minimised windows are skipped, so the bounds stored earlier stay. A maximised
// window stores its normal bounds plus the flag, which gives it a size to return to.
void TGUIForm::SaveWindowPlacement() {
  if (FDistractionFree || isMinimized()) return;
  const QRect normal = isMaximized() ? normalGeometry() : QRect(pos(), size());
  SaveSetting([&] {
    SaveWindowBounds("GUI", {normal.left(), normal.top(), normal.width(), normal.height(), isMaximized()});
  });
}

// After a false result the controller calls close once the search has ended, which comes back here
// through closeEvent. The clock is stopped under its lock because the computer player uses it from
// a search.
bool TGUIForm::CloseQuery() {
  // A search still running ends soon, aborted; the window closes then.
  if (!FGame->CloseQuery([this] { close(); })) return false;
  FGameClockTimer->stop();
  {
    std::lock_guard lock(FClock.Monitor());
    FClock.Stop();
  }
  SaveWindowPlacement();
  return true;
}

// If CloseQuery throws, canClose stays false and the window remains open. The explicit quit ends
// the event loop even if another window is still showing.
void TGUIForm::closeEvent(QCloseEvent* event) {
  bool canClose = false;
  Guarded([&] { canClose = CloseQuery(); });
  if (!canClose) {
    event->ignore();
    return;
  }
  event->accept();
  qApp->quit();
}

void TGUIForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) Guarded([this] { LayoutContent(); });
}

// These forwards need FGame, which exists from the constructor until the destructor resets it.
bool TGUIForm::Busy() const { return FGame->Busy(); }
void TGUIForm::ForceComputerMove(int side) { FGame->ForceComputerMove(side); }
void TGUIForm::TakeBack() { FGame->TakeBack(); }
void TGUIForm::GoForward() { FGame->GoForward(); }
QWidget* TGUIForm::BoardImage() const { return FBoardImage; }
QWidget* TGUIForm::BoardArea() const { return FBoardLayout; }
QWidget* TGUIForm::DragImage() const { return FCurseur; }
QWidget* TGUIForm::FocusButton() const { return FFocusButton; }
