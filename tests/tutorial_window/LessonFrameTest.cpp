/*
 * Checks the lesson side panel: step dots, feedback box, answer choices, game buttons, completion
 * view and title. StepDots() is tested as plain geometry; the rest runs on a shown frame that has
 * already been given a five-step lesson. State goes in through the Set and Show calls and is read
 * back from the child widgets, while button clicks come out through callbacks. ShowLesson() starts
 * the panel afresh, which also takes it out of the completion view.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <map>

#include "U_TutorialLesson.h"

namespace {

TEST(StepDotsTest, DoneCurrentAndAheadDots) {
  // Five steps with index 2 current, so two dots are done and two lie ahead. The centres start at
  // 5.5 and are 16 apart, which puts the third at 5.5 + 2 * 16 = 37.5; the current dot is one unit
  // larger in radius.
  const auto dots = StepDots(5, 2, 16);
  ASSERT_EQ(dots.size(), 5u);
  const struct {
    double X, Radius;
    TStepDotKind Kind;
  } expected[] = {
      {5.5, 4.5, sdDone}, {21.5, 4.5, sdDone}, {37.5, 5.5, sdCurrent}, {53.5, 4.5, sdAhead}, {69.5, 4.5, sdAhead}};
  for (size_t i = 0; i < dots.size(); ++i) {
    EXPECT_EQ(dots[i].Centre, QPointF(expected[i].X, 8)) << i;
    EXPECT_EQ(dots[i].Radius, expected[i].Radius) << i;
    EXPECT_EQ(dots[i].Kind, expected[i].Kind) << i;
  }
  // An index equal to the count is past the last step, so no dot is current and all are done.
  for (const TStepDot& dot : StepDots(5, 5, 16)) EXPECT_EQ(dot.Kind, sdDone);
  EXPECT_TRUE(StepDots(0, 0, 16).empty());
}

// Holds a frame that is shown before its lesson is set, so the child widgets have real sizes to
// measure.
class LessonFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Frame.show();
    Frame.ShowLesson("The knight", 5);
  }
  std::vector<QPushButton*> ChoiceButtons() {
    // Buttons released with deleteLater() remain children until their deferred delete is
    // delivered. It is forced here, or the buttons of an earlier SetChoices() could be counted
    // along with the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto found = Frame.Choices->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    return std::vector<QPushButton*>(found.begin(), found.end());
  }
  TTutorialLessonFrame Frame;
};

TEST_F(LessonFrameTest, FeedbackBoxFollowsItsTextAndMark) {
  // An empty text hides the box even though a mark was given.
  Frame.SetFeedback(bmGood, "");
  EXPECT_TRUE(Frame.FeedbackBox->isHidden());
  Frame.SetFeedback(bmNone, "Well done.");
  EXPECT_FALSE(Frame.FeedbackBox->isHidden());
  EXPECT_TRUE(Frame.Badge->isHidden());
  // The box is the text height plus 16, but never reckons with less than 24 for the text, so its
  // least height is 40.
  EXPECT_EQ(Frame.FeedbackBox->height(), std::max(24, Frame.FeedbackText->height()) + 16);
  // Long enough to wrap over several lines, so that the text and not the minimum of 24 sets the
  // height of the box.
  Frame.SetFeedback(bmBad,
                    "Not quite: the knight on **f3** jumps in an L, two squares one way and one to the "
                    "side, and can reach {sq:e5}, {sq:g5}, {sq:h4} and {sq:d4} from there.");
  EXPECT_FALSE(Frame.Badge->isHidden());
  EXPECT_EQ(Frame.Badge->Mark(), bmBad);
  EXPECT_GT(Frame.FeedbackText->height(), 24);
  EXPECT_EQ(Frame.FeedbackBox->height(), Frame.FeedbackText->height() + 16);
}

TEST_F(LessonFrameTest, ChoicesAreEnabledUnlessAnsweredWrongly) {
  std::vector<int> picked;
  Frame.OnChoice = [&](int i) { picked.push_back(i); };
  // The second argument lists the wrong answers given so far and the last says whether answering
  // is open. With it false, even the choices not yet tried are disabled.
  Frame.SetChoices({"A bishop", "A knight & a pawn", "A rook"}, {0}, false);
  auto buttons = ChoiceButtons();
  ASSERT_EQ(buttons.size(), 3u);
  for (QPushButton* button : buttons) EXPECT_FALSE(button->isEnabled());
  // Each choice takes 46, so three make 138.
  EXPECT_EQ(Frame.Choices->height(), 3 * 46);

  Frame.SetChoices({"A bishop", "A knight & a pawn", "A rook"}, {0, 2}, true);
  buttons = ChoiceButtons();
  ASSERT_EQ(buttons.size(), 3u);
  // Choices 0 and 2 were answered wrongly: they stay disabled and carry a bad mark, while choice 1
  // can still be picked.
  const bool enabled[] = {false, true, false};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(buttons[i]->isEnabled(), enabled[i]) << i;
    TBadgeView* badge = buttons[i]->findChild<TBadgeView*>();
    EXPECT_EQ(badge != nullptr, !enabled[i]) << i;
    if (badge) {
      EXPECT_EQ(badge->Mark(), bmBad);
    }
  }
  // The caption sits in a label inside the button and keeps its ampersand, where a button's own
  // text would take it for a shortcut marker.
  EXPECT_EQ(buttons[1]->findChild<QLabel*>()->text(), "A knight & a pawn");
  buttons[1]->click();
  EXPECT_EQ(picked, (std::vector<int>{1}));

  // An empty list removes the old buttons and gives their space back.
  Frame.SetChoices({}, {}, true);
  EXPECT_TRUE(ChoiceButtons().empty());
  EXPECT_EQ(Frame.Choices->height(), 0);
}

TEST_F(LessonFrameTest, GameBarShowsTheButtonsThatFit) {
  const struct {
    bool Confirming, TakeBack, Resign;
    // Confirming a move takes over the bar: in the first case taking back and resigning are both
    // allowed, yet only the two confirm buttons show. With nothing to offer, the bar itself hides.
    bool Bar, Play, Think, Back, Quit;
  } cases[] = {{true, true, true, true, true, true, false, false},
               {false, true, false, true, false, false, true, false},
               {false, false, true, true, false, false, false, true},
               {false, false, false, false, false, false, false, false}};
  for (const auto& c : cases) {
    Frame.SetGameButtons(c.Confirming, c.TakeBack, c.Resign);
    // isHidden() reports the widget's own flag and not that of its parents, so each button is
    // judged separately from the bar.
    EXPECT_EQ(!Frame.GameBar->isHidden(), c.Bar);
    EXPECT_EQ(!Frame.PlayButton->isHidden(), c.Play);
    EXPECT_EQ(!Frame.ThinkButton->isHidden(), c.Think);
    EXPECT_EQ(!Frame.TakeBackButton->isHidden(), c.Back);
    EXPECT_EQ(!Frame.ResignButton->isHidden(), c.Quit);
  }
  EXPECT_EQ(Frame.PlayButton->text(), "Play it anyway");
  EXPECT_EQ(Frame.ThinkButton->text(), "Think again");
}

TEST_F(LessonFrameTest, CompletionViewAndBackToTheLesson) {
  // Leaves the panel in mid-lesson with game buttons showing, so the completion view has something
  // to hide.
  Frame.SetStep(2);
  Frame.SetGameButtons(false, true, true);
  Frame.ShowComplete(2, false);
  EXPECT_TRUE(Frame.Completed());
  EXPECT_TRUE(Frame.Scroll->isHidden());
  EXPECT_TRUE(Frame.ButtonBar->isHidden());
  EXPECT_TRUE(Frame.GameBar->isHidden());
  EXPECT_TRUE(Frame.NextLessonButton->isHidden());
  EXPECT_EQ(Frame.CompleteStars->Stars(), 2);
  EXPECT_EQ(Frame.CompleteText->text(),
            "You earned 2 of 3 stars. You can come back and try again whenever you like; your best score is kept.");
  EXPECT_EQ(Frame.StepIndex(), Frame.StepCount());  // every dot shows as done

  // A new lesson must undo the completion view: the scroll area and the buttons return and the
  // step goes back to 0.
  Frame.ShowLesson("The bishop", 3);
  EXPECT_FALSE(Frame.Completed());
  EXPECT_FALSE(Frame.Scroll->isHidden());
  EXPECT_FALSE(Frame.ButtonBar->isHidden());
  EXPECT_EQ(Frame.TitleLabel->text(), "The bishop");
  EXPECT_EQ(Frame.StepIndex(), 0);
  Frame.ShowComplete(3, true);
  EXPECT_FALSE(Frame.NextLessonButton->isHidden());
}

TEST_F(LessonFrameTest, LongTitlesFitBesideTheBackButtonOrAreCutShortAndNamedWholeInTheTooltip) {
  const QWidget* header = Frame.TitleLabel->parentWidget();
  // Whether the first title fits depends on the font; the second is too long to be shown whole.
  for (const QString title : {"Basic mates I: the back rank and the ladder",
                              "Basic mates I: the back rank, the ladder, and the rook roller along the seventh rank"}) {
    Frame.ShowLesson(title.toStdString(), 4);
    // Lets the layout place the title, since its position and width are compared below.
    QCoreApplication::processEvents();
    const QString shown = Frame.TitleLabel->text();
    // Line breaks stand for spaces, so a title that was merely wrapped counts as whole and needs
    // no tooltip.
    if (QString(shown).replace('\n', ' ') != title) {
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
      EXPECT_EQ(Frame.TitleLabel->toolTip(), title);
    }
    EXPECT_LE(Frame.TitleLabel->geometry().right(), header->rect().right());
    EXPECT_GE(Frame.TitleLabel->x(), Frame.BackButton->geometry().right());
  }
  EXPECT_FALSE(Frame.TitleLabel->toolTip().isEmpty());  // the longer title cannot be shown whole

  // A short title afterwards has to clear the tooltip, or the previous lesson's name would linger.
  Frame.ShowLesson("The rook", 4);
  EXPECT_EQ(Frame.TitleLabel->text(), "The rook");
  EXPECT_TRUE(Frame.TitleLabel->toolTip().isEmpty());
}

TEST_F(LessonFrameTest, ButtonsRaiseTheirEventsAndCaptionsStayLiteral) {
  std::vector<std::string> raised;
  // Makes a callback that appends its name. The name is captured by value, because the parameter
  // is gone by the time a button is clicked.
  const auto record = [&](const char* name) { return [&raised, name] { raised.push_back(name); }; };
  Frame.OnBack = record("back");
  Frame.OnHint = record("hint");
  Frame.OnRetry = record("retry");
  Frame.OnWhy = record("why");
  Frame.OnNext = record("next");
  Frame.OnTakeBack = record("takeback");
  Frame.OnResign = record("resign");
  Frame.OnNextLesson = record("nextlesson");
  Frame.OnHome = record("home");
  // Playing and thinking again share one callback and differ in its argument, so each is recorded
  // under its own name.
  Frame.OnConfirm = [&](bool play) { raised.push_back(play ? "play" : "think"); };
  // The list holds buttons that are hidden at this point; click() reaches them all the same as
  // long as they are enabled.
  for (QPushButton* button :
       {Frame.BackButton, Frame.HintButton, Frame.RetryButton, Frame.WhyButton, Frame.NextButton, Frame.PlayButton,
        Frame.ThinkButton, Frame.TakeBackButton, Frame.ResignButton, Frame.NextLessonButton, Frame.HomeButton})
    button->click();
  EXPECT_EQ(raised, (std::vector<std::string>{"back", "hint", "retry", "why", "next", "play", "think", "takeback",
                                              "resign", "nextlesson", "home"}));

  // The four flags enable hint, retry, why and next in that order; the two captions go to retry
  // and next.
  Frame.SetButtons(true, false, true, false, "Try & see", "Finish");
  EXPECT_TRUE(Frame.HintButton->isEnabled());
  EXPECT_FALSE(Frame.RetryButton->isEnabled());
  EXPECT_TRUE(Frame.WhyButton->isEnabled());
  EXPECT_FALSE(Frame.NextButton->isEnabled());
  // A single ampersand in a button's text marks a shortcut key, so it is doubled to appear as
  // typed.
  EXPECT_EQ(Frame.RetryButton->text(), "Try && see");
  EXPECT_EQ(Frame.NextButton->text(), "Finish");
}

}  // namespace
