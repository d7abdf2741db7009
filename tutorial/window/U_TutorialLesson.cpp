/*
 * Builds the panel of an open lesson and turns the values it is given into widget states.
 * ShowLesson resets the dots and the page, the setters then fill in the current step, and
 * ShowComplete puts the closing box in place of the scrolled text and the bars until the next
 * ShowLesson. Buttons change nothing here by themselves: they raise a callback when one is
 * assigned, and its owner answers through the setters. The step count and index feed the dots,
 * while the closing box's own hidden state records whether the lesson is complete.
 */
#include "U_TutorialLesson.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <fmt/printf.h>

#include <algorithm>

#include "U_FormTheme.h"
#include "U_TutorialStrings.h"
#include "U_TutorialStyle.h"
#include "U_TutorialTitle.h"

namespace {

constexpr double DotRadius = 4.5;
constexpr double DotPitch = 16;
constexpr TAlphaColor DotDone = 0xFFBBBBBB;
constexpr TAlphaColor DotCurrent = 0xFFF0A830;
constexpr TAlphaColor DotAhead = 0xFF888888;
constexpr TAlphaColor LightText = 0xFFEEEEEE;
constexpr int ChoiceHeight = 40;
constexpr int ChoicePitch = 46;  // a choice and the gap below it
constexpr int FeedbackPadding = 8;

// A bar of buttons: these from the left, a gap, the last at the right.
QWidget* MakeBar(QWidget* parent, const std::vector<QPushButton*>& left, QPushButton* right) {
  auto* bar = new QWidget(parent);
  // The 8 is the top margin set below, which leaves 34 for the buttons.
  bar->setFixedHeight(8 + 34);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 8, 0, 0);
  row->setSpacing(6);
  for (QPushButton* button : left) row->addWidget(button);
  row->addStretch(1);
  row->addWidget(right);
  return bar;
}

}  // namespace

// With count 3, index 1 and height 16 the centres lie at x 5.5, 21.5 and 37.5 and y 8, with radii
// 4.5, 5.5 and 4.5: done, current, ahead. An index equal to the count marks every dot done, and a
// count of zero gives none.
std::vector<TStepDot> StepDots(int count, int index, double height) {
  std::vector<TStepDot> dots;
  for (int i = 0; i < count; ++i) {
    // The extra 1 leaves room for the larger current dot, whose left edge at the first step is
    // then exactly 0.
    const QPointF centre(DotRadius + 1 + DotPitch * i, height / 2);
    if (i == index)
      dots.push_back({centre, DotRadius + 1, sdCurrent});
    else
      dots.push_back({centre, DotRadius, i < index ? sdDone : sdAhead});
  }
  return dots;
}

TStepDotsView::TStepDotsView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setContentsMargins(0, 6, 0, 0);
  // The top margin of 6 and a strip of 16 for the dots, which paintEvent gets back from
  // contentsRect.
  setFixedHeight(6 + 16);
}

void TStepDotsView::SetSteps(int count, int index) {
  FCount = count;
  FIndex = index;
  update();
}

void TStepDotsView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRect strip = contentsRect();
  // StepDots counts from the corner of the strip, so the painter is moved below the top margin
  // first.
  p.translate(strip.topLeft());
  for (const TStepDot& dot : StepDots(FCount, FIndex, strip.height())) {
    if (dot.Kind == sdAhead) {
      p.setPen(QPen(Colour(DotAhead), 1.2));
      p.setBrush(Qt::NoBrush);
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(Colour(dot.Kind == sdCurrent ? DotCurrent : DotDone));
    }
    p.drawEllipse(dot.Centre, dot.Radius, dot.Radius);
  }
}

// The header, dots, body and two bars are stacked from top to bottom. The body holds both the
// scrolled text and the closing box, of which one is shown at a time, and takes all spare height.
// Its layout must exist before BuildScroll and BuildComplete, which add to it.
TTutorialLessonFrame::TTutorialLessonFrame(QWidget* parent) : QFrame(parent) {
  QVBoxLayout* layout = MakeSidePanel(this, Panel, 10, 8, 10, 10);
  layout->setSpacing(0);
  BuildHeader(layout);
  StepDotsBox = new TStepDotsView(Panel);
  layout->addWidget(StepDotsBox);
  auto* body = new QWidget(Panel);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 8, 0, 0);
  BuildScroll(body);
  BuildComplete(body);
  layout->addWidget(body, 1);
  BuildGameBar(layout);
  BuildButtonBar(layout);
  ApplyPalette();
}

// An unassigned callback makes the button do nothing. OnConfirm and OnChoice carry an argument and
// so make the same test where they are raised.
void TTutorialLessonFrame::Raise(const std::function<void()>& event) const {
  if (event) event();
}

void TTutorialLessonFrame::BuildHeader(QVBoxLayout* layout) {
  auto* header = new QWidget(Panel);
  header->setFixedHeight(30);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  BackButton = MakeButton(header, SLessons);
  BackButton->setFixedSize(84, 26);
  row->addWidget(BackButton, 0, Qt::AlignVCenter);
  TitleLabel = new TFittedLabel(header, "", 15, 12, true, LightText);
  row->addWidget(TitleLabel, 1);
  layout->addWidget(header);
  connect(BackButton, &QPushButton::clicked, this, [this] { Raise(OnBack); });
}

void TTutorialLessonFrame::BuildScroll(QWidget* body) {
  Scroll = MakeClearScroll(body);
  QWidget* content = Scroll->widget();
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 6, 0);
  layout->setSpacing(12);
  Text = new TMarkupView(content);
  Text->SetFontSize(15);
  layout->addWidget(Text);
  Choices = new QWidget(content);
  // Without choices the list has no height of its own; RebuildChoices sets it from the number of
  // buttons.
  Choices->setFixedHeight(0);
  auto* list = new QVBoxLayout(Choices);
  list->setContentsMargins(0, 0, 0, 0);
  // The spacing of 6 makes each button start ChoicePitch below the one before, as the height
  // computed in RebuildChoices assumes.
  list->setSpacing(ChoicePitch - ChoiceHeight);
  list->setAlignment(Qt::AlignTop);
  layout->addWidget(Choices);
  BuildFeedback(layout);
  layout->addStretch(1);
  body->layout()->addWidget(Scroll);
}

void TTutorialLessonFrame::BuildFeedback(QVBoxLayout* content) {
  FeedbackBox = new QFrame(Scroll->widget());
  FeedbackBox->setObjectName("FeedbackBox");
  FeedbackBox->setAttribute(Qt::WA_TransparentForMouseEvents);
  FeedbackBox->setStyleSheet(
      QString("#FeedbackBox { background: %1; border: none; border-radius: 6px; }").arg(CssColour(0x22FFFFFF)));
  auto* row = new QHBoxLayout(FeedbackBox);
  row->setContentsMargins(FeedbackPadding, FeedbackPadding, FeedbackPadding, FeedbackPadding);
  row->setSpacing(8);
  Badge = new TBadgeView(FeedbackBox);
  Badge->setFixedWidth(24);
  Badge->setMinimumHeight(24);
  row->addWidget(Badge);
  auto* textHolder = new QWidget(FeedbackBox);
  auto* column = new QVBoxLayout(textHolder);
  column->setContentsMargins(0, 0, 0, 0);
  FeedbackText = new TMarkupView(textHolder);
  FeedbackText->SetFontSize(14);
  column->addWidget(FeedbackText);
  // Keeps the text at the top when the box is taller than it, as with one short line beside the
  // badge.
  column->addStretch(1);
  row->addWidget(textHolder, 1);
  // The text's height can change without a new text, for instance when another width wraps it
  // differently, so the box follows each change.
  FeedbackText->OnHeightChanged = [this] { FitFeedbackBox(); };
  FeedbackBox->hide();
  content->addWidget(FeedbackBox);
  FitFeedbackBox();
}

// The closing page is built once and starts hidden; ShowComplete fills in the stars, the text and
// whether there is a next lesson.
void TTutorialLessonFrame::BuildComplete(QWidget* body) {
  CompleteBox = new QWidget(body);
  auto* layout = new QVBoxLayout(CompleteBox);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Wraps a widget in a row of its own, with a gap above it and equal margins at its sides; the
  // layout itself has no spacing.
  const auto add = [&](QWidget* widget, int top, int side) {
    auto* holder = new QHBoxLayout;
    holder->setContentsMargins(side, top, side, 0);
    holder->addWidget(widget);
    layout->addLayout(holder);
  };
  CompleteTitle = MakeLabel(CompleteBox, SLessonComplete, 20, true, LightText);
  CompleteTitle->setAlignment(Qt::AlignCenter);
  CompleteTitle->setFixedHeight(32);
  add(CompleteTitle, 40, 0);
  CompleteStars = new TStarsView(CompleteBox);
  CompleteStars->setFixedHeight(56);
  CompleteStars->EmptyColor = 0x90FFFFFF;
  add(CompleteStars, 16, 70);
  CompleteText = MakeLabel(CompleteBox, "", 13, false, 0xFFCCCCCC);
  CompleteText->setAlignment(Qt::AlignCenter);
  CompleteText->setWordWrap(true);
  CompleteText->setFixedHeight(64);
  add(CompleteText, 12, 10);
  NextLessonButton = MakeButton(CompleteBox, SNextLesson);
  NextLessonButton->setFixedHeight(36);
  add(NextLessonButton, 16, 40);
  HomeButton = MakeButton(CompleteBox, SBackToLessons);
  HomeButton->setFixedHeight(36);
  add(HomeButton, 10, 40);
  layout->addStretch(1);
  CompleteBox->hide();
  body->layout()->addWidget(CompleteBox);
  connect(NextLessonButton, &QPushButton::clicked, this, [this] { Raise(OnNextLesson); });
  connect(HomeButton, &QPushButton::clicked, this, [this] { Raise(OnHome); });
}

// Play and think again answer the same question, so they share OnConfirm with true and false. All
// four buttons sit in one bar, and SetGameButtons decides which of them show.
void TTutorialLessonFrame::BuildGameBar(QVBoxLayout* layout) {
  PlayButton = MakeButton(Panel, SPlayIt, 116);
  ThinkButton = MakeButton(Panel, SThinkAgain, 100);
  TakeBackButton = MakeButton(Panel, STakeBack, 84);
  ResignButton = MakeButton(Panel, SResign, 70);
  GameBar = MakeBar(Panel, {PlayButton, ThinkButton, TakeBackButton}, ResignButton);
  GameBar->hide();
  layout->addWidget(GameBar);
  connect(PlayButton, &QPushButton::clicked, this, [this] {
    if (OnConfirm) OnConfirm(true);
  });
  connect(ThinkButton, &QPushButton::clicked, this, [this] {
    if (OnConfirm) OnConfirm(false);
  });
  connect(TakeBackButton, &QPushButton::clicked, this, [this] { Raise(OnTakeBack); });
  connect(ResignButton, &QPushButton::clicked, this, [this] { Raise(OnResign); });
}

void TTutorialLessonFrame::BuildButtonBar(QVBoxLayout* layout) {
  HintButton = MakeButton(Panel, SHint, 60);
  RetryButton = MakeButton(Panel, SRetry, 70);
  WhyButton = MakeButton(Panel, SShowWhy, 104);
  NextButton = MakeButton(Panel, SNext, 70);
  ButtonBar = MakeBar(Panel, {HintButton, RetryButton, WhyButton}, NextButton);
  layout->addWidget(ButtonBar);
  connect(HintButton, &QPushButton::clicked, this, [this] { Raise(OnHint); });
  connect(RetryButton, &QPushButton::clicked, this, [this] { Raise(OnRetry); });
  connect(WhyButton, &QPushButton::clicked, this, [this] { Raise(OnWhy); });
  connect(NextButton, &QPushButton::clicked, this, [this] { Raise(OnNext); });
}

void TTutorialLessonFrame::ApplyPalette() {
  StyleSidePanel(Panel);
  StepDotsBox->update();
}

// Brings back what ShowComplete hid, except the game bar, which is left to SetGameButtons. Text,
// choices and feedback keep their old content until their own setters are called.
void TTutorialLessonFrame::ShowLesson(const std::string& title, int stepCount) {
  TitleLabel->SetFullText(title);
  FStepCount = stepCount;
  FStepIndex = 0;
  CompleteBox->hide();
  Scroll->show();
  ButtonBar->show();
  StepDotsBox->SetSteps(FStepCount, FStepIndex);
}

void TTutorialLessonFrame::SetStep(int index) {
  FStepIndex = index;
  StepDotsBox->SetSteps(FStepCount, FStepIndex);
  // The previous step may have been scrolled down, and the new text should be read from its start.
  Scroll->verticalScrollBar()->setValue(0);
}

void TTutorialLessonFrame::SetText(const std::string& markup) { Text->SetMarkup(markup); }

// An empty markup hides the whole box whatever the mark. With bmNone only the badge goes, and the
// text takes its place in the row.
void TTutorialLessonFrame::SetFeedback(TBadgeMark mark, const std::string& markup) {
  FeedbackBox->setVisible(!markup.empty());
  Badge->SetMark(mark);
  Badge->setVisible(mark != bmNone);
  FeedbackText->SetMarkup(markup);
  FitFeedbackBox();
}

// The 24 is the badge's least height. A text of 18 gives 24 + 16 = 40, and one of 50 gives 50 + 16
// = 66.
void TTutorialLessonFrame::FitFeedbackBox() {
  // The fixed height the text asked for, which its geometry may take only at the next layout.
  FeedbackBox->setFixedHeight(std::max(24, FeedbackText->minimumHeight()) + 2 * FeedbackPadding);
}

// The wrong choices are indexes into the texts. The buttons are built anew from these values
// rather than updated.
void TTutorialLessonFrame::SetChoices(const std::vector<std::string>& texts, const std::vector<int>& wrong,
                                      bool enabled) {
  FChoiceTexts = texts;
  FChoiceWrong = wrong;
  FChoicesEnabled = enabled;
  RebuildChoices();
}

// The old buttons leave the layout at once, so the new ones take their places, but are destroyed
// only when control returns to the event loop.
void TTutorialLessonFrame::RebuildChoices() {
  while (QLayoutItem* item = Choices->layout()->takeAt(0)) {
    item->widget()->hide();
    item->widget()->deleteLater();  // a choice's own click may have asked for the rebuild
    delete item;
  }
  for (size_t i = 0; i < FChoiceTexts.size(); ++i) {
    const int index = int(i);
    const bool isWrong = std::find(FChoiceWrong.begin(), FChoiceWrong.end(), index) != FChoiceWrong.end();
    auto* button = new QPushButton(Choices);
    button->setFixedHeight(ChoiceHeight);
    button->setProperty("choice", index);
    // A choice already found wrong stays disabled while the others can still be tried.
    button->setEnabled(FChoicesEnabled && !isWrong);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(10, 0, 8, 0);
    QLabel* caption = MakeLabel(button, FChoiceTexts[i], 13, false, button->isEnabled() ? 0xFF202020 : 0xFF8A8A8A);
    caption->setWordWrap(true);
    // The caption covers most of the button, so it lets the mouse through to the button beneath.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(caption, 1);
    if (isWrong) {
      auto* badge = new TBadgeView(button);
      badge->setFixedSize(22, 22);
      badge->SetMark(bmBad);
      row->addWidget(badge, 0, Qt::AlignVCenter);
    }
    // The index is captured by value and is the choice's position in the texts given to
    // SetChoices.
    connect(button, &QPushButton::clicked, this, [this, index] {
      if (OnChoice) OnChoice(index);
    });
    Choices->layout()->addWidget(button);
  }
  // Three choices give 3 * 46 = 138, including the gap below the last; none give 0, which closes
  // the list up.
  Choices->setFixedHeight(ChoicePitch * int(FChoiceTexts.size()));
  RestyleButtons(Choices);
}

// The captions are passed along with the states because they vary by step: the form sends a replay
// caption for a demonstration and a finish caption at the last step.
void TTutorialLessonFrame::SetButtons(bool hint, bool retry, bool why, bool next, const std::string& retryText,
                                      const std::string& nextText) {
  HintButton->setEnabled(hint);
  RetryButton->setEnabled(retry);
  WhyButton->setEnabled(why);
  NextButton->setEnabled(next);
  RetryButton->setText(LiteralCaption(retryText));
  NextButton->setText(LiteralCaption(nextText));
}

// Confirming a move takes precedence: take back and resign stay hidden while it lasts, even when
// they are allowed. The bar shows as soon as one of the three flags is set.
void TTutorialLessonFrame::SetGameButtons(bool confirming, bool takeBack, bool resign) {
  PlayButton->setVisible(confirming);
  ThinkButton->setVisible(confirming);
  TakeBackButton->setVisible(!confirming && takeBack);
  ResignButton->setVisible(!confirming && resign);
  GameBar->setVisible(confirming || takeBack || resign);
}

// The bars hidden here stay hidden because the form's UpdateControls returns early for a completed
// lesson and does not call SetGameButtons.
void TTutorialLessonFrame::ShowComplete(int stars, bool hasNext) {
  Scroll->hide();
  ButtonBar->hide();
  GameBar->hide();
  CompleteBox->show();
  CompleteStars->SetStars(stars);
  CompleteText->setText(QString::fromStdString(fmt::sprintf(SLessonStars, stars)));
  NextLessonButton->setVisible(hasNext);
  // One past the last step, so StepDots has no current dot: with 5 steps the index is 5 and all
  // five are drawn as done.
  FStepIndex = FStepCount;
  StepDotsBox->SetSteps(FStepCount, FStepIndex);
}

// Asks isHidden rather than isVisible, which would also be false for a completed lesson while the
// panel or its window is not shown.
bool TTutorialLessonFrame::Completed() const { return !CompleteBox->isHidden(); }
