/*
 * Runs the whole tutorial window over the fixture's small course and checks how home screen,
 * lesson panel, board, progress file and settings act together. A test sets files, settings or
 * seams first and then calls Open(), which builds the window from them. Lessons are opened through
 * the home screen's callback and moves are handed straight to the board's. Time stands still at
 * 10000 until a test moves it: the window's own timer is stopped, and each tick is made by hand,
 * usually after the board's slides have ended. Engine answers come from a fake that replies when
 * told to.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>

#include <fmt/printf.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "U_TextFiles.h"
#include "TutorialFormFixture.h"
#include "U_TutorialHome.h"
#include "U_TutorialLesson.h"
#include "U_TutorialStrings.h"

namespace {

namespace fs = std::filesystem;

TEST_F(TutorialFormTest, OpensHomeWithTheLoadedCoursesAndTracesReaderErrors) {
  Open();
  EXPECT_EQ(Form->windowTitle().toStdString(), SWindowCaption);
  // The second course has no title or lessons and is refused, so one course remains and the notice
  // says that something was not loaded.
  ASSERT_EQ(Form->Courses().size(), 1u);
  EXPECT_FALSE(Form->Home()->isHidden());
  EXPECT_TRUE(Form->Panel()->isHidden());
  EXPECT_EQ(Form->Home()->ContinueLabel->text().toStdString(), "Start with: Watch");
  ASSERT_EQ(Form->Home()->Flows().size(), 1u);
  EXPECT_EQ(Form->Home()->Flows()[0]->Cards().size(), 4u);
  EXPECT_EQ(Form->Board()->Input(), biNone);
  // Squares count from a1 = 0 along the ranks, so 4 is e1, the white king's square.
  EXPECT_EQ(Form->Board()->Shown()[4], King);
  ASSERT_FALSE(Trace.empty());
  // rfind() with position 0 matches at the very start or not at all, so this asks whether the line
  // begins with that name.
  for (const std::string& line : Trace) EXPECT_EQ(line.rfind("Tutorial: TUTORIAL_COURSE2", 0), 0u) << line;
  EXPECT_TRUE(Dialogs->Told.empty());
  EXPECT_FALSE(Form->Home()->NoticeLabel->isHidden());
  EXPECT_EQ(Form->Home()->NoticeLabel->text().toStdString(), SCoursesNotLoaded);
}

TEST_F(TutorialFormTest, ADamagedProgressFileIsNamedOnceAndItsReadableRecordsKept) {
  // The semicolon after the last record breaks the JSON and the closing braces are absent, so the
  // file is cut off in the middle but its earlier records can still be read.
  const std::string damaged =
      "\xEF\xBB\xBF{\n    \"lastLesson\": \"b.find\",\n    \"lessons\": {\n        \"b.find\": 2,\n"
      "        \"b.judge\": 1;\n";
  { std::ofstream(ProgressFileName(), std::ios::binary) << damaged; }
  Open();
  EXPECT_EQ(Form->Progress().Stars("b.find"), 2);
  const std::string copy = Form->Progress().DamagedCopy();
  ASSERT_FALSE(copy.empty());
  // The copy has to match byte for byte, including the byte order mark, as it preserves what the
  // repaired file no longer holds.
  EXPECT_EQ(ReadWholeFile(copy), damaged);
  EXPECT_EQ(Form->Home()->NoticeLabel->text().toStdString(),
            fmt::sprintf(SProgressDamaged, copy) + "\n" + SCoursesNotLoaded);
  EXPECT_FALSE(Form->Home()->NoticeLabel->isHidden());

  // Opening a lesson saves the progress, which replaces the damaged file; coming home again, the
  // notice has been seen and is gone.
  Form->Home()->OnOpenLesson("b.demo");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Form->Home()->isHidden());
  EXPECT_TRUE(Form->Home()->NoticeLabel->isHidden());
  // A second progress object reads the file from disk, so this checks what was written and not
  // what the window remembers.
  TTutorialProgress saved;
  saved.Load();
  EXPECT_FALSE(saved.Damaged());
  EXPECT_EQ(saved.Stars("b.find"), 2);
  EXPECT_TRUE(saved.Started("b.demo"));
  EXPECT_EQ(ReadWholeFile(copy), damaged);
}

TEST_F(TutorialFormTest, AProgressFileThatCannotBeReadIsLeftAsItIsAndSaid) {
  // A directory under the file's name can be neither read nor replaced as a file, which makes
  // loading and saving fail without touching permissions.
  fs::create_directories(ProgressFileName());
  Open();
  EXPECT_EQ(Form->Home()->NoticeLabel->text().toStdString(),
            std::string(SProgressNotCopied) + "\n" + SCoursesNotLoaded);
  Form->Home()->OnOpenLesson("b.find");
  ASSERT_NE(Form->Runner(), nullptr);
  // The failed save is still traced, although no message box is shown for it.
  EXPECT_EQ(Trace.back().rfind("Tutorial: progress not saved: ", 0), 0u) << Trace.back();
  EXPECT_TRUE(Dialogs->Told.empty()) << "the notice said so already";
  EXPECT_TRUE(fs::is_directory(ProgressFileName()));
  fs::remove(ProgressFileName());
}

TEST_F(TutorialFormTest, AnEmptyProgressFileIsSaid) {
  { std::ofstream(ProgressFileName(), std::ios::binary) << "\xEF\xBB\xBF"; }
  // The file holds a byte order mark and nothing else, which counts as empty and not as damaged.
  Open();
  EXPECT_EQ(Form->Home()->NoticeLabel->text().toStdString(), std::string(SProgressEmpty) + "\n" + SCoursesNotLoaded);
}

TEST_F(TutorialFormTest, ALessonAnsweredOnTheBoardKeepsItsStars) {
  Open();
  Form->Home()->OnOpenLesson("b.find");
  ASSERT_NE(Form->Runner(), nullptr);
  EXPECT_FALSE(Form->Panel()->isHidden());
  EXPECT_EQ(Form->Board()->Input(), biMoves);
  EXPECT_TRUE(Form->Board()->ShowLegalMoves());  // the first course
  EXPECT_FALSE(Form->Panel()->NextButton->isEnabled());
  // The expected move completes the lesson's one step, so Next turns into the finish button and
  // the board stops taking moves.
  Move("e1e2");
  EXPECT_TRUE(Form->Panel()->NextButton->isEnabled());
  EXPECT_EQ(Form->Panel()->NextButton->text().toStdString(), SFinish);
  EXPECT_EQ(Form->Board()->Input(), biNone);
  Form->Panel()->NextButton->click();
  EXPECT_TRUE(Form->Panel()->Completed());
  EXPECT_TRUE(Form->Panel()->NextLessonButton->isHidden());  // the planned lesson is no next lesson

  TTutorialProgress saved;
  saved.Load();
  // Answered at the first try without a hint, the lesson earns the full three stars.
  EXPECT_EQ(saved.Stars("b.find"), 3);
  EXPECT_EQ(saved.LastLesson, "b.find");

  Key(Qt::Key_Return);  // the last lesson: back home
  EXPECT_FALSE(Form->Home()->isHidden());
  EXPECT_EQ(Form->Runner(), nullptr);
  // The last lesson is finished, so the card offers the first one not yet done; "Continue" is the
  // wording for a lesson left unfinished.
  EXPECT_EQ(Form->Home()->ContinueLabel->text().toStdString(), "Up next: Watch");
}

TEST_F(TutorialFormTest, TheSidePanelStaysLevelWithTheBoardAsTheSetupTrayComesAndGoes) {
  Course = R"({"id": "course1", "title": "Basics", "lessons": [{"id": "s", "title": "Set", "objective": "O",
      "steps": [{"kind": "setup", "text": "t", "placement": "8/8/8/8/8/8/8/R3K3"}]}]})";
  Open();
  QCoreApplication::processEvents();
  // The margins beside the panel must equal the gaps above and below the drawn board, cut to whole
  // pixels. The name passed in tells the three calls apart in a failure.
  const auto expectLevel = [this](const char* where) {
    const QRectF drawn = Form->Board()->BoardRect();
    const QMargins side = Form->SideHost()->layout()->contentsMargins();
    EXPECT_EQ(side.top(), int(drawn.top())) << where;
    EXPECT_EQ(side.bottom(), int(Form->Board()->height() - drawn.bottom())) << where;
  };
  // Guards the checks that follow: a board not laid out yet could match the margins with zeros.
  ASSERT_GT(Form->Board()->Pixels(), 0);
  expectLevel("home");
  const double homeTop = Form->Board()->BoardRect().top();
  Form->Home()->OnOpenLesson("s");
  ASSERT_FALSE(Form->Board()->TrayRects().empty());
  EXPECT_LT(Form->Board()->BoardRect().top(), homeTop);  // the board makes room for the tray
  expectLevel("tray");
  Key(Qt::Key_Escape);
  EXPECT_TRUE(Form->Board()->TrayRects().empty());
  expectLevel("home again");
}

TEST_F(TutorialFormTest, KeysActAtWindowLevelEvenOverAFocusedButton) {
  Open();
  Form->Home()->OnOpenLesson("b.demo");
  // The first demo move is due 650 ms after opening and each further one 1300 ms after the last.
  // These ticks fall at 10650, 11950, 13250 and 14550, which covers the three moves and a final
  // pause.
  SettledTick(650);
  SettledTick(1300);
  SettledTick(1300);
  SettledTick(1300);
  ASSERT_TRUE(Form->Runner()->CanNext());
  Form->Panel()->HintButton->setFocus();
  // The key is sent to the focused Hint button, yet it has to act as Next and finish the lesson.
  Key(Qt::Key_Right, Form->Panel()->HintButton);
  ASSERT_TRUE(Form->Panel()->Completed());
  Form->Panel()->HomeButton->setFocus();
  Key(Qt::Key_Return, Form->Panel()->HomeButton);  // the next lesson, not the focused button
  EXPECT_EQ(Form->LessonId(), "b.judge");
  // In a dialog, Return presses a focused button that has autoDefault set, so the flag must be off
  // for the window to get the key.
  EXPECT_FALSE(Form->Panel()->HomeButton->autoDefault());
}

TEST_F(TutorialFormTest, ARejectedMoveSlidesBackAfterAPause) {
  Open();
  Form->Home()->OnOpenLesson("b.find");
  // A slide this long outlasts the pause after a wrong move, so the pause ends while the piece is
  // still moving.
  Form->Board()->AnimationMs = 5000;
  Move("e1d1");
  ASSERT_EQ(Form->Runner()->State(), rsShowingFeedback);
  // The wrong move was made at 10000 and stays for 1500 ms.
  EXPECT_EQ(Form->ResumeAt(), 11500);
  TickAt(11499);
  EXPECT_EQ(Form->Runner()->State(), rsShowingFeedback);
  TickAt(11500);  // the wrong move is still sliding in
  // A tick that finds the board sliding puts the return off by 300 ms, from 11500 to 11800.
  EXPECT_EQ(Form->ResumeAt(), 11800);
  // The slide began at 10000 and takes 5000 ms, so it can end at this time.
  Now = 15000;
  Settle();
  TickAt(15000);
  EXPECT_EQ(Form->Runner()->State(), rsAwaitingInput);
  // Zero means that no return is pending.
  EXPECT_EQ(Form->ResumeAt(), 0);
}

TEST_F(TutorialFormTest, TheRefutationStaysWhileTheEngineLooksAndForAWhileAfterWhy) {
  Open();
  Form->Home()->OnOpenLesson("b.find");
  Move("e1d1");
  Now = 10400;
  Settle();
  Form->Panel()->WhyButton->click();
  // Asking why replaces the wrong move's pause: the time becomes 2600 ms after the click, 10400 +
  // 2600 = 13000.
  EXPECT_EQ(Form->ResumeAt(), 13000);
  ASSERT_TRUE(Form->Runner()->Awaiting());
  TickAt(13000);
  // The time is up but the engine has not answered, so the window looks again 300 ms later and the
  // wrong move stays on the board.
  EXPECT_EQ(Form->ResumeAt(), 13300);
  Engine().Reply(LegalMove(FromFEN("4k3/8/8/8/8/8/8/3K4 b - - 1 1"), "e8e7"), 0);
  Now += 300;
  Settle();
  // Square 52 is e7, and black pieces are negative.
  EXPECT_EQ(Form->Board()->Shown()[52], -King);  // the refuting reply
  Form->TimerTick();
  EXPECT_EQ(Form->Runner()->State(), rsAwaitingInput);
}

TEST_F(TutorialFormTest, AnEarlyRefutationStaysUntilItsOwnTimeNotTheWrongMovesPause) {
  Open();
  Form->Home()->OnOpenLesson("b.find");
  Move("e1d1");
  ASSERT_EQ(Form->ResumeAt(), 11500);
  Now = 10300;
  Settle();
  Form->Panel()->WhyButton->click();
  Now = 10800;
  Engine().Reply(LegalMove(FromFEN("4k3/8/8/8/8/8/8/3K4 b - - 1 1"), "e8e7"), 0);
  // The reply at 10800 does not move the end time, which still counts from the click: 10300 + 2600
  // = 12900.
  Now = 11100;
  Settle();
  // The first time is when the wrong move's own pause would have ended, the second is one
  // millisecond before the refutation may go.
  for (const int64_t now : {11500, 12899}) {
    TickAt(now);
    EXPECT_EQ(Form->Runner()->State(), rsShowingFeedback) << now;
    EXPECT_EQ(Form->Board()->Shown()[52], -King) << now;  // the refuting reply
  }
  TickAt(12900);
  EXPECT_EQ(Form->Runner()->State(), rsAwaitingInput);
  EXPECT_EQ(Form->ResumeAt(), 0);
}

TEST_F(TutorialFormTest, ADemoPlaysOnTheTimer) {
  Open();
  Form->Home()->OnOpenLesson("b.demo");
  EXPECT_EQ(Form->Panel()->RetryButton->text().toStdString(), SReplay);
  EXPECT_EQ(Form->DemoAt(), 10650);
  // One millisecond early nothing moves, and the king is still on e1.
  TickAt(10649);
  EXPECT_EQ(Form->Runner()->Board()[4], King);
  Form->Board()->AnimationMs = 5000;
  TickAt(10650);
  EXPECT_EQ(Form->Runner()->Board()[12], King);
  // The next move is due 1300 ms after this one was played: 10650 + 1300 = 11950.
  EXPECT_EQ(Form->DemoAt(), 11950);
  TickAt(11950);  // still sliding
  // While the board slides, the demo puts its next move off by 200 ms, so no move starts over an
  // unfinished one.
  EXPECT_EQ(Form->DemoAt(), 12150);
  // The first move started at 10650 and slides for 5000 ms, so this is when the second can be
  // played.
  Now = 15650;
  Settle();
  TickAt(15650);
  EXPECT_EQ(Form->Runner()->Board()[52], -King);
  EXPECT_EQ(Form->DemoAt(), 16950);
}

TEST_F(TutorialFormTest, EscapeInALessonCancelsItsRequestAndAtHomeCloses) {
  Open();
  Form->Home()->OnOpenLesson("b.judge");
  Move("e2e3");
  ASSERT_EQ(Form->Runner()->State(), rsEvaluating);
  EXPECT_EQ(Form->Panel()->Badge->Mark(), bmInfo);
  // Opening the lesson may already have cancelled something, so the count is taken here and has
  // only to grow.
  const int cancels = Engine().Cancels;
  Key(Qt::Key_Escape);
  EXPECT_EQ(Form->Runner(), nullptr);
  EXPECT_GT(Engine().Cancels, cancels);
  EXPECT_FALSE(Form->Home()->isHidden());
  EXPECT_EQ(Form->Home()->ContinueLabel->text().toStdString(), "Continue: Judge");
  // The same key at home closes the window, which gives the engine adapter 3000 ms to shut down.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(ShutdownTimeouts, std::vector<int>{3000});
}

TEST_F(TutorialFormTest, ARefusedCloseKeepsTheSizeUnwrittenAndGoesOnWithAFreshAdapter) {
  // Both saved sizes are below the window's least size, so it opens at 740 by 460 instead.
  WriteIntegerSetting("TutorialWidth", 500);
  WriteIntegerSetting("TutorialHeight", 300);
  Open();
  EXPECT_EQ(Form->width(), 740);
  EXPECT_EQ(Form->height(), 460);
  Form->Home()->OnOpenLesson("b.judge");
  // The adapter reports that it did not stop in time, and the window must then refuse to close.
  ShutdownAnswer = false;
  Form->close();
  EXPECT_TRUE(Form->isVisible());
  // The old value shows that nothing was written: the size is saved when the window really closes.
  EXPECT_EQ(ReadIntegerSetting("TutorialWidth", 0), 500);
  EXPECT_FALSE(Form->Home()->isHidden());
  // The first adapter has been told to shut down and cannot be used further, so a second one is
  // made for the lessons that follow.
  ASSERT_EQ(Engines.size(), 2u);

  Form->Home()->OnOpenLesson("b.judge");
  Move("e2e3");
  EXPECT_EQ(Engines[1]->Requests.size(), 1u);  // the new adapter is asked
  ShutdownAnswer = true;
  Form->reject();
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(ReadIntegerSetting("TutorialWidth", 0), 740);
  EXPECT_EQ(ReadIntegerSetting("TutorialHeight", 0), 460);
}

// A full disk: the learner hears of it once, each save tries again, and the
// first one that succeeds keeps everything done meanwhile.
TEST_F(TutorialFormTest, AFailedSaveIsToldOnceAndTriedAgainAtTheNextSave) {
  bool full = true;
  int writes = 0;
  // Stands in for writing the file and has to be set before Open(), which copies it into the
  // window. It counts each attempt and either fails with a reason or passes the bytes on to the
  // real writer.
  ProgressWriter = [&](const std::string& file, const std::string& bytes, std::string& reason) {
    ++writes;
    if (!full) return WriteFileWhole(file, bytes, reason);
    reason = "No space left on device";
    return false;
  };
  Open();
  Form->Home()->OnOpenLesson("b.find");
  ASSERT_NE(Form->Runner(), nullptr);
  EXPECT_EQ(Dialogs->Told, std::vector<std::string>{SProgressNotSaved});
  ASSERT_FALSE(Trace.empty());
  EXPECT_EQ(Trace.back().rfind("Tutorial: progress not saved: ", 0), 0u) << Trace.back();
  Move("e1e2");
  Form->Panel()->NextButton->click();
  ASSERT_TRUE(Form->Panel()->Completed());
  // One write came from opening the lesson and one from completing it; both failed, but the
  // learner was told once.
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(Dialogs->Told.size(), 1u);
  EXPECT_FALSE(fs::exists(ProgressFileName()));

  full = false;
  Key(Qt::Key_Escape);
  Form->Home()->OnOpenLesson("b.demo");
  // Going home wrote nothing; opening the next lesson made the third attempt.
  EXPECT_EQ(writes, 3);
  TTutorialProgress saved;
  saved.Load();
  // The stars were earned while the disk was full. They reach the file now because a save writes
  // the whole progress and not just the latest change.
  EXPECT_EQ(saved.Stars("b.find"), 3);
  EXPECT_TRUE(saved.Started("b.demo"));

  // Told again only after a save worked in between.
  full = true;
  Key(Qt::Key_Escape);
  Form->Home()->OnOpenLesson("b.find");
  EXPECT_EQ(Dialogs->Told.size(), 2u);
}

TEST_F(TutorialFormTest, SettingsMenuWritesAndChecksItsSettings) {
  // 5 matches none of the three menu entries, so none is checked, and the board goes by the course
  // as if nothing had been chosen.
  WriteIntegerSetting("TutorialLegalMoves", 5);
  Open();
  Form->Home()->OnSettings(Form->Home()->SettingsButton);
  for (int tag = 0; tag < 3; ++tag) EXPECT_FALSE(Form->LegalItem(tag)->isChecked()) << tag;
  EXPECT_TRUE(Form->SpeedItem(1)->isChecked());
  // The settings callback opened the menu, which must be closed before the lesson gets its input.
  Form->SettingsMenu()->hide();

  Form->Home()->OnOpenLesson("b.find");
  EXPECT_TRUE(Form->Board()->ShowLegalMoves());
  Form->LegalItem(2)->trigger();
  EXPECT_FALSE(Form->Board()->ShowLegalMoves());  // at once in the open lesson
  EXPECT_EQ(ReadIntegerSetting("TutorialLegalMoves", -1), 2);
  Form->SpeedItem(2)->trigger();
  EXPECT_EQ(Form->Board()->AnimationMs, 140);
  EXPECT_EQ(ReadIntegerSetting("TutorialAnimationMs", 0), 140);
  Form->CoordinatesItem()->trigger();
  EXPECT_FALSE(Form->Board()->ShowCoordinates());
  // The default passed is the opposite of the expected value, so a setting that was never written
  // would fail the check.
  EXPECT_FALSE(ReadBoolSetting("TutorialCoordinates", true));
  Form->CoachItem()->trigger();
  EXPECT_FALSE(Form->Runner()->Coach);
  EXPECT_FALSE(ReadBoolSetting("TutorialCoach", true));
}

TEST_F(TutorialFormTest, ASuppliedLessonShowsDotsOnlyWhenAlwaysAskedAndKeepsNoCourseProgress) {
  Open();
  Form->RunSuppliedLesson(LessonOf(FindMoveStep(KingsFEN, R"("accept": ["e1e2"])")));
  // The setting is not written yet, so the course decides, and a supplied lesson does not count as
  // part of the first course.
  EXPECT_FALSE(Form->Board()->ShowLegalMoves());
  Move("e1e2");
  // Return acts as Next here and completes the lesson.
  Key(Qt::Key_Return);
  EXPECT_TRUE(Form->Panel()->Completed());
  EXPECT_TRUE(Form->Panel()->NextLessonButton->isHidden());
  EXPECT_EQ(Form->Progress().LastLesson, "");
  EXPECT_EQ(Form->Progress().Stars(""), 3);

  // 1 asks for the dots in every lesson, supplied ones included; it is read when the next lesson
  // opens.
  WriteIntegerSetting("TutorialLegalMoves", 1);
  Form->RunSuppliedLesson(LessonOf(FindMoveStep(KingsFEN, R"("accept": ["e1e2"])")));
  EXPECT_TRUE(Form->Board()->ShowLegalMoves());
}

TEST_F(TutorialFormTest, SkippingTheBasicsHidesTheButtonAndMovesTheContinueCard) {
  Course.replace(Course.find("course1"), 7, "course0");  // no basics course: no skip button
  Open();
  EXPECT_TRUE(Form->Home()->SkipButton->isHidden());
  // The window was given a view into Course, so it is destroyed before that string is assigned
  // anew.
  Form.reset();
  Course = TestCourse();
  Open();
  EXPECT_FALSE(Form->Home()->SkipButton->isHidden());
  Form->Home()->SkipButton->click();
  EXPECT_TRUE(ReadBoolSetting("TutorialSkipBasics", false));
  EXPECT_TRUE(Form->Home()->SkipButton->isHidden());
  EXPECT_TRUE(Form->Home()->ContinueCard->isHidden());  // only the basics course is loaded
  // Skipping changes what is suggested next and removes nothing: the basics lessons keep their
  // cards.
  EXPECT_EQ(Form->Home()->Flows()[0]->Cards().size(), 4u);
}

}  // namespace
