/*
 * Drives the review panel through its public calls, clicks and keys, and checks its texts, sizes
 * and reports. The fixture shows a panel of 320x900 and records what comes back through three
 * callbacks: selected plies, requested actions and a count of option changes. Most tests first
 * hand it the same five-move game, then act on it. While a line is being explored, the navigation
 * keys and buttons give actions instead of selections. The fold of the move list is stored as a
 * setting, so it outlives a panel and is reset before each test.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "ReviewWidgetFixtures.h"
#include "U_ReviewPanel.h"
#include "U_Settings.h"
#include "U_TutorialWidgets.h"

namespace {

// Five moves from move 12 on: a White mistake and a Black move that missed a win.
TReviewGame FiveMoves() {
  TReviewGame game;
  const struct {
    int Side;
    const char* SAN;
    TMoveClass Kind;
  } moves[] = {{White, "Nf3", mcMistake},
               {Black, "Nc6", mcInaccuracy},
               {White, "Bb5", mcBest},
               {Black, "a6", mcBest},
               {White, "Ba4", mcUnclassified}};
  for (const auto& m : moves) {
    // The size before the push is the new move's ply, so plies run from 0 to 4.
    TReviewMove move = ReviewedMove(static_cast<int>(game.Moves.size()), m.Side, m.SAN, m.Kind);
    // With numbering from 12, ply 0 reads "12." and ply 1, Black's reply, "12...".
    move.StartNumber = 12;
    game.Moves.push_back(move);
  }
  // The second moment names ply 7, which this game does not have, and the first has 14.4 points,
  // to show how a fraction is written.
  game.KeyMoments = {
      {kkSwing, 0, White, 14.4f, "Mistake"}, {kkSwing, 7, White, 30, "Blunder"}, {kkMissedChance, 1, Black, 0, ""}};
  return game;
}

struct PanelFixture : ::testing::Test {
  PanelFixture() {
    // The panel reads this setting when it is built, so it must be written first. A fold left by
    // another test would otherwise change the list's height.
    WriteBoolSetting("ReviewMoveListFolded", false);
    panel = std::make_unique<TReviewPanel>();
    panel->resize(320, 900);
    panel->show();
    panel->SetOnSelect([this](int ply) { selected.push_back(ply); });
    panel->SetOnAction([this](TReviewAction action) { actions.push_back(action); });
    panel->SetOnOptionsChanged([this] { ++changes; });
  }

  std::unique_ptr<TReviewPanel> panel;
  std::vector<int> selected;
  std::vector<TReviewAction> actions;
  int changes = 0;
};

TEST_F(PanelFixture, StatusProgressAndKeyMoments) {
  // The last two arguments are the moves done and the total, which feed both the status and the
  // progress bar.
  panel->SetGame(FiveMoves(), 3, 5);
  EXPECT_EQ(panel->StatusText(), "3 of 5 moves reviewed");
  EXPECT_TRUE(panel->Progress()->isVisible());
  EXPECT_EQ(panel->Progress()->maximum(), 5);
  EXPECT_EQ(panel->Progress()->value(), 3);
  const std::vector<QString> rows = {"12. Nf3 - Mistake, 14 points", "12... Nc6 - a win was there"};
  EXPECT_EQ(panel->MomentRows(), rows) << "the moment on a move that does not exist is left out";
  // Rows map to plies, so a dropped moment must be missing from both lists or later rows would
  // pick the wrong move.
  EXPECT_EQ(panel->MomentPlies(), (std::vector<int>{0, 1}));

  // Once done equals total the bar has nothing more to show and hides.
  panel->SetGame(FiveMoves(), 5, 5);
  EXPECT_EQ(panel->StatusText(), "5 moves reviewed");
  EXPECT_FALSE(panel->Progress()->isVisible());
  // With no moves at all the status is blank rather than "0 moves reviewed".
  panel->SetGame(TReviewGame{}, 0, 0);
  EXPECT_EQ(panel->StatusText(), "");
  EXPECT_FALSE(panel->Progress()->isVisible());
  EXPECT_TRUE(panel->MomentRows().empty());
}

TEST_F(PanelFixture, AStatusTooLongForItsLineEndsInDotsAndShowsWholeInItsTooltip) {
  const QString message = "This is neither a FEN nor a PGN game: move 1 (hello) is not legal here";
  // Finds the status label by how its text begins, and gives null when no label matches.
  const auto statusLabel = [this](const QString& start) -> QLabel* {
    for (QLabel* label : panel->findChildren<QLabel*>())
      if (label->text().startsWith(start)) return label;
    return nullptr;
  };
  // A short status comes first, because it is shown uncut and lets the label be found; the same
  // label is then watched through the longer message.
  panel->SetStatus("saved to game.pgn");
  QLabel* label = statusLabel("saved to");
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->toolTip().isEmpty()) << "a text that fits is shown as it is";

  panel->SetStatus(message);
  // StatusText keeps the full message although the label shows it cut off with an ellipsis.
  EXPECT_EQ(panel->StatusText(), message);
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
  EXPECT_EQ(label->toolTip(), message);

  // The cut depends on the width, so it has to be worked out again on a resize, without a new
  // SetStatus.
  panel->resize(1400, 900);
  EXPECT_EQ(label->text(), message) << "a wider panel shows it whole again";
  EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST_F(PanelFixture, KeyMomentsPaintFourRowsAndPickTheirMoves) {
  TReviewGame game = FiveMoves();
  QWidget* moments = panel->Moments();
  panel->SetGame(game, 5, 5);
  // Taken from a copy without moments, so the game itself keeps its own for the steps below.
  const QImage empty = [&] {
    TReviewGame none = game;
    none.KeyMoments.clear();
    panel->SetGame(none, 5, 5);
    return Grab(*moments);
  }();
  game.KeyMoments = {{kkSwing, 0, White, 14, ""},
                     {kkSwing, 1, Black, 12, ""},
                     {kkSwing, 2, White, 11, ""},
                     {kkSwing, 3, Black, 10, ""}};
  panel->SetGame(game, 5, 5);
  const QImage four = Grab(*moments);
  EXPECT_NE(four, empty) << "\"no key moments\" gives way to the rows";
  game.KeyMoments.push_back({kkSwing, 4, White, 10, ""});
  panel->SetGame(game, 5, 5);
  // The picture must match pixel for pixel, so a fifth moment may not even show in part.
  EXPECT_EQ(Grab(*moments), four) << "the fifth row does not fit in 96 pixels";

  // Height 2 lies in the first row and height 70 in the fourth. The moments sit on plies 0 to 3 in
  // order, so these clicks must report 0 and 3.
  QTest::mouseClick(moments, Qt::LeftButton, Qt::NoModifier, QPoint(50, 2));
  QTest::mouseClick(moments, Qt::LeftButton, Qt::NoModifier, QPoint(50, 70));
  EXPECT_EQ(selected, (std::vector<int>{0, 3}));
  EXPECT_EQ(panel->Selected(), 3);
  EXPECT_EQ(panel->Graph()->Selected(), 3);
}

TEST_F(PanelFixture, LegendListsTheClassesPlayedInTheChosenLanguage) {
  panel->SetGame(FiveMoves(), 5, 5);
  EXPECT_EQ(panel->Legend()->Heading(), "What the icons mean");
  // Each class is listed once although Best was played twice, in a fixed order instead of the
  // order of play, and the unclassified move adds no entry.
  EXPECT_EQ(panel->Legend()->Kinds(), (std::vector<TMoveClass>{mcBest, mcInaccuracy, mcMistake}));
  EXPECT_FALSE(panel->LanguageBox()->isVisible());
  EXPECT_EQ(panel->Language(), lgEnglish);
  // The box is hidden but still works, so the language is changed through its index.
  panel->LanguageBox()->setCurrentIndex(1);
  EXPECT_EQ(panel->Language(), lgFrench);
  EXPECT_EQ(panel->Legend()->Heading(), "Ce que disent les icones");
  EXPECT_EQ(changes, 1);
}

TEST_F(PanelFixture, TierCyclesAndHidesAccuracyForNovices) {
  panel->SetGame(FiveMoves(), 5, 5);
  EXPECT_EQ(panel->Tier(), ctIntermediate);
  EXPECT_EQ(panel->TierButton()->Bars(), 2);
  // Starting from Intermediate, four picks go once round the three tiers and one step beyond,
  // which proves that Novice follows Advanced.
  const TCommentTier cycle[] = {ctAdvanced, ctNovice, ctIntermediate, ctAdvanced};
  for (TCommentTier tier : cycle) {
    panel->TierButton()->Pick();
    EXPECT_EQ(panel->Tier(), tier);
    // Intermediate has the value 1 and two bars, so the number of bars is the tier's value plus
    // one.
    EXPECT_EQ(panel->TierButton()->Bars(), tier + 1);
    EXPECT_EQ(panel->WhiteCard()->ShowAccuracy(), tier != ctNovice);
    EXPECT_EQ(panel->BlackCard()->ShowAccuracy(), tier != ctNovice);
  }
  EXPECT_EQ(changes, 4);
  panel->SetTier(ctAdvanced);
  EXPECT_EQ(changes, 4) << "the current tier changes nothing";
  panel->SetTier(ctNovice);
  // Loading a game refreshes the cards, and this must not bring the accuracy back for a novice.
  panel->SetGame(FiveMoves(), 5, 5);
  EXPECT_FALSE(panel->WhiteCard()->ShowAccuracy());
}

TEST_F(PanelFixture, KeysMoveTheSelectionOrDriveTheExplorer) {
  panel->SetGame(FiveMoves(), 5, 5);
  EXPECT_TRUE(panel->HandleKey(rkEnd));
  EXPECT_EQ(panel->Graph()->Selected(), 4);
  panel->Button(">|")->click();  // the list reports, then the button
  panel->Button("|<")->click();
  // The key reports 4 once, while each button click is reported twice. -1 is the start position,
  // ahead of ply 0.
  EXPECT_EQ(selected, (std::vector<int>{4, 4, 4, -1, -1}));
  EXPECT_TRUE(actions.empty());

  // The arguments say that a line is open, at step 0 of 3. From here on the same keys act on the
  // line.
  panel->SetLinePreview(true, 0, 3);
  selected.clear();
  const struct {
    uint16_t Key;
    bool Used;
  } keys[] = {{rkHome, true},  {rkEnd, true},  {rkLeft, true},    {rkUp, true},
              {rkRight, true}, {rkDown, true}, {rkPageUp, false}, {rkPageDown, false}};
  // Page keys have no meaning in a line and return false, so the caller learns they were not used.
  for (const auto& k : keys) EXPECT_EQ(panel->HandleKey(k.Key), k.Used) << k.Key;
  panel->Button("<")->click();
  EXPECT_EQ(actions, (std::vector<TReviewAction>{raLineFirst, raLineLast, raLineBack, raLineBack, raLineForward,
                                                 raLineForward, raLineBack}));
  // The game's selection stays at -1, where the "|<" button left it.
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(panel->Selected(), -1);
}

TEST_F(PanelFixture, ExplorerBarButtonsAndFooter) {
  panel->EnableActions(true, true);
  panel->EnableBestLine(true);
  EXPECT_TRUE(panel->Button("Show best line")->isEnabled());
  EXPECT_EQ(panel->Footer()->height(), 256);

  panel->SetLinePreview(true, 0, 0);
  EXPECT_TRUE(panel->LineBar()->isVisible());
  // The line bar adds 64 pixels to the footer's 256.
  EXPECT_EQ(panel->Footer()->height(), 320);
  // The footer grows upwards: in a panel 900 high its last row is still 899.
  EXPECT_EQ(panel->Footer()->geometry().bottom(), 899);
  EXPECT_FALSE(panel->Button("Back")->isEnabled());
  EXPECT_FALSE(panel->Button("Forward")->isEnabled());
  EXPECT_FALSE(panel->Button("Show best move")->isEnabled());
  // Permission for the best line may arrive while a line is open. The button stays disabled until
  // the line closes, as checked further down.
  panel->EnableBestLine(true);
  EXPECT_FALSE(panel->Button("Show best line")->isEnabled());
  // The first 64 is the height of the line bar, which pushes the buttons down.
  EXPECT_EQ(panel->Button("Save annotated PGN")->mapTo(panel->Footer(), QPoint(0, 0)), QPoint(163, 64 + 112 + 34));

  panel->SetLinePreview(true, 3, 3);
  EXPECT_TRUE(panel->Button("Back")->isEnabled());
  ASSERT_NE(panel->Button("Finish"), nullptr);
  // Buttons are found by caption, so at the last step the old caption finds nothing; the click on
  // "Finish" still sends raLineForward.
  EXPECT_EQ(panel->Button("Forward"), nullptr);
  panel->Button("Finish")->click();
  panel->Button("Return to game")->click();
  EXPECT_EQ(actions, (std::vector<TReviewAction>{raLineForward, raLineDone}));

  panel->SetLinePreview(false, 0, 0);
  EXPECT_FALSE(panel->LineBar()->isVisible());
  EXPECT_EQ(panel->Footer()->height(), 256);
  EXPECT_TRUE(panel->Button("Show best line")->isEnabled());
  EXPECT_FALSE(panel->Button("Show best move")->isEnabled()) << "closing keeps its state";
  const struct {
    const char* Caption;
    TReviewAction Action;
  } buttons[] = {{"Flip board", raFlip},
                 {"Save annotated PGN", raExport},
                 {"Open a PGN or FEN...", raLoad},
                 {"Close", raClose},
                 {"Show best line", raShowLine}};
  actions.clear();
  for (const auto& b : buttons) panel->Button(b.Caption)->click();
  EXPECT_EQ(actions, (std::vector<TReviewAction>{raFlip, raExport, raLoad, raClose, raShowLine}));

  panel->resize(140, 900);
  EXPECT_EQ(panel->Button("Close")->x(), 46);
  EXPECT_EQ(panel->Button("Open a PGN or FEN...")->width(), 40);
}

TEST_F(PanelFixture, TheFoldSurvivesARestart) {
  panel->SetGame(FiveMoves(), 5, 5);
  EXPECT_EQ(panel->List()->height(), 200);
  QTest::mouseClick(panel->FoldButton(), Qt::LeftButton);
  EXPECT_TRUE(panel->ListFolded());
  EXPECT_EQ(panel->List()->height(), 56);
  EXPECT_EQ(panel->FoldButton()->toolTip(), "Show the whole move list.");
  // A second panel plays the restart: it shares nothing with the first but the stored setting.
  TReviewPanel restarted;
  EXPECT_TRUE(restarted.ListFolded());
  // This panel is never shown, so its minimum height is checked instead of a laid-out one.
  EXPECT_EQ(restarted.List()->minimumHeight(), 56);
  QTest::mouseClick(restarted.FoldButton(), Qt::LeftButton);
  // The default given is true, so the check passes only if the click really stored false.
  EXPECT_FALSE(ReadBoolSetting("ReviewMoveListFolded", true));
}

TEST_F(PanelFixture, PlayersCommentaryAndSelection) {
  panel->SetGame(FiveMoves(), 5, 5);
  // Blanks around a name are cut off, and a name of blanks alone falls back to the side's name.
  panel->SetPlayers("  Ada  ", " ");
  EXPECT_EQ(panel->WhiteCard()->Title(), "Ada");
  EXPECT_EQ(panel->BlackCard()->Title(), "Black");
  panel->SetCommentary("A quiet move.", "Best was Bb5");
  EXPECT_EQ(panel->Comment()->Paragraphs().size(), 2u);
  // ShowPly is for the owner's own changes: the list and the graph follow, but no report is sent
  // back.
  panel->ShowPly(2);
  EXPECT_EQ(panel->List()->Selected(), 2);
  EXPECT_EQ(panel->Graph()->Selected(), 2);
  EXPECT_TRUE(selected.empty()) << "ShowPly reports nothing";
  panel->ApplyTheme(DarkReviewTheme());
  EXPECT_EQ(panel->List()->Theme(), DarkReviewTheme());
  // The commentary's accent is the colour of the Best class, so it has to change with the theme.
  EXPECT_EQ(panel->Comment()->Accent, ClassColour(mcBest, DarkReviewTheme()));
}

}  // namespace
