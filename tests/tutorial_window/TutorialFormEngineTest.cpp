#include <gtest/gtest.h>

#include "TutorialFormFixture.h"
#include "U_TutorialHome.h"

namespace {

// The window's own adapter: a private engine whose answers come back
// through the Qt event queue.
TEST_F(TutorialFormTest, TheRealEngineJudgesAnAnswerAndStopsOnClose) {
  Open(true);
  Form->Home()->OnOpenLesson("b.judge");
  Move("e2e3");
  ASSERT_EQ(Form->Runner()->State(), rsEvaluating);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Form->Runner()->State() != rsEvaluating; }, 60000));
  EXPECT_FALSE(Form->Runner()->Awaiting());
  const TRunnerState judged = Form->Runner()->State();
  EXPECT_TRUE(judged == rsStepComplete || judged == rsShowingFeedback) << judged;
  Form->reject();
  EXPECT_FALSE(Form->isVisible());
  EXPECT_TRUE(Engines.empty());
}

}  // namespace
