/*
 * Drives the splash form through startup, fade and reveal on a tick the tests set by hand, while
 * the real event loop runs its timer. Moving the tick decides how much time the form believes has
 * passed, and serving events then lets it act on that. The reveal callback counts its calls in
 * done, which shows that neither a further click nor a late timer turn runs it twice.
 */
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "U_GlassSweep.h"
#include "U_Splash2.h"

namespace {

class SplashTest : public ::testing::Test {
 protected:
  // Stands before splash because members are built in order: the clock lambda reads tick through
  // this, so tick needs its value first.
  uint64_t tick = 5'000'000;
  int done = 0;
  TSplashForm splash{[this] { return tick; }};

  // Moves the tick on, then serves events until the splash holds; false
  // after a limit that only catches a hang.
  bool After(uint64_t ms, const std::function<bool()>& holds) {
    tick += ms;
    QElapsedTimer timer;
    timer.start();
    while (!holds()) {
      if (timer.elapsed() > 30000) return false;
      QTest::qWait(5);
    }
    return true;
  }
  // Gives the splash's timer a few turns without moving the tick.
  void Serve() { QTest::qWait(60); }
};

TEST_F(SplashTest, FadesAfterItsTimeAndRunsTheRevealOnce) {
  splash.ShowStartup(3000, "", [this] { ++done; });
  EXPECT_TRUE(splash.isVisible());
  EXPECT_TRUE(splash.TimerEnabled());
  ASSERT_NE(splash.Sweep(), nullptr);
  EXPECT_EQ(splash.Sweep()->parentWidget(), splash.Image());
  // One short of the 3000 given to the splash, so it still stands at full opacity; the After(1)
  // below reaches 3000 exactly.
  tick += 2999;
  Serve();
  EXPECT_FALSE(splash.Closing());
  EXPECT_DOUBLE_EQ(splash.Opacity(), 1.0);
  ASSERT_TRUE(After(1, [this] { return splash.Closing(); }));
  EXPECT_FALSE(splash.TimerEnabled());
  // The tick stands still during the wait, so the opacity stays near one half instead of running
  // on to the end.
  ASSERT_TRUE(After(250, [this] { return splash.Opacity() < 0.55; }));
  EXPECT_GT(splash.Opacity(), 0.3);  // halfway through the fade
  EXPECT_TRUE(splash.isVisible());
  EXPECT_EQ(done, 0);
  ASSERT_TRUE(After(250, [this] { return done > 0; }));
  EXPECT_FALSE(splash.isVisible());
  EXPECT_EQ(splash.Sweep(), nullptr);
  splash.Image1Click();
  tick += 10000;
  Serve();
  EXPECT_EQ(done, 1);
}

TEST_F(SplashTest, AClickFadesAtOnceAndTheTimerThenDoesNothing) {
  splash.ShowStartup(3000, "", [this] { ++done; });
  tick += 100;
  QTest::mouseClick(splash.Image(), Qt::LeftButton, {}, QPoint(225, 300));
  EXPECT_TRUE(splash.Closing());
  EXPECT_FALSE(splash.TimerEnabled());
  splash.Image1Click();  // a second click does not restart the fade
  ASSERT_TRUE(After(TSplashForm::FadeMs, [this] { return done > 0; }));
  splash.Timer1Timer();
  tick += 5000;
  Serve();
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(splash.isVisible());
}

TEST_F(SplashTest, TheWarningPlateShowsExactlyWhenThereIsAText) {
  splash.ShowStartup(3000, "", [] {});
  EXPECT_EQ(splash.WarningLabel(), nullptr);
  const std::string text = "No vessick.nnue and no endgame tablebases: playing well below strength.";
  splash.ShowStartup(3000, text, [] {});
  ASSERT_NE(splash.WarningLabel(), nullptr);
  EXPECT_TRUE(splash.WarningShown());
  EXPECT_EQ(splash.WarningLabel()->text().toStdString(), text);
  EXPECT_EQ(splash.WarningLabel()->geometry(), QRect(26, 557, 398, 32));
  // The plate lets a click through to the picture.
  QTest::mouseClick(splash.Image(), Qt::LeftButton, {}, QPoint(100, 570));
  EXPECT_TRUE(splash.Closing());
  // Showing again during the fade starts afresh: the plate goes, closing is taken back and the
  // opacity returns to full.
  splash.ShowStartup(3000, "", [] {});
  EXPECT_FALSE(splash.WarningShown());
  EXPECT_FALSE(splash.Closing());
  EXPECT_DOUBLE_EQ(splash.Opacity(), 1.0);
}

}  // namespace
