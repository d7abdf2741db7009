// The lesson and review entries of the main window over a recording table
// of windows, and the export of the played game.
#include <gtest/gtest.h>

#include <QAction>

#include <filesystem>
#include <fstream>

#include "GUIFormFixture.h"
#include "TestEnvironment.h"
#include "U_GUI_Match.h"

namespace {

namespace fs = std::filesystem;

// Expected word for word from the entries whose window has not been supplied.
constexpr const char* NotBuilt = "This part of The Vessick is not built yet.";

// Records every call the main window makes of the lesson and review windows.
struct TRecordingWindows {
  // Keeps copies of the arguments of one ShowReviewForm call, because the references passed in
  // need not outlive it. Of the clock readings only the number is kept.
  struct TReview {
    TBoardArt Art;
    TBoard Start{};
    int Side = 0;
    std::vector<TMove> Moves;
    TReviewPreset Preset = rpStandard;
    std::string White, Black, Result;
    size_t Clocks = 0;
  };
  std::vector<std::string> Calls;
  std::vector<TReview> Reviews;
  TBoardArt TutorialArt;
  // A test sets this to choose what ReviewFormHoldsGame answers. It is read at each call, so it
  // may change after the table was handed over.
  bool HoldsGame = false;
  std::vector<bool> Flipped;
  // The function the main window hands to the review for picking a game; it turns empty when the
  // window withdraws it.
  TChooseGame Chooser;
  int Pauses = 0;

  // The functions hold the address of this recorder, so it must stay alive and in place for as
  // long as the window may call them.
  TWindowServices Table() {
    TWindowServices t;
    t.ShowTutorial = [this](QWidget*, const TBoardArt& art) {
      Calls.push_back("tutorial");
      TutorialArt = art;
    };
    t.ShowReviewForm = [this](QWidget*, const TBoardArt& art, const TBoard& start, int8_t side,
                              const std::vector<TMove>& moves, TReviewPreset preset, const std::string& white,
                              const std::string& black, const std::string& result,
                              const std::vector<TMoveClock>& clocks) {
      Calls.push_back("review");
      Reviews.push_back({art, start, side, moves, preset, white, black, result, clocks.size()});
    };
    // Only the name is noted, enough to tell a reopened review from a newly filled one in the
    // order of Calls.
    t.ReopenReviewForm = [this](QWidget*, const TBoardArt&) { Calls.push_back("reopen"); };
    t.ReviewFormHoldsGame = [this] { return HoldsGame; };
    t.PauseReviewAnalysis = [this] { ++Pauses; };
    t.SetReviewFlipped = [this](bool flipped) { Flipped.push_back(flipped); };
    t.SetReviewGameChooser = [this](TChooseGame chooser) { Chooser = std::move(chooser); };
    return t;
  }
};

class GUIReviewEntriesTest : public GUIFormTest {
 protected:
  TRecordingWindows windows;

  // Two people at the board on a running sudden-death clock.
  TGUIForm& OpenWithWindows() {
    Open();
    form->SetServices(windows.Table());
    EXPECT_TRUE(WaitIdle());
    Position(StartPositionFEN, false, false);
    // The clock is started with its monitor held, and the lock ends with this function.
    std::lock_guard lock(clock.Monitor());
    clock.StartGame(White);
    return *form;
  }

  void Play(const char* from, const char* to, int promotion = 0) {
    // A failed ASSERT leaves only this helper, not the calling test. Waiting for idle afterwards
    // lets the next step see the move completed.
    ASSERT_TRUE(form->Game().TryHumanMove(Sq(from), Sq(to), promotion)) << from << to;
    ASSERT_TRUE(WaitIdle());
  }

  void Trigger(const char* caption) {
    QAction* action = form->MenuAction(caption);
    // Checks the caption first, so a renamed item is reported by name instead of being
    // dereferenced as null.
    ASSERT_NE(action, nullptr) << caption;
    action->trigger();
  }
};

TEST_F(GUIReviewEntriesTest, EntriesWhoseWindowIsMissingSaySoAndStopNothing) {
  // SetServices is not called here, so the entries have no window to open.
  Open();
  ASSERT_TRUE(WaitIdle());
  Position(StartPositionFEN, false, false);
  // With no move played, the missing game is reported before the missing window. After e2-e4 the
  // same entry gives the other message.
  Trigger("Review this game...");
  Play("e2", "e4");
  Trigger("Learn to play chess...");
  Trigger("Review this game...");
  Trigger("Analysis board...");
  form->AnalyseGame();
  Trigger("Analyse a PGN or FEN file...");
  EXPECT_EQ(dialogs.Told, (std::vector<std::string>{"There is no game to review yet.", NotBuilt, NotBuilt, NotBuilt,
                                                    NotBuilt, NotBuilt}));
  // A move has been played by now, yet no stop question may come when there is nothing to open.
  EXPECT_TRUE(dialogs.Asked.empty());
  EXPECT_FALSE(engine.GameOver);
}

// The stop question comes only while something runs; No leaves the game
// going and opens nothing, Yes stops it and opens the lessons.
TEST_F(GUIReviewEntriesTest, TheLessonsAskBeforeStoppingARunningGame) {
  OpenWithWindows();
  GUIBoardStyle = 2;
  GUIPieceSet = 5;
  Trigger("Learn to play chess...");  // no move played: nothing to stop
  EXPECT_TRUE(dialogs.Asked.empty());
  Play("e2", "e4");
  // Answers are used in order: No for the first attempt, Yes for the second.
  dialogs.Answers = {mrNo, mrYes};
  Trigger("Learn to play chess...");
  EXPECT_FALSE(engine.GameOver);
  EXPECT_TRUE(clock.Running());
  Trigger("Learn to play chess...");
  ASSERT_EQ(dialogs.Asked.size(), 2u);
  EXPECT_EQ(dialogs.Asked[0],
            "Learn to play chess... will stop the game in progress.\n"
            "A stopped game cannot be resumed; only a new game can follow.");
  // Two openings from three attempts: the one before any move and the one answered Yes.
  EXPECT_EQ(windows.Calls, (std::vector<std::string>{"tutorial", "tutorial"}));
  EXPECT_EQ(windows.TutorialArt.BoardStyle, 2);
  EXPECT_EQ(windows.TutorialArt.PieceSet, 5);
  EXPECT_EQ(windows.TutorialArt.Dark, 0xFF769656u);
  EXPECT_TRUE(engine.GameOver);
  EXPECT_FALSE(clock.Running());
  EXPECT_EQ(form->HistoryFrame()->Title(), "Game history - game stopped");
  // The game now stands still: it stays on the board without a question.
  Trigger("Review this game...");
  EXPECT_EQ(dialogs.Asked.size(), 2u);
  EXPECT_EQ(windows.Calls.back(), "review");
  // These settings live outside the window, so they go back to 0 for the tests that follow.
  GUIBoardStyle = 0;
  GUIPieceSet = 0;
}

TEST_F(GUIReviewEntriesTest, NothingOpensWhileAMatchRuns) {
  OpenWithWindows();
  Play("e2", "e4");
  // A handle other than zero and a function that answers true imitate a running match without
  // starting a process.
  form->Match.ProcessHandle = 1;
  form->Match.ProcessRuns = [] { return true; };
  Trigger("Learn to play chess...");
  Trigger("Analysis board...");
  EXPECT_EQ(dialogs.Told,
            (std::vector<std::string>{"A CuteChess match is running. Learn to play chess... can open once it is over.",
                                      "A CuteChess match is running. The analysis board can open once it is over."}));
  EXPECT_TRUE(windows.Calls.empty());
  // Cleared again, so that the window does not close with a match seemingly running.
  form->Match.ProcessHandle = 0;
  form->Match.ProcessRuns = nullptr;
}

TEST_F(GUIReviewEntriesTest, TheReviewTakesThePlayedGameWithTheBoardsOrientation) {
  OpenWithWindows();
  GUIBoardFlipped = true;
  Play("e2", "e4");
  dialogs.Answers = {mrYes};
  Trigger("Review this game...");
  ASSERT_EQ(windows.Reviews.size(), 1u);
  const TRecordingWindows::TReview& review = windows.Reviews[0];
  // The review gets the position before the first move together with the moves, not the board as
  // it now stands.
  EXPECT_EQ(review.Start, form->Game().History[0]);
  EXPECT_EQ(review.Side, White);
  ASSERT_EQ(review.Moves.size(), 1u);
  EXPECT_EQ(review.Moves[0].From, Sq("e2"));
  EXPECT_EQ(review.Preset, rpStandard);
  EXPECT_EQ(review.White, "Human");
  EXPECT_EQ(review.Black, "Human");
  EXPECT_EQ(review.Result, form->Game().GameResult);
  EXPECT_EQ(review.Clocks, 1u);
  // A review of the played game follows the board's orientation, unlike one opened from a file or
  // a FEN.
  EXPECT_EQ(windows.Flipped, std::vector<bool>{true});

  // The analysis board reuses a review that holds a game; the history
  // frame's action reviews the game while there is one.
  windows.HoldsGame = true;
  Trigger("Analysis board...");
  form->AnalyseGame();
  EXPECT_EQ(windows.Calls, (std::vector<std::string>{"review", "reopen", "review"}));
  EXPECT_EQ(windows.Reviews.back().Preset, rpStandard);
  GUIBoardFlipped = false;
}

TEST_F(GUIReviewEntriesTest, TheAnalysisBoardWithoutAGameStartsFromTheShownPosition) {
  OpenWithWindows();
  Position("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false, false);
  form->AnalyseGame();
  ASSERT_EQ(windows.Reviews.size(), 1u);
  const TRecordingWindows::TReview& review = windows.Reviews[0];
  EXPECT_EQ(review.Start, form->DisplayBoard());
  EXPECT_EQ(review.Side, White);
  EXPECT_TRUE(review.Moves.empty());
  EXPECT_EQ(review.Preset, rpQuick);
  // The joined text is empty only if all three parts are, so one check covers both names and the
  // result.
  EXPECT_EQ(review.White + review.Black + review.Result, "");
  EXPECT_EQ(review.Clocks, 0u);
  EXPECT_TRUE(dialogs.Asked.empty());
}

// The review asks through the window's box which game of a file to open.
TEST_F(GUIReviewEntriesTest, TheChooserTakesAGameNumberFromOneToTheCount) {
  OpenWithWindows();
  ASSERT_TRUE(windows.Chooser);
  std::vector<TPGNGame> games(14);
  for (size_t i = 0; i < games.size(); ++i) games[i].Tags.White = "W" + std::to_string(i + 1);
  dialogs.Typed = {std::vector<std::string>{"14"}, std::vector<std::string>{"15"}, std::nullopt};
  // The typed number counts from 1 and the answer from 0, so 14 gives 13. With 15 the answer is -1
  // and a message; a cancelled box gives -1 silently.
  EXPECT_EQ(windows.Chooser(games), 13);
  EXPECT_EQ(windows.Chooser(games), -1);
  EXPECT_EQ(windows.Chooser(games), -1);
  EXPECT_EQ(dialogs.Told, std::vector<std::string>{"There is no game with that number."});
  ASSERT_EQ(dialogs.Inputs.size(), 3u);
  EXPECT_EQ(dialogs.Inputs[0].Caption, "Analyse a game");
  EXPECT_EQ(dialogs.Inputs[0].Prompts, std::vector<std::string>{"Which game? Type a number from 1 to 14:"});
  EXPECT_EQ(dialogs.Inputs[0].Values, std::vector<std::string>{"1"});
  // The list stops after twelve games, so 14 leaves 2 more. The games have no Black name or
  // result, which leaves the three spaces after the dash.
  EXPECT_TRUE(dialogs.Inputs[0].HelpText.ends_with("\n12. W12 -   \n... and 2 more.")) << dialogs.Inputs[0].HelpText;
  // A closed window no longer answers for the review.
  TearDown();
  EXPECT_FALSE(windows.Chooser);
}

TEST_F(GUIReviewEntriesTest, TheReviewPausesBeforeEachOwnSearchAndWhenAMatchStarts) {
  OpenWithWindows();
  // One side now belongs to the computer, so Go starts a search and a move follows without a
  // person.
  Position(StartPositionFEN, true, false);
  form->Game().Go();
  ASSERT_TRUE(WaitFor([&] { return form->Game().MoveNumber == 1; }));
  ASSERT_TRUE(WaitIdle());
  // Checked once the engine is idle again: one search, one pause. The match start below must add
  // the second.
  EXPECT_EQ(windows.Pauses, 1);
  TGUIMatch match(*form);
  match.MatchStarted();
  EXPECT_EQ(windows.Pauses, 2);
  // Puts back the local clock, which a started match switches off.
  form->Game().LocalClockEnabled = true;
}

// Fourteen games whose White players are W1 .. W14; game n plays n - 1 moves
// of the same short game, at least one.
std::string FourteenGames() {
  const char* moves[] = {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7", "Re1", "b5", "Bb3", "d6"};
  std::string text;
  for (int n = 1; n <= 14; ++n) {
    text += "[White \"W" + std::to_string(n) + "\"]\n[Black \"B\"]\n[Result \"*\"]\n\n";
    // Games 1 and 2 both get one move. Game 14 gets 13, so the highest index used is 12, inside
    // the table of 14 moves.
    for (int ply = 0; ply < std::max(1, n - 1); ++ply) text += std::string(moves[ply]) + " ";
    text += "*\n\n";
  }
  return text;
}

std::string WriteFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  // Binary mode keeps each byte as given, which the encoding test needs. The temporary stream is
  // closed at the end of the statement, so the file is complete before its path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST_F(GUIReviewEntriesTest, AFileOfSeveralGamesOpensTheChosenOne) {
  OpenWithWindows();
  GUIBoardFlipped = true;
  const std::string file = WriteFile(MakeTempFolder("games"), "games.pgn", FourteenGames());
  dialogs.Files = {file, file, file};
  // One reply for each of the three files: a valid number, one past the end, and a cancelled box.
  // Only the first may open a review.
  dialogs.Typed = {std::vector<std::string>{"14"}, std::vector<std::string>{"15"}, std::nullopt};
  for (int i = 0; i < 3; ++i) Trigger("Analyse a PGN or FEN file...");
  ASSERT_EQ(windows.Reviews.size(), 1u);
  EXPECT_EQ(windows.Reviews[0].White, "W14");
  // The fourteenth game is the only one with 13 moves, so the length confirms that the right game
  // was read and not just its name.
  EXPECT_EQ(windows.Reviews[0].Moves.size(), 13u);
  EXPECT_EQ(windows.Reviews[0].Preset, rpStandard);
  // The board is flipped for the played game, but a game from a file opens unflipped.
  EXPECT_EQ(windows.Flipped, std::vector<bool>{false});
  EXPECT_EQ(dialogs.Told, std::vector<std::string>{"There is no game with that number."});
  EXPECT_TRUE(dialogs.Inputs[0].HelpText.ends_with("\n12. W12 - B  *\n... and 2 more.")) << dialogs.Inputs[0].HelpText;
  EXPECT_EQ(dialogs.FileCaptions[0], "Analyse a PGN or FEN file");
  GUIBoardFlipped = false;
}

TEST_F(GUIReviewEntriesTest, GameFilesAreDecodedAndABadOneIsTold) {
  OpenWithWindows();
  const std::string folder = MakeTempFolder("files");
  // Builds UTF-16 with the low byte first: the mark FF FE, then a zero byte after each ASCII
  // character, so that [ becomes 5B 00.
  const std::string utf16 = std::string("\xFF\xFE") + [] {
    std::string wide;
    for (const char ch : std::string("[White \"Ana\"]\n\n1. d4 *\n")) wide += std::string{ch, '\0'};
    return wide;
  }();
  // The first two files must open and the last two must only give a message. The byte E9 alone is
  // not valid UTF-8, so the name is read as Latin text and comes out as C3 A9.
  dialogs.Files = {WriteFile(folder, "latin.pgn", "[White \"Ren\xE9\"]\n\n1. e4 *\n"),
                   WriteFile(folder, "wide.pgn", utf16), WriteFile(folder, "garbage.txt", "garbage"),
                   folder + "/missing.pgn"};
  for (int i = 0; i < 4; ++i) Trigger("Analyse a PGN or FEN file...");
  ASSERT_EQ(windows.Reviews.size(), 2u);
  EXPECT_EQ(windows.Reviews[0].White, "Ren\xC3\xA9");
  EXPECT_EQ(windows.Reviews[1].White, "Ana");
  EXPECT_EQ(windows.Reviews[1].Moves.size(), 1u);
  ASSERT_EQ(dialogs.Told.size(), 2u);
  EXPECT_TRUE(dialogs.Told[0].starts_with("This is neither a FEN nor a PGN game")) << dialogs.Told[0];
  EXPECT_TRUE(dialogs.Told[1].starts_with("The file missing.pgn could not be read")) << dialogs.Told[1];
}

// A position opens with no moves, the board as it stands in the text.
TEST_F(GUIReviewEntriesTest, AFenTextOpensItsPositionUnflippedAfterTheStopQuestion) {
  OpenWithWindows();
  GUIBoardFlipped = true;
  Play("e2", "e4");
  dialogs.Answers = {mrNo, mrYes};
  const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 40";
  // Answered No, so the text is dropped and the game goes on; the same call below is answered Yes.
  form->AnalyseText(fen);
  EXPECT_TRUE(windows.Reviews.empty());
  form->AnalyseText(fen);
  ASSERT_EQ(windows.Reviews.size(), 1u);
  // The first 50 characters are the whole first sentence, the line break and the start of the next
  // sentence.
  EXPECT_EQ(dialogs.Asked[0].substr(0, 50), "The review will stop the game in progress.\nA stopp");
  EXPECT_TRUE(windows.Reviews[0].Moves.empty());
  // The side to move comes from the b in the FEN, not from the game that was on the board.
  EXPECT_EQ(windows.Reviews[0].Side, Black);
  EXPECT_EQ(windows.Reviews[0].Start[Sq("e2")], Pawn);
  EXPECT_EQ(windows.Flipped, std::vector<bool>{false});
  GUIBoardFlipped = false;
}

TEST_F(GUIReviewEntriesTest, ExportAsksThenWritesTheWholeGameOrSaysWhyNot) {
  OpenWithWindows();
  form->ExportGame();
  EXPECT_EQ(dialogs.Told, std::vector<std::string>{"There is no game to export yet."});
  Play("e2", "e4");
  Play("e7", "e5");
  const std::string folder = MakeTempFolder("export");
  // There are three answers but only two file names, because the No ends the first export before a
  // file is asked for.
  dialogs.Answers = {mrNo, mrYes, mrYes};
  dialogs.Files = {folder + "/my game", folder + "/missing/game.pgn"};
  form->ExportGame();
  EXPECT_TRUE(dialogs.FileCaptions.empty());
  form->ExportGame();
  // The name was given without an ending, so .pgn must have been added to it.
  const std::string text = ReadWholeFile(folder + "/my game.pgn");
  // The file begins with the UTF-8 byte order mark, directly followed by the first tag.
  EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF[Event")) << text;
  EXPECT_NE(text.find("[White \"Human\"]"), std::string::npos);
  EXPECT_NE(text.find("1. e4 e5"), std::string::npos);
  form->ExportGame();
  ASSERT_EQ(dialogs.Told.size(), 2u);
  // Only the beginning is compared, since the reason after the colon depends on the system.
  EXPECT_TRUE(dialogs.Told[1].starts_with("Could not save the game to " + folder + "/missing/game.pgn: "))
      << dialogs.Told[1];
  // Counts the entries of the folder: the saved game is the only one, so neither the refused nor
  // the failed export left anything behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_EQ(dialogs.Asked, (std::vector<std::string>(3, "Save this game to a PGN file?")));
  EXPECT_EQ(dialogs.FileCaptions, (std::vector<std::string>(2, "Export game")));
}

}  // namespace
