/*
 * Sets up the home and the engine units before GoogleTest runs.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "U_Precompute.h"

int main(int argc, char** argv) {
  PrepareTestHome();
  InitEngineUnits();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
