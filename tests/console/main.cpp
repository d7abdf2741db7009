/*
 * Prepares the test home and engine units once, before any test runs.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "U_Precompute.h"
#include "U_TimeControl.h"

int main(int argc, char** argv) {
  PrepareTestHome();
  InitEngineUnits();
  InitTimeControl();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
