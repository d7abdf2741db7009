/*
 * Sends keys, clicks and wheel events to a move list of 300 x 200 and checks the selection, the
 * scroll offset and the painting. The fixture's callback gathers the reported plies, where -1
 * stands for the position before the first move. Tests build on their earlier steps, since the
 * selection and the offset carry over from one call to the next, even through SetMoves.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "ReviewWidgetFixtures.h"
#include "U_ReviewWidgets.h"

namespace {

struct MoveListFixture : ::testing::Test {
  MoveListFixture() {
    list.resize(300, 200);
    list.SetOnSelect([this](int ply) { reported.push_back(ply); });
  }
  void Click(double x, double y, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(&list, button, Qt::NoModifier, QPoint(static_cast<int>(x), static_cast<int>(y)));
  }
  void Wheel(int delta) {
    // An angle delta of 120 is one notch of a common wheel, and a negative one scrolls down.
    // sendEvent delivers at once, so the new offset can be read right after it.
    QWheelEvent event(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&list, &event);
  }

  TReviewMoveList list;
  std::vector<int> reported;
};

TEST_F(MoveListFixture, EmptyListAnswersKeysAndSelectsNothing) {
  EXPECT_TRUE(list.HandleKey(rkDown));
  EXPECT_EQ(list.Selected(), -1);
  EXPECT_EQ(reported, std::vector<int>{-1});
  EXPECT_FALSE(list.HandleKey(13));
  Click(100, 10);
  EXPECT_EQ(reported, std::vector<int>{-1});
  const QImage image = Grab(list);
  EXPECT_EQ(image.pixel(150, 100), LightReviewTheme().Panel) << "only the card";
}

TEST_F(MoveListFixture, KeysReportEvenAnUnchangedSelection) {
  list.SetMoves(AlternatingMoves(20));
  EXPECT_TRUE(list.HandleKey(rkPageDown));
  EXPECT_TRUE(list.HandleKey(rkEnd));
  EXPECT_TRUE(list.HandleKey(rkRight));
  EXPECT_TRUE(list.HandleKey(rkHome));
  // Page Down moves 10 plies from -1 to 9. Right on the last move stays at 19 but reports it
  // again.
  EXPECT_EQ(reported, (std::vector<int>{9, 19, 19, -1}));
  list.Select(5);
  EXPECT_EQ(reported.size(), 4u) << "Select reports nothing";
  list.Select(99);
  EXPECT_EQ(list.Selected(), 19);
}

TEST_F(MoveListFixture, ClicksPickTheMoveUnderThePointer) {
  list.SetMoves(AlternatingMoves(5, true));  // Black first: row 1 has an empty White cell
  Click(100, 15);
  Click(30, 15);  // the number column
  EXPECT_TRUE(reported.empty());
  Click(290, 15);
  Click(100, 40, Qt::RightButton);
  // Move 0 is Black's cell in the first row and move 1 White's cell below it; the right button
  // picks as well.
  EXPECT_EQ(reported, (std::vector<int>{0, 1}));
  EXPECT_EQ(list.Selected(), 1);
}

TEST_F(MoveListFixture, WheelAndSelectionScrollWithinTheContent) {
  // Rows are 24 high with 4 px above and below them: 20 * 24 + 8 = 488. The largest offset is
  // therefore 488 - 200 = 288.
  list.SetMoves(AlternatingMoves(40));  // 20 rows, 488 high
  Wheel(120);
  EXPECT_EQ(list.Top(), 0);
  Wheel(-120);
  EXPECT_EQ(list.Top(), 60);
  for (int i = 0; i < 10; ++i) Wheel(-120);
  EXPECT_EQ(list.Top(), 288);
  list.Select(0);
  EXPECT_EQ(list.Top(), 0);
  // Row 8 ends at 4 + 9 * 24 = 220; with the 4 px margin that needs an offset of 224 - 200 = 24.
  list.Select(16);
  EXPECT_EQ(list.Top(), 24) << "row 8 ends 4 px above the bottom edge";

  list.SetMoves(AlternatingMoves(6));
  EXPECT_EQ(list.Selected(), 5);
  EXPECT_EQ(list.Top(), 24) << "a shorter list keeps the offset";
  // Even a wheel event of 0 brings the offset back into range, here to 0, as three rows need only
  // 80 px.
  Wheel(0);
  EXPECT_EQ(list.Top(), 0);

  TReviewMoveList small;
  small.resize(300, 200);
  small.SetMoves(AlternatingMoves(6));
  small.Select(5);
  EXPECT_EQ(small.Top(), 0) << "a list that fits does not scroll";
}

TEST_F(MoveListFixture, PaintsSelectionHoverAndStripes) {
  list.SetMoves(AlternatingMoves(6));
  list.Select(3);  // row 1, Black's cell
  const TReviewTheme theme = LightReviewTheme();
  // y 16 and y 40 are the middles of rows 0 and 1.
  QImage image = Grab(list);
  const int black = static_cast<int>(48 + 128 + 100);
  EXPECT_EQ(image.pixel(black, 40), theme.Selection);
  EXPECT_NE(image.pixel(black, 16), theme.Selection);
  EXPECT_NE(image.pixel(120, 40), theme.Selection);
  EXPECT_NE(image.pixel(20, 40), theme.Panel) << "odd rows are tinted";
  EXPECT_EQ(image.pixel(20, 16), theme.Panel);

  list.SetTheme(DarkReviewTheme());
  list.Select(-1);
  image = Grab(list);
  EXPECT_EQ(image.pixel(20, 16), DarkReviewTheme().Panel);
  EXPECT_FALSE(HasColour(image, image.rect(), DarkReviewTheme().Selection)) << "Home highlights nothing";
}

}  // namespace
