// The welcome tour, the About box, the help pictures and the opening of the
// help page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "GUIFormFixture.h"
#include "TestEnvironment.h"
#include "U_WelcomeTour.h"

namespace {

namespace fs = std::filesystem;

// The box is multiplied by the screen scale, then the tighter side sets the reduction. 800x600 in
// 712x360 gives min(0.89, 0.6) = 0.6, so 480x360; at scale 2 the box is 1424x720 and 1600x1200
// becomes 960x720. A side never falls to zero: 100000x10 would be 0.07 high and gets 1.
TEST(HelpPictures, FitWithinTheirBoxAndAreNeverEnlarged) {
  struct Case {
    int W, H, MaxW, MaxH;
    double Scale;
    // In device pixels; no value means the picture is used at its own size, either because it fits
    // or because the reduction would be too slight to matter.
    std::optional<QSize> Fitted;
  };
  const Case cases[] = {
      {800, 600, 712, 360, 1, QSize(480, 360)},
      {1600, 1200, 712, 360, 2, QSize(960, 720)},
      {270, 320, 712, 360, 1, std::nullopt},    // already smaller
      {1000, 1000, 990, 990, 1, std::nullopt},  // 99 %: shown as it is
      {1000, 1000, 989, 989, 1, QSize(989, 989)},
      {600, 720, 712, 360, 2, std::nullopt},  // a double-resolution picture on a double screen
      {100000, 10, 712, 360, 1, QSize(712, 1)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FittedPictureSize(c.W, c.H, c.MaxW, c.MaxH, c.Scale), c.Fitted) << c.W << "x" << c.H << " " << c.Scale;
}

TEST(HelpPictures, LoadTheDoubleResolutionVariantOnADoubleScreen) {
  const QPixmap plain = LoadHelpPicture("HELP_CREST_SMALL", 712, 360, 1);
  const QPixmap doubled = LoadHelpPicture("HELP_CREST_SMALL", 712, 360, 2);
  ASSERT_FALSE(plain.isNull());
  // Twice the pixels with a pixel ratio of 2 take up the same room on the window as the plain
  // picture, only sharper.
  EXPECT_EQ(doubled.size(), plain.size() * 2);
  EXPECT_EQ(doubled.devicePixelRatio(), 2);
  EXPECT_EQ(LoadHelpPicture("HELP_CREST_SMALL", 270, 380, 1).width(), 270);
  // A large reduction halves on the way but ends at the fitted size.
  const QSize main = QPixmap(":/HELP_MAIN").size();
  EXPECT_EQ(LoadHelpPicture("HELP_MAIN", 200, 200, 1).size(),
            *FittedPictureSize(main.width(), main.height(), 200, 200, 1));
  EXPECT_TRUE(LoadHelpPicture("HELP_NO_SUCH_PICTURE", 100, 100, 1).isNull());
}

TEST(WelcomeTour, CountsItsEightCardsAndClosesOnTheLast) {
  TTour tour(nullptr);
  EXPECT_EQ(tour.Counter->text(), "1 of 8");
  EXPECT_EQ(tour.NextButton->text(), "Next");
  EXPECT_EQ(tour.Title->text(), "Welcome to The Vessick");
  EXPECT_TRUE(tour.Body->text().contains("offline.\n\nThis short tour"));
  EXPECT_FALSE(tour.Picture->pixmap().isNull());
  // Card 1 was checked above, so seven clicks lead through cards 2 to 8 and leave the tour open on
  // its last one.
  for (int card = 2; card <= 8; ++card) {
    tour.NextButton->click();
    EXPECT_EQ(tour.Counter->text(), QStringLiteral("%1 of 8").arg(card));
    EXPECT_FALSE(tour.Picture->pixmap().isNull()) << card;
  }
  EXPECT_EQ(tour.Title->text(), "Everything else");
  EXPECT_EQ(tour.NextButton->text(), "Start playing");
  tour.NextButton->click();
  EXPECT_EQ(tour.Dialog->result(), QDialog::Accepted);
  // Index counts from zero, so 7 is the eighth card: the click that closes the tour must not move
  // it past the end.
  EXPECT_EQ(tour.Index, 7);
}

TEST(AboutBox, NamesTheProgramAndClosesWithItsButton) {
  std::unique_ptr<QDialog> box(MakeAboutBox(nullptr));
  EXPECT_EQ(box->windowTitle(), "About The Vessick");
  EXPECT_EQ(box->size(), QSize(690, 460));
  QStringList texts;
  for (const QLabel* label : box->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Tarvel - 0.300"));
  EXPECT_TRUE(texts.contains("Opening book: built from the opening table of the scid-data package (GPL-2.0)."));
  box->findChild<QPushButton*>()->click();
  EXPECT_EQ(box->result(), QDialog::Accepted);
}

// In every font family the machine has, each line of the About box shows
// whole: it is as high as its wrapped text needs, lies below the line before
// it and above the Close button, inside the box.
TEST(AboutBox, EveryLineShowsWholeInEveryFontOfTheMachine) {
  // The application font is shared by the whole process, so it is kept here and put back after the
  // loop.
  const QFont before = QApplication::font();
  QStringList families = QFontDatabase::families();
  ASSERT_FALSE(families.isEmpty());
  for (const QString& family : families) {
    QApplication::setFont(QFont(family));
    std::unique_ptr<QDialog> box(MakeAboutBox(nullptr));
    std::vector<const QLabel*> lines;
    // Labels without text are left out, so that only the seven text lines are measured. The
    // comparison with the line before relies on findChildren listing them from top to bottom.
    for (const QLabel* label : box->findChildren<QLabel*>())
      if (!label->text().isEmpty()) lines.push_back(label);
    ASSERT_EQ(lines.size(), 7u) << family.toStdString();
    const QPushButton* close = box->findChild<QPushButton*>();
    for (size_t i = 0; i < lines.size(); ++i) {
      const QLabel& line = *lines[i];
      const std::string what = family.toStdString() + ", line " + std::to_string(i + 1);
      EXPECT_GE(line.height(), line.heightForWidth(line.width())) << what;
      if (i > 0) {
        // QRect's bottom() is the last row inside the rectangle, y + height - 1, so the next free
        // row is one further down.
        EXPECT_GE(line.y(), lines[i - 1]->geometry().bottom() + 1) << what;
      }
      EXPECT_LT(line.geometry().bottom(), close->y()) << what;
    }
    EXPECT_LE(close->geometry().bottom(), box->height()) << family.toStdString();
  }
  QApplication::setFont(before);
}

// Closes the modal window that the next call opens, as soon as it shows.
void CloseNextModal() {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->close();
      timer->deleteLater();
    }
  });
  timer->start(20);
}

using HelpEntriesTest = GUIFormTest;

// The tour is closed from outside on its first card, not finished with its button, and the setting
// must be written all the same.
TEST_F(HelpEntriesTest, ATourClosedAtOnceCountsAsSeen) {
  Create();
  CloseNextModal();
  form->MenuAction("Welcome tour...")->trigger();
  EXPECT_TRUE(ReadBoolSetting("WelcomeTourShown", false));
  EXPECT_TRUE(dialogs.Told.empty());
}

TEST_F(HelpEntriesTest, TheRevealShowsTheTourOnlyUntilItWasSeen) {
  for (const bool seen : {false, true}) {
    WriteBoolSetting("WelcomeTourShown", seen);
    Create();
    int shown = 0;
    form->OnRevealed = [&] { ++shown; };
    form->RevealAfterSplash();
    // Serves events for a while so that a reveal put off to a later turn is counted too, and so
    // that a count of 0 means more than not yet.
    QTest::qWait(50);
    EXPECT_EQ(shown, seen ? 0 : 1) << seen;
    // The callback holds a reference to shown, which ends with this turn of the loop, so the form
    // must go first.
    form.reset();
  }
}

// The help folder lies below a HOME with a blank and a quote; the opener is a
// script that records its arguments.
TEST_F(HelpEntriesTest, OpenHelpRewritesTheFilesAndPassesThePathAsOneArgument) {
  const std::string base = MakeTempFolder("help");
  const std::string home = base + "/my home's \"folder\"";
  fs::create_directories(home);
  const std::string calls = base + "/calls.txt";
  const std::string opener = base + "/opener.sh";
  // Each run appends the number of arguments and the first one. A path split at its blank would
  // raise the count above 1, and one mangled by its quotes would differ in the text.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << calls << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
  const std::string oldHome = std::getenv("HOME");
  setenv("HOME", home.c_str(), 1);
  Create();
  form->HelpOpener = opener;
  const std::string folder = home + "/The_Vessick/Help";

  form->MenuAction("The Vessick help")->trigger();
  // The opener runs as a process of its own, so its line in the file arrives some time after the
  // menu action returns.
  ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(calls).size() > 0; }));
  // Spoils one file and removes another, so that the second call has to write both again rather
  // than find the folder and leave it.
  std::ofstream(folder + "/index.html") << "changed";
  fs::remove(folder + "/boards.jpg");
  form->MenuAction("The Vessick help")->trigger();
  ASSERT_TRUE(WaitFor([&] {
    const std::string text = ReadWholeFile(calls);
    return std::count(text.begin(), text.end(), '\n') == 2;
  }));
  const std::string line = "1|" + folder + "/index.html\n";
  EXPECT_EQ(ReadWholeFile(calls), line + line);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 10);
  EXPECT_TRUE(ReadWholeFile(folder + "/index.html").starts_with("<!DOCTYPE html>"));
  EXPECT_TRUE(fs::exists(folder + "/boards.jpg"));

  // A missing opener and a folder that cannot be made are told; nothing opens.
  form->HelpOpener = "vessick-no-such-opener";
  form->MenuAction("The Vessick help")->trigger();
  fs::remove_all(folder);
  // A plain file under the folder's name makes creating the folder fail, whatever rights the tests
  // run with.
  std::ofstream(folder) << "a file where the folder belongs";
  form->HelpOpener = opener;
  form->MenuAction("The Vessick help")->trigger();
  // Put back before the assertion below, which leaves the test at once when it fails.
  setenv("HOME", oldHome.c_str(), 1);
  ASSERT_EQ(dialogs.Told.size(), 2u);
  EXPECT_TRUE(dialogs.Told[0].starts_with("Could not open the help: vessick-no-such-opener was not found"))
      << dialogs.Told[0];
  EXPECT_TRUE(dialogs.Told[1].starts_with("Could not open the help: cannot make the folder " + folder))
      << dialogs.Told[1];
  // Leaves time for an opener started by mistake to write its line; the file must still hold just
  // the two earlier calls.
  QTest::qWait(200);
  EXPECT_EQ(ReadWholeFile(calls), line + line);
}

// An opener that runs but cannot show the page (no browser) ends with an
// error code: the person is told, with where the page was written.
TEST_F(HelpEntriesTest, AnOpenerThatCannotShowThePageIsToldWithWhereThePageIs) {
  const std::string base = MakeTempFolder("help-fails");
  const std::string opener = base + "/opener.sh";
  std::ofstream(opener) << "#!/bin/sh\nexit 3\n";
  fs::permissions(opener, fs::perms::owner_all);
  const std::string oldHome = std::getenv("HOME");
  setenv("HOME", base.c_str(), 1);
  Create();
  form->HelpOpener = opener;
  form->MenuAction("The Vessick help")->trigger();
  // The result is kept and asserted only after HOME is restored, because a failed ASSERT returns
  // from the test at once.
  const bool told = WaitFor([&] { return !dialogs.Told.empty(); });
  setenv("HOME", oldHome.c_str(), 1);
  ASSERT_TRUE(told);
  const std::string page = base + "/The_Vessick/Help/index.html";
  EXPECT_EQ(dialogs.Told[0], HelpOpenerFailure(3, page));
  EXPECT_NE(dialogs.Told[0].find("The help could not be opened"), std::string::npos);
  EXPECT_NE(dialogs.Told[0].find(page), std::string::npos);
  // Exit code 0 means the opener succeeded, and the empty text stands for nothing to tell.
  EXPECT_EQ(HelpOpenerFailure(0, page), "");
  // Waits on to catch a second message about the same failure.
  QTest::qWait(300);
  EXPECT_EQ(dialogs.Told.size(), 1u);
}

}  // namespace
