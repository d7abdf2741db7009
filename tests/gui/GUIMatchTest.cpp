#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "GUIFormFixture.h"
#include "TestEnvironment.h"
#include "U_GUI_Match.h"

namespace {

using GUIMatchTest = GUIFormTest;

// Started from the File menu, the stand-in tool ends at once with code 3 and
// writes no game: the window tells of the start, follows the match and
// reports the failure with the log.
TEST_F(GUIMatchTest, StartsTheToolFromTheWindowAndReportsItsFailure) {
  Open();
  TGUIMatch match(*form);
  WriteStringSetting("CuteChessCliPath", std::string(VESSICK_BIN_DIR) + "/vessick_match_standin");
  const std::string opponent = MakeTempFolder("engines") + "/tscp181";
  std::ofstream(opponent) << "";
  dialogs.Files.push_back(opponent);
  dialogs.Typed.push_back(std::vector<std::string>{"2"});
  dialogs.Typed.push_back(std::vector<std::string>{"1+0.1"});
  ASSERT_TRUE(WaitIdle());
  form->MenuAction("Play engine match with CuteChess CLI...")->trigger();
  ASSERT_EQ(dialogs.Told.size(), 1u);
  EXPECT_TRUE(dialogs.Told[0].starts_with("CuteChess match started.")) << dialogs.Told[0];
  EXPECT_NE(form->Match.ProcessHandle, 0u);
  EXPECT_TRUE(match.MonitorTimer()->isActive());
  EXPECT_TRUE(engine.Searching);
  EXPECT_FALSE(form->Game().LocalClockEnabled);

  ASSERT_TRUE(WaitFor([&] { return dialogs.Told.size() == 2; }));
  EXPECT_TRUE(dialogs.Told[1].starts_with("CuteChess stopped before producing a game.\nExit code: 3\n\n"))
      << dialogs.Told[1];
  EXPECT_NE(dialogs.Told[1].find("stand-in diagnostic 14"), std::string::npos);
  EXPECT_EQ(form->Match.ProcessHandle, 0u);
  EXPECT_FALSE(match.MonitorTimer()->isActive());
  EXPECT_FALSE(engine.Searching);
  EXPECT_EQ(form->Match.LastOpponentName, "tscp181");

  // Nothing is played in the window after the match: Escape asks nothing.
  QTest::keyClick(form.get(), Qt::Key_Escape);
  EXPECT_EQ(dialogs.Told.back(), "No game is in progress.");
  EXPECT_TRUE(dialogs.Asked.empty());
  form->Game().LocalClockEnabled = true;
}

}  // namespace
