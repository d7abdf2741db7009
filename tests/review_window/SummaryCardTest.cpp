/*
 * Renders a review summary card offscreen and checks its height, pixels and child widgets. The
 * tests build a player summary with the helpers, hand it to the card after a resize, then either
 * read the height or grab an image and search small rectangles for colours. The pixel positions
 * are fixed numbers, so a change to the card's margins, chip size or row height has to be carried
 * over here.
 */
#include <gtest/gtest.h>

#include "ReviewWidgetFixtures.h"
#include "U_ReviewWidgets.h"

namespace {

// The accuracy and the scored-move count are set apart from the class counts and never derived
// from them, so a test on unscored moves has to pass 0 itself.
TReviewPlayerSummary Summary(std::initializer_list<std::pair<TMoveClass, int>> counts, float accuracy = 87.6f,
                             int scored = 5) {
  TReviewPlayerSummary summary;
  for (const auto& [kind, count] : counts) summary.Counts[kind] = count;
  summary.Accuracy = accuracy;
  summary.ScoredMoves = scored;
  return summary;
}

TReviewPlayerSummary EveryClass() {
  return Summary({{mcBrilliant, 1},
                  {mcGreat, 2},
                  {mcBest, 12},
                  {mcExcellent, 4},
                  {mcGood, 3},
                  {mcInaccuracy, 2},
                  {mcMistake, 1},
                  {mcBlunder, 1},
                  {mcBook, 6},
                  {mcForced, 2}});
}

// Whether the area holds anything but the card's own colour.
bool Drawn(const QImage& image, const QRect& area, const TReviewTheme& theme) {
  // QRect's bottom and right are the last pixels inside it, hence <= in both loops. A single pixel
  // off the panel colour is enough.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixel(x, y) != theme.Panel) return true;
  return false;
}

TEST(SummaryCardTest, HeightFollowsTheChips) {
  TReviewSummaryCard card;
  EXPECT_EQ(card.height(), 30);
  card.resize(400, 30);
  card.SetSummary("White", EveryClass());
  EXPECT_EQ(card.height(), 54) << "nine classes in rows of seven";
  // A row is limited to eight chips even where the width has room for more, so the ninth still
  // needs a second row: 30 + 24 = 54.
  card.resize(600, card.height());
  EXPECT_EQ(card.height(), 54) << "nine classes in rows of eight";
  card.SetSummary("White", Summary({{mcForced, 5}}));
  EXPECT_EQ(card.height(), 30) << "forced moves get no chip";
  TReviewPlayerSummary eight = EveryClass();
  // A count of zero takes the chip away, leaving eight, which fill exactly one row at this width.
  eight.Counts[mcBook] = 0;
  card.SetSummary("White", eight);
  EXPECT_EQ(card.height(), 30);
}

TEST(SummaryCardTest, ChipsOrNothingScoredYet) {
  const TReviewTheme theme = LightReviewTheme();
  TReviewSummaryCard card;
  card.resize(400, 30);
  card.SetSummary("Black", Summary({{mcForced, 3}}));
  QImage image = Grab(card);
  EXPECT_TRUE(Drawn(image, QRect(108, 8, 60, 14), theme)) << "nothing scored yet";

  card.SetSummary("Black", Summary({{mcBrilliant, 1}, {mcBlunder, 2}}));
  image = Grab(card);
  EXPECT_TRUE(HasColour(image, QRect(106, 8, 14, 14), ClassColour(mcBrilliant, theme)));
  // Chips without a count in between are skipped, so the blunder chip follows directly, 137 - 106
  // = 31 pixels along.
  EXPECT_TRUE(HasColour(image, QRect(137, 8, 14, 14), ClassColour(mcBlunder, theme))) << "the next chip";
  EXPECT_TRUE(Drawn(image, QRect(123, 3, 14, 24), theme)) << "its count";
}

TEST(SummaryCardTest, AccuracyCanBeHiddenWithItsHint) {
  TReviewSummaryCard card;
  card.resize(400, 30);
  card.SetSummary("White", Summary({{mcBest, 3}}));
  card.show();
  EXPECT_EQ(card.AccuracyHint()->geometry(), QRect(342, 3, 52, 24));
  EXPECT_TRUE(card.AccuracyHint()->toolTip().startsWith("Accuracy - how close"));
  const QImage shown = Grab(card);
  EXPECT_TRUE(Drawn(shown, QRect(338, 3, 52, 24), LightReviewTheme()));
  card.SetShowAccuracy(false);
  EXPECT_TRUE(card.AccuracyHint()->isHidden());
  const QImage hidden = Grab(card);
  EXPECT_FALSE(Drawn(hidden, QRect(338, 3, 52, 24), LightReviewTheme()));
  EXPECT_EQ(hidden.copy(0, 0, 300, 30), shown.copy(0, 0, 300, 30)) << "the chips keep their places";
}

TEST(SummaryCardTest, NoFigureWithoutAScoredMove) {
  TReviewSummaryCard card;
  card.resize(400, 30);
  card.show();
  const QRect figure(338, 3, 52, 24);
  // Both summaries have an accuracy of 0, so only the presence of a scored move can decide whether
  // the figure is drawn.
  card.SetSummary("White", Summary({{mcBook, 4}}, 0.0f, 0));
  EXPECT_FALSE(Drawn(Grab(card), figure, LightReviewTheme())) << "book moves only: no 0 %";
  card.SetSummary("White", Summary({{mcBook, 4}, {mcBlunder, 1}}, 0.0f, 1));
  EXPECT_TRUE(Drawn(Grab(card), figure, LightReviewTheme())) << "a scored blunder shows its 0 %";
}

// A long name is shown whole: the chips move over to make room for it, and
// the card grows when fewer chips fit a row.
TEST(SummaryCardTest, LongNameIsShownWhole) {
  const TReviewTheme theme = LightReviewTheme();
  TReviewSummaryCard card;
  card.resize(400, 30);
  card.SetSummary("Bartholomew Featherstonehaugh", Summary({{mcBrilliant, 1}}));
  const QImage image = Grab(card);
  EXPECT_FALSE(HasColour(image, QRect(106, 8, 14, 14), ClassColour(mcBrilliant, theme))) << "no chip over the name";
  EXPECT_TRUE(HasColour(image, QRect(150, 8, 200, 14), ClassColour(mcBrilliant, theme))) << "the chip after it";
  card.SetSummary("Bartholomew Featherstonehaugh", EveryClass());
  // With 24 pixels a row, more than 54 means at least three rows, so at most four of the nine
  // chips fit beside this name.
  EXPECT_GT(card.height(), 54);
}

}  // namespace
