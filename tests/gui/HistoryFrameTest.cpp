/*
 * Checks the move history from its pure helpers through the model to the widget. The helpers turn
 * scores into text, scores and plies into graph coordinates, and positions into grid cells. The
 * model stores moves and scores by ply, and the frame shows them and reports a chosen position
 * through OnSeek, but just while navigation is on. A ply counts from 0, while a position is the
 * number of plies played, so position 0 is the start and ply 0 leads to position 1.
 */
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

#include "U_HistoryFrame.h"

namespace {
// Squares count from a1 = 0 along the ranks: e2 is 8 * 1 + 4 = 12.
constexpr int e2 = 12, e4 = 28, e7 = 52, e5 = 36;
}

TEST(HistoryFrameTest, ScoreTextsShowPawnsWithTwoDecimalsOrMovesToMate) {
  // From 99000 up a score is a mate, and the moves are (100000 - score) / 2: 99996 gives 4 / 2 =
  // 2.
  const std::pair<int, const char*> cases[] = {{35, "+0.35"},  {-120, "-1.20"}, {0, "+0.00"},   {98999, "+989.99"},
                                               {99998, "+M1"}, {-99998, "-M1"}, {99996, "+M2"}, {99000, "+M500"}};
  for (const auto& [score, text] : cases) EXPECT_EQ(ScoreText(score), text) << score;
}

TEST(HistoryFrameTest, GraphSpansAtLeastSixtyPliesAndBendsScoresTowardTheEdges) {
  // The width is shared among at least 60 plies: 270 / 60 = 4.5, and with 120 plies 270 / 120 =
  // 2.25.
  EXPECT_DOUBLE_EQ(GraphStep(270, 10), 4.5);  // ten plies fill the left sixth
  EXPECT_DOUBLE_EQ(GraphStep(270, 120), 2.25);
  EXPECT_DOUBLE_EQ(GraphY(0, 36, 33), 36);
  // 36 is the middle line and 33 the amplitude; y grows downward, so White's advantage lies above:
  // 36 - 33 / 2 = 19.5.
  EXPECT_DOUBLE_EQ(GraphY(250, 36, 33), 19.5);  // half the amplitude at 250
  EXPECT_DOUBLE_EQ(GraphY(-250, 36, 33), 52.5);
  EXPECT_GT(GraphY(99998, 36, 33), 3);  // a mate never quite reaches the edge
  // 135 / 4.5 = 30, although ten plies exist: the result isn't limited to the game here.
  EXPECT_EQ(PlyUnderPointer(135, 270, 10, 4), 30);
  EXPECT_EQ(PlyUnderPointer(135, 270, 120, 4), 60);
  // A graph without width has no step to divide by, so the last argument comes back.
  EXPECT_EQ(PlyUnderPointer(135, 0, 120, 4), 4);
  EXPECT_EQ(CellOfPosition(1), (TGridCell{0, 1}));
  EXPECT_EQ(CellOfPosition(2), (TGridCell{0, 2}));
  // The row is (5 - 1) / 2 = 2, and odd positions, after White's moves, go to column 1.
  EXPECT_EQ(CellOfPosition(5), (TGridCell{2, 1}));
  EXPECT_EQ(PositionOfCell(2, 0), 5);  // the number column counts as White's cell
  EXPECT_EQ(PositionOfCell(2, 2), 6);
}

TEST(HistoryFrameTest, ModelCarriesScoresOverAndNamesTheOpeningWhileInBook) {
  THistoryModel m;
  // The book mark comes before its move is recorded; ply 1 gets no mark, and recording it ends the
  // book phase.
  m.MarkBookMove(0);
  EXPECT_TRUE(m.RecordMove(0, e2, e4));
  EXPECT_EQ(m.History[2], "e2e4");
  EXPECT_EQ(m.BookPly, 1);
  const std::string opening = m.EvalText;
  EXPECT_NE(opening, "book");  // the opening's name
  EXPECT_FALSE(opening.empty());
  m.UpdateGraph(1, -40);  // the score arrives before the move is recorded
  EXPECT_TRUE(m.RecordMove(1, e7, e5));
  EXPECT_EQ(m.Scores[2], -40);  // kept
  EXPECT_FALSE(m.InBook);
  EXPECT_EQ(m.EvalText, "-0.40");
  EXPECT_TRUE(m.RecordMove(2, 6, 21));  // a person's move without a score
  EXPECT_EQ(m.Scores[3], -40);
  EXPECT_EQ(m.LastPly, 3);
  EXPECT_EQ(m.PositionText(0), "");
  EXPECT_EQ(m.PositionText(1), opening);
  EXPECT_EQ(m.PositionText(3), "-0.40");
  EXPECT_FALSE(m.RecordMove(-1, e2, e4));
  EXPECT_FALSE(m.RecordMove(3, 64, e4));
  EXPECT_EQ(m.Clamp(-5), 0);
  // The two refused moves left the last ply at 3.
  EXPECT_EQ(m.Clamp(INT_MAX), 3);
  // Room grows with the game.
  EXPECT_TRUE(m.RecordMove(3000, e2, e4));
  EXPECT_GE(m.History.size(), 6002u);
}

class HistoryFrameWidgetTest : public ::testing::Test {
 protected:
  THistoryFrame frame{nullptr};
  std::vector<int> seeks;

  void SetUp() override {
    frame.OnSeek = [this](int ply) { seeks.push_back(ply); };
    frame.resize(290, 566);
    for (int ply = 0; ply < 37; ++ply) frame.RecordMove(ply, ply % 2 ? e7 : e2, ply % 2 ? e5 : e4);
  }
};

TEST_F(HistoryFrameWidgetTest, GridShowsOneRowPerFullMoveAndSeeksOnlyWhileNavigating) {
  EXPECT_EQ(frame.Grid()->item(0, 0)->text(), "1");
  EXPECT_EQ(frame.Grid()->item(0, 1)->text(), "e2e4");
  EXPECT_EQ(frame.Grid()->item(0, 2)->text(), "e7e5");
  // Position 37 is White's 19th move, so it lies in row 18.
  EXPECT_EQ(frame.Grid()->currentRow(), 18);
  frame.SeekTo(3);
  EXPECT_TRUE(seeks.empty());
  frame.ShowNavigation(true);
  ASSERT_TRUE(frame.Navigating());
  frame.SeekTo(-5);
  EXPECT_EQ(seeks.back(), 0);
  EXPECT_EQ(frame.EvalText(), "");
  QTest::keyClick(frame.Grid(), Qt::Key_PageDown);
  EXPECT_EQ(seeks.back(), 37);
  QTest::keyClick(frame.Grid(), Qt::Key_Up);  // a full move back
  EXPECT_EQ(seeks.back(), 35);
  EXPECT_EQ(frame.Grid()->currentRow(), 17);
  EXPECT_EQ(frame.Grid()->currentColumn(), 1);
  QTest::keyClick(frame.Grid(), Qt::Key_Left);
  EXPECT_EQ(seeks.back(), 34);
  EXPECT_EQ(seeks.size(), 4u);  // one seek per key
  frame.ShowNavigation(false);
  QTest::keyClick(frame.Grid(), Qt::Key_Home);  // consumed, but no seek
  EXPECT_EQ(seeks.size(), 4u);
  // Leaving navigation returns the view from 34 to the last position.
  EXPECT_EQ(frame.ViewPly(), 37);
}

TEST_F(HistoryFrameWidgetTest, GraphSeeksUnderThePointerAndRightClickExports) {
  int exports = 0;
  frame.OnExport = [&] { ++exports; };
  frame.ShowNavigation(true);
  QWidget* graph = frame.GraphBox();
  // 37 plies still use the 60-ply scale, so a sixth of the width is ply 10 and half of it ply 30.
  QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(graph->width() / 6, graph->height() / 2));
  EXPECT_EQ(seeks.back(), 10);
  QTest::mouseMove(graph, QPoint(graph->width() / 2, graph->height() / 2));
  QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(graph->width() / 2, graph->height() / 2));
  EXPECT_EQ(frame.ViewPly(), 30);
  frame.Grid()->customContextMenuRequested({5, 5});
  EXPECT_EQ(exports, 1);
  frame.ClearHistory();
  frame.Grid()->customContextMenuRequested({5, 5});  // nothing recorded: nothing to export
  EXPECT_EQ(exports, 1);
  EXPECT_EQ(frame.PlyCount(), 0);
  EXPECT_EQ(frame.Grid()->item(0, 1), nullptr);
}
