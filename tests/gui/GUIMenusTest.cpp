/*
 * Drives the main window's menus the way a person would, by triggering items and pressing Escape,
 * and checks the effect on ticks, captions, clock, engine and history. Dialogs are scripted: a
 * test queues what will be typed or answered, triggers the item, then reads what was told or
 * asked. The order matters, because the reply must be waiting before the trigger. Refused and
 * cancelled input gets as much attention as accepted input, since both must leave the earlier
 * choice in force.
 */
#include <QAction>
#include <QActionGroup>
#include <QMenuBar>

#include <algorithm>

#include "GUIFormFixture.h"
#include "U_FormTheme.h"
#include "U_GUI_Commands.h"

using GUIMenusTest = GUIFormTest;

namespace {
std::string TimeCaption(TGUIForm& form) {
  // The submenu's title carries the current time control in brackets, so it is found by its fixed
  // beginning. The result is empty when no title matches.
  for (QAction* top : form.menuBar()->actions())
    for (QAction* a : top->menu()->actions())
      if (a->text().startsWith("Time controls")) return a->text().toStdString();
  return {};
}
// The items of the Options submenu whose title begins with the text.
std::vector<QAction*> SubmenuItems(TGUIForm& form, const char* title) {
  std::vector<QAction*> items;
  // Items come back in menu order, so an index names a place in the submenu. Separators are
  // actions too and would shift those indexes, so they are left out.
  for (QAction* top : form.menuBar()->actions())
    for (QAction* a : top->menu()->actions())
      if (a->menu() && a->text().startsWith(title))
        for (QAction* item : a->menu()->actions())
          if (!item->isSeparator()) items.push_back(item);
  return items;
}
}  // namespace

// One board, piece set, strength and time control is in force at a time:
// each submenu is one exclusive group, drawn as radio items.
TEST_F(GUIMenusTest, StyleStrengthAndTimeItemsAreExclusiveRadioItems) {
  Open();
  for (const char* title : {"Board", "Pieces", "Strength", "Time controls"}) {
    const std::vector<QAction*> items = SubmenuItems(*form, title);
    // More than four items also makes the indexes 0 to 4 used on the Board submenu below valid.
    ASSERT_GT(items.size(), 4u) << title;
    const QActionGroup* group = items[0]->actionGroup();
    ASSERT_NE(group, nullptr) << title;
    EXPECT_TRUE(group->isExclusive()) << title;
    for (const QAction* item : items) EXPECT_EQ(item->actionGroup(), group) << item->text().toStdString();
    // An exclusive group may still have nothing ticked before the first choice, so the single tick
    // is counted separately.
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](QAction* a) { return a->isChecked(); }), 1) << title;
  }
  const std::vector<QAction*> boards = SubmenuItems(*form, "Board");
  boards[2]->trigger();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(boards[i]->isChecked(), i == 2) << i;
}

TEST_F(GUIMenusTest, TimeControlDialogsRefuseValuesOutOfRangeWithTheFieldsMessage) {
  Open();
  struct TCase {
    const char* Item;
    std::vector<std::string> Typed;
    const char* Message;
  };
  // Each row breaks one rule while the other fields pass. For the three-field dialog, 201 fails
  // the move count, then 0 the minutes, then x the increment. In the rows with 0 and 0 each value
  // is allowed alone, and only the pair is refused.
  const TCase cases[] = {
      {"Fixed time per move...", {"0"}, "Enter a whole number of seconds between 1 and 3600."},
      {"Sudden death...", {"1441"}, "Enter a whole number of minutes between 1 and 1440."},
      {"Moves in time...", {"201", "120", "0"}, "Enter a move count between 1 and 200."},
      {"Moves in time...", {"40", "0", "0"}, "Enter a whole number of minutes between 1 and 1440."},
      {"Moves in time...", {"40", "120", "x"}, "Enter an increment between 0 and 3600 seconds."},
      {"Fischer increment...", {"-1", "3"}, "Enter a whole number of minutes between 0 and 1440."},
      {"Fischer increment...", {"0", "0"}, "Enter a valid increment; base time and increment cannot both be zero."},
      {"Bronstein delay...", {"5", "3601"}, "Enter a delay between 0 and 3600 seconds."},
      {"Bronstein delay...", {"0", "0"}, "Enter a valid delay; base time and delay cannot both be zero."},
  };
  const std::string caption = TimeCaption(*form);
  for (const TCase& c : cases) {
    // Emptied for each row, so that exactly one message can be expected from each refusal.
    dialogs.Told.clear();
    dialogs.Typed.push_back(c.Typed);
    form->MenuAction(c.Item)->trigger();
    ASSERT_EQ(dialogs.Told.size(), 1u) << c.Item;
    EXPECT_EQ(dialogs.Told[0], c.Message);
    EXPECT_EQ(TimeCaption(*form), caption);
    EXPECT_EQ(form->TimeItem(), DefaultTimeItem);
    EXPECT_TRUE(form->MenuAction("1 second per move")->isChecked());
    // Qt ticks a checkable item as soon as it is triggered, so a refusal has to move the tick back
    // to the item that was in force.
    EXPECT_FALSE(form->MenuAction(c.Item)->isChecked());
  }
  // Inputs is not cleared between rows, so entry 0 is still the first dialog, with 30 as its
  // suggested value.
  EXPECT_EQ(dialogs.Inputs[0].Caption, "Fixed time per move");
  EXPECT_EQ(dialogs.Inputs[0].Values, std::vector<std::string>{"30"});
  // Cancelled: nothing changes, nothing is said.
  dialogs.Told.clear();
  // An empty optional plays a dialog closed without an answer.
  dialogs.Typed.push_back(std::nullopt);
  form->MenuAction("Sudden death...")->trigger();
  EXPECT_TRUE(dialogs.Told.empty());
  EXPECT_TRUE(form->MenuAction("1 second per move")->isChecked());
}

TEST_F(GUIMenusTest, AGoodTimeControlSetsTheCaptionAndResetsTheStrengthToMaximum) {
  Open();
  form->MenuAction("3 - Medium")->trigger();
  EXPECT_EQ(engine.Level, 4);
  // The spaces around 3 check that typed numbers are trimmed before they are read.
  dialogs.Typed.push_back(std::vector<std::string>{" 3 ", "2"});
  form->MenuAction("Fischer increment...")->trigger();
  EXPECT_TRUE(dialogs.Told.empty());
  EXPECT_EQ(clock.Mode(), tcFischer);
  EXPECT_EQ(TimeCaption(*form), "Time controls (" + clock.Description() + ")");
  EXPECT_TRUE(form->MenuAction("Fischer increment...")->isChecked());
  // Medium had set level 4. Accepting a time control moves the strength tick as well as the level,
  // here to 63.
  EXPECT_TRUE(form->MenuAction("8 - Maximum")->isChecked());
  EXPECT_FALSE(form->MenuAction("3 - Medium")->isChecked());
  EXPECT_EQ(engine.Level, 63);
  form->MenuAction("10 seconds per move")->trigger();
  EXPECT_EQ(clock.Mode(), tcFixedPerMove);
  EXPECT_FALSE(clock.Running());  // the person's clock waits for a piece to be lifted
}

TEST_F(GUIMenusTest, StrengthItemsSetTheEnginesLevelAndACancelledDepthKeepsTheTick) {
  Open();
  for (int item = 0; item < 8; ++item) {
    // The fixed depth item opens a dialog, and no reply is queued for it here; it is tested after
    // the loop.
    if (item == FixedDepthItem) continue;
    form->MenuAction(StrengthItems[item].Caption)->trigger();
    EXPECT_EQ(engine.Level, StrengthItems[item].Level);
    EXPECT_EQ(engine.AutoLevel, item == 5);
  }
  // For a fixed depth the typed number itself becomes the level, so 12 gives level 12.
  dialogs.Typed.push_back(std::vector<std::string>{"12"});
  form->MenuAction("7 - Fixed depth")->trigger();
  EXPECT_EQ(engine.Level, 12);
  EXPECT_EQ(dialogs.Inputs.back().Caption, "Maximum search depth ?");
  EXPECT_EQ(dialogs.Inputs.back().Prompts, std::vector<std::string>{"Enter a number between 1 and 99"});
  form->MenuAction("2 - Easy")->trigger();
  // 100 is one above the limit and gets a message, while the cancelled dialog after it gets none.
  // After both, level 2 and the Easy tick must be back.
  dialogs.Typed.push_back(std::vector<std::string>{"100"});
  form->MenuAction("7 - Fixed depth")->trigger();
  EXPECT_EQ(dialogs.Told.back(), "Enter a depth between 1 and 99.");
  dialogs.Typed.push_back(std::nullopt);
  form->MenuAction("7 - Fixed depth")->trigger();
  EXPECT_EQ(engine.Level, 2);
  EXPECT_TRUE(form->MenuAction("2 - Easy")->isChecked());
  EXPECT_FALSE(form->MenuAction("7 - Fixed depth")->isChecked());
}

TEST_F(GUIMenusTest, EscapeStopsAGameOnlyWhenThePersonSaysYes) {
  Open();
  dialogs.Answers.push_back(mrNo);
  QTest::keyClick(form.get(), Qt::Key_Escape);
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_FALSE(engine.GameOver);
  dialogs.Answers.push_back(mrYes);
  QTest::keyClick(form.get(), Qt::Key_Escape);
  EXPECT_TRUE(engine.GameOver);
  EXPECT_EQ(form->HistoryFrame()->Title(), "Game history - game stopped");
  // The game is already stopped, so the third Escape only tells; the count of questions stays at
  // two.
  QTest::keyClick(form.get(), Qt::Key_Escape);
  EXPECT_EQ(dialogs.Told.back(), "No game is in progress.");
  EXPECT_EQ(dialogs.Asked.size(), 2u);
}

TEST_F(GUIMenusTest, NewGameAndChangePlayersSetBothSides) {
  Open();
  // One move is played first, so that the ply count of 0 at the end proves the history was reset.
  Drag("e2", "e4");
  ASSERT_TRUE(WaitIdle());
  int asked = 0;
  form->AskNewGame = [&](TGUIForm::TNewGameChoice& choice) {
    ++asked;
    // The first showing, from Change players, must come with StartNewGame off; the second, brought
    // on by the tick set below, with it on.
    EXPECT_EQ(choice.StartNewGame, asked == 2);
    choice = {false, false, true};  // ticks Start new game: the New game dialog shows again
    return true;
  };
  form->MenuAction("Change players")->trigger();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(form->Game().BlackIsComputer);
  EXPECT_EQ(form->HistoryFrame()->PlyCount(), 0);
  EXPECT_EQ(form->Game().MoveNumber, 0);
  EXPECT_EQ(form->HistoryFrame()->Title(), "Game history");
}

TEST_F(GUIMenusTest, BoardStyleAndPieceSetSwitchAtOnceAndOpenTheNextWindowSo) {
  Open();
  form->MenuAction("Marble")->trigger();
  EXPECT_EQ(GUIBoardStyle, 2);
  EXPECT_EQ(BoardPalette, MarblePalette);
  QAction* piece = nullptr;
  for (QAction* a : form->findChildren<QAction*>())
    if (a->text() == "Rounded") piece = a;
  ASSERT_TRUE(piece);
  piece->trigger();
  EXPECT_EQ(GUIPieceSet, 2);
  // The first window is closed and destroyed before the second is created. The tick on Rounded
  // then shows that the new menu was built from the kept piece set.
  form->Game().CloseQuery(nullptr);
  form.reset();
  Create();
  EXPECT_EQ(GUIBoardStyle, 2);
  EXPECT_EQ(GUIPieceSet, 2);
  EXPECT_TRUE(form->MenuAction("Rounded")->isChecked());
}
