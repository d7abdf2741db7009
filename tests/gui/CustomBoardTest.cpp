/*
 * Drives the custom colours form through the main window's menu command and checks what it leaves
 * in the globals and the settings file. Command opens the form and runs a callback while it is
 * shown. The callback edits, applies, undoes or loads colours and then closes the form, after
 * which the test looks at the lasting effect. Edits stay inside the form until Apply stores them.
 * The last test works on a colour panel alone, by mouse clicks.
 */
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <sstream>

#include "GUIFormFixture.h"
#include "TestEnvironment.h"
#include "U_ColorPanel.h"
#include "U_CustomBoard.h"
#include "U_FormTheme.h"
#include "U_GUI_Settings.h"

namespace {

constexpr TBoardColorPair A{0xFFF0D9B5, 0xFFB58863}, B{0xFFDEE3E6, 0xFF8CA2AD}, C{0xFFFFFFDD, 0xFF86A666};

class CustomBoardTest : public GUIFormTest {
 protected:
  std::unique_ptr<TCustomBoardForm> board;

  void SetUp() override {
    GUIFormTest::SetUp();
    Open();
    board = std::make_unique<TCustomBoardForm>(*form);
  }
  void TearDown() override {
    // The form was built on the main window, so it has to go before the base class destroys that
    // window.
    board.reset();
    GUIFormTest::TearDown();
  }

  // Runs the menu command; inside acts on the shown form and must close it.
  void Command(const std::function<void(TCustomBoardForm&)>& inside) {
    bool ran = false;
    // The trigger below doesn't return until the form is closed, so the work is queued first and
    // runs from the form's own event loop.
    QTimer::singleShot(0, board.get(), [&] {
      ran = true;
      EXPECT_TRUE(board->isVisible());
      inside(*board);
      // A failed ASSERT inside the callback returns early and leaves the form open; rejecting it
      // here keeps the trigger from waiting for ever.
      if (board->isVisible()) {
        ADD_FAILURE() << "the form was left open";
        board->reject();
      }
    });
    form->MenuAction("Custom colours...")->trigger();
    EXPECT_TRUE(ran);
  }

  // The pair as a person picks it: each picker set, one after the other.
  static void Pick(TCustomBoardForm& f, const TBoardColorPair& pair) {
    // Between the two calls the form shows the new light colour with the old dark one.
    f.LightPicker()->SetColor(pair.Light);
    f.DarkPicker()->SetColor(pair.Dark);
  }

  void ApplyPair(const TBoardColorPair& pair) {
    Command([&](TCustomBoardForm& f) {
      Pick(f, pair);
      f.ApplyButtonClick();
    });
  }

  static TBoardColorPair Shown(const TCustomBoardForm& f) { return {f.Light, f.Dark}; }
};

TEST_F(CustomBoardTest, ApplyPutsTheCustomBoardOnAndCancelChangesNothing) {
  const int style = GUIBoardStyle;
  Command([](TCustomBoardForm& f) {
    EXPECT_EQ(Shown(f), DefaultBoardColors);
    EXPECT_EQ(f.LightPicker()->Color(), DefaultBoardColors.Light);
    Pick(f, A);
    EXPECT_EQ(Shown(f), A);
    f.CancelButtonClick();
  });
  EXPECT_EQ(GUICustomLight, DefaultBoardColors.Light);
  EXPECT_EQ(GUIBoardStyle, style);
  EXPECT_TRUE(form->MenuAction("Custom colours...")->isChecked() == (style == 3));
  EXPECT_EQ(ReadStringSetting("CustomLight", ""), "");
  EXPECT_EQ(ReadStringSetting("CustomColorHistory", ""), "");

  ApplyPair(A);
  EXPECT_EQ(GUICustomLight, A.Light);
  EXPECT_EQ(GUICustomDark, A.Dark);
  EXPECT_EQ(GUIBoardStyle, 3);
  EXPECT_TRUE(form->MenuAction("Custom colours...")->isChecked());
  EXPECT_EQ(ReadStringSetting("CustomLight", ""), "FFF0D9B5");
  EXPECT_EQ(ReadStringSetting("CustomDark", ""), "FFB58863");
  // The first Apply also records the pair that was on before, so that undo can lead back to the
  // default colours.
  EXPECT_EQ(ReadStringSetting("CustomColorHistory", ""), "FFEEEED2:FF769656;FFF0D9B5:FFB58863");
  EXPECT_EQ(ReadIntegerSetting("CustomColorHistoryVersion", 0), 2);
}

TEST_F(CustomBoardTest, UndoAndRedoWalkThePairsAppliedBefore) {
  // The form is opened and closed for each pair, and the history grows to four entries: the
  // default, A, B and C.
  for (const TBoardColorPair& pair : {A, B, C}) ApplyPair(pair);
  Command([](TCustomBoardForm& f) {
    EXPECT_EQ(Shown(f), C);
    EXPECT_TRUE(f.UndoButton()->isEnabled());
    EXPECT_FALSE(f.RedoButton()->isEnabled());
    f.UndoButtonClick();
    f.UndoButtonClick();
    EXPECT_EQ(Shown(f), A);
    EXPECT_EQ(f.LightPicker()->Color(), A.Light);
    EXPECT_EQ(Opaque(f.PreviewImage()),
              Opaque(RenderCustomThumbnail(256, A.Light, A.Dark, PieceSheetNames[GUIPieceSet], GUIBoardFlipped)));
    f.RedoButtonClick();
    EXPECT_EQ(Shown(f), B);
    EXPECT_TRUE(f.RedoButton()->isEnabled());
    // An edit disables redo; undo first goes back to B's entry itself.
    f.DarkPicker()->SetColor(0xFF123456);
    // The edit is not an entry of the history, which still stands at B. The undo below therefore
    // drops the edit, and the redo after it can still reach C.
    EXPECT_EQ(Shown(f), (TBoardColorPair{B.Light, 0xFF123456}));
    EXPECT_FALSE(f.RedoButton()->isEnabled());
    EXPECT_TRUE(f.UndoButton()->isEnabled());
    f.UndoButtonClick();
    EXPECT_EQ(Shown(f), B);
    f.RedoButtonClick();
    EXPECT_EQ(Shown(f), C);
    f.CancelButtonClick();
  });
  // Walking the history without Apply changes nothing outside the form: C was applied last and
  // stays on.
  EXPECT_EQ(GUICustomLight, C.Light);
}

TEST_F(CustomBoardTest, SchemeFilesAreSavedAndLoadedThroughTheFileChoices) {
  const std::string folder = MakeTempFolder("custom-board");
  const std::string onlyLight = folder + "/only-light.ini";
  std::ofstream(onlyLight) << "[BoardColors]\nLight=FFEEEED2\n";
  Command([&](TCustomBoardForm& f) {
    Pick(f, B);
    // One name is used up per file choice, in order: two saves, a cancelled load (the empty name),
    // a file without a dark colour, a folder, and the good file.
    dialogs.Files = {folder + "/mine", folder + "/missing/x.ini", "", onlyLight, folder, folder + "/mine.ini"};
    f.SaveButtonClick();  // the extension is added
    std::stringstream saved;
    saved << std::ifstream(folder + "/mine.ini").rdbuf();
    EXPECT_EQ(saved.str(), "[BoardColors]\nLight=FFDEE3E6\nDark=FF8CA2AD\n");
    f.SaveButtonClick();
    ASSERT_EQ(dialogs.Told.size(), 1u);
    EXPECT_EQ(dialogs.Told[0].rfind("Could not save board colors: ", 0), 0u) << dialogs.Told[0];
    // Moves the form away from B, so that the successful load at the end has a visible effect.
    f.SurpriseButtonClick();
    const TBoardColorPair surprise = Shown(f);
    EXPECT_NE(surprise, B);
    EXPECT_EQ(f.DarkPicker()->Color(), surprise.Dark);
    f.LoadButtonClick();  // cancelled
    f.LoadButtonClick();
    f.LoadButtonClick();
    // One message from the failed save and two from the failed loads; the cancelled load says
    // nothing.
    ASSERT_EQ(dialogs.Told.size(), 3u);
    EXPECT_EQ(dialogs.Told[1], "This file does not contain a valid board color scheme.");
    EXPECT_EQ(dialogs.Told[2].rfind("Could not load board colors: ", 0), 0u) << dialogs.Told[2];
    EXPECT_EQ(Shown(f), surprise);
    f.LoadButtonClick();
    EXPECT_EQ(Shown(f), B);
    EXPECT_TRUE(f.UndoButton()->isEnabled());  // loaded, not applied
    EXPECT_FALSE(f.RedoButton()->isEnabled());
    f.CancelButtonClick();
  });
  EXPECT_EQ(dialogs.FileCaptions[0], "Save board colors");
  EXPECT_EQ(dialogs.FileCaptions[2], "Load board colors");
  // Loaded and surprise colours count as edits, so without Apply no history is stored.
  EXPECT_EQ(ReadStringSetting("CustomColorHistory", ""), "");
}

TEST(ColorPanelTest, TheSquareAndTheBarPickSaturationValueAndHue) {
  TColorPanel panel(nullptr);
  int changes = 0;
  panel.OnChange = [&] { ++changes; };
  panel.SetColor(0x00769656);  // made opaque
  EXPECT_EQ(panel.Color(), 0xFF769656u);
  EXPECT_EQ(changes, 1);
  const QRect square = panel.SquareArea(), hue = panel.HueArea();
  // The right edge of the square is full saturation and the top is full value, so this corner
  // gives the pure form of the current hue.
  QTest::mouseClick(&panel, Qt::LeftButton, {}, square.topRight());
  EXPECT_EQ(panel.Color(), HsvToColor({ColorToHsv(0xFF769656).Hue, 1, 1}));
  // The left end of the bar is hue 0. Saturation and value stay at 1 from the click before, which
  // makes pure red.
  QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(hue.left(), hue.center().y()));
  EXPECT_EQ(panel.Color(), 0xFFFF0000u);
  // At the bottom the value is 0 and the colour black. Black has no hue of its own, so the panel
  // has to remember the hue for the clicks that follow.
  QTest::mouseClick(&panel, Qt::LeftButton, {}, square.bottomLeft());
  EXPECT_EQ(panel.Color(), 0xFF000000u);
  // A grey keeps the hue: the square's corner is still pure red.
  panel.SetColor(0xFF808080);
  QTest::mouseClick(&panel, Qt::LeftButton, {}, square.topRight());
  EXPECT_EQ(panel.Color(), 0xFFFF0000u);
}

}  // namespace
