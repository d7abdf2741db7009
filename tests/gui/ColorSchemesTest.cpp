/*
 * Tests board colour pairs as text, as an undo history, as a scheme file and as random
 * suggestions. The history and the settings share the text form of a pair, so the parser's
 * strictness decides which stored entries survive a reload. Scheme files separate two failures:
 * unsuitable content gives false, and a path that can't be read or written throws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "TestEnvironment.h"
#include "U_ColorSchemes.h"

namespace {

constexpr TBoardColorPair A{0xFF111111, 0xFF222222};
constexpr TBoardColorPair B{0xFF333333, 0xFF444444};
constexpr TBoardColorPair C{0xFF555555, 0xFF666666};

// Different values of i give different pairs, which the history test needs because a repeated pair
// is moved, not added.
TBoardColorPair Pair(int i) { return {0xFF000000u | static_cast<uint32_t>(i), 0xFF800000u}; }

TEST(ColorPairText, ReadsOnlyOpaquePairsInTheExactForm) {
  TBoardColorPair pair;
  ASSERT_TRUE(ParseColorPairText("ffeeeed2:ff769656", pair));
  EXPECT_EQ(pair, DefaultBoardColors);
  EXPECT_EQ(ColorPairText(pair), "FFEEEED2:FF769656");
  const char* bad[] = {"FFEEEED2:7F769656",
                       "7FEEEED2:FF769656",
                       "FFEEEED2;FF769656",
                       "FFEEEED2:FF76965",
                       "FFEEEED2:FF7696560",
                       "FFEEEEDG:FF769656",
                       "FFEEEED2:-F769656",
                       "",
                       "FFEEEED2"};
  for (const char* text : bad) {
    // Set afresh for each text, so the check below shows that a refused text leaves the caller's
    // pair untouched.
    pair = A;
    EXPECT_FALSE(ParseColorPairText(text, pair)) << text;
    EXPECT_EQ(pair, A);
  }
}

TEST(ColorHistory, UndoRedoWalkTheAppliedPairs) {
  TBoardColorHistory history;
  // An empty stored text gives a history holding just the current pair, with nothing to undo or
  // redo.
  history.Load("", ColorHistoryVersion, A);
  EXPECT_EQ(history.Count(), 1);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
  history.Apply(B);
  history.Apply(C);
  EXPECT_TRUE(history.Step(-1));
  EXPECT_TRUE(history.Step(-1));
  EXPECT_EQ(history.Current(), A);
  EXPECT_FALSE(history.Step(-1));
  EXPECT_TRUE(history.Step(+1));
  EXPECT_EQ(history.Current(), B);
  EXPECT_TRUE(history.CanRedo());
  history.Apply(A);  // listed already: moved to the end
  // Apply doesn't cut off the entries after the current one: the history stood at B with C ahead,
  // and C is still there once A has moved to the end.
  EXPECT_EQ(history.Serialize(), ColorPairText(B) + ";" + ColorPairText(C) + ";" + ColorPairText(A));
  EXPECT_EQ(history.Index(), 2);
}

TEST(ColorHistory, KeepsTheLast100AndSkipsUnreadableEntries) {
  TBoardColorHistory history;
  history.Load("", ColorHistoryVersion, Pair(0));
  // With Pair(0) this makes 101 entries, so the oldest drops out.
  for (int i = 1; i <= 100; ++i) history.Apply(Pair(i));
  EXPECT_EQ(history.Count(), 100);
  TBoardColorHistory reloaded;
  // The two bad entries at the end are skipped, one for its form and one for its alpha of 7F, and
  // the good ones keep their order.
  reloaded.Load(history.Serialize() + ";garbage;FFEEEED2:7F769656", ColorHistoryVersion, Pair(100));
  EXPECT_EQ(reloaded.Serialize(), history.Serialize());
  EXPECT_EQ(ColorPairText(reloaded.Current()), ColorPairText(Pair(100)));

  TBoardColorHistory other;
  other.Load(history.Serialize(), 1, A);  // another format: only the current pair
  EXPECT_EQ(other.Serialize(), ColorPairText(A));
}

TEST(ColorSchemeFile, SavesAndLoadsThePairAndRefusesAnIncompleteOne) {
  const std::string folder = MakeTempFolder("schemes");
  const std::string file = folder + "/Vessick-board-colors.ini";
  SaveColorScheme(file, DefaultBoardColors);
  EXPECT_EQ(ReadWholeFile(file), "[BoardColors]\nLight=FFEEEED2\nDark=FF769656\n");
  TBoardColorPair pair;
  ASSERT_TRUE(LoadColorScheme(file, pair));
  EXPECT_EQ(pair, DefaultBoardColors);

  const std::pair<const char*, const char*> invalid[] = {
      {"only light", "[BoardColors]\nLight=FFEEEED2\n"},
      {"translucent", "[BoardColors]\nLight=FFEEEED2\nDark=80769656\n"},
      {"other section", "[Colors]\nLight=FFEEEED2\nDark=FF769656\n"},
  };
  for (const auto& [what, text] : invalid) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load below.
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_FALSE(LoadColorScheme(file, pair)) << what;
  }
  // Section and key names match in any case, the keys may come in either order, and comments and
  // foreign sections are passed over.
  std::ofstream(file, std::ios::trunc) << "; mine\n[Other]\nx=1\n[boardcolors]\ndark=ff769656\nLight=FFEEEED2\n";
  EXPECT_TRUE(LoadColorScheme(file, pair));

  EXPECT_THROW(SaveColorScheme(folder + "/missing/new.ini", A), std::filesystem::filesystem_error);
  for (const std::string& unreadable : {folder + "/missing.ini", folder})
    EXPECT_THROW(LoadColorScheme(unreadable, pair), std::filesystem::filesystem_error) << unreadable;
}

// Hue, saturation and lightness of an opaque colour, in the units of HslToColor.
void ToHsl(TAlphaColor color, double& saturation, double& lightness) {
  const double r = (color >> 16 & 0xFF) / 255.0, g = (color >> 8 & 0xFF) / 255.0, b = (color & 0xFF) / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  lightness = (high + low) / 2 * 100;
  // A grey has no saturation, and the test for it also avoids dividing by zero for black and
  // white. For FF4095BF high is 191 and low 64, which gives a lightness of 50 and a saturation of
  // about 49.8.
  saturation = high == low ? 0 : (high - low) / (1 - std::abs(high + low - 1)) * 100;
}

TEST(SurpriseColors, StayInTheLightnessAndSaturationBands) {
  EXPECT_EQ(HslToColor(0, 100, 50), 0xFFFF0000u);
  EXPECT_EQ(HslToColor(120, 100, 25), 0xFF008000u);
  EXPECT_EQ(HslToColor(240, 0, 100), 0xFFFFFFFFu);
  EXPECT_EQ(HslToColor(200, 50, 50), 0xFF4095BFu);
  // The fixed seed repeats the same sequence in every run, so a failing i can be found again.
  std::mt19937 random(12345);
  for (int i = 0; i < 1000; ++i) {
    const TBoardColorPair pair = SurpriseColors(random);
    double s = 0, l = 0;
    ToHsl(pair.Light, s, l);
    // The bands need some slack because the channels are rounded to 8 bits. At lightness 92 the
    // divisor in ToHsl is 0.16, so one channel step of 1/255 moves the saturation by about 2.5
    // points.
    EXPECT_TRUE(l >= 83.5 && l <= 92.5 && s >= 7 && s <= 61) << i << " light " << s << " " << l;
    ToHsl(pair.Dark, s, l);
    EXPECT_TRUE(l >= 27.5 && l <= 43.5 && s >= 21 && s <= 76) << i << " dark " << s << " " << l;
    EXPECT_EQ(pair.Light >> 24, 0xFFu);
    EXPECT_EQ(pair.Dark >> 24, 0xFFu);
  }
}

}  // namespace
