/*
 * Tests the clock display from its pure helpers up to the whole frame. The first three tests call
 * free functions that turn milliseconds, flag state and time pressure into text, colour, opacity
 * and layout. The last one builds a TClocksFrame and a TChessTimeControl that read the same
 * captured tick, so time passes just when the test adds to it, and the new time shows after
 * UpdateClocks.
 */
#include <gtest/gtest.h>

#include "U_ClocksFrame.h"

TEST(ClocksFrameTest, TimeTextsRoundUpToWholeSecondsOrTenths) {
  // The format is chosen from the raw milliseconds and the rounding comes after: 10000 prints as
  // whole seconds, while 9999 is still in the tenths range and rounds up to 0:10.0. In the same
  // way 3599001 becomes 3600 seconds and takes the hour form.
  const std::pair<int64_t, const char*> cases[] = {{10000, "0:10"},  {9999, "0:10.0"},     {1, "0:00.1"},
                                                   {0, "0:00.0"},    {9401, "0:09.5"},     {600000, "10:00"},
                                                   {307000, "5:07"}, {3723000, "1:02:03"}, {3600000, "1:00:00"},
                                                   {-50, "0:00.0"},  {3599001, "1:00:00"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(ClockTimeText(ms), text) << ms;
}

TEST(ClocksFrameTest, LowTimeMixesTowardRedAndPulses) {
  EXPECT_EQ(MixColour(0xFF000000, 0xFFFF3030, 0), 0xFF000000u);
  EXPECT_EQ(MixColour(0xFF000000, 0xFFFF3030, 1), 0xFFFF3030u);
  EXPECT_EQ(MixColour(0x00000000, 0xFFFF3030, 0.5), 0xFF801818u);   // 127.5 and 24 rounded, alpha FF
  EXPECT_EQ(MixColour(0xFFFFFFFF, 0xFFFF3030, 0.25), 0xFFFFCBCBu);  // 255 - 207 / 4 = 203.25
  EXPECT_DOUBLE_EQ(PulseOpacity(1, 0), 1);
  EXPECT_DOUBLE_EQ(PulseOpacity(1, 600), 0.55);
  // The trough at 600 ms is back at 1800, which fits a period of 1200 ms.
  EXPECT_DOUBLE_EQ(PulseOpacity(1, 1800), 0.55);
  // Pressure counts squared: 0.5 takes off 0.45 * 0.25 = 0.1125.
  EXPECT_DOUBLE_EQ(PulseOpacity(0.5, 600), 1 - 0.45 * 0.25);
  EXPECT_DOUBLE_EQ(PulseOpacity(0, 600), 1);
  // A fallen flag stays plainly red; pressure changes nothing then.
  const TClockFace flagged = ClockFace({0, true, true, 1}, true, BluePalette, 600);
  EXPECT_EQ(flagged.Colour, 0xFFFF0000u);
  EXPECT_EQ(flagged.Opacity, 1);
  EXPECT_EQ(ClockFace({0, true, false, 0}, false, BluePalette, 0).Colour, 0xFFFF6464u);
  EXPECT_EQ(ClockFace({5000, false, true, 0}, false, BluePalette, 0).Colour, BluePalette.ActiveBlack);
  EXPECT_EQ(ClockFace({5000, false, false, 0}, true, BluePalette, 0).Colour, 0xFF000000u);
  const TClockFace low = ClockFace({5000, false, false, 1}, false, BluePalette, 600);
  EXPECT_EQ(low.Colour, 0xFFFF3030u);
  EXPECT_DOUBLE_EQ(low.Opacity, 0.55);
}

TEST(ClocksFrameTest, LayoutOfTheStandardFrame) {
  const TClocksLayout layout = LayoutClocks(290, 100);
  ASSERT_TRUE(layout.Valid);
  EXPECT_DOUBLE_EQ(layout.Half, 141);
  EXPECT_DOUBLE_EQ(layout.TitleHeight, 25);
  EXPECT_DOUBLE_EQ(layout.TimeFontSize, 0.55 * 63);
  EXPECT_DOUBLE_EQ(LayoutClocks(100, 400).TimeFontSize, 14);  // never below 14
  EXPECT_FALSE(LayoutClocks(9, 100).Valid);
}

TEST(ClocksFrameTest, ExternalTimesRunDownForTheActiveSideBetweenReadings) {
  uint64_t now = 50000;
  TChessTimeControl clock([&] { return now; });
  TClocksFrame frame(nullptr, clock, [&] { return now; });
  // The last argument names the running side, 1 for White. After 3000 ticks its 65000 reads 62000,
  // and the other side stands still.
  frame.SetExternalTimes(65000, 30000, 1);
  EXPECT_EQ(frame.Face(1).Text, "1:05");
  now += 3000;
  frame.UpdateClocks();
  EXPECT_EQ(frame.Face(1).Text, "1:02");
  EXPECT_EQ(frame.Face(-1).Text, "0:30");
  frame.SetExternalTimes(65000, -20, 7);  // no side runs; a negative time is a fallen flag
  now += 3000;
  frame.UpdateClocks();
  EXPECT_EQ(frame.Face(1).Text, "1:05");
  EXPECT_EQ(frame.Face(-1).Text, "0:00.0");
  EXPECT_EQ(frame.Face(-1).Colour, 0xFFFF6464u);
  frame.ClearExternalTimes();  // back to the global clock
  clock.ConfigureSuddenDeath(120000);
  clock.StartGame(-1);
  frame.UpdateClocks();
  EXPECT_EQ(frame.Face(-1).Text, "2:00");
  EXPECT_EQ(frame.Face(-1).Colour, BoardPalette.ActiveBlack);
}
