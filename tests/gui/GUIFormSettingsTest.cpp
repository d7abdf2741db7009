/*
 * Tests how the main window starts from its settings file: with none, with bad values, with a file
 * that can't be written, and with board art prepared beforehand. The constructor reads the stored
 * look into the global style, piece set and colours and writes settings back, so most checks need
 * just Create. Messages wait until RevealAfterSplash has shown the window. The last test swaps in
 * an image source that records the names asked for.
 */
#include "GUIFormFixture.h"
#include "U_FormTheme.h"
#include "U_BoardArtCache.h"

#include <algorithm>
#include <mutex>
#include <utility>

using GUIFormSettingsTest = GUIFormTest;

TEST_F(GUIFormSettingsTest, WithoutASettingsFileTheWindowOpensBlueWithLegiblePiecesAndStoresThem) {
  Create();
  EXPECT_EQ(GUIBoardStyle, 1);
  EXPECT_EQ(GUIPieceSet, 5);
  EXPECT_EQ(BoardPalette, BluePalette);
  EXPECT_EQ(GUICustomLight, 0xFFEEEED2u);
  EXPECT_EQ(GUICustomDark, 0xFF769656u);
  EXPECT_EQ(ReadIntegerSetting("BoardStyle", -1), 1);
  EXPECT_EQ(ReadIntegerSetting("PieceSet", -1), 5);
  EXPECT_FALSE(form->isVisible());  // until the reveal
  // Even a direct show() leaves the window hidden at this stage.
  form->show();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(dialogs.Told.empty());
}

TEST_F(GUIFormSettingsTest, StoredValuesThatDoNotParseFallBack) {
  struct TCase {
    std::vector<std::pair<const char*, const char*>> Stored;
    int Style, PieceSet;
    TAlphaColor Light, Dark;
    int StoredPieceSet;  // an unknown set is not written back
  };
  // A missing BoardStyle gives style 1, but an unknown one, such as 7, gives 0. PieceSet 9 runs as
  // set 0 while 9 stays in the file. A custom colour needs eight hex digits, so 12 and FFAABBCCDD
  // both fall back, each without affecting the other colour.
  const TCase cases[] = {
      {{{"BoardStyle", "7"}}, 0, 5, 0xFFEEEED2, 0xFF769656, 5},
      {{{"BlueBoard", "False"}}, 0, 5, 0xFFEEEED2, 0xFF769656, 5},
      {{{"BoardStyle", "2"}, {"PieceSet", "0"}}, 2, 0, 0xFFEEEED2, 0xFF769656, 0},
      {{{"PieceSet", "9"}}, 1, 0, 0xFFEEEED2, 0xFF769656, 9},
      {{{"BoardStyle", "3"}, {"CustomLight", "12"}, {"CustomDark", "FF112233"}}, 3, 5, 0xFFEEEED2, 0xFF112233, 5},
      {{{"CustomLight", "FFAABBCCDD"}, {"CustomDark", "zz"}}, 1, 5, 0xFFEEEED2, 0xFF769656, 5},
  };
  for (const TCase& c : cases) {
    std::filesystem::remove_all(SettingsFileName());
    for (const auto& [key, value] : c.Stored) WriteStringSetting(key, value);
    // These globals outlive the window, and SetUp ran once for the whole loop, so a colour from
    // the case before would pass for the fallback.
    GUICustomLight = 0xFFEEEED2;
    GUICustomDark = 0xFF769656;
    Create();
    EXPECT_EQ(GUIBoardStyle, c.Style) << c.Stored[0].first;
    EXPECT_EQ(GUIPieceSet, c.PieceSet) << c.Stored[0].first;
    EXPECT_EQ(GUICustomLight, c.Light) << c.Stored[0].first;
    EXPECT_EQ(GUICustomDark, c.Dark) << c.Stored[0].first;
    EXPECT_EQ(ReadIntegerSetting("BoardStyle", -1), c.Style);
    EXPECT_EQ(ReadIntegerSetting("PieceSet", -1), c.StoredPieceSet);
    // Assigning a new window would build it before the old one is destroyed; the reset keeps the
    // two from existing together.
    form.reset();
  }
}

TEST_F(GUIFormSettingsTest, ASettingsFileThatCannotBeWrittenIsToldOnceAndTheWindowRunsOn) {
  std::filesystem::create_directories(SettingsFileName());  // a folder where the file should be
  Create();
  EXPECT_EQ(GUIBoardStyle, 1);
  EXPECT_TRUE(dialogs.Told.empty());  // nothing shows before the window does
  form->RevealAfterSplash();
  ASSERT_TRUE(WaitFor([this] { return !dialogs.Told.empty(); }));
  EXPECT_NE(dialogs.Told[0].find("could not be written"), std::string::npos);
  form->ApplyPieceSet(2);
  form->ApplyBoardStyle(2);
  EXPECT_EQ(GUIPieceSet, 2);
  EXPECT_EQ(GUIBoardStyle, 2);
  // Gives a second message time to arrive. Both changes above tried to save again, and neither
  // failure may be reported.
  QTest::qWait(20);
  EXPECT_EQ(dialogs.Told.size(), 1u);
}

namespace {

// The program's images, recording every name asked for, from any thread,
// with a cache of their prepared art of its own.
class TRecordingImages final : public IBoardImageSource {
 public:
  QImage Image(const std::string& name) const override {
    {
      // The lock covers the list alone and is released before the image is loaded, so threads
      // don't wait for each other's loading.
      std::lock_guard lock(FMutex);
      FAsked.push_back(name);
    }
    return ResourceImageSource()->Image(name);
  }
  // With a cache of its own, art prepared by other tests can't hide a read that this test should
  // see.
  TBoardArtCache* ArtCache() const override { return &FCache; }
  std::vector<std::string> TakeAsked() {
    std::lock_guard lock(FMutex);
    return std::exchange(FAsked, {});
  }

 private:
  mutable std::mutex FMutex;
  mutable std::vector<std::string> FAsked;
  mutable TBoardArtCache FCache;
};

}  // namespace

// Start-up prepares the boards' art ahead on a worker, the stored look's
// first: once that is ready, the window reads no board art or piece sheet
// itself until its board is first drawn (only its window background).
TEST_F(GUIFormSettingsTest, WithTheStoredLooksArtPreparedTheWindowReadsNoBoardArtItself) {
  const struct {
    std::vector<std::pair<const char*, const char*>> Settings;
    std::vector<std::string> Read;
  } looks[] = {{{}, {"BLUEBACKGROUND"}},
               {{{"BoardStyle", "0"}, {"PieceSet", "3"}}, {"WOODBACKGROUND"}},
               {{{"BoardStyle", "3"}}, {}},
               {{{"BoardStyle", "4"}, {"PieceSet", "0"}}, {}}};
  for (const auto& look : looks) {
    std::filesystem::remove_all(SettingsFileName());
    for (const auto& [key, value] : look.Settings) WriteStringSetting(key, value);
    auto source = std::make_shared<TRecordingImages>();
    // Has to follow the settings written above, because the stored look decides which board and
    // sheet come first.
    const TGUIForm::TArtOrder art = TGUIForm::ArtToPrepare();
    {
      // The preparation ends with this block, before the list is emptied, so its reads aren't
      // counted as the window's. The art stays in the source's cache.
      TArtPreparation preparation(source, art.Boards, art.Sheets);
      ASSERT_TRUE(WaitFor([&] { return preparation.Ready(art.Board, art.Sheet); }));
    }
    source->TakeAsked();
    form = std::make_unique<TGUIForm>(
        TGUIServices{engine, clock, queue, computer, &dialogs, [this] { return tick; }, source});
    form->resize(1100, 790);
    form->RevealAfterSplash();
    // The names must match in content and order. Style 0 with set 3, for example, may ask for
    // WOODBACKGROUND and nothing else.
    EXPECT_EQ(source->TakeAsked(), look.Read) << (look.Settings.empty() ? "no settings" : look.Settings[0].second);
    form->Game().CloseQuery(nullptr);
    form.reset();
  }
}
