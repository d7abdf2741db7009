/*
 * Tests the colour theme, whose shared state is the global BoardPalette. SelectPalette and
 * DerivePalette fill it, and RestyleButtonStyle writes its colours into a window's style sheet, so
 * the palette has to be chosen before the restyling. Other tests check the tint arithmetic, the
 * dark-style test and the hand cursor, which windows get on being shown once InitFormTheme has
 * run.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "StyleChangeCounter.h"
#include "U_FormTheme.h"

namespace {

class FormThemeTest : public ::testing::Test {
 protected:
  // BoardPalette outlives each test, so the wood palette is put back; otherwise the next test
  // would start with the colours of the last.
  void TearDown() override { BoardPalette = WoodPalette; }
};

// Uses fromRgba because building a QColor straight from the number would ignore its alpha.
QColor Colour(TAlphaColor c) { return QColor::fromRgba(c); }

TEST_F(FormThemeTest, SelectPaletteGivesTheTableOfEachStyle) {
  const TBoardPalette wood{0xFFEDE9E0, 0xFFF4F1EA, 0xFF1C1C1C, 0xFF8A6A50, 0xFFB49988, 0xFF8A8A8A, 0xFF9A9A9A};
  const TBoardPalette blue{0xFFE2E7ED, 0xFFE8ECF1, 0xFF151A21, 0xFF516782, 0xFFA0AFC0, 0xFF8A94A0, 0xFF9AA4B0};
  const TBoardPalette marble{0xFFECEBE6, 0xFFF3F2EE, 0xFF1E1E1C, 0xFF74706A, 0xFFB2ADA6, 0xFF8A8880, 0xFF9A988F};
  const TBoardPalette pen{0xFFF6F6F3, 0xFFF8F8F5, 0xFF0C121F, 0xFF2D4575, 0xFF91A1C1, 0xFF5F77A5, 0xFF8799BB};
  const struct {
    int Style;
    TBoardPalette Expected;
  } cases[] = {{0, wood}, {1, blue}, {2, marble}, {3, wood}, {4, pen}, {7, wood}, {-1, wood}};
  for (const auto& c : cases) {
    // Emptied first, so a wood result left by the previous case cannot pass for a new selection.
    BoardPalette = {};
    SelectPalette(c.Style);
    EXPECT_EQ(BoardPalette, c.Expected) << "style " << c.Style;
  }
}

TEST_F(FormThemeTest, DerivePaletteTintsTheTwoBoardColours) {
  // The first two colours come from the light square, the other five from the dark one. The third
  // keeps 22 percent of the dark colour: red 118 becomes 25, which is 0x19.
  DerivePalette(0xFFEEEED2, 0xFF769656);
  const TBoardPalette expected{0xFFF0F0D7, 0xFFF3F3DF, 0xFF192112, 0xFF607B46, 0xFFB3C5A2, 0xFF91AB77, 0xFFACC099};
  EXPECT_EQ(BoardPalette, expected);
}

TEST(TintTest, ChannelsMoveTowardWhiteOrBlackAndAlphaBecomesOpaque) {
  // The first argument is a percentage, negative toward black and positive toward white, with
  // fractions cut off. So 255 at -78 keeps 22 percent, 56.1, and gives 56; 0 at 45 gives 114.75,
  // so 114; 250 at 12 would gain just 0.6 and stays.
  EXPECT_EQ(TintChannel(-78, 255), 56);
  EXPECT_EQ(TintChannel(45, 0), 114);
  EXPECT_EQ(TintChannel(12, 250), 250);
  EXPECT_EQ(TintChannel(0, 77), 77);
  EXPECT_EQ(TintChannel(-100, 200), 0);
  EXPECT_EQ(TintColor(0x00102030, 0), 0xFF102030u);
}

TEST(IsDarkStyleTest, WindowLuminanceBelow128IsDark) {
  QWidget form;
  // Grey 0x80 is exactly 128 and still light, 0x7F is the first dark one.
  const struct {
    QColor Window;
    bool Dark;
  } cases[] = {{QColor(0x80, 0x80, 0x80), false},
               {QColor(0x7F, 0x7F, 0x7F), true},
               {QColor(0x15, 0x1A, 0x21), true},
               {QColor(0xF4, 0xF1, 0xEA), false}};
  for (const auto& c : cases) {
    QPalette palette = form.palette();
    palette.setColor(QPalette::Window, c.Window);
    form.setPalette(palette);
    EXPECT_EQ(IsDarkStyle(&form), c.Dark) << c.Window.name().toStdString();
  }
  EXPECT_FALSE(IsDarkStyle(nullptr));
}

// The colour at the middle of the button's left inner edge, the button up or held down.
QColor ButtonFace(QWidget& window, QPushButton& button, bool down) {
  button.setDown(down);
  const QImage image = window.grab().toImage();
  // Six pixels in from the left at half height lies past the border and before the centred
  // caption. The geometry is relative to the parent, so the button must be a direct child of the
  // window.
  const QPoint middle = button.geometry().topLeft() + QPoint(6, button.height() / 2);
  return image.pixelColor(middle);
}

TEST_F(FormThemeTest, ButtonStyleIsReplacedNotAddedAndFollowsThePalette) {
  QWidget window;
  window.setStyleSheet("QLabel { color: red; }");
  auto* layout = new QVBoxLayout(&window);
  auto* button = new QPushButton("Play", &window);
  layout->addWidget(button);
  window.resize(200, 80);

  // Styled once with the current palette and again with blue, so a rule that was merely appended
  // would occur twice below.
  RestyleButtonStyle(&window);
  SelectPalette(1);
  RestyleButtonStyle(&window);

  const QString sheet = window.styleSheet();
  // The window's own rules must survive in front of the generated button rule.
  EXPECT_TRUE(sheet.startsWith("QLabel { color: red; }"));
  EXPECT_EQ(sheet.count("border-radius: 3px"), 1);
  const QColor cream = Colour(BluePalette.Cream);
  EXPECT_EQ(ButtonFace(window, *button, false).rgb(), cream.rgb());
  // Held down, the cream background is drawn at half opacity over the window.
  const QColor pressed = ButtonFace(window, *button, true);
  const QColor ground = window.palette().color(QPalette::Window);
  // Half opacity gives the mean of cream and window colour; the tolerance of 2 absorbs rounding.
  EXPECT_NEAR(pressed.red(), (cream.red() + ground.red()) / 2, 2);
  EXPECT_NEAR(pressed.blue(), (cream.blue() + ground.blue()) / 2, 2);
}

TEST_F(FormThemeTest, TheSamePaletteAgainRestylesNothingANewOneRestylesTheButtons) {
  QWidget window;
  auto* button = new QPushButton("Play", &window);
  window.show();
  RestyleButtonStyle(&window);
  const QString sheet = window.styleSheet();
  // Created after the first restyling, so that one is not counted.
  TStyleChanges changes(button);

  RestyleButtonStyle(&window);
  EXPECT_EQ(window.styleSheet(), sheet);
  EXPECT_EQ(changes.Count, 0);

  SelectPalette(1);
  RestyleButtonStyle(&window);
  EXPECT_GT(changes.Count, 0);
  // A sheet replaced from elsewhere gets the rule back even when the palette is the same.
  window.setStyleSheet("QLabel { color: red; }");
  RestyleButtonStyle(&window);
  EXPECT_TRUE(window.styleSheet().contains("border-radius: 3px"));
}

// The search goes through nested widgets, as the tool button inside inner shows. Check boxes are
// buttons to Qt as well, so the test is for the particular types. A null root is accepted.
TEST(RestyleButtonsTest, PushAndToolButtonsGetTheHandCursorCheckBoxesDoNot) {
  QWidget root;
  auto* push = new QPushButton(&root);
  auto* inner = new QWidget(&root);
  auto* tool = new QToolButton(inner);
  auto* check = new QCheckBox(inner);
  RestyleButtons(&root);
  EXPECT_EQ(push->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(tool->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_NE(check->cursor().shape(), Qt::PointingHandCursor);
  RestyleButtons(nullptr);
}

TEST(RestyleButtonsTest, EveryWindowIsRestyledWhenShown) {
  InitFormTheme();
  QWidget window;
  auto* push = new QPushButton(&window);
  // Creating the button does not style it. RestyleButtons is never called here directly, so the
  // cursor below comes from showing the window.
  EXPECT_NE(push->cursor().shape(), Qt::PointingHandCursor);
  window.show();
  EXPECT_EQ(push->cursor().shape(), Qt::PointingHandCursor);
}

}  // namespace
