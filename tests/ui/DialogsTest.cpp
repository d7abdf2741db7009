/*
 * Tests the modal dialogs by operating them from inside. Each dialog function blocks until its box
 * closes, so a test first arms OnNextBox and then makes the call. The timer fires in the dialog's
 * own event loop, where the callback measures the box, presses keys or buttons and closes it.
 * After that the call returns and its answer is compared. The last test checks the number parser
 * without any dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "U_Dialogs.h"

namespace {

// Runs act on the next modal box as soon as it is open.
void OnNextBox(std::function<void(QDialog&)> act) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!box) return;
    // Stopped before act runs, since act can start another event loop in which this timer would
    // fire again.
    timer->stop();
    // Deleted later and not at once, because this code runs inside the timer's own signal.
    timer->deleteLater();
    act(*box);
  });
  timer->start(5);
}

QStringList Captions(const QDialog& box) {
  QStringList captions;
  for (const QPushButton* button : box.findChildren<QPushButton*>()) captions << button->text();
  return captions;
}

// Gives null for an unknown caption; the callers use the result directly, so they must name a
// button the box has.
QPushButton* Button(const QDialog& box, const QString& caption) {
  for (QPushButton* button : box.findChildren<QPushButton*>())
    if (button->text() == caption) return button;
  return nullptr;
}

TEST(DialogsTest, EachBoxShowsTheButtonsOfItsSetAndAnswersThePressedOne) {
  const struct {
    TMsgDlgButtons Set;
    QStringList Captions;
    std::vector<int> Results;
  } cases[] = {
      {ButtonBit(mbOK), {"OK"}, {mrOk}},
      {mbYesNo, {"Yes", "No"}, {mrYes, mrNo}},
      {ButtonBit(mbCancel) | mbYesNo, {"Yes", "No", "Cancel"}, {mrYes, mrNo, mrCancel}},
      {ButtonBit(mbCancel) | ButtonBit(mbOK), {"OK", "Cancel"}, {mrOk, mrCancel}},
  };
  // Opens a fresh box for each button of each set, because a press closes it.
  for (const auto& c : cases)
    for (int pressed = 0; pressed < c.Captions.size(); ++pressed) {
      QStringList shown;
      int left = -1, top = -1;
      OnNextBox([&](QDialog& box) {
        shown = Captions(box);
        // The bar of buttons is centred; buttons follow each other 108 apart.
        const int bar = (c.Captions.size() - 1) * 108 + 96;
        left = Button(box, c.Captions[0])->x() - (420 - bar) / 2;
        top = box.height() - Button(box, c.Captions[0])->y();
        for (int i = 0; i < c.Captions.size(); ++i)
          EXPECT_EQ(Button(box, c.Captions[i])->x() - Button(box, c.Captions[0])->x(), 108 * i);
        QTest::mouseClick(Button(box, c.Captions[pressed]), Qt::LeftButton);
      });
      EXPECT_EQ(AskUser(nullptr, "Play again?", c.Set), c.Results[pressed]) << c.Captions.join(",").toStdString();
      EXPECT_EQ(shown, c.Captions);
      // Checked after the box has closed. The starting value -1 makes the test fail if the
      // callback never ran.
      EXPECT_EQ(left, 0);
      // Measured from the bottom of the box: 32 for the button plus (60 - 32) / 2 = 14 below it.
      EXPECT_EQ(top, 46);  // 32 high, centred in the 60-high bar
    }
}

// Escape answers as every desktop dialog does: Cancel where there is one,
// else No, and the only button of a message.
TEST(DialogsTest, ReturnPressesTheFirstButtonAndEscapeTheCancelOrNoButton) {
  const struct {
    std::vector<TMsgDlgBtn> Buttons;
    Qt::Key Key;
    int Expected;  // 0: the box stays open
  } cases[] = {
      {{mbOK}, Qt::Key_Return, mrOk},
      {{mbOK}, Qt::Key_Escape, mrOk},
      {{mbYes, mbNo}, Qt::Key_Return, mrYes},
      {{mbYes, mbNo}, Qt::Key_Escape, mrNo},
      {{mbYes, mbNo, mbCancel}, Qt::Key_Escape, mrCancel},
      {{mbOK, mbCancel}, Qt::Key_Escape, mrCancel},
      {{mbYes, mbOK}, Qt::Key_Escape, 0},
  };
  // Yes with OK has neither Cancel nor No and more than one button, so Escape has nothing to
  // press. The callback then closes the window itself, which answers mrCancel.
  for (const auto& c : cases) {
    bool stayedOpen = false;
    OnNextBox([&](QDialog& box) {
      QTest::keyClick(&box, c.Key);
      stayedOpen = box.isVisible();
      if (stayedOpen) box.close();  // closing the window answers cancel
    });
    const int result = ShowDialog(nullptr, "Resign?", c.Buttons);
    EXPECT_EQ(stayedOpen, c.Expected == 0) << c.Key;
    EXPECT_EQ(result, c.Expected ? c.Expected : mrCancel) << c.Key;
  }
}

TEST(DialogsTest, MessageBoxIsTitledCentredOnTheMainFormAndGrowsWithItsText) {
  QWidget mainForm;
  mainForm.setGeometry(100, 100, 900, 700);
  mainForm.show();
  // Takes the sizes while the box is open and hands them out after it has closed. The width is
  // fixed at 420, so longer text can only wrap and add height; the box is the label's height plus
  // 84.
  auto measure = [&](const QString& text) {
    QSize size;
    QPoint centre;
    int labelWidth = 0;
    OnNextBox([&](QDialog& box) {
      EXPECT_EQ(box.windowTitle(), "The Vessick");
      size = box.size();
      centre = box.geometry().center();
      const QLabel* label = box.findChild<QLabel*>();
      labelWidth = label->width();
      EXPECT_EQ(box.height(), label->height() + 84);
      box.close();
    });
    ShowInfo(&mainForm, text);
    EXPECT_LE(labelWidth, 420 - 48);
    EXPECT_LE((centre - mainForm.frameGeometry().center()).manhattanLength(), 4);  // rounding of odd sizes
    return size;
  };
  const QSize shortBox = measure("Draw agreed.");
  const QSize longBox = measure(QString("The engine could not be started. ").repeated(12));
  EXPECT_EQ(shortBox.width(), 420);
  EXPECT_EQ(longBox.width(), 420);
  EXPECT_GT(longBox.height(), shortBox.height() + 40);
}

TEST(DialogsTest, InputBoxHeightFollowsItsFieldsAndHelpText) {
  const struct {
    int Fields;
    QString Help;
  } cases[] = {{1, ""}, {3, ""}, {2, "Times are in minutes."}};
  for (const auto& c : cases) {
    int height = 0, helpHeight = 0;
    OnNextBox([&](QDialog& box) {
      EXPECT_EQ(box.width(), 560);
      height = box.height();
      // The help text is the first label of the box when there is one; without it neither its
      // height nor the extra 20 is added.
      if (!c.Help.isEmpty()) helpHeight = box.findChildren<QLabel*>().front()->height();
      box.close();
    });
    QStringList prompts, values;
    for (int i = 0; i < c.Fields; ++i) prompts << QString("Field %1").arg(i);
    // The values list is empty here although there are prompts, so missing initial values must be
    // accepted. One field without help gives 34 + 76 = 110.
    EXPECT_FALSE(InputBox(nullptr, "Time", c.Help, prompts, values));
    EXPECT_EQ(height, 34 * c.Fields + 76 + (c.Help.isEmpty() ? 0 : helpHeight + 20)) << c.Fields;
  }
}

TEST(DialogsTest, InputBoxReturnsTheTypedTextsOnOkAndNothingOnCancel) {
  QStringList values{"5", "3"};
  OnNextBox([](QDialog& box) {
    const auto edits = box.findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[0]->text(), "5");
    // The field opens with its old text 3, which would otherwise mix with the typed digits.
    edits[1]->clear();
    QTest::keyClicks(edits[1], "10");
    QTest::keyClick(edits[1], Qt::Key_Return);  // the default button: OK
  });
  EXPECT_TRUE(InputBox(nullptr, "Time", "", {"Minutes", "Increment"}, values));
  EXPECT_EQ(values, QStringList({"5", "10"}));

  OnNextBox([](QDialog& box) {
    QTest::keyClicks(box.findChild<QLineEdit*>(), "typed");
    QTest::mouseClick(Button(box, "Cancel"), Qt::LeftButton);
  });
  QString name = "Guest";
  EXPECT_FALSE(InputText(nullptr, "Name", "Your name", name));
  // Text typed before Cancel does not reach the caller's variable.
  EXPECT_EQ(name, "Guest");
}

TEST(DialogsTest, InputIntegerAcceptsANumberWithBlanksAndReportsAnythingElse) {
  const struct {
    QString Typed;
    bool Accepted;
    int Value;
  } cases[] = {{" 12 ", true, 12}, {"12a", false, -1}, {"61", false, -1}};
  for (const auto& c : cases) {
    QString error;
    OnNextBox([&](QDialog& box) {
      auto* edit = box.findChild<QLineEdit*>();
      EXPECT_EQ(edit->text(), "5");
      edit->setText(c.Typed);
      // Armed before OK is pressed, because that press leads to the error message, which is a
      // second modal box needing its own handler.
      if (!c.Accepted)
        OnNextBox([&](QDialog& info) {
          error = info.findChild<QLabel*>()->text();
          QTest::keyClick(&info, Qt::Key_Return);
        });
      QTest::mouseClick(Button(box, "OK"), Qt::LeftButton);
    });
    int value = -1;
    EXPECT_EQ(InputInteger(nullptr, "Time", "Minutes", 5, 1, 60, "Give a number from 1 to 60.", value), c.Accepted)
        << c.Typed.toStdString();
    // A refused entry leaves the caller's variable at -1. The function gives up after the message
    // and does not ask again.
    EXPECT_EQ(value, c.Value);
    EXPECT_EQ(error, c.Accepted ? "" : "Give a number from 1 to 60.");
  }
  // Closing the box is a plain refusal without an error message; no handler is armed for one.
  OnNextBox([](QDialog& box) { box.close(); });
  int value = -1;
  EXPECT_FALSE(InputInteger(nullptr, "Time", "Minutes", 5, 1, 60, "unused", value));
  EXPECT_EQ(value, -1);
}

TEST(TryParseIntegerTest, WholeNumbersWithinTheRangeOnly) {
  const struct {
    const char* Text;
    bool Accepted;
    // The range is -10 to 100 with 100 included. Blanks and tabs around the number and one sign
    // are accepted; blanks inside, other characters, fractions and numbers too large for an int
    // are not.
    int Value;
  } cases[] = {{"12", true, 12},  {"  12\t", true, 12}, {"-5", true, -5},  {"+7", true, 7},
               {"0", true, 0},    {"100", true, 100},   {"101", false, 0}, {"-11", false, 0},
               {"12a", false, 0}, {"1 2", false, 0},    {"", false, 0},    {"   ", false, 0},
               {"+-3", false, 0}, {"0x10", false, 0},   {"3.5", false, 0}, {"99999999999", false, 0}};
  for (const auto& c : cases) {
    int value = 0;
    EXPECT_EQ(TryParseInteger(c.Text, -10, 100, value), c.Accepted) << c.Text;
    EXPECT_EQ(value, c.Value) << c.Text;
  }
}

}  // namespace
