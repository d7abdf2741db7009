/*
 * Prepares the test home and the chess core before GoogleTest runs.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "U_ChessTypes.h"

int main(int argc, char** argv) {
  PrepareTestHome();
  InitChessCore();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
