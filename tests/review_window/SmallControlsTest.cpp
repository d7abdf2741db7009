/*
 * Tests the small painted controls of the review one by one: the evaluation bar, the legend of
 * move classes and the tier button. States are checked through accessors, and painting by grabbing
 * a widget into an image and reading its pixels. The bar glides towards its target in steps, which
 * most tests here make by calling the tick themselves, so that they need not wait for the timer.
 * The last test shows that an exception thrown in a click handler ends in a message box.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "ReviewWidgetFixtures.h"
#include "U_ReviewWidgets.h"

namespace {

TEST(EvalBarTest, TargetsAreLimitedAndTheGlideStopsItsTimer) {
  TReviewEvalBar bar;
  EXPECT_EQ(bar.Shown(), 50);
  EXPECT_FALSE(bar.Gliding());
  bar.SetPoints(130);
  EXPECT_EQ(bar.Points(), 100);
  bar.SetPoints(-5);
  EXPECT_EQ(bar.Points(), 0);
  // The earlier targets of 100 and 0 never moved the bar, as no tick has run, so the glide starts
  // from 50.
  bar.SetPoints(90);
  EXPECT_TRUE(bar.Gliding());
  EXPECT_EQ(bar.Shown(), 50) << "the timer moves the bar";
  // A tick covers a quarter of what is left: 50 + 40 / 4 = 60, then 60 + 30 / 4 = 67.5.
  bar.GlideTick();
  EXPECT_FLOAT_EQ(bar.Shown(), 60);
  bar.GlideTick();
  EXPECT_FLOAT_EQ(bar.Shown(), 67.5);
  // Quarter steps alone would only come close to 90, so the glide has to end by landing on it
  // exactly. The limit of 100 keeps a bar that never arrives from hanging the test.
  for (int i = 0; i < 100 && bar.Gliding(); ++i) bar.GlideTick();
  EXPECT_EQ(bar.Shown(), 90);
  EXPECT_FALSE(bar.Gliding());
}

TEST(EvalBarTest, TheTimerCarriesTheBarToItsTarget) {
  TReviewEvalBar bar;
  bar.SetPoints(70);
  // Here only the real timer moves the bar, and waiting lets its events run; the wait ends after
  // 2000 turns of at least 10 ms.
  for (int i = 0; i < 2000 && bar.Gliding(); ++i) QTest::qWait(10);
  EXPECT_EQ(bar.Shown(), 70);
}

TEST(EvalBarTest, WhiteShareGrowsFromTheBottomOrFromTheTopWhenTurned) {
  const TReviewTheme theme = DarkReviewTheme();
  TReviewEvalBar bar;
  bar.SetTheme(theme);
  bar.resize(20, 200);
  // 80 points of 200 pixels are 160, so White's area starts at row 40 and the probes at 30 and 50
  // lie on either side. Inverted it covers the first 160 rows, between the probes at 150 and 170.
  bar.SetPoints(80);
  while (bar.Gliding()) bar.GlideTick();
  QImage image = Grab(bar);
  EXPECT_EQ(image.pixel(10, 30), theme.BlackArea);
  EXPECT_EQ(image.pixel(10, 50), theme.WhiteArea);
  EXPECT_EQ(image.pixel(10, 190), theme.WhiteArea);
  EXPECT_NE(image.pixel(10, 100), theme.WhiteArea) << "the middle line";
  bar.SetInverted(true);
  image = Grab(bar);
  EXPECT_EQ(image.pixel(10, 10), theme.WhiteArea);
  EXPECT_EQ(image.pixel(10, 150), theme.WhiteArea);
  EXPECT_EQ(image.pixel(10, 170), theme.BlackArea);
}

// The order matters to the painting test, which expects mcGreat in row 3 and mcBest in row 4.
std::vector<TMoveClass> TenClasses() {
  return {mcBook, mcForced, mcBrilliant, mcGreat, mcBest, mcExcellent, mcGood, mcInaccuracy, mcMistake, mcBlunder};
}

TEST(LegendTest, FoldsOnALeftClickAndSizesItself) {
  TReviewLegend legend;
  legend.resize(300, 10);
  QTest::mouseClick(&legend, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(legend.Collapsed()) << "an empty legend ignores clicks";
  legend.SetEntries("What the icons mean", {}, {}, {});
  EXPECT_EQ(legend.height(), 0);

  const std::vector<QString> texts(10, "x");
  legend.SetEntries("What the icons mean", TenClasses(), texts, texts);
  // A filled legend starts folded, with only its 26 pixel heading line.
  EXPECT_EQ(legend.height(), 26);
  QTest::mouseClick(&legend, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(legend.Collapsed());
  QTest::mouseClick(&legend, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_FALSE(legend.Collapsed());
  EXPECT_EQ(legend.height(), 218);
  QTest::mouseClick(&legend, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(legend.height(), 26);
}

TEST(LegendTest, PaintsOnlyTheRowsThatFit) {
  const TReviewTheme theme = LightReviewTheme();
  TReviewLegend legend;
  legend.resize(300, 10);
  // Empty texts leave the icons as what is drawn in the rows.
  const std::vector<QString> texts(10, "");
  legend.SetEntries("", TenClasses(), texts, texts);
  QTest::mouseClick(&legend, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  // The legend fixes its own height when it unfolds, so the limits are loosened before it can be
  // made smaller.
  legend.setMinimumHeight(0);
  legend.setMaximumHeight(1000);
  // Rows start at 20 and are 19 high, so 20 + 4 * 19 = 96 holds exactly four.
  legend.resize(300, 96);  // rows 0..3 fit
  const QImage image = Grab(legend);
  const QRect icon3(10, 20 + 57 + 2, 14, 14), icon4(10, 20 + 76 + 2, 14, 14);
  EXPECT_TRUE(HasColour(image, icon3, ClassColour(mcGreat, theme)));
  EXPECT_FALSE(HasColour(image, icon4.intersected(image.rect()), ClassColour(mcBest, theme)));

  TReviewLegend empty;
  empty.resize(100, 40);
  QWidget plain;
  plain.resize(100, 40);
  EXPECT_EQ(Grab(empty), Grab(plain)) << "nothing drawn";
}

TEST(TierButtonTest, BarsAndPicks) {
  const TReviewTheme theme = LightReviewTheme();
  TReviewTierButton button;
  button.resize(33, 22);
  int picks = 0;
  button.SetOnPick([&] { ++picks; });
  const struct {
    int Bars;
    bool Filled[3];
  } cases[] = {{0, {false, false, false}}, {1, {true, false, false}}, {3, {true, true, true}}, {7, {true, true, true}}};
  for (const auto& c : cases) {
    button.SetBars(c.Bars);
    EXPECT_EQ(button.Bars(), c.Bars);
    const QImage image = Grab(button);
    for (int bar = 0; bar < 3; ++bar) {
      const QRect r = TierBarRect(33, 22, bar).toRect();
      // One pixel above the bar's last row, at its middle, lies inside the fill and away from the
      // edge.
      const QRgb inside = image.pixel(r.center().x(), r.bottom() - 1);
      EXPECT_EQ(inside == theme.Text, c.Filled[bar]) << c.Bars << " bar " << bar;
    }
  }
  QTest::mouseClick(&button, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(picks, 0);
  QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(picks, 1);
}

TEST(RunGuardedTest, AFailureIsShownInsteadOfLeavingTheHandler) {
  TReviewTierButton button;
  button.SetOnPick([] { throw std::runtime_error("Review: the move is gone"); });
  QString shown;
  // The click below does not return while the box is open, so the watcher must be queued first and
  // runs inside the box's own event loop.
  QTimer::singleShot(0, [&] {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, &shown] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // The box may not be up at the first ticks, so the timer keeps looking every 5 ms.
      if (!box) return;
      timer->stop();
      // The timer is deleted later because this code runs inside its own signal.
      timer->deleteLater();
      for (const QLabel* label : box->findChildren<QLabel*>()) shown += label->text();
      // Closing the box lets the click return, so the text has to be read before this.
      box->reject();
    });
    timer->start(5);
  });
  QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(shown.contains("the move is gone")) << shown.toStdString();
}

}  // namespace
