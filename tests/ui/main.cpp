/*
 * Runs the tests on Qt's offscreen platform, chosen before QApplication reads it, so no display is
 * needed.
 */
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "TestEnvironment.h"
#include "U_ChessTypes.h"

int main(int argc, char** argv) {
  PrepareTestHome();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  InitChessCore();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
