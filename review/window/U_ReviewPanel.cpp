/*
 * Builds the review panel in two halves, a scrolling column (player cards, graph, move list,
 * legend, key moments) and a fixed footer (commentary, buttons, status), and keeps them in step. A
 * pick in the graph, list or key moments goes through Pick, which moves both selections and then
 * tells the owner; ShowPly moves them without telling. FGame is the copy from which the cards,
 * legend and key moments are filled. FLinePreview switches the footer's layout and turns
 * navigation keys from moves in the list into line actions.
 */
#include "U_ReviewPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "U_Settings.h"
#include "U_TutorialWidgets.h"

// A plain part of the panel whose painting, resizing and presses the panel
// supplies.
class TPanelPart : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void(QPainter&)> OnPaint;
  std::function<void()> OnResize;
  std::function<void(QMouseEvent*)> OnPress;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!OnPaint) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    OnPaint(painter);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (OnResize) OnResize();
  }
  void mousePressEvent(QMouseEvent* event) override {
    // QWidget's handler marks the press as ignored, so it travels on to the parent as well. FNav
    // has no OnPress, so a press on the fold button inside it is handled once.
    QWidget::mousePressEvent(event);
    if (OnPress) OnPress(event);
  }
};

namespace {

constexpr const char* FoldSetting = "ReviewMoveListFolded";
constexpr const char* TierHint =
    "Click to change how much the commentary says.\n\nOne bar: plain language, no numbers.\n"
    "Two bars: the evaluation, and what was better.\nThree bars: the engine's line and the score behind it.";

QString Q(const std::string& text) { return QString::fromStdString(text); }

void Place(QWidget* widget, const QRectF& rect) { widget->setGeometry(rect.toRect()); }

// A name of blanks alone becomes empty here, and RetitleCards then falls back to White or Black.
std::string Trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

}  // namespace

TReviewPanel::TReviewPanel(QWidget* parent) : QWidget(parent) {
  BuildScroll();
  BuildFooter();
  ApplyTheme(FTheme);
}

void TReviewPanel::BuildScroll() {
  FScroll = new QScrollArea(this);
  FScroll->setWidgetResizable(true);
  FScroll->setFrameShape(QFrame::NoFrame);
  FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const auto add = [column](QWidget* widget, int bottom) {
    column->addWidget(widget);
    column->addSpacing(bottom);
  };
  FWhiteCard = new TReviewSummaryCard(content);
  FBlackCard = new TReviewSummaryCard(content);
  add(FWhiteCard, 4);
  add(FBlackCard, 8);
  FGraph = new TReviewGraph(content);
  FGraph->setFixedHeight(100);
  FGraph->SetOnSelect([this](int ply) { Pick(ply); });
  add(FGraph, 8);
  // ApplyFold, a few lines on, needs the fold button that BuildNav makes as well as the list.
  BuildNav(content);
  add(FNav, 8);
  FList = new TReviewMoveList(content);
  FList->SetOnSelect([this](int ply) { Pick(ply); });
  FListFolded = ReadBoolSetting(FoldSetting, false);
  ApplyFold();
  add(FList, 8);
  FLegend = new TReviewLegend(content);
  add(FLegend, 8);
  FMoments = new TPanelPart(content);
  FMoments->setFixedHeight(96);
  FMoments->OnPaint = [this](QPainter& painter) { PaintMoments(painter); };
  FMoments->OnPress = [this](QMouseEvent* event) { RunGuarded(this, [&] { PressMoments(event->position().y()); }); };
  add(FMoments, 8);
  column->addStretch(1);
  // The column is filled before this call because a scroll area needs the layout in place when it
  // takes the widget.
  FScroll->setWidget(content);
}

void TReviewPanel::BuildNav(QWidget* content) {
  FNav = new TPanelPart(content);
  FNav->setFixedHeight(24);
  const struct {
    const char* Caption;
    uint16_t Key;
  } buttons[] = {{"|<", rkHome}, {"<", rkLeft}, {">", rkRight}, {">|", rkEnd}};
  for (int i = 0; i < 4; ++i) {
    FNavButtons[i] = new QPushButton(buttons[i].Caption, FNav);
    // The buttons send the same key codes as the keyboard, so a click and a key take one path
    // through HandleKey. The code is captured by value, as the table ends with this function.
    const uint16_t key = buttons[i].Key;
    QObject::connect(FNavButtons[i], &QPushButton::clicked, this,
                     [this, key] { RunGuarded(this, [&] { NavClicked(key); }); });
  }
  FFoldButton = new TPanelPart(FNav);
  FFoldButton->setCursor(Qt::PointingHandCursor);
  FFoldButton->OnPaint = [this](QPainter& painter) {
    DrawFoldChevron(painter, QRectF(FFoldButton->rect()).center(), FListFolded, FTheme.DimText);
  };
  FFoldButton->OnPress = [this](QMouseEvent*) { RunGuarded(this, [this] { ToggleFold(); }); };
  FNav->OnResize = [this] { LayOutNav(); };
}

QPushButton* TReviewPanel::ActionButton(QWidget* parent, const QString& caption, TReviewAction action) {
  auto* button = new QPushButton(caption, parent);
  button->setCursor(Qt::PointingHandCursor);
  QObject::connect(button, &QPushButton::clicked, this,
                   [this, action] { RunGuarded(this, [&] { RaiseAction(action); }); });
  return button;
}

void TReviewPanel::BuildFooter() {
  FFooter = new TPanelPart(this);
  FRow = new QWidget(FFooter);
  FLanguageBox = new QComboBox(FRow);
  FLanguageBox->addItems({"English", "Francais"});
  FLanguageBox->setGeometry(8, 0, 110, 28);
  FLanguageBox->hide();
  // Connected after addItems, which selects the first entry and would otherwise raise a change
  // while the footer is half built.
  QObject::connect(FLanguageBox, &QComboBox::currentIndexChanged, this,
                   [this] { RunGuarded(this, [this] { OptionsChanged(); }); });

  FButtons = new TPanelPart(FFooter);
  FBestButton = ActionButton(FButtons, "Show best move", raShowBest);
  FLineButton = ActionButton(FButtons, "Show best line", raShowLine);
  FLineButton->setToolTip("Explore the best alternative to the selected move.");
  FFlipButton = ActionButton(FButtons, "Flip board", raFlip);
  FFlipButton->setToolTip("Turns the board round. F does the same.");
  FExportButton = ActionButton(FButtons, "Save annotated PGN", raExport);
  FButtons->OnResize = [this] {
    const auto rects = ActionButtonRects(FButtons->width());
    // The order must match that of ActionButtonRects, since button i takes rectangle i.
    QPushButton* buttons[] = {FBestButton, FLineButton, FFlipButton, FExportButton};
    for (int i = 0; i < 4; ++i) Place(buttons[i], rects[i]);
  };

  FCommentFrame = new TPanelPart(FFooter);
  FCommentFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
  FCommentFrame->OnPaint = [this](QPainter& painter) { PaintCard(painter, FCommentFrame->rect(), FTheme); };
  FCommentBox = new QScrollArea(FFooter);
  FCommentBox->setFrameShape(QFrame::NoFrame);
  FCommentBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FCommentBox->setWidgetResizable(true);
  FCommentBox->viewport()->setAutoFillBackground(false);
  FComment = new TMarkupView;
  FComment->SetFontSize(14);
  FCommentBox->setWidget(FComment);
  // setWidget turns this property on, so it has to be cleared after that call.
  FComment->setAutoFillBackground(false);  // the commentary lies on the frame's card colour
  FTierButton = new TReviewTierButton(FFooter);
  FTierButton->setToolTip(TierHint);
  FTierButton->SetBars(FTier + 1);
  // Each pick moves one tier up and wraps: from tier 2, (2 + 1) % 3 gives 0, which shows one bar.
  FTierButton->SetOnPick([this] { SetTier(static_cast<TCommentTier>((FTier + 1) % 3)); });

  FProgress = new QProgressBar(FFooter);
  FProgress->setTextVisible(false);
  FProgress->hide();
  FLoadButton = ActionButton(FFooter, "Open a PGN or FEN...", raLoad);
  FCloseButton = ActionButton(FFooter, "Close", raClose);
  FStatus = new QLabel(FFooter);
  QFont font = FStatus->font();
  font.setPixelSize(12);
  FStatus->setFont(font);

  FLineNav = new QWidget(FFooter);
  FLineLabel = new QLabel(FLineNav);
  FLineBack = ActionButton(FLineNav, "Back", raLineBack);
  FLineForward = ActionButton(FLineNav, "Forward", raLineForward);
  FLineDone = ActionButton(FLineNav, "Return to game", raLineDone);
  FLineNav->hide();
  // Set last, when every widget that LayOutFooter places exists.
  FFooter->OnResize = [this] { LayOutFooter(); };
}

void TReviewPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOutParts();
}

// The footer takes the height it needs and the scroll area gets the rest, less a gap of 8: at a
// panel height of 768 with a footer of 300, that is 460. A panel too low for its footer leaves the
// scroll area 0 rather than a negative height.
void TReviewPanel::LayOutParts() {
  const int footer = static_cast<int>(FooterHeight(FLinePreview));
  FFooter->setGeometry(0, height() - footer, width(), footer);
  FScroll->setGeometry(0, 0, width(), std::max(0, height() - footer - 8));
}

void TReviewPanel::LayOutFooter() {
  const TFooterLayout f = FooterLayout(FFooter->width(), FLinePreview, FLanguageBox->isVisible());
  Place(FLineNav, f.LineBar);
  Place(FLineLabel, f.LineLabel);
  Place(FLineBack, f.LineBack);
  Place(FLineForward, f.LineForward);
  Place(FLineDone, f.LineDone);
  Place(FCommentFrame, f.CommentFrame);
  Place(FTierButton, f.TierButton);
  Place(FCommentBox, f.CommentBox);
  Place(FButtons, f.Buttons);
  Place(FStatus, f.Status);
  // The status text is cut to the label's width, so it is worked out again once the label has its
  // new size.
  ShowStatus();
  Place(FRow, f.LanguageRow);
  Place(FProgress, f.Progress);
  Place(FLoadButton, f.Open);
  Place(FCloseButton, f.Close);
}

void TReviewPanel::LayOutNav() {
  const TNavLayout nav = NavLayout(FNav->width(), FNav->height());
  Place(FFoldButton, nav.Chevron);
  for (int i = 0; i < 4; ++i) {
    FNavButtons[i]->setVisible(nav.ButtonsShown);
    if (nav.ButtonsShown) Place(FNavButtons[i], nav.Buttons[i]);
  }
}

QWidget* TReviewPanel::Moments() const { return FMoments; }
QWidget* TReviewPanel::Footer() const { return FFooter; }
QWidget* TReviewPanel::LineBar() const { return FLineNav; }
QWidget* TReviewPanel::FoldButton() const { return FFoldButton; }

// Compares the caption shown at the moment, so the Forward button is found under whatever
// SetLinePreview last gave it. Null when nothing matches.
QPushButton* TReviewPanel::Button(const QString& caption) const {
  for (QPushButton* button : findChildren<QPushButton*>())
    if (button->text() == caption) return button;
  return nullptr;
}

TLanguage TReviewPanel::Language() const { return FLanguageBox->currentIndex() == 1 ? lgFrench : lgEnglish; }

void TReviewPanel::SetGame(const TReviewGame& game, int analysed, int total) {
  // Copied first, as the cards, legend and key moments below read FGame, not the argument.
  FGame = game;
  // QProgressBar treats a range of 0 to 0 as a busy indicator, so a total of 0 becomes a range of
  // 0 to 1.
  FProgress->setRange(0, std::max(total, 1));
  FProgress->setValue(analysed);
  // Shown while work remains: 12 of 40 shows the bar, 40 of 40 and a total of 0 hide it.
  FProgress->setVisible(total > 0 && analysed < total);
  FWhiteCard->SetShowAccuracy(FTier != ctNovice);
  FBlackCard->SetShowAccuracy(FTier != ctNovice);
  RetitleCards();
  FGraph->SetMoves(FGame.Moves);
  FList->SetMoves(FGame.Moves);
  RebuildLegend();
  FillMoments();
  SetStatus(Q(ReviewStatusText(analysed, total)));
  FMoments->update();
}

void TReviewPanel::RetitleCards() {
  FWhiteCard->SetSummary(Q(FWhiteName.empty() ? "White" : FWhiteName), FGame.White);
  FBlackCard->SetSummary(Q(FBlackName.empty() ? "Black" : FBlackName), FGame.Black);
}

// FMomentsText and FMomentPlies run in parallel: the row pressed in one gives the ply in the
// other. A moment whose ply lies outside the game is skipped in both, which keeps them aligned.
void TReviewPanel::FillMoments() {
  FMomentsText.clear();
  FMomentPlies.clear();
  const int count = static_cast<int>(FGame.Moves.size());
  for (const TReviewKeyMoment& moment : FGame.KeyMoments) {
    if (moment.Ply < 0 || moment.Ply >= count) continue;
    const TReviewMove& move = FGame.Moves[moment.Ply];
    const std::string row = moment.Kind == kkSwing
                                ? SwingMomentText(MoveNumberOf(move), move.Side, move.SAN,
                                                  ClassName(Language(), move.Classification), moment.Swing)
                                : NoteMomentText(MoveNumberOf(move), move.Side, move.SAN,
                                                 KeyMomentNote(Language(), moment.Kind, moment.Side));
    FMomentPlies.push_back(moment.Ply);
    FMomentsText.push_back(Q(row));
  }
}

void TReviewPanel::RebuildLegend() {
  std::vector<TMoveClass> kinds;
  std::vector<QString> titles, meanings;
  // Walks the class values in order, so it relies on mcBook to mcBlunder being consecutive, and
  // lists only classes that some move has.
  for (int kind = mcBook; kind <= mcBlunder; ++kind) {
    const bool present = std::any_of(FGame.Moves.begin(), FGame.Moves.end(),
                                     [kind](const TReviewMove& move) { return move.Classification == kind; });
    if (!present) continue;
    kinds.push_back(static_cast<TMoveClass>(kind));
    titles.push_back(Q(ClassName(Language(), static_cast<TMoveClass>(kind))));
    meanings.push_back(Q(ClassPhrase(Language(), static_cast<TMoveClass>(kind))));
  }
  const char* heading = Language() == lgFrench ? "Ce que disent les icones" : "What the icons mean";
  FLegend->SetEntries(heading, std::move(kinds), std::move(titles), std::move(meanings));
}

void TReviewPanel::PaintMoments(QPainter& painter) {
  const double w = FMoments->width();
  PaintCard(painter, FMoments->rect(), FTheme);
  SetFontSize(painter, 12);
  if (FMomentsText.empty()) {
    DrawTextIn(painter, QRectF(QPointF(10, 6), QPointF(w - 10, 26)), "no key moments", Qt::AlignLeft | Qt::AlignVCenter,
               FTheme.DimText);
    return;
  }
  // Row i takes the band from 4 + 20i to 24 + 20i, so row 2 spans 44 to 64. MomentRowAt has to use
  // the same bands for a press to hit the row drawn there.
  const int rows = MomentRowsThatFit(FMoments->height(), static_cast<int>(FMomentsText.size()));
  for (int i = 0; i < rows; ++i)
    DrawTextIn(painter, QRectF(QPointF(10, 4 + 20.0 * i), QPointF(w - 10, 24 + 20.0 * i)), FMomentsText[i],
               Qt::AlignLeft | Qt::AlignVCenter, FTheme.Text);
}

void TReviewPanel::PressMoments(double y) {
  const int row = MomentRowAt(y, static_cast<int>(FMomentPlies.size()));
  if (row >= 0) Pick(FMomentPlies[row]);
}

// The graph follows what the list reports as selected, not ply itself, so the two agree even if
// the list settles on another row.
void TReviewPanel::ShowPly(int ply) {
  FList->Select(ply);
  FGraph->Select(FList->Selected());
}

void TReviewPanel::Pick(int ply) {
  ShowPly(ply);
  if (FOnSelect) FOnSelect(ply);
}

void TReviewPanel::RaiseAction(TReviewAction action) {
  if (FOnAction) FOnAction(action);
}

// On a key press the window reports the new ply itself after HandleKey; a click ends here, so
// FOnSelect is called from here. During a line preview HandleKey has already raised any action,
// and the game's ply is left alone.
void TReviewPanel::NavClicked(uint16_t key) {
  if (HandleKey(key) && !FLinePreview && FOnSelect) FOnSelect(Selected());
}

// Returns whether the key was used and leaves reporting the new ply to the caller. In a line
// preview the list is bypassed, and a key without a line action counts as unused.
bool TReviewPanel::HandleKey(uint16_t key) {
  if (FLinePreview) {
    const std::optional<TReviewAction> action = LineActionOfKey(key);
    if (!action) return false;
    RaiseAction(*action);
    return true;
  }
  const bool used = FList->HandleKey(key);
  if (used) FGraph->Select(FList->Selected());
  return used;
}

void TReviewPanel::ToggleFold() {
  FListFolded = !FListFolded;
  WriteBoolSetting(FoldSetting, FListFolded);
  ApplyFold();
}

void TReviewPanel::ApplyFold() {
  FList->setFixedHeight(static_cast<int>(FListFolded ? FList->HeightForRows(2) : 200));
  FFoldButton->setToolTip(FListFolded ? "Show the whole move list." : "Fold the move list to two lines.");
  FFoldButton->update();
}

void TReviewPanel::SetTier(TCommentTier value) {
  // Without this test a repeated value would rebuild the legend and call the owner for nothing.
  if (value == FTier) return;
  FTier = value;
  FTierButton->SetBars(FTier + 1);
  OptionsChanged();
}

void TReviewPanel::OptionsChanged() {
  for (TReviewSummaryCard* card : {FWhiteCard, FBlackCard}) {
    card->SetShowAccuracy(FTier != ctNovice);
    card->update();
  }
  RebuildLegend();
  // Called once the panel's own parts are current; the owner can read the new choice back through
  // Tier() and Language().
  if (FOnOptionsChanged) FOnOptionsChanged();
}

void TReviewPanel::SetCommentary(const std::string& text, const std::string& legend) {
  FComment->SetMarkup(CommentaryMarkup(text, legend));
  FComment->update();
}

// FStatusText keeps the whole text while the label may hold a shortened one, so a wider label can
// show more of it later.
void TReviewPanel::SetStatus(const QString& text) {
  FStatusText = text;
  ShowStatus();
}

// The line has room for one row: a longer text (a parser's message) ends in
// "..." and is shown whole in the label's tooltip.
void TReviewPanel::ShowStatus() {
  const QString shown = FStatus->fontMetrics().elidedText(FStatusText, Qt::ElideRight, FStatus->width());
  FStatus->setText(shown);
  FStatus->setToolTip(shown == FStatusText ? QString() : FStatusText);
}

QString TReviewPanel::StatusText() const { return FStatusText; }

void TReviewPanel::SetPlayers(const std::string& white, const std::string& black) {
  FWhiteName = Trimmed(white);
  FBlackName = Trimmed(black);
  RetitleCards();
}

void TReviewPanel::ApplyTheme(const TReviewTheme& theme) {
  FTheme = theme;
  FWhiteCard->SetTheme(theme);
  FBlackCard->SetTheme(theme);
  FGraph->SetTheme(theme);
  FList->SetTheme(theme);
  FLegend->SetTheme(theme);
  FTierButton->SetTheme(theme);
  FComment->SetColor(theme.Text);
  FComment->Accent = ClassColour(mcBest, theme);
  QPalette palette = FStatus->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(theme.DimText));
  FStatus->setPalette(palette);
  FLineLabel->setPalette(palette);
  FTierButton->update();
  FFoldButton->update();
  update();
  for (QWidget* part : std::initializer_list<QWidget*>{FWhiteCard, FBlackCard, FGraph, FList, FLegend, FMoments,
                                                       FCommentFrame, FComment})
    part->update();
}

void TReviewPanel::SetPieceSet(int index) {
  FGraph->SetPieceSet(index);
  FGraph->update();
}

void TReviewPanel::EnableActions(bool best, bool exportGame) {
  FBestButton->setEnabled(best);
  FExportButton->setEnabled(exportGame);
}

void TReviewPanel::EnableBestLine(bool available) { FLineButton->setEnabled(available && !FLinePreview); }

void TReviewPanel::SetLinePreview(bool active, int step, int total) {
  FLinePreview = active;
  FLineNav->setVisible(active);
  // This can switch the button off but not on; EnableActions does that.
  FBestButton->setEnabled(FBestButton->isEnabled() && !active);
  FLineButton->setEnabled(!active);
  FLineBack->setEnabled(step > 0);
  // Forward stays enabled on the last step too, since the test is on the length of the line; its
  // caption is what depends on the step.
  FLineForward->setEnabled(total > 0);
  FLineForward->setText(Q(LineForwardCaption(step, total)));
  FLineLabel->setText(Q(LineBarCaption(step, total)));
  LayOutParts();
  // LayOutParts reaches LayOutFooter through the footer's resize event, which does not come when
  // the size is unchanged or the footer is hidden, so it is also called directly.
  LayOutFooter();
}
