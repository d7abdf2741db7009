/*
 * Drives the tutorial's home screen as a real, shown widget and checks what a learner would see
 * and click. The first test covers the card grid arithmetic on its own; the others fill a frame
 * through AddCourse(), AddLesson() and SetContinue(), then look its labels, cards and style sheets
 * up in the widget tree. Lessons join the course added last, so the order of those calls decides
 * where a card lands. Clicks on cards and on the continue button end in the same callback, which
 * records the lesson ids. Checks on geometry first let Qt process its pending layout events.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "StyleChangeCounter.h"
#include "U_FormTheme.h"
#include "U_TutorialHome.h"
#include "U_TutorialStyle.h"
#include "U_TutorialWidgets.h"

namespace {

TEST(FlowFitTest, CardsPerRowRowsAndHeight) {
  // Each row is 90 high, so 5 cards at two per row take 3 rows and 270. The widths 304 and 303 sit
  // on either side of the step from two cards per row to one; a width of 50 still gets one card
  // per row, and no cards give no rows and no height.
  const struct {
    double Width;
    int Cards, PerRow, Rows, Height;
  } cases[] = {{311, 5, 2, 3, 270}, {311, 4, 2, 2, 180}, {304, 1, 2, 1, 90},
               {303, 3, 1, 3, 270}, {50, 2, 1, 2, 180},  {311, 0, 2, 0, 0}};
  for (const auto& c : cases) {
    const TFlowFit fit = FitFlow(c.Width, c.Cards);
    EXPECT_EQ(fit.PerRow, c.PerRow) << c.Width;
    EXPECT_EQ(fit.Rows, c.Rows) << c.Width << " " << c.Cards;
    EXPECT_EQ(fit.Height, c.Height) << c.Width << " " << c.Cards;
  }
}

// Holds a shown home frame and the ids of the lessons it asked to open, in click order.
class HomeFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Frame.OnOpenLesson = [this](const std::string& id) { Opened.push_back(id); };
    Frame.show();
  }
  std::vector<QString> LabelTexts() const {
    std::vector<QString> texts;
    for (QLabel* label : Frame.findChildren<QLabel*>()) texts.push_back(label->text());
    return texts;
  }
  // Compares whole label texts, so a title that was wrapped or cut short is not found by its full
  // wording.
  bool HasLabel(const QString& text) const {
    const auto texts = LabelTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  TLessonCard* Card(size_t flow, size_t index) const { return Frame.Flows().at(flow)->Cards().at(index); }

  TTutorialHomeFrame Frame;
  std::vector<std::string> Opened;
};

TEST_F(HomeFrameTest, LessonsGoIntoTheLastCourseAndNeedOne) {
  // With no course yet there is no flow to hold the card, so the lesson is dropped and not kept
  // for a later course.
  Frame.AddLesson("early", "Too early", 0, csNew);
  EXPECT_TRUE(Frame.Flows().empty());
  EXPECT_FALSE(HasLabel("Too early"));

  Frame.AddCourse("The board", 3, 9);
  Frame.AddCourse("Coming up", 0, 0);
  for (int i = 0; i < 5; ++i) Frame.AddLesson("l" + std::to_string(i), "Lesson", 0, csNew);
  ASSERT_EQ(Frame.Flows().size(), 2u);
  EXPECT_TRUE(Frame.Flows()[0]->Cards().empty());
  EXPECT_EQ(Frame.Flows()[1]->Cards().size(), 5u);
  EXPECT_TRUE(HasLabel("3 of 9 stars"));
  // A course with no stars to earn gets no star count at all.
  EXPECT_FALSE(HasLabel("0 of 0 stars"));

  QCoreApplication::processEvents();  // the scroll box lays its new rows out
  TCardFlow* flow = Frame.Flows()[1];
  EXPECT_GT(flow->width(), 250);
  EXPECT_EQ(flow->height(), FitFlow(flow->width(), 5).Height);
  // Resizing the flow directly makes it lay out again and set its own height: at 311 the five
  // cards need three rows of 90.
  flow->resize(311, flow->height());
  EXPECT_EQ(flow->height(), 270);
  // Card 3 is the second card of the second row when two fit side by side, hence 90 down.
  EXPECT_EQ(Card(1, 3)->pos(), QPoint(156, 90));

  Frame.Clear();
  EXPECT_TRUE(Frame.Flows().empty());
  // Clear() also forgets the last course, so a lesson added now is dropped just as at the start.
  Frame.AddLesson("late", "Too late", 0, csNew);
  EXPECT_TRUE(Frame.Flows().empty());
}

TEST_F(HomeFrameTest, ThePaletteAgainRestylesNoCardANewOneRestylesThem) {
  Frame.AddCourse("Course", 0, 3);
  for (int i = 0; i < 3; ++i) Frame.AddLesson("l" + std::to_string(i), "Lesson", 0, csNew);
  QCoreApplication::processEvents();
  QLabel* title = Card(0, 2)->findChild<QLabel*>();
  ASSERT_NE(title, nullptr);
  // Attached after the first layout, so that the style changes of building the card are not
  // counted.
  TStyleChanges changes(title);

  Frame.ApplyPalette();
  EXPECT_EQ(changes.Count, 0);

  // The palette is a global shared with other tests, so it is put back as soon as it has been
  // applied. The style sheets checked below were written in between and still hold the blue
  // colours.
  BoardPalette = BluePalette;
  Frame.ApplyPalette();
  BoardPalette = WoodPalette;
  EXPECT_GT(changes.Count, 0);
  EXPECT_TRUE(Card(0, 2)->styleSheet().contains(CssColour(BluePalette.Cream)));
  EXPECT_TRUE(Frame.Panel->styleSheet().contains(CssColour(BluePalette.DarkPanel)));
}

TEST_F(HomeFrameTest, CardsShowTheirStateAndOnlyClickableOnesOpen) {
  Frame.AddCourse("Course", 4, 6);
  Frame.AddLesson("done", "Done lesson", 2, csDone);
  Frame.AddLesson("soon", "Soon lesson", 0, csComingSoon);
  Frame.AddLesson("next", "Next lesson", 0, csRecommended);
  // Three stars are passed for a lesson that is not done; the state decides, so the card still
  // shows no stars.
  Frame.AddLesson("new", "New lesson", 3, csNew);

  EXPECT_EQ(Card(0, 0)->findChild<TStarsView*>()->Stars(), 2);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(Card(0, i)->findChild<TStarsView*>(), nullptr) << i;

  // A lesson that is coming soon is drawn at half opacity through a graphics effect, while a
  // finished one carries no effect.
  auto* dim = qobject_cast<QGraphicsOpacityEffect*>(Card(0, 1)->graphicsEffect());
  ASSERT_NE(dim, nullptr);
  EXPECT_DOUBLE_EQ(dim->opacity(), 0.5);
  EXPECT_EQ(Card(0, 0)->graphicsEffect(), nullptr);

  // Every card gets the same click, yet the one coming soon must not report its id, which leaves
  // three entries in click order.
  for (size_t i = 0; i < 4; ++i) QTest::mouseClick(Card(0, i), Qt::LeftButton, {}, QPoint(70, 40));
  EXPECT_EQ(Opened, (std::vector<std::string>{"done", "next", "new"}));

  const QImage recommended = Card(0, 2)->grab().toImage();
  // The pixel at x 1 lies in the left border, halfway down the card and clear of its text.
  EXPECT_EQ(recommended.pixel(1, 40), 0xFFF0A830);  // the amber border
  EXPECT_NE(Card(0, 3)->grab().toImage().pixel(1, 40), 0xFFF0A830);
  for (QLabel* label : Card(0, 2)->findChildren<QLabel*>())
    if (label->text() == "Recommended") {
      EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), 0xFFB06E00);
    }
  for (QLabel* label : Card(0, 3)->findChildren<QLabel*>())
    if (label->text() == "New") {
      EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), 0xFF606060);
    }
}

TEST_F(HomeFrameTest, LongTitlesKeepTheStarCountAndTheGoButtonInViewAndShowWholeInTooltips) {
  const QString course = "Etiquette and playing over the board";
  const QString caption = "Continue: Basic mates I: the back rank and the ladder";
  Frame.AddCourse(course.toStdString(), 3, 15);
  Frame.AddLesson("mates", "Basic mates I: the back rank & the ladder", 0, csNew, "Mate <on> the back rank.");
  Frame.SetContinue("mates", caption.toStdString());
  QCoreApplication::processEvents();

  QLabel* stars = nullptr;
  for (QLabel* label : Frame.findChildren<QLabel*>())
    if (label->text() == "3 of 15 stars") stars = label;
  ASSERT_NE(stars, nullptr);
  QWidget* viewport = Frame.Scroll->viewport();
  // The label's position is relative to its parent, so it is mapped into the viewport before
  // asking whether the whole label is in view.
  EXPECT_TRUE(viewport->rect().contains(QRect(stars->mapTo(viewport, QPoint(0, 0)), stars->size())));
  TFittedLabel* courseTitle = nullptr;
  const QList<TFittedLabel*> fitted = Frame.Scroll->findChildren<TFittedLabel*>();
  EXPECT_FALSE(fitted.contains(stars)) << "a plain label is no fitted title";
  for (TFittedLabel* label : fitted)
    if (label->FullText() == course) courseTitle = label;
  ASSERT_NE(courseTitle, nullptr);
  // Wrapping replaces spaces with line breaks; once those are turned back, a remaining difference
  // means the title was cut, and then the tooltip has to carry it whole.
  for (TFittedLabel* label : {courseTitle, Frame.ContinueLabel})
    if (label->text().replace('\n', ' ') != label->FullText()) {
      EXPECT_EQ(label->toolTip(), label->FullText());
    }
  EXPECT_EQ(Frame.ContinueLabel->FullText(), caption);
  EXPECT_TRUE(Frame.ContinueCard->rect().contains(Frame.ContinueButton->geometry()));

  // The tooltip is rich text, so the title and objective must be escaped or "<on>" would vanish as
  // a tag. The pre style keeps Qt from wrapping the lines.
  EXPECT_EQ(Card(0, 0)->toolTip(),
            "<p style=\"white-space:pre\"><b>Basic mates I: the back rank &amp; the ladder</b><br>"
            "Mate &lt;on&gt; the back rank.</p>");
}

TEST_F(HomeFrameTest, TitlesFromCourseFilesShowAsPlainText) {
  Frame.AddCourse("<b>Tags</b> & more", 0, 0);
  Frame.AddLesson("x", "<i>Not italic</i>", 0, csNew);
  for (const char* text : {"<b>Tags</b> & more", "<i>Not italic</i>"}) {
    bool found = false;
    for (QLabel* label : Frame.findChildren<QLabel*>())
      if (label->text() == text) {
        found = true;
        // Under Qt's automatic format a label would render these tags, so the plain format has to
        // be set explicitly.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
      }
    EXPECT_TRUE(found) << text;
  }
}

TEST_F(HomeFrameTest, ContinueCardAndButtonsRaiseTheirEvents) {
  int skipped = 0;
  QWidget* settingsFrom = nullptr;
  Frame.OnSkipBasics = [&] { ++skipped; };
  Frame.OnSettings = [&](QWidget* button) { settingsFrom = button; };
  EXPECT_EQ(Frame.TitleLabel->text(), "Learn to play chess");
  EXPECT_EQ(Frame.SkipButton->text(), "I already know how the pieces move");

  // An empty lesson id means there is nothing to continue: the card hides and the caption is of no
  // account.
  Frame.SetContinue("", "ignored");
  EXPECT_TRUE(Frame.ContinueCard->isHidden());
  // click() works on a hidden button too, so hiding the card is not enough to keep the event from
  // being raised.
  Frame.ContinueButton->click();
  EXPECT_TRUE(Opened.empty());

  Frame.SetContinue("board.squares", "Continue: The squares");
  EXPECT_FALSE(Frame.ContinueCard->isHidden());
  EXPECT_EQ(Frame.ContinueLabel->text(), "Continue: The squares");
  Frame.ContinueButton->click();
  EXPECT_EQ(Opened, (std::vector<std::string>{"board.squares"}));

  Frame.SkipButton->click();
  Frame.SettingsButton->click();
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(settingsFrom, Frame.SettingsButton);
  Frame.SetSkipVisible(false);
  EXPECT_TRUE(Frame.SkipButton->isHidden());
}

}  // namespace
