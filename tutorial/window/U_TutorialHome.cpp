/*
 * Builds the home panel and keeps its list of courses. The list is filled in order: Clear empties
 * it, AddCourse appends a header and a flow and makes that flow current, and AddLesson puts a card
 * into the current flow. FFlow and FFlows only point at widgets that their Qt parents own, so they
 * are reset together with those widgets. Each flow places its cards by hand and fixes its own
 * height, which the scrolled layout then follows. A click passes from the card's OnClick to the
 * frame's OnOpenLesson with the lesson's id.
 */
#include "U_TutorialHome.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <fmt/printf.h>

#include <algorithm>

#include "U_FormTheme.h"
#include "U_TutorialStrings.h"
#include "U_TutorialStyle.h"
#include "U_TutorialTitle.h"
#include "U_TutorialWidgets.h"

namespace {

constexpr TAlphaColor LightText = 0xFFEEEEEE;
constexpr TAlphaColor DarkText = 0xFF202020;
constexpr TAlphaColor Recommended = 0xFFF0A830;
constexpr TAlphaColor RecommendedText = 0xFFB06E00;
constexpr TAlphaColor StatusText = 0xFF606060;
constexpr int CourseOrderBase = 100000;

const char* CardStatus(TLessonCardState state) {
  switch (state) {
    case csStarted: return SCardStarted;
    case csDone: return SCardDone;
    case csRecommended: return SCardRecommended;
    case csComingSoon: return SCardComingSoon;
    default: return SCardNew;
  }
}

// The rule selects by object name, so the frame must be named before this is called; in return the
// fill and border do not spread to its children.
void StyleRoundedFill(QFrame* frame, TAlphaColor fill, int radius, const QString& border = "none") {
  SetStyleSheetWhenChanged(frame, QString("#%1 { background: %2; border: %3; border-radius: %4px; }")
                                      .arg(frame->objectName(), CssColour(fill), border)
                                      .arg(radius));
}

}  // namespace

// For a width of 320 and 5 cards, (320 + 8) / (148 + 8) gives 2 per row, (5 + 2 - 1) / 2 gives 3
// rows, and the height is 90 * 3 = 270. No cards, or a negative count, give no rows and no height.
TFlowFit FitFlow(double width, int cards) {
  TFlowFit fit;
  // The last card of a row needs no gap after it, so one gap is added to the width before
  // dividing. A flow narrower than a card still gets one per row, which also keeps the next line
  // from dividing by zero.
  fit.PerRow = std::max(1, int((width + LessonCardGap) / (LessonCardWidth + LessonCardGap)));
  fit.Rows = (std::max(cards, 0) + fit.PerRow - 1) / fit.PerRow;
  fit.Height = std::max(0, (LessonCardHeight + LessonCardGap) * fit.Rows);
  return fit;
}

// The texts are escaped because the tip is rich text: a title such as "a < b" must not be read as
// markup. The pre style stops Qt from wrapping the lines.
QString LessonCardTip(const std::string& title, const std::string& objective) {
  QString tip = "<p style=\"white-space:pre\"><b>" + QString::fromStdString(title).toHtmlEscaped() + "</b>";
  if (!objective.empty()) tip += "<br>" + QString::fromStdString(objective).toHtmlEscaped();
  return tip + "</p>";
}

TLessonCard::TLessonCard(QWidget* parent, const std::string& id, const std::string& title, int stars,
                         TLessonCardState state, const std::string& objective)
    : QFrame(parent), FId(id), FState(state) {
  // Named first, since ApplyPalette at the end styles the card by this name.
  setObjectName("LessonCard");
  setToolTip(LessonCardTip(title, objective));
  setFixedSize(LessonCardWidth, LessonCardHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(0);
  QLabel* titleLabel = MakeLabel(this, title, 13, true, DarkText);
  titleLabel->setWordWrap(true);
  titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(titleLabel, 1);
  QLabel* status = MakeLabel(this, CardStatus(state), 11, false, state == csRecommended ? RecommendedText : StatusText);
  status->setFixedHeight(18);
  layout->addWidget(status);
  // A finished card shows its stars inside the status label, pushed to the right of the status
  // text by the stretch.
  if (state == csDone) {
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    auto* starsView = new TStarsView(status);
    starsView->setFixedWidth(54);
    starsView->EmptyColor = 0x80303030;
    starsView->SetStars(stars);
    row->addStretch(1);
    row->addWidget(starsView);
  }
  if (state == csComingSoon) {
    // The effect dims the whole card with its labels, not just the background.
    auto* dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(0.5);
    setGraphicsEffect(dim);
  } else {
    setCursor(Qt::PointingHandCursor);
  }
  ApplyPalette();
}

void TLessonCard::ApplyPalette() {
  StyleRoundedFill(this, BoardPalette.Cream, 6,
                   FState == csRecommended ? QString("3px solid %1").arg(CssColour(Recommended)) : "none");
}

// Acts on a left release inside the card, so dragging off before letting go cancels the click.
// OnClick comes last because it may lead to Clear, which hides this card and schedules its
// deletion.
void TLessonCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (FState == csComingSoon || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
    return;
  if (OnClick) OnClick();
}

TCardFlow::TCardFlow(QWidget* parent) : QWidget(parent) { setFixedHeight(0); }

// The card must be a child of this flow, since Fit moves it in the flow's coordinates. No layout
// manages it, so it has to be shown here when the flow is already visible.
void TCardFlow::Add(TLessonCard* card) {
  FCards.push_back(card);
  card->show();
  Fit();
}

void TCardFlow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Fit();
}

// Cards fill the rows from the left: with 2 per row, card 4 goes to column 0 of row 2, at x 0 and
// y 180.
void TCardFlow::Fit() {
  const TFlowFit fit = FitFlow(width(), int(FCards.size()));
  for (size_t i = 0; i < FCards.size(); ++i) {
    const int column = int(i) % fit.PerRow, row = int(i) / fit.PerRow;
    FCards[i]->move(column * (LessonCardWidth + LessonCardGap), row * (LessonCardHeight + LessonCardGap));
  }
  // Setting the height can resize the flow and call Fit again. The fit depends on the width alone,
  // so the second pass finds the height already right and stops.
  if (height() != fit.Height) setFixedHeight(fit.Height);
}

// The parts are added from top to bottom. SetContinue, SetNotice and ApplyPalette use the widgets
// directly and so must follow the builders.
TTutorialHomeFrame::TTutorialHomeFrame(QWidget* parent) : QFrame(parent) {
  QVBoxLayout* layout = MakeSidePanel(this, Panel, 10, 8, 10, 8);
  layout->setSpacing(8);
  BuildHeader(layout);
  NoticeLabel = MakeLabel(Panel, "", 12, true, LightText);
  NoticeLabel->setWordWrap(true);
  layout->addWidget(NoticeLabel);
  BuildContinueCard(layout);
  SkipButton = MakeButton(Panel, SSkipBasics);
  SkipButton->setFixedHeight(28);
  layout->addWidget(SkipButton);
  BuildScroll(layout);
  connect(SettingsButton, &QPushButton::clicked, this, [this] {
    if (OnSettings) OnSettings(SettingsButton);
  });
  connect(ContinueButton, &QPushButton::clicked, this, [this] {
    // The id is read at the click, so SetContinue can change the lesson without connecting again.
    if (!FContinueId.empty() && OnOpenLesson) OnOpenLesson(FContinueId);
  });
  connect(SkipButton, &QPushButton::clicked, this, [this] {
    if (OnSkipBasics) OnSkipBasics();
  });
  SetContinue("", "");
  SetNotice("");
  ApplyPalette();
}

void TTutorialHomeFrame::BuildHeader(QVBoxLayout* layout) {
  auto* header = new QWidget(Panel);
  header->setFixedHeight(32);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  TitleLabel = MakeLabel(header, SHomeTitle, 17, true, LightText);
  row->addWidget(TitleLabel, 1);
  SettingsButton = MakeButton(header, SSettings);
  SettingsButton->setFixedSize(90, 26);
  row->addWidget(SettingsButton, 0, Qt::AlignVCenter);
  layout->addWidget(header);
}

void TTutorialHomeFrame::BuildContinueCard(QVBoxLayout* layout) {
  ContinueCard = new QFrame(Panel);
  ContinueCard->setObjectName("ContinueCard");
  ContinueCard->setFixedHeight(52);
  auto* row = new QHBoxLayout(ContinueCard);
  row->setContentsMargins(10, 8, 8, 8);
  ContinueLabel = new TFittedLabel(ContinueCard, "", 14, 12, true, DarkText);
  row->addWidget(ContinueLabel, 1);
  ContinueButton = MakeButton(ContinueCard, SGo);
  ContinueButton->setFixedSize(76, 36);
  row->addWidget(ContinueButton);
  layout->addWidget(ContinueCard);
}

void TTutorialHomeFrame::BuildScroll(QVBoxLayout* layout) {
  Scroll = MakeClearScroll(Panel);
  FContent = Scroll->widget();
  FContentLayout = new QVBoxLayout(FContent);
  FContentLayout->setContentsMargins(0, 0, 0, 0);
  FContentLayout->setSpacing(0);
  // This stretch stays the last item: it keeps the courses at the top, Clear stops at it and
  // AddCourse inserts before it.
  FContentLayout->addStretch(1);
  layout->addWidget(Scroll, 1);
}

void TTutorialHomeFrame::ApplyPalette() {
  StyleSidePanel(Panel);
  StyleRoundedFill(ContinueCard, BoardPalette.Cream, 6);
  for (TCardFlow* flow : FFlows)
    for (TLessonCard* card : flow->Cards()) card->ApplyPalette();
}

// Every item before the stretch holds a widget, so widget() needs no null test. Deleting a layout
// item does not delete its widget, which is why the two are disposed of separately. Afterwards
// AddLesson does nothing until a course is added.
void TTutorialHomeFrame::Clear() {
  while (FContentLayout->count() > 1) {
    QLayoutItem* item = FContentLayout->takeAt(0);
    // Later, since a card's own click may have asked for the new list.
    item->widget()->hide();
    item->widget()->deleteLater();
    delete item;
  }
  FFlows.clear();
  FFlow = nullptr;
}

void TTutorialHomeFrame::AddCourse(const std::string& title, int earned, int possible) {
  // In an empty list this is 0: the header goes to 0, the flow to 1 and the stretch moves to 2,
  // where the next course begins.
  const int at = FContentLayout->count() - 1;  // above the closing stretch
  auto* header = new QWidget(FContent);
  header->setFixedHeight(30 + 6);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 6, 4, 0);  // the star count clear of the scroll bar
  row->addWidget(new TFittedLabel(header, title, 14, 12, true, LightText), 1);
  QLabel* stars =
      MakeLabel(header, possible > 0 ? fmt::sprintf(SCourseStars, earned, possible) : "", 12, false, 0xFFBBBBBB);
  stars->setFixedWidth(110);
  stars->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(stars);
  FContentLayout->insertWidget(at, header);
  FFlow = new TCardFlow(FContent);
  FContentLayout->insertWidget(at + 1, FFlow);
  header->show();
  FFlow->show();
  FFlows.push_back(FFlow);
}

void TTutorialHomeFrame::AddLesson(const std::string& id, const std::string& title, int stars, TLessonCardState state,
                                   const std::string& objective) {
  if (!FFlow) return;
  auto* card = new TLessonCard(FFlow, id, title, stars, state, objective);
  if (state != csComingSoon)
    card->OnClick = [this, id] {
      if (OnOpenLesson) OnOpenLesson(id);
    };
  FFlow->Add(card);
}

void TTutorialHomeFrame::SetContinue(const std::string& id, const std::string& caption) {
  FContinueId = id;
  ContinueCard->setVisible(!id.empty());
  ContinueLabel->SetFullText(caption);
}

void TTutorialHomeFrame::SetSkipVisible(bool visible) { SkipButton->setVisible(visible); }

void TTutorialHomeFrame::SetNotice(const std::string& text) {
  NoticeLabel->setText(QString::fromStdString(text));
  NoticeLabel->setVisible(!text.empty());
}
