/*
 * Checks the review panel's layout arithmetic and texts without creating a widget. Widths and
 * counts go in, rectangles and strings come out, so each expected number can be worked out by hand
 * from fixed margins, gaps and minimum sizes. Text widths are passed in as numbers or as a
 * function, which keeps the results independent of installed fonts. One test replaces the global
 * locale for a while and puts it back.
 */
#include <gtest/gtest.h>

#include <locale>

#include "U_ChessTypes.h"
#include "U_ReviewPanel_Layout.h"
#include "U_ReviewWidgets_Geometry.h"

namespace {

TEST(CardGeometryTest, MoveCardBodyTitleAndHeight) {
  // The body is the card less 38 px, and never under 40: 78 - 38 = 40 is the last width that needs
  // no minimum.
  EXPECT_EQ(CardBodyWidth(300), 262);
  EXPECT_EQ(CardBodyWidth(78), 40);
  EXPECT_EQ(CardBodyWidth(50), 40) << "below 78 px the body stays 40 wide";
  EXPECT_EQ(CardTitleX(false), 19);
  // An icon pushes the title 24 px to the right.
  EXPECT_EQ(CardTitleX(true), 43);
  EXPECT_EQ(CardHeight(0), 61);
  EXPECT_EQ(CardHeight(120.5), 181.5);
}

TEST(CardGeometryTest, SummaryColumnsChipsAndHeight) {
  // The name column takes what is left beside 351 px for the chips, but at least 96: 600 - 351 =
  // 249, while 447 - 351 is just 96. Chips stop at 8 columns and never drop below 1. Each row of
  // them is 24 high plus 6 for the whole block, so nine chips in one column need 9 * 24 + 6 = 222.
  const struct {
    double Width;
    double NameW;
    int Columns;
    double NineHeight;
  } cases[] = {{400, 96, 7, 54}, {447, 96, 8, 54}, {600, 249, 8, 54}, {200, 96, 1, 222}, {100, 96, 1, 222}};
  for (const auto& c : cases) {
    EXPECT_EQ(SummaryNameWidth(c.Width, 40), c.NameW) << c.Width;
    EXPECT_EQ(SummaryColumns(c.Width, c.NameW), c.Columns) << c.Width;
    EXPECT_EQ(SummaryPreferredHeight(c.Width, c.NameW, 9), c.NineHeight) << c.Width;
  }
  EXPECT_EQ(SummaryPreferredHeight(400, 96, 0), 30) << "no counts: one empty row";
  EXPECT_EQ(SummaryPreferredHeight(400, 96, 7), 30);
  // Chips start 10 px after the name column and step by 31. With 7 columns, index 6 ends the first
  // row and index 7 starts the second at y 3 + 24 = 27.
  EXPECT_EQ(SummaryChipRect(400, 96, 0), QRectF(106, 3, 31, 24));
  EXPECT_EQ(SummaryChipRect(400, 96, 6), QRectF(106 + 186, 3, 31, 24));
  EXPECT_EQ(SummaryChipRect(400, 96, 7), QRectF(106, 27, 31, 24));
}

// A long title widens its column, and the chips move over, until a single
// column of chips is left beside it.
TEST(CardGeometryTest, SummaryTitleColumnMakesRoomForTheName) {
  // A title asks for its width plus 6, so 150 gives 156. The column is capped at the total less
  // 107, which is 293 of 400 and leaves one chip column. At a total of 150 that cap would be 43,
  // so the minimum of 96 wins.
  const struct {
    double Width;
    double TitleWidth;
    double NameW;
    int Columns;
  } cases[] = {{400, 89, 96, 7},   {400, 150, 156, 5}, {400, 290, 293, 1}, {400, 500, 293, 1},
               {600, 200, 249, 8}, {600, 300, 306, 7}, {150, 300, 96, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(SummaryNameWidth(c.Width, c.TitleWidth), c.NameW) << c.Width << " " << c.TitleWidth;
    EXPECT_EQ(SummaryColumns(c.Width, c.NameW), c.Columns) << c.Width << " " << c.TitleWidth;
  }
  EXPECT_EQ(SummaryChipRect(400, 156, 5), QRectF(166, 27, 31, 24));
}

TEST(CardGeometryTest, AccuracyRoundsToWholePercent) {
  EXPECT_EQ(AccuracyText(87.6f), "88 %");
  EXPECT_EQ(AccuracyText(99.4f), "99 %");
  EXPECT_EQ(AccuracyText(100), "100 %");
  EXPECT_EQ(AccuracyText(0), "0 %");
}

// A numeric locale that writes a decimal comma.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(CardGeometryTest, NumbersIgnoreTheUsersLocale) {
  // The locale owns the facet and deletes it, so the bare new needs no delete. The old locale
  // comes back even after a mismatch, because EXPECT_EQ does not leave the test.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  EXPECT_EQ(AccuracyText(87.6f), "88 %");
  // 12.5 becomes 12, since a tie goes to the even number.
  EXPECT_EQ(SwingMomentText(1, White, "e4", "Mistake", 12.5f), "1. e4 - Mistake, 12 points");
  std::locale::global(before);
}

TEST(CardGeometryTest, TitlesTooWideEndInDots) {
  // Every UTF-16 unit counts as 10 px, so the dots alone take 30.
  const auto width = [](const QString& text) { return 10.0 * text.size(); };
  EXPECT_EQ(ElideToWidth("Magnus", 60, width), "Magnus") << "fits exactly";
  // 60 less 30 for the dots leaves room for three letters.
  EXPECT_EQ(ElideToWidth("Magnusson", 60, width), "Mag...");
  EXPECT_EQ(ElideToWidth("Magnusson", 20, width), "...") << "nothing of it fits";
  // A character outside the basic plane goes as a whole, never half of it.
  const QString clef = QString::fromUtf8(
      "ab\xF0\x9D\x84\x9E"
      "cde");
  // The 35 px beside the dots would hold three units, but the third is the first half of a
  // surrogate pair, so it goes too. The literal is split because c, d and e are hex digits and
  // would join the escape before them.
  EXPECT_EQ(ElideToWidth(clef, 65, width), "ab...");
}

TEST(FooterLayoutTest, TheTableWithAndWithoutTheExplorer) {
  // The blocks stack with 6 px between them: the comment frame ends at 106, the buttons run from
  // 112 to 176, and the last row ends at 222 + 34 = 256, the footer's height.
  const TFooterLayout closed = FooterLayout(312, false, false);
  EXPECT_EQ(closed.CommentFrame, QRectF(0, 0, 312, 106));
  EXPECT_EQ(closed.TierButton, QRectF(280, 5, 22, 18));
  EXPECT_EQ(closed.CommentBox, QRectF(6, 26, 300, 74));
  EXPECT_EQ(closed.Buttons, QRectF(0, 112, 312, 64));
  EXPECT_EQ(closed.Status, QRectF(0, 182, 306, 22));
  // Without a language box the row is 0 wide at the right edge, and the status text gets its
  // space.
  EXPECT_EQ(closed.LanguageRow, QRectF(312, 178, 0, 28));
  EXPECT_EQ(closed.Progress, QRectF(0, 210, 312, 6));
  EXPECT_EQ(closed.Open, QRectF(0, 222, 206, 34));
  EXPECT_EQ(closed.Close, QRectF(212, 222, 100, 34));
  EXPECT_EQ(closed.LineBack, QRectF(0, 24, 100, 32));
  EXPECT_EQ(closed.LineForward, QRectF(106, 24, 100, 32));
  EXPECT_EQ(closed.LineDone, QRectF(212, 24, 100, 32));
  EXPECT_EQ(FooterHeight(false), 256);

  // The line bar takes 60 px and a gap of 4, so everything below it moves down by 64, and the
  // height grows from 256 to 320.
  const TFooterLayout open = FooterLayout(312, true, true);
  EXPECT_EQ(open.LineBar, QRectF(0, 0, 312, 60));
  EXPECT_EQ(open.LineLabel, QRectF(0, 0, 312, 22));
  EXPECT_EQ(open.CommentFrame.top(), 64);
  EXPECT_EQ(open.Status, QRectF(0, 246, 186, 22)) << "the language box takes 120";
  EXPECT_EQ(open.LanguageRow, QRectF(192, 242, 120, 28));
  EXPECT_EQ(open.Close.top(), 286);
  EXPECT_EQ(FooterHeight(true), 320);

  // 140 - 106 would leave Open 34 px, so it keeps its minimum of 40 and Close starts after the gap
  // at 46.
  const TFooterLayout narrow = FooterLayout(140, false, false);
  EXPECT_EQ(narrow.Close.left(), 46);
  EXPECT_EQ(narrow.Open.width(), 40);
  EXPECT_EQ(FooterLayout(10, false, true).Status.width(), 40);
  EXPECT_EQ(FooterLayout(10, false, false).CommentBox.width(), 20);
}

TEST(FooterLayoutTest, NavigationRowAndActionButtons) {
  // The chevron is as wide as the row is high. Four buttons, each followed by a gap of 4, share
  // the rest: (320 - 24 - 16) / 4 = 70.
  const TNavLayout nav = NavLayout(320, 24);
  EXPECT_TRUE(nav.ButtonsShown);
  EXPECT_EQ(nav.Chevron, QRectF(296, 0, 24, 24));
  EXPECT_EQ(nav.Buttons[0], QRectF(0, 0, 70, 24));
  EXPECT_EQ(nav.Buttons[3], QRectF(222, 0, 70, 24));
  // At 44 each button is left with 1 px; at 43 it would be less, and they are hidden.
  EXPECT_FALSE(NavLayout(43, 24).ButtonsShown);
  EXPECT_TRUE(NavLayout(44, 24).ButtonsShown);
  // Two columns with a gap of 6, so (306 - 6) / 2 = 150. Two rows of 30 and a gap of 4 fill the 64
  // px that the footer gives its buttons.
  const auto buttons = ActionButtonRects(306);
  EXPECT_EQ(buttons[0], QRectF(0, 0, 150, 30));
  EXPECT_EQ(buttons[1], QRectF(156, 0, 150, 30));
  EXPECT_EQ(buttons[2], QRectF(0, 34, 150, 30));
  EXPECT_EQ(buttons[3], QRectF(156, 34, 150, 30));
}

TEST(PanelTextsTest, StatusMomentsCommentaryAndExplorer) {
  EXPECT_EQ(ReviewStatusText(3, 5), "3 of 5 moves reviewed");
  EXPECT_EQ(ReviewStatusText(5, 5), "5 moves reviewed");
  EXPECT_EQ(ReviewStatusText(0, 0), "");
  // The total picks singular or plural, not the number reviewed.
  EXPECT_EQ(ReviewStatusText(0, 1), "0 of 1 move reviewed");
  EXPECT_EQ(ReviewStatusText(1, 1), "1 move reviewed");
  EXPECT_EQ(SwingMomentText(12, White, "Nf3", "Mistake", 14.4f), "12. Nf3 - Mistake, 14 points");
  EXPECT_EQ(SwingMomentText(3, Black, "Qxd1", "Blunder", 35.5f), "3... Qxd1 - Blunder, 36 points");
  EXPECT_EQ(NoteMomentText(12, Black, "Nc6", "a win was there"), "12... Nc6 - a win was there");

  EXPECT_EQ(CommentaryMarkup("Good move.", ""), "Good move.");
  // The blank line makes the best move a paragraph of its own; without a comment there is nothing
  // to separate, so it is left out.
  EXPECT_EQ(CommentaryMarkup("Good move.", "Best: Nf3"), "Good move.\n\n**Best: Nf3**");
  EXPECT_EQ(CommentaryMarkup("", "Best: Nf3"), "**Best: Nf3**");

  EXPECT_EQ(LineBarCaption(0, 0), "Finding the best line...");
  EXPECT_EQ(LineBarCaption(2, 6), "Best line: step 2 of 6");
  EXPECT_EQ(LineForwardCaption(6, 6), "Finish");
  EXPECT_EQ(LineForwardCaption(5, 6), "Forward");
  // Step and total are equal here as well, but with no steps there is nothing to finish.
  EXPECT_EQ(LineForwardCaption(0, 0), "Forward");
}

TEST(PanelTextsTest, MomentRowsAndExplorerKeys) {
  // Rows are 20 high below a margin of 4 that counts towards row 0, so row 0 reaches to 24 and row
  // 2 to 64. Presses above, below or in an empty list give -1.
  const struct {
    double Y;
    int Rows, Row;
  } presses[] = {{0, 3, 0}, {23.9, 3, 0}, {24, 3, 1}, {63.9, 3, 2}, {64, 3, -1}, {10, 0, -1}, {-30, 3, -1}};
  for (const auto& p : presses) EXPECT_EQ(MomentRowAt(p.Y, p.Rows), p.Row) << p.Y;
  // (96 - 4) / 20 is 4.6, so four whole rows fit; the number of moments caps the result.
  EXPECT_EQ(MomentRowsThatFit(96, 5), 4);
  EXPECT_EQ(MomentRowsThatFit(104, 5), 5);
  EXPECT_EQ(MomentRowsThatFit(96, 2), 2);

  // Keys without an action give nullopt, so the caller can tell them from a step along the line.
  const struct {
    uint16_t Key;
    std::optional<TReviewAction> Action;
  } keys[] = {{rkHome, raLineFirst},    {rkEnd, raLineLast},        {rkLeft, raLineBack},
              {rkUp, raLineBack},       {rkRight, raLineForward},   {rkDown, raLineForward},
              {rkPageUp, std::nullopt}, {rkPageDown, std::nullopt}, {70, std::nullopt}};
  for (const auto& k : keys) EXPECT_EQ(LineActionOfKey(k.Key), k.Action) << k.Key;
}

}  // namespace
