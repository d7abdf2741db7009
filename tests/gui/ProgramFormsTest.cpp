#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "GUIFormFixture.h"
#include "U_GUIProgram.h"
#include "U_GUI_Widgets.h"
#include "U_NewGame.h"
#include "U_Splash2.h"
#include "U_Startup.h"

namespace {

class ProgramFormsTest : public GUIFormTest {
 protected:
  std::unique_ptr<TProgramForms> forms;

  void SetUp() override {
    GUIFormTest::SetUp();
    forms = std::make_unique<TProgramForms>(
        TGUIServices{engine, clock, queue, computer, &dialogs, [this] { return tick; }, nullptr});
  }
  void TearDown() override {
    if (forms->Main) forms->Main->Game().CloseQuery(nullptr);
    forms.reset();
    GUIFormTest::TearDown();
  }
  TGUIForm& Main() { return *forms->Main; }
  bool Revealed() const { return forms->Main && forms->Main->Revealed(); }
  QImage MainBoard() { return static_cast<TImageView*>(Main().BoardImage())->Bitmap; }

  template <class T>
  T* Child(QWidget* parent, const char* text) {
    for (T* child : parent->findChildren<T*>())
      if (child->text() == QString::fromLatin1(text)) return child;
    ADD_FAILURE() << "no " << text;
    return nullptr;
  }
};

QRadioButton* SideButton(QWidget* dialog, const char* group, const char* text) {
  for (QGroupBox* box : dialog->findChildren<QGroupBox*>())
    if (box->title() == QString::fromLatin1(group))
      for (QRadioButton* button : box->findChildren<QRadioButton*>())
        if (button->text() == QString::fromLatin1(text)) return button;
  ADD_FAILURE() << "no " << group << " " << text;
  return nullptr;
}

// The splash is on screen before the other windows are made; they are made
// while it shows, and the main window shows only once it has faded.
TEST_F(ProgramFormsTest, TheMainWindowIsMadeBehindTheSplashAndShowsOnlyOnceItHasFaded) {
  const std::string warning = StartupStatusMessage(engine.TablebaseMaxPieces());
  EXPECT_EQ(warning, "No vessick.nnue and no endgame tablebases: playing well below strength.");
  bool paintedFirst = false, made = false;
  forms->OnWindowsMade = [&](TGUIForm&) {
    made = true;
    paintedFirst = forms->Splash->isVisible();
  };
  forms->ShowSplash(3000, warning);
  TSplashForm& splash = *forms->Splash;
  ASSERT_NE(splash.WarningLabel(), nullptr);
  EXPECT_EQ(splash.WarningLabel()->text().toStdString(), warning);
  EXPECT_EQ(forms->Main, nullptr);
  ASSERT_TRUE(WaitFor([&] { return made; }));
  EXPECT_TRUE(paintedFirst);
  Main().show();
  EXPECT_FALSE(Main().isVisible());
  EXPECT_TRUE(Main().SplashVisible());
  tick += 2990;
  QTest::qWait(60);
  EXPECT_FALSE(Main().Revealed());
  ASSERT_TRUE(WaitFor([this] { return Main().Revealed(); }));
  EXPECT_TRUE(Main().isVisible());
  EXPECT_FALSE(splash.isVisible());
  EXPECT_FALSE(Main().SplashVisible());
}

// The windows are made only once what they start with is ready, so that
// nothing on the main thread waits for it; a click on the splash before then
// lets it fade, and the main window shows as soon as the windows are made.
// The main window, the other windows and the reveal each take a turn of
// the event loop of their own, so that no one turn holds all that work.
TEST_F(ProgramFormsTest, TheWindowsWaitForTheirArtWithoutHoldingUpTheSplash) {
  bool ready = false;
  int asked = 0;
  std::vector<bool> mainMadeWhenReady;
  forms->ReadyToMake = [&] {
    ++asked;
    if (ready) mainMadeWhenReady.push_back(forms->Main != nullptr);
    return ready;
  };
  bool revealedInTheMakingTurn = true;
  forms->OnWindowsMade = [&](TGUIForm&) { QTimer::singleShot(0, [&] { revealedInTheMakingTurn = Revealed(); }); };
  forms->ShowSplash(3000, "");
  forms->Splash->Image1Click();
  ASSERT_TRUE(WaitFor([&] { return asked >= 2; }));
  tick += TSplashForm::FadeMs;
  ASSERT_TRUE(WaitFor([&] { return !forms->Splash->isVisible(); }));
  EXPECT_EQ(forms->Main, nullptr);
  ready = true;
  ASSERT_TRUE(WaitFor([this] { return Revealed(); }));
  EXPECT_TRUE(Main().isVisible());
  EXPECT_EQ(mainMadeWhenReady, (std::vector<bool>{false, true}));
  EXPECT_FALSE(revealedInTheMakingTurn);
}

// The New game form is made once; "Reverse board" turns its preview and the
// main board at once, and OK hands the choice to the game.
TEST_F(ProgramFormsTest, TheNewGameFormTurnsBothBoardsAndSetsThePlayers) {
  forms->ShowSplash(3000, "");
  forms->Splash->Image1Click();
  ASSERT_TRUE(WaitFor([this] { return Revealed(); }));
  Main().resize(1100, 790);
  Main().StopIntro();
  TNewGameForm& dialog = *forms->NewGame;
  QImage mainBefore, mainTurned, previewTurned;
  bool ran = false;
  QTimer::singleShot(0, &dialog, [&] {
    ran = true;
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Opaque(dialog.ShownPreview()), Opaque(TNewGameForm::Preview()));
    mainBefore = MainBoard();
    QPushButton* reverse = Child<QPushButton>(&dialog, "Reverse board");
    reverse->click();
    EXPECT_TRUE(GUIBoardFlipped);
    previewTurned = Opaque(dialog.ShownPreview());
    mainTurned = MainBoard();
    reverse->click();
    EXPECT_FALSE(GUIBoardFlipped);
    EXPECT_EQ(MainBoard(), mainBefore);
    EXPECT_EQ(Opaque(dialog.ShownPreview()), Opaque(TNewGameForm::Preview()));
    SideButton(&dialog, "White Player", "Computer")->setChecked(true);
    Child<QPushButton>(&dialog, "OK")->click();
  });
  Main().MenuAction("Change players")->trigger();
  ASSERT_TRUE(ran);
  EXPECT_NE(previewTurned, Opaque(TNewGameForm::Preview()));
  EXPECT_NE(mainTurned, mainBefore);
  EXPECT_TRUE(Main().Game().WhiteIsComputer);
  EXPECT_TRUE(Main().Game().BlackIsComputer);
}

// The program starts on one second per move with White, a person, to move.
// That clock stands still through the splash and until the person lifts a
// piece, as after New game: the window opens on 0:01.0, not on a clock that
// ran out while nobody could play.
TEST_F(GUIFormTest, APersonsPerMoveClockWaitsThroughTheSplashForAPieceToBeLifted) {
  engine.Init();
  engine.GameOver = false;
  TChessTimeControl startup([this] { return tick; });
  startup.ConfigureFixedPerMove(1000);
  startup.StartGame(White);
  TProgramForms forms(TGUIServices{engine, startup, queue, computer, &dialogs, [this] { return tick; }, nullptr});
  forms.ShowSplash(3000, "");
  ASSERT_TRUE(WaitFor([&] { return forms.Main != nullptr; }));
  TGUIForm& window = *forms.Main;
  window.resize(1100, 790);
  ASSERT_TRUE(WaitFor([&] { return window.Revealed(); }));
  tick += 5000;
  TClocksFrame& clocks = *window.ClocksFrame();
  clocks.UpdateClocks();
  EXPECT_FALSE(startup.Running());
  EXPECT_EQ(clocks.Face(White).Text, "0:01.0");
  EXPECT_NE(clocks.Face(White).Colour, BoardPalette.ActiveWhite);
  QTest::mousePress(window.BoardImage(), Qt::LeftButton, {}, At(window, "e2"));
  EXPECT_TRUE(startup.Running());
  EXPECT_EQ(startup.ActiveSide(), White);
  QTest::mouseRelease(window.BoardImage(), Qt::LeftButton, {}, At(window, "e2"));
  EXPECT_TRUE(dialogs.Told.empty());
  window.Game().CloseQuery(nullptr);
}

}  // namespace
