/*
 * Checks that IsInteractiveStep is false for skExplain and skDemo and true for the seven other
 * kinds listed.
 */
#include <gtest/gtest.h>

#include "U_TutorialTypes.h"

TEST(StepKinds, OnlyExplainAndDemoAreNotInteractive) {
  EXPECT_FALSE(IsInteractiveStep(skExplain));
  EXPECT_FALSE(IsInteractiveStep(skDemo));
  for (TStepKind k : {skSelectSquares, skCollect, skSetup, skFindMove, skSequence, skPlayOut, skQuiz}) {
    EXPECT_TRUE(IsInteractiveStep(k)) << k;
  }
}
