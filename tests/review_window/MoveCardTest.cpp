/*
 * Fills a move card with a title, a class and marked-up text, and checks how the sizes depend on
 * each other: the card's width sets the body's width, and the body's height then sets the card's.
 */
#include <gtest/gtest.h>

#include "ReviewWidgetFixtures.h"
#include "U_ReviewWidgets.h"
#include "U_TutorialWidgets.h"

namespace {

TEST(MoveCardTest, BodyWidthAndHeightFollowTheCard) {
  TReviewCard card;
  EXPECT_TRUE(card.isHidden());
  card.resize(300, 10);
  // The body gets 300 - 38 = 262 px, and the height of 10 gives way to the body's height plus 61.
  card.SetContent("12. Nf3", mcBest, "A calm developing move.\n\nIt guards {sq:e5}.");
  const TMarkupView* body = card.Body();
  EXPECT_EQ(body->geometry().topLeft(), QPoint(19, 38));
  EXPECT_EQ(body->width(), 262);
  EXPECT_GT(body->height(), 0);
  EXPECT_EQ(card.height(), body->height() + 61);

  card.resize(60, card.height());
  card.SetContent("12. Nf3", mcBest, "A calm developing move that keeps every option open for later.");
  EXPECT_EQ(card.Body()->width(), 40) << "a narrow card keeps a body of 40";
  EXPECT_EQ(card.height(), card.Body()->height() + 61);

  card.SetContent("", mcUnclassified, "");
  EXPECT_EQ(card.height(), card.Body()->height() + 61);
}

TEST(MoveCardTest, IconOnlyForAClassifiedMoveAndSquaresInTheTextColour) {
  TReviewCard card;
  card.resize(300, 10);
  card.ApplyTheme(DarkReviewTheme());
  EXPECT_EQ(card.Body()->Color(), DarkReviewTheme().Text);
  EXPECT_EQ(card.Body()->Accent, DarkReviewTheme().Text);
  card.SetContent("", mcExcellent, "x");
  // This class is a plain disc without a glyph, and the empty title keeps text off the pixel, so
  // only the icon can colour it.
  EXPECT_EQ(Grab(card).pixel(27, 25), ClassColour(mcExcellent, DarkReviewTheme()));
  card.SetContent("", mcUnclassified, "x");
  EXPECT_EQ(Grab(card).pixel(27, 25), DarkReviewTheme().Panel);
}

}  // namespace
