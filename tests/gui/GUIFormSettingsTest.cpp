#include "GUIFormFixture.h"
#include "U_FormTheme.h"
#include "U_ImagePreload.h"

#include <algorithm>
#include <mutex>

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
    GUICustomLight = 0xFFEEEED2;
    GUICustomDark = 0xFF769656;
    Create();
    EXPECT_EQ(GUIBoardStyle, c.Style) << c.Stored[0].first;
    EXPECT_EQ(GUIPieceSet, c.PieceSet) << c.Stored[0].first;
    EXPECT_EQ(GUICustomLight, c.Light) << c.Stored[0].first;
    EXPECT_EQ(GUICustomDark, c.Dark) << c.Stored[0].first;
    EXPECT_EQ(ReadIntegerSetting("BoardStyle", -1), c.Style);
    EXPECT_EQ(ReadIntegerSetting("PieceSet", -1), c.StoredPieceSet);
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
  QTest::qWait(20);
  EXPECT_EQ(dialogs.Told.size(), 1u);
}

namespace {

// The program's images, recording every name asked for, from any thread.
class TRecordingImages final : public IBoardImageSource {
 public:
  QImage Image(const std::string& name) const override {
    {
      std::lock_guard lock(FMutex);
      FAsked.push_back(name);
    }
    return ResourceImageSource()->Image(name);
  }
  std::vector<std::string> Asked() const {
    std::lock_guard lock(FMutex);
    return FAsked;
  }

 private:
  mutable std::mutex FMutex;
  mutable std::vector<std::string> FAsked;
};

}  // namespace

// Start-up decodes the window's images ahead on workers: the names it
// preloads for the stored settings are exactly the images the window decodes
// until its board is first drawn, each once.
TEST_F(GUIFormSettingsTest, TheImagesPreloadedForTheStoredLookAreAllTheWindowDecodesBeforeItShows) {
  const std::vector<std::pair<const char*, const char*>> looks[] = {
      {}, {{"BoardStyle", "0"}, {"PieceSet", "3"}}, {{"BoardStyle", "3"}}, {{"BoardStyle", "4"}, {"PieceSet", "0"}}};
  for (const auto& look : looks) {
    std::filesystem::remove_all(SettingsFileName());
    for (const auto& [key, value] : look) WriteStringSetting(key, value);
    auto source = std::make_shared<TRecordingImages>();
    const std::vector<std::string> names = TGUIForm::ImagesAtCreation();
    auto preloaded = std::make_shared<TPreloadedImages>(source, names);
    form = std::make_unique<TGUIForm>(
        TGUIServices{engine, clock, queue, computer, &dialogs, [this] { return tick; }, preloaded});
    form->resize(1100, 790);
    form->RevealAfterSplash();
    preloaded.reset();
    std::vector<std::string> asked = source->Asked(), expected = names;
    std::sort(asked.begin(), asked.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(asked, expected) << (look.empty() ? "no settings" : look[0].second);
    form->Game().CloseQuery();
    form.reset();
  }
}
