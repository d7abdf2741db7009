// The main window's door to the review: the one window shown again with
// the game it holds or prepared anew, and the choice among a text's games.
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "../ui/ScriptedDialogs.h"
#include "ReviewSessionFakes.h"
#include "U_ReviewForm_Entries.h"
#include "U_ReviewPanel.h"
#include "U_ReviewWidgets.h"
#include "U_Settings.h"

namespace {

constexpr const char* StartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Each text is looked up among the legal moves of the position its predecessors left, so the texts
// must come in playing order: "e7e5" is found only once "e2e4" has been played and the side has
// changed.
std::vector<TMove> MovesOf(const std::vector<const char*>& texts) {
  TBoard board = FromFen(StartFEN).Board;
  int side = White;
  std::vector<TMove> moves;
  for (const char* text : texts) {
    moves.push_back(LegalMove(board, side, text));
    PlayMove(board, side, moves.back());
  }
  return moves;
}

// Closes the modal window as soon as its event loop runs.
void CloseWhenShown() {
  // A zero timer waits for an event loop, so it has to be queued before the call that opens the
  // modal window. Queued afterwards it would never be reached, since that call blocks until the
  // window closes.
  QTimer::singleShot(0, [] {
    if (ReviewForm) ReviewForm->done(0);
  });
}

// The one review window over a scripted runner, put in place of the program's.
class ReviewFormEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    auto runner = std::make_unique<TFakeRunner>();
    // The form takes ownership of the runner, so this plain pointer is good only while the form
    // lives.
    Runner = runner.get();
    ReviewForm = new TReviewForm(nullptr, std::move(runner), [] { return std::make_unique<TFakeRunner>(); });
    ReviewFlipped = false;
  }
  void TearDown() override {
    // Deleting the form also empties the global guarded pointer, which the tests that start with
    // no window depend on.
    delete ReviewForm.data();
    ReviewGameChooser = {};
    ReviewFlipped = false;
  }
  void Show(const std::vector<const char*>& moves) {
    CloseWhenShown();
    ShowReviewForm(nullptr, TBoardArt{}, FromFen(StartFEN).Board, White, MovesOf(moves), rpQuick, "Anna", "Boris", "*",
                   {});
  }

  TFakeRunner* Runner = nullptr;
};

TEST_F(ReviewFormEntries, TheHeldGameComesBackAsItWasAndAnotherIsPreparedAnew) {
  // A newly prepared game takes its orientation from this global, so the first show must come up
  // inverted.
  ReviewFlipped = true;
  Show({"e2e4", "e7e5"});
  ASSERT_EQ(Runner->Jobs.size(), 1u);
  EXPECT_EQ(Runner->Last().Input.Moves.size(), 2u);
  EXPECT_TRUE(ReviewForm->BoardInverted());
  EXPECT_TRUE(ReviewFormHoldsGame());
  EXPECT_FALSE(ReviewForm->isVisible()) << "closed, the window is kept hidden";

  // Turning the board back by hand tells the two cases apart: a held game keeps this orientation,
  // while a prepared one comes up inverted again.
  ReviewForm->FlipBoard();
  Show({"e2e4", "e7e5"});
  EXPECT_EQ(Runner->Jobs.size(), 1u) << "the same game starts no analysis";
  EXPECT_FALSE(ReviewForm->BoardInverted()) << "nor turns the board";

  // One move more makes it a different game, so a second job appears and the board is inverted
  // once more.
  Show({"e2e4", "e7e5", "g1f3"});
  ASSERT_EQ(Runner->Jobs.size(), 2u);
  EXPECT_EQ(Runner->Last().Input.Moves.size(), 3u);
  EXPECT_TRUE(ReviewForm->BoardInverted());
}

// A file whose moves are those of the game under review keeps that review
// but shows the file's players, and saves them; a call without names keeps
// the ones shown.
TEST_F(ReviewFormEntries, TheHeldGameTakesTheNamesOfTheGameAskedFor) {
  Show({"e2e4", "e7e5"});
  const struct {
    const char *White, *Black, *ShownWhite, *ShownBlack;
  } calls[] = {{"Carla", "Dmitri", "Carla", "Dmitri"}, {"", "", "Carla", "Dmitri"}};
  for (const auto& c : calls) {
    CloseWhenShown();
    // The preset differs from the rpQuick of the first show, yet no job is added: the moves decide
    // whether the review is kept. The outcome still changes from "*" to "1-0".
    ShowReviewForm(nullptr, TBoardArt{}, FromFen(StartFEN).Board, White, MovesOf({"e2e4", "e7e5"}), rpStandard, c.White,
                   c.Black, "1-0", {});
    EXPECT_EQ(Runner->Jobs.size(), 1u) << "the review is kept";
    EXPECT_EQ(ReviewForm->Panel()->WhiteCard()->Title().toStdString(), c.ShownWhite);
    EXPECT_EQ(ReviewForm->Panel()->BlackCard()->Title().toStdString(), c.ShownBlack);
    EXPECT_EQ(ReviewForm->SaveTags().White, c.ShownWhite);
    EXPECT_EQ(ReviewForm->SaveTags().Black, c.ShownBlack);
    EXPECT_EQ(ReviewForm->SaveTags().Outcome, "1-0");
  }
}

TEST_F(ReviewFormEntries, PauseStopsTheHiddenWindowsAnalysis) {
  Show({"d2d4"});
  ASSERT_TRUE(Runner->Busy());
  // Only the difference counts, so cancels made while the game was prepared and shown do not
  // disturb the check.
  const int cancels = Runner->Cancels;
  PauseReviewAnalysis();
  EXPECT_EQ(Runner->Cancels, cancels + 1);
}

TEST(ReviewFormEntriesWithoutWindow, DoNothing) {
  ASSERT_FALSE(ReviewForm);
  ReopenReviewForm(nullptr, TBoardArt{});
  PauseReviewAnalysis();
  EXPECT_FALSE(ReviewFormHoldsGame());
  EXPECT_FALSE(ReviewForm);
}

TEST(ReviewFormEntriesFirstUse, MakeTheWindowOnceAndClearTheAnalysisBoardFirst) {
  ASSERT_FALSE(ReviewForm);
  const std::filesystem::path file = std::filesystem::path(SettingsFolder()) / "analysis-board.pgn";
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the window is shown.
  std::ofstream(file) << "1. e4 *";
  auto mainForm = std::make_unique<QWidget>();
  const auto show = [&](const std::vector<const char*>& moves) {
    CloseWhenShown();
    ShowReviewForm(mainForm.get(), TBoardArt{}, FromFen(StartFEN).Board, White, MovesOf(moves), rpQuick, "", "", "",
                   {});
  };
  show({"e2e4"});
  // Kept to prove that the second show reuses this same object instead of building another.
  const TReviewForm* made = ReviewForm;
  ASSERT_TRUE(made);
  EXPECT_EQ(made->parentWidget(), mainForm.get());
  EXPECT_FALSE(std::filesystem::exists(file));

  std::ofstream(file) << "1. d4 *";
  show({"d2d4"});
  EXPECT_EQ(ReviewForm, made);
  EXPECT_TRUE(std::filesystem::exists(file)) << "only the first show clears it";
  // Qt deletes a widget's children with it, and the guarded pointer then reads as null.
  mainForm.reset();
  EXPECT_FALSE(ReviewForm) << "the window goes with the main window";
}

TEST(ReviewFormEntriesChoice, AsksTheInstalledChooserElseForANumber) {
  // Only the number of games matters to the question, so empty ones will do.
  const std::vector<TPGNGame> games(3);
  struct TCase {
    std::optional<std::vector<std::string>> Typed;
    int Index;
  };
  // The user counts from 1 and the result from 0, so " 2 " with its blanks gives 1. Numbers
  // outside 1 to 3, text that is no number and a cancel all give -1.
  const TCase cases[] = {
      {std::vector<std::string>{" 2 "}, 1}, {std::vector<std::string>{"3"}, 2},  {std::vector<std::string>{"0"}, -1},
      {std::vector<std::string>{"4"}, -1},  {std::vector<std::string>{"x"}, -1}, {std::nullopt, -1},
  };
  for (const TCase& c : cases) {
    TScriptedDialogs dialogs;
    dialogs.Typed.push_back(c.Typed);
    EXPECT_EQ(AskWhichGame(games, dialogs), c.Index) << (c.Typed ? c.Typed->at(0) : "cancel");
    ASSERT_EQ(dialogs.Inputs.size(), 1u);
    EXPECT_EQ(dialogs.Inputs[0].Caption, "Open a game");
    EXPECT_EQ(dialogs.Inputs[0].Prompts, std::vector<std::string>{"The text holds 3 games. Which one (1 to 3)?"});
    EXPECT_EQ(dialogs.Inputs[0].Values, std::vector<std::string>{"1"});
  }

  TScriptedDialogs dialogs;
  // Picks the last of the three, index 2, and the dialogs must then stay unused.
  ReviewGameChooser = [](const std::vector<TPGNGame>& offered) { return static_cast<int>(offered.size()) - 1; };
  EXPECT_EQ(AskWhichGame(games, dialogs), 2);
  EXPECT_TRUE(dialogs.Inputs.empty());
  // No fixture clears up here, and a chooser left installed would answer for later tests.
  ReviewGameChooser = {};
}

}  // namespace
