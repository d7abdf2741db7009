// The review window's open, paste and save actions over scripted dialogs and
// a scripted runner: what reaches the game, the tags and the disk.
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ReviewSessionFakes.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "U_ReviewForm.h"
#include "U_ReviewPanel.h"

namespace {

// The games differ in event and length, so either value shows which one was loaded.
const char* const TwoGames =
    "[Event \"First\"]\n[White \"Ann\"]\n[Black \"Bob\"]\n[Result \"*\"]\n\n1. e4 e5 *\n\n"
    "[Event \"Second\"]\n[White \"Cid\"]\n[Black \"Dee\"]\n[Result \"*\"]\n\n1. d4 d5 2. c4 *\n";

// Dialogs and Folder belong to the rig, and the form holds a pointer to Dialogs. Members are
// destroyed in reverse order, so the form goes before the dialogs it uses.
struct TFilesRig {
  TScriptedDialogs Dialogs;
  TFakeRunner* Runner = nullptr;
  std::unique_ptr<TReviewForm> Form;
  std::string Folder = MakeTempFolder("review-files");

  TFilesRig() {
    auto runner = std::make_unique<TFakeRunner>();
    Runner = runner.get();
    Form = std::make_unique<TReviewForm>(
        nullptr, std::move(runner), [] { return std::make_unique<TFakeRunner>(); }, &Dialogs);
  }
  // A missing caption ends this helper before the null button is clicked, but the calling test
  // carries on after the recorded failure.
  void Press(const char* caption) {
    QPushButton* button = Form->Panel()->Button(caption);
    ASSERT_NE(button, nullptr) << caption;
    button->click();
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = Folder + "/" + name;
    // Binary mode keeps the line ends as given on each platform, and the temporary stream is
    // closed before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

}  // namespace

TEST(ReviewFormFiles, OpeningAFileOfTwoGamesAsksWhichOne) {
  TFilesRig rig;
  rig.Dialogs.Files = {rig.Write("two.pgn", TwoGames)};
  rig.Dialogs.Typed = {std::vector<std::string>{" 2 "}};
  rig.Press("Open a PGN or FEN...");
  ASSERT_EQ(rig.Dialogs.Inputs.size(), 1u);
  EXPECT_EQ(rig.Dialogs.Inputs[0].Caption, "Open a game");
  EXPECT_EQ(rig.Dialogs.Inputs[0].Prompts[0], "The text holds 2 games. Which one (1 to 2)?");
  // The second game, 1. d4 d5 2. c4, has three half-moves where the first has two.
  EXPECT_EQ(rig.Form->Session().Game().Moves.size(), 3u);
  EXPECT_EQ(rig.Form->Session().Tags().Event, "Second");
  EXPECT_EQ(rig.Runner->Last().Options.Preset, rpStandard);
  EXPECT_TRUE(rig.Form->HoldsGame());

  // A cancelled choice keeps the game and its review.
  rig.Dialogs.Files = {rig.Folder + "/two.pgn"};
  // An empty optional plays the user cancelling the question, so neither the job count nor the
  // tags may move.
  rig.Dialogs.Typed = {std::nullopt};
  const size_t jobs = rig.Runner->Jobs.size();
  rig.Press("Open a PGN or FEN...");
  EXPECT_EQ(rig.Runner->Jobs.size(), jobs);
  EXPECT_EQ(rig.Form->Session().Tags().Event, "Second");
}

TEST(ReviewFormFiles, UnreadableFileOrTextKeepsTheGame) {
  TFilesRig rig;
  // The move number 23 serves as a marker: finding it again at the end proves that neither failed
  // load replaced the position.
  rig.Form->LoadFromText("8/8/4k3/8/8/4K3/8/8 w - - 0 23");
  const size_t jobs = rig.Runner->Jobs.size();
  rig.Dialogs.Files = {rig.Folder + "/missing.pgn"};
  rig.Press("Open a PGN or FEN...");
  ASSERT_EQ(rig.Dialogs.Told.size(), 1u);
  // The message must name the file, while the rest of its wording is left free.
  EXPECT_NE(rig.Dialogs.Told[0].find("missing.pgn"), std::string::npos) << rig.Dialogs.Told[0];

  rig.Form->LoadFromText("   ");
  EXPECT_EQ(rig.Form->StatusText(), "This is neither a FEN nor a PGN game.");
  EXPECT_EQ(rig.Runner->Jobs.size(), jobs);
  EXPECT_EQ(rig.Form->Session().Game().StartNumber, 23);
}

TEST(ReviewFormFiles, PasteTakesTheClipboardsText) {
  TFilesRig rig;
  // Blanks and line ends alone count as no text, so the paste stops before a job is started.
  QGuiApplication::clipboard()->setText(" \n ");
  QTest::keyClick(rig.Form.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(rig.Form->StatusText(), "there is no text on the clipboard");
  EXPECT_TRUE(rig.Runner->Jobs.empty());

  // A FEN brings no tags: the window keeps its own.
  QGuiApplication::clipboard()->setText("\n  8/8/4k3/8/8/4K3/8/8 b - - 0 7  \n");
  QTest::keyClick(rig.Form.get(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(rig.Runner->Jobs.size(), 1u);
  EXPECT_EQ(rig.Runner->Last().Input.StartSide, Black);
  EXPECT_EQ(rig.Form->Session().Tags().Event, "Vessick review");
  EXPECT_TRUE(rig.Form->HoldsGame());
}

TEST(ReviewFormFiles, SaveWritesTheAnnotatedGameWhole) {
  TFilesRig rig;
  // No game is held yet, so the button must not even ask for a file name.
  rig.Press("Save annotated PGN");
  EXPECT_TRUE(rig.Dialogs.FileCaptions.empty());

  rig.Form->LoadFromText("1. f3 e5 2. g4 Qh4#");
  // The name has no extension, so the save has to add .pgn, as the status and the file read below
  // both show.
  const std::string path = rig.Folder + "/mate";
  rig.Dialogs.Files = {path};
  rig.Press("Save annotated PGN");
  EXPECT_EQ(rig.Dialogs.FileCaptions.back(), "Save the annotated game");
  EXPECT_EQ(rig.Form->StatusText(), "saved to mate.pgn");
  const std::string text = ReadWholeFile(path + ".pgn");
  // A match at position 0 means the file begins with the UTF-8 byte order mark.
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(text.find("[Round \"?\"]"), std::string::npos);
  // The text gave no result; 0-1 follows from Black's mating move Qh4#.
  EXPECT_NE(text.find("[Result \"0-1\"]"), std::string::npos);

  // A failed save is told in a dialog, leaves the earlier status standing and does not create the
  // missing folders.
  rig.Dialogs.Files = {rig.Folder + "/no/such/folder/game.pgn"};
  rig.Press("Save annotated PGN");
  ASSERT_EQ(rig.Dialogs.Told.size(), 1u);
  EXPECT_NE(rig.Dialogs.Told[0].find("game.pgn"), std::string::npos);
  EXPECT_EQ(rig.Form->StatusText(), "saved to mate.pgn");
  EXPECT_FALSE(std::filesystem::exists(rig.Folder + "/no"));
}
