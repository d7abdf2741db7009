/*
 * Builds the review window's widgets and carries traffic both ways between them and the review
 * session. A click, key or panel event goes through RunGuarded to the session, which answers
 * through the IReviewView overrides at the end, and these pass the result to the board, bar, card
 * or panel. The widgets are made first, then the deep pass's timer, then the session that uses
 * both. Geometry comes from ReviewFormLayout at each resize, and the window's placement is loaded
 * in the constructor and saved when the dialog is done.
 */
#include "U_ReviewForm.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "U_DialogSeam.h"
#include "U_QtMainThreadQueue.h"
#include "U_ReviewForm_Layout.h"
#include "U_ReviewPanel.h"
#include "U_Settings.h"
#include "U_TutorialBoard.h"

namespace {

// Starting a QTimer that is already running restarts it, so several Start calls less than 250 ms
// apart end in one tick, 250 ms after the last.
constexpr int DeepPassDelayMs = 250;
constexpr int MinWidth = 820, MinHeight = 520;
constexpr int DefaultWidth = 1220, DefaultHeight = 800;
constexpr int ReviewHashMegabytes = 64, LineHashMegabytes = 32;

// The deep pass's one-shot timer over a QTimer owned by the window.
class TQtReviewTimer : public IReviewTimer {
 public:
  TQtReviewTimer(QWidget* owner, std::function<void()> onTick) : FTimer(new QTimer(owner)) {
    FTimer->setSingleShot(true);
    FTimer->setInterval(DeepPassDelayMs);
    // With the owner as context object, Qt drops the connection when the window goes, so the
    // captured pointer is not used after that.
    QObject::connect(FTimer, &QTimer::timeout, owner,
                     [owner, onTick = std::move(onTick)] { RunGuarded(owner, onTick); });
  }
  void Start() override { FTimer->start(); }
  void Stop() override { FTimer->stop(); }
  bool Active() const override { return FTimer->isActive(); }

 private:
  QTimer* FTimer;
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TReviewForm::TReviewForm(QWidget* parent, std::unique_ptr<IReviewRunner> runner, TMakeReviewRunner makeLineRunner,
                         TDialogSeam* dialogs)
    : QDialog(parent), FSide(new QWidget(this)), FBoardHost(new QWidget(this)), FDialogs(dialogs) {
  if (!FDialogs) {
    FOwnDialogs = std::make_unique<TQtDialogSeam>(this);
    FDialogs = FOwnDialogs.get();
  }
  setWindowTitle("The Vessick - Game review");
  setMinimumSize(MinWidth, MinHeight);
  resize(DefaultWidth, DefaultHeight);
  BuildContent();
  RestorePlacement();
  // The session is given a reference to this timer, so the timer is made first. Its callback reads
  // FSession at the tick, not here, where the pointer is still empty.
  FDeepTimer = std::make_unique<TQtReviewTimer>(this, [this] { FSession->DeepTick(); });
  FSession = std::make_unique<TReviewSession>(static_cast<IReviewView&>(*this), std::move(runner), *FDeepTimer,
                                              std::move(makeLineRunner));
  // A hidden widget gets its resize event when it is shown, so the parts are placed here to have
  // their geometry before that.
  Relayout();
}

TReviewForm::TReviewForm(QWidget* parent, TDialogSeam* dialogs)
    : TReviewForm(parent, std::make_shared<TQtMainThreadQueue>(), dialogs) {}

// Both runners deliver over one queue. The lambda holds its own shared pointer to it, because the
// line runner may be made long after this constructor has returned.
TReviewForm::TReviewForm(QWidget* parent, const std::shared_ptr<TMainThreadQueue>& queue, TDialogSeam* dialogs)
    : TReviewForm(
          parent, MakeSessionRunner(ReviewHashMegabytes, queue),
          [queue] { return MakeSessionRunner(LineHashMegabytes, queue); }, dialogs) {}

TReviewForm::~TReviewForm() = default;

void TReviewForm::BuildContent() {
  FBoard = new TTutorialBoard(FBoardHost);
  FBoard->SetShowCoordinates(true);
  FBoard->SetInput(biNone);
  FBoard->OnSquareTouched = [this](int square) { RunGuarded(this, [&] { FSession->BoardSquareClicked(square); }); };
  FCard = new TReviewCard(FBoardHost);
  FCard->ApplyTheme(CurrentTheme());
  FBar = new TReviewEvalBar(FBoardHost);
  FPanel = new TReviewPanel(FSide);
  FPanel->SetOnSelect([this](int ply) { RunGuarded(this, [&] { FSession->GoToPly(ply); }); });
  FPanel->SetOnAction([this](TReviewAction action) { RunGuarded(this, [&] { HandleAction(action); }); });
  FPanel->SetOnOptionsChanged([this] { RunGuarded(this, [&] { FSession->OptionsChanged(); }); });
  // Every key reaches the window first, as the arrows drive the move list.
  for (QWidget* child : findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
  // findChildren walks the whole tree, so the panel's buttons and combo box lost their focus too,
  // but it finds just the widgets that exist now: one added later would keep its own policy and
  // could take the arrow keys.
  setFocusPolicy(Qt::StrongFocus);
}

TReviewTheme TReviewForm::CurrentTheme() const { return IsDarkStyle(this) ? DarkReviewTheme() : LightReviewTheme(); }

// The panel's rectangle is relative to FSide, those of the bar and board to FBoardHost. A hidden
// card can wait, as ShowCard places it before showing it.
void TReviewForm::Relayout() {
  const TReviewFormLayout layout = ReviewFormLayout(width(), height());
  FSide->setGeometry(layout.Side);
  FPanel->setGeometry(layout.Panel);
  FBoardHost->setGeometry(layout.BoardHost);
  FBar->setGeometry(layout.Bar);
  FBoard->setGeometry(layout.Board);
  if (FCard->isVisible()) PlaceCard();
}

void TReviewForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Relayout();
}

void TReviewForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(CurrentTheme().Dark ? 0xFF202124 : 0xFFF2EFE8));
}

// The four values are kept because LoadFromText, which is given a text and no art, passes them
// back to PrepareView for the new game.
void TReviewForm::ApplyArt(int boardStyle, int pieceSet, TAlphaColor light, TAlphaColor dark) {
  FBoardStyle = boardStyle;
  FPieceSet = pieceSet;
  FLight = light;
  FDark = dark;
  FBoard->SetArt(boardStyle, pieceSet, light, dark);
  FPanel->ApplyTheme(CurrentTheme());
  FPanel->SetPieceSet(pieceSet);
}

void TReviewForm::Prepare(int boardStyle, int pieceSet, TAlphaColor light, TAlphaColor dark, const TBoard& startBoard,
                          int startSide, const std::vector<TMove>& moves, TReviewPreset preset,
                          const std::string& white, const std::string& black, const std::string& outcome,
                          const std::vector<TMoveClock>& clocks, int startNumber) {
  PrepareView(boardStyle, pieceSet, light, dark, white, black);
  TReviewGameInput input;
  input.StartBoard = startBoard;
  input.StartSide = static_cast<int8_t>(startSide);
  input.StartNumber = startNumber;
  input.Moves = moves;
  input.Clocks = clocks;
  FSession->Prepare(input, preset, white, black, outcome);
}

void TReviewForm::PrepareView(int boardStyle, int pieceSet, TAlphaColor light, TAlphaColor dark,
                              const std::string& white, const std::string& black) {
  ApplyArt(boardStyle, pieceSet, light, dark);
  FPanel->SetPlayers(white, black);
  Relayout();
}

void TReviewForm::Reopen(int boardStyle, int pieceSet, TAlphaColor light, TAlphaColor dark) {
  ApplyArt(boardStyle, pieceSet, light, dark);
  FSession->Reopen();
}

void TReviewForm::PauseAnalysis() {
  if (isVisible()) return;
  FSession->PauseAnalysis();
}

bool TReviewForm::HoldsGame() const { return FSession->HoldsGame(); }

bool TReviewForm::HoldsThisGame(const TBoard& startBoard, int startSide, const std::vector<TMove>& moves) const {
  return FSession->HoldsThisGame(startBoard, startSide, moves);
}

void TReviewForm::SetPlayers(const std::string& white, const std::string& black, const std::string& outcome) {
  FPanel->SetPlayers(white, black);
  FSession->SetPlayers(white, black, outcome);
}

std::string TReviewForm::ExportPGN(const TPGNTags& tags) const { return FSession->ExportPGN(tags); }
TPGNTags TReviewForm::SaveTags() const { return FSession->SaveTags(); }
std::string TReviewForm::StatusText() const { return FPanel->StatusText().toStdString(); }
bool TReviewForm::CardVisible() const { return FSession->CardVisible(); }
int TReviewForm::CardSquare() const { return FSession->CardSquare(); }
int TReviewForm::SelectedPly() const { return FPanel->Selected(); }
void TReviewForm::FlipBoard() { FSession->FlipBoard(); }
bool TReviewForm::BoardInverted() const { return FBoard->Inverted(); }
bool TReviewForm::DeepPassScheduled() const { return FDeepTimer->Active(); }

// QDialog's own handler is not called, so its built-in Escape and Enter behaviour does not apply
// and HandleKey decides alone.
void TReviewForm::keyPressEvent(QKeyEvent* event) {
  RunGuarded(this, [&] { HandleKey(event); });
}

void TReviewForm::HandleKey(QKeyEvent* event) {
  switch (ReviewKeyCommand(event->key(), event->modifiers())) {
    case kcEscape:
      if (FSession->Escape()) close();
      return;
    case kcFlip: FSession->FlipBoard(); return;
    case kcPaste: PasteFromClipboard(); return;
    case kcPanel: break;
  }
  // Read before the panel sees the key, because the key may raise a line action that ends the
  // preview. Asked afterwards, LineActive() could be false, and the key that left the line would
  // also be taken for a move in the game.
  const bool exploring = FSession->LineActive();
  if (!FPanel->HandleKey(ReviewKeyCode(event->key()))) {
    event->ignore();
    return;
  }
  if (!exploring) FSession->GoToPly(FPanel->Selected());
}

// Line steps run from 0 to LineLength(), so a line of 5 moves has six stops: First goes to 0, Last
// to 5, and Back from 3 goes to 2. Forward is left to the session, which knows what follows the
// last step.
void TReviewForm::HandleAction(TReviewAction action) {
  TReviewSession& session = *FSession;
  switch (action) {
    case raShowBest: session.ShowBestMove(); break;
    case raFlip: session.FlipBoard(); break;
    case raExport: SaveAnnotated(); break;
    case raLoad: OpenFile(); break;
    case raShowLine: session.StartBestLine(); break;
    case raLineFirst: session.ShowLineStep(0); break;
    case raLineBack: session.ShowLineStep(session.LineStep() - 1); break;
    case raLineForward: session.LineForward(); break;
    case raLineLast: session.ShowLineStep(session.LineLength()); break;
    case raLineDone: session.EndLinePreview(); break;
    case raClose: close(); break;
  }
}

// Closing by button, key or title bar comes here, since QDialog turns a close into a rejection.
// The window is kept for later use, so an open line preview is ended now, and the placement is
// read before QDialog::done hides the window.
void TReviewForm::done(int result) {
  RunGuarded(this, [&] {
    FSession->EndLinePreview();
    SavePlacement();
  });
  QDialog::done(result);
}

void TReviewForm::RestorePlacement() {
  const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, DefaultWidth, DefaultHeight);
  // QRect's right() and bottom() name the last pixel inside, so 1 is added to get the edge beyond:
  // an area that starts at 0 and is 1920 wide has right() 1919 and gives 1920.
  const TScreenRect work{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
  const TWindowBounds bounds = LoadWindowBounds("Review", work, MinWidth, MinHeight, DefaultWidth, DefaultHeight);
  // The geometry is set in the normal state and the window maximised afterwards, so that leaving
  // the maximised state has these bounds to return to.
  setWindowState(Qt::WindowNoState);
  setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
  if (bounds.Maximised) setWindowState(Qt::WindowMaximized);
}

void TReviewForm::SavePlacement() {
  if (isMinimized()) return;
  // For a maximised window the bounds beneath are stored beside the flag, so both can be restored.
  const QRect normal = isMaximized() ? normalGeometry() : geometry();
  SaveWindowBounds("Review", {normal.left(), normal.top(), normal.width(), normal.height(), isMaximized()});
}

void TReviewForm::PlaceCard() {
  const QRect frame = CardFrame(FBoardHost->width());
  FCard->resize(frame.width(), FCard->height());
  FCard->move(frame.left(), CardTop(FBoardHost->height(), FCard->height()));
}

// ---------------------------------------------------------------------------
// What the session shows through.

void TReviewForm::ShowGame(const TReviewGame& game, int analysed, int total) { FPanel->SetGame(game, analysed, total); }
// Moves the panel's selection without raising its select callback, so the session's own move does
// not come back to it as a click.
void TReviewForm::ShowPly(int ply) { FPanel->ShowPly(ply); }
void TReviewForm::SetCommentary(const std::string& text) { FPanel->SetCommentary(text, ""); }
void TReviewForm::SetStatus(const std::string& text) { FPanel->SetStatus(Q(text)); }
void TReviewForm::EnableActions(bool best, bool exportGame) { FPanel->EnableActions(best, exportGame); }
void TReviewForm::EnableBestLine(bool available) { FPanel->EnableBestLine(available); }
void TReviewForm::SetLinePreview(bool active, int step, int total) { FPanel->SetLinePreview(active, step, total); }
TCommentTier TReviewForm::Tier() const { return FPanel->Tier(); }
TLanguage TReviewForm::Language() const { return FPanel->Language(); }
void TReviewForm::ShowPosition(const TBoard& board, const TMove& lastMove) {
  FBoard->SetPosition(board, lastMove, false);
}
void TReviewForm::SetOverlays(const std::vector<TOverlayItem>& items) { FBoard->SetOverlays(items); }

void TReviewForm::SetInverted(bool inverted) {
  FBoard->SetInverted(inverted);
  FBar->SetInverted(inverted);
}

void TReviewForm::SetBarPoints(float points) { FBar->SetPoints(points); }

// The width is set before the content and PlaceCard runs after it, because it reads the card's
// height as it stands then. The card shares its parent with the board and bar, so raise() puts it
// above them.
void TReviewForm::ShowCard(const TReviewCardText& card) {
  FCard->setGeometry(CardFrame(FBoardHost->width()));
  FCard->SetContent(Q(card.Title), card.Kind, card.Body);
  PlaceCard();
  FCard->show();
  FCard->raise();
}

void TReviewForm::HideCard() { FCard->hide(); }
