/*
 * Drives a graph widget with mouse events and checks what it reports and paints. The fixture loads
 * four moves and gathers every ply sent to the select callback in reported, which lets a test tell
 * a user's pick from a plain Select call. Painting is checked on grabbed images at fixed pixels,
 * so another widget size or number of moves shifts the expected positions.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ReviewWidgetFixtures.h"
#include "U_ReviewWidgets.h"

namespace {

// Four columns of 50 pixels from x 5 in a graph 210 x 110.
struct GraphFixture : ::testing::Test {
  GraphFixture() {
    graph.resize(210, 110);
    graph.SetOnSelect([this](int ply) { reported.push_back(ply); });
    // Percentages are the mover's own: Black's 80 is 20 for White, which puts move 1 at y 5 + (100
    // - 20) = 85.
    graph.SetMoves({ReviewedMove(0, White, "e4", mcBest, 80), ReviewedMove(1, Black, "e5", mcBest, 80),
                    ReviewedMove(2, White, "Qh5", mcMistake, 30), ReviewedMove(3, Black, "Ke7", mcBest, 50, false)});
  }
  QPoint At(int x, int y = 50) const { return QPoint(x, y); }

  TReviewGraph graph;
  std::vector<int> reported;
};

TEST_F(GraphFixture, DragReportsEachNewColumnOnce) {
  // x 20 and 40 lie in column 0, 70 and 90 in column 1. The jump to 300 passes over column 2
  // without an event there, so 2 is not reported.
  QTest::mousePress(&graph, Qt::LeftButton, Qt::NoModifier, At(20));
  MoveMouse(graph, At(40), Qt::LeftButton);
  MoveMouse(graph, At(70), Qt::LeftButton);
  MoveMouse(graph, At(90), Qt::LeftButton);
  MoveMouse(graph, At(300), Qt::LeftButton);  // beyond the plot: the last move
  QTest::mouseRelease(&graph, Qt::LeftButton, Qt::NoModifier, At(300));
  MoveMouse(graph, At(20));
  EXPECT_EQ(reported, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(graph.Selected(), 3);
  EXPECT_EQ(graph.Hover(), 0) << "hovering goes on after the drag";

  QTest::mousePress(&graph, Qt::RightButton, Qt::NoModifier, At(20));
  MoveMouse(graph, At(120), Qt::RightButton);
  QTest::mouseRelease(&graph, Qt::RightButton, Qt::NoModifier, At(120));
  EXPECT_EQ(reported.size(), 3u) << "the right button picks nothing";
  graph.Select(1);
  EXPECT_EQ(reported.size(), 3u) << "Select reports nothing";
}

TEST_F(GraphFixture, NoMovesNoPicks) {
  graph.SetMoves({});
  QTest::mouseClick(&graph, Qt::LeftButton, Qt::NoModifier, At(50));
  EXPECT_TRUE(reported.empty());
  const QImage image = Grab(graph);
  EXPECT_EQ(image.pixel(105, 55), LightReviewTheme().BlackArea);
}

TEST_F(GraphFixture, AreaMarksAndSelectionLine) {
  const TReviewTheme theme = LightReviewTheme();
  QImage image = Grab(graph);
  // White leads after move 0 (80 %: y 25) and trails after move 2 (30 %: y 75).
  EXPECT_EQ(image.pixel(30, 45), theme.WhiteArea);
  EXPECT_EQ(image.pixel(30, 20), theme.BlackArea);
  // Where White trails, the band between the middle at y 55 and the curve at y 75 has its own
  // shade.
  EXPECT_EQ(image.pixel(130, 65), 0xFF6A6A6A);
  EXPECT_EQ(image.pixel(130, 90), theme.BlackArea);
  EXPECT_TRUE(HasColour(image, QRect(126, 71, 9, 9), ClassColour(mcMistake, theme))) << "the mistake's mark";
  // With no selection the colour is absent, so finding it later proves that the dot was drawn.
  EXPECT_FALSE(HasColour(image, image.rect(), BoardPalette.ActiveWhite));

  graph.Select(1);
  image = Grab(graph);
  EXPECT_TRUE(HasColour(image, QRect(78, 83, 5, 5), BoardPalette.ActiveWhite)) << "the selected move's dot";
  EXPECT_NE(image.pixel(80, 20), theme.BlackArea) << "and its line";
  graph.Select(4);
  image = Grab(graph);
  EXPECT_FALSE(HasColour(image, image.rect(), BoardPalette.ActiveWhite)) << "a selection beyond the moves";
}

TEST_F(GraphFixture, CaptionOfTheHoveredMoveStaysInside) {
  graph.SetTheme(DarkReviewTheme());
  // Grabbed after the theme change, so that hovering is the only difference between the two
  // images.
  const QImage before = Grab(graph);
  MoveMouse(graph, At(205));
  EXPECT_EQ(graph.Hover(), 3);
  const QImage hovered = Grab(graph);
  // The box over the last move (x 180) is moved in to end at the right edge.
  EXPECT_EQ(hovered.copy(0, 0, 60, 110), before.copy(0, 0, 60, 110));
  EXPECT_NE(hovered.copy(195, 2, 15, 20), before.copy(195, 2, 15, 20));
  // Nothing changes from y 24 down, so hovering draws no more than the caption at the top.
  EXPECT_EQ(hovered.copy(0, 24, 210, 86), before.copy(0, 24, 210, 86));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&graph, &leave);
  EXPECT_EQ(graph.Hover(), -1);
  EXPECT_EQ(Grab(graph), before);
}

}  // namespace
