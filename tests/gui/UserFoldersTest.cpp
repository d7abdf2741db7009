#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GUIFormFixture.h"
#include "TestEnvironment.h"
#include "U_UserFolders.h"

namespace fs = std::filesystem;

namespace {

// A folder no one can make files in, not even the superuser the tests may
// run as.
constexpr const char* Unwritable = "/proc";

// Runs in another current folder and comes back.
class TInFolder {
 public:
  explicit TInFolder(const std::string& folder) : FBefore(fs::current_path()) { fs::current_path(folder); }
  ~TInFolder() { fs::current_path(FBefore); }

 private:
  fs::path FBefore;
};

TEST(UserFolders, AFolderThatCannotBeWrittenGivesWayToTheSettingsFolder) {
  const std::string temp = MakeTempFolder("folders");
  std::ofstream(temp + "/a file") << "not a folder";
  const struct {
    std::string Folder;
    bool Writable;
  } cases[] = {
      {temp, true},
      {temp + "/CuteChess Matches", true},  // made later, in a folder that can be written
      {std::string(Unwritable) + "/CuteChess Matches", false},
      {temp + "/a file/CuteChess Matches", false},
  };
  const std::string home = (fs::path(SettingsFolder()) / "CuteChess Matches").string();
  for (const auto& c : cases) {
    EXPECT_EQ(CanWriteIn(c.Folder), c.Writable) << c.Folder;
    EXPECT_EQ(MatchFilesFolder(c.Folder), c.Writable ? c.Folder : home) << c.Folder;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1);  // no probe left behind
}

// An installed program's folder, the current one, cannot be written: the
// save and open dialogs start in the settings folder instead.
TEST(UserFolders, DialogsStartInTheSettingsFolderWhereTheCurrentOneCannotBeWritten) {
  {
    TInFolder in(MakeTempFolder("current"));
    EXPECT_EQ(ProposedSavePath("Vessick-board-colors.ini"), "Vessick-board-colors.ini");
    EXPECT_EQ(OpenDialogFolder(), "");
  }
  TInFolder in(Unwritable);
  EXPECT_EQ(ProposedSavePath("Vessick-board-colors.ini"),
            (fs::path(SettingsFolder()) / "Vessick-board-colors.ini").string());
  EXPECT_EQ(OpenDialogFolder(), SettingsFolder());
}

using UserFoldersWindowTest = GUIFormTest;

TEST_F(UserFoldersWindowTest, ExportProposesItsFileInTheSettingsFolderBesideAnUnwritableProgram) {
  Open();
  ASSERT_TRUE(form->Game().TryHumanMove(Sq("e2"), Sq("e4"), 0));
  dialogs.Answers = {mrYes};
  dialogs.Files = {""};
  {
    TInFolder in(Unwritable);
    form->ExportGame();
  }
  ASSERT_EQ(dialogs.ProposedNames.size(), 1u);
  const fs::path proposed = dialogs.ProposedNames[0];
  EXPECT_EQ(proposed.parent_path().string(), SettingsFolder());
  EXPECT_TRUE(proposed.filename().string().starts_with("Vessick-")) << proposed;
}

}  // namespace
