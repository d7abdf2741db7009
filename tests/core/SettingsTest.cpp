/*
 * Exercises settings kept in an ini file below the home folder, from defaults and text conversion
 * to safe saving, foreign encodings and window bounds. The fixture points HOME at a folder of its
 * own before each test, so the settings functions must find their file there. Tests either store
 * values through those functions or plant raw bytes with WriteFile, then check both the values
 * read back and the exact bytes on disk.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestEnvironment.h"
#include "U_Settings.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF and zero bytes as given. The stream is a temporary, so the file is
// closed and complete when the statement ends.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Gives every test a home folder of its own.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string, because setenv may invalidate the pointer getenv
    // returned.
    savedHome_ = std::getenv("HOME");
    home_ = MakeTempFolder("settings");
    setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override { setenv("HOME", savedHome_.c_str(), 1); }

  fs::path Folder() const { return fs::path(home_) / "The_Vessick"; }
  fs::path File() const { return Folder() / "The_Vessick.ini"; }

 private:
  std::string savedHome_;
  std::string home_;
};

}  // namespace

TEST_F(Settings, PathsLieInTheHomeFolder) {
  EXPECT_EQ(SettingsFolder(), Folder().string());
  EXPECT_EQ(SettingsFileName(), File().string());
  // The fixture itself never makes this folder, so asking for the paths must have created it.
  EXPECT_TRUE(fs::is_directory(Folder()));
}

TEST_F(Settings, MissingFileSectionOrKeyGiveDefaults) {
  // The null entry means no file and has to come first, since later entries create one. In the
  // last entry the key stands before the section header and so does not count.
  const char* files[] = {nullptr, "", "[Other]\nKey=5\nFlag=False\nName=x\n", "[The_Vessick]\nOtherKey=1\n",
                         "Key=5\n[The_Vessick]\n"};
  for (const char* content : files) {
    if (content) WriteFile(File(), content);
    EXPECT_EQ(ReadIntegerSetting("Key", 9), 9) << (content ? content : "no file");
    EXPECT_TRUE(ReadBoolSetting("Flag", true)) << (content ? content : "no file");
    EXPECT_EQ(ReadStringSetting("Name", "def"), "def") << (content ? content : "no file");
    if (!content) {
      EXPECT_FALSE(fs::exists(File())) << "reading creates no file";
    }
  }
}

TEST_F(Settings, StoredTextConverts) {
  // Text that is not a whole decimal int gives the default 11: "1.5", "0x10" and the overflowing
  // "99999999999" do, while a sign or outer blanks are accepted. As a flag, a nonzero number is
  // true, 0 is false, and the words match in any letter case.
  const struct {
    const char* stored;
    int integer;  // read with default 11
    int boolean;  // read with default True: 1 true, 0 false
  } cases[] = {
      {"42", 42, 1},   {"+7", 7, 1},           {"-3", -3, 1},    {"0", 0, 0},
      {" 12 ", 12, 1}, {"true", 11, 1},        {"FALSE", 11, 0}, {"x", 11, 1},
      {"", 11, 1},     {"99999999999", 11, 1}, {"1.5", 11, 1},   {"0x10", 11, 1},
  };
  for (const auto& c : cases) {
    WriteStringSetting("Value", c.stored);
    // The string form returns unchanged, even the blanks around " 12 ".
    EXPECT_EQ(ReadStringSetting("Value", "def"), c.stored);
    EXPECT_EQ(ReadIntegerSetting("Value", 11), c.integer) << c.stored;
    EXPECT_EQ(ReadBoolSetting("Value", true), c.boolean == 1) << c.stored;
  }
  WriteIntegerSetting("Number", -15);
  EXPECT_EQ(ReadStringSetting("Number", ""), "-15");
  WriteBoolSetting("Flag", false);
  EXPECT_EQ(ReadStringSetting("Flag", ""), "False");
  EXPECT_FALSE(ReadBoolSetting("Flag", true));
}

TEST_F(Settings, SuccessiveWritesAllSurviveAndKeysIgnoreCase) {
  WriteStringSetting("Alpha", "one");
  WriteIntegerSetting("Beta", 2);
  WriteBoolSetting("Gamma", true);
  // A key that differs only in case replaces the existing line where it stands and brings its own
  // spelling, so ALPHA stays first in the file.
  WriteStringSetting("ALPHA", "uno");
  EXPECT_EQ(ReadStringSetting("alpha", ""), "uno");
  EXPECT_EQ(ReadIntegerSetting("beta", 0), 2);
  EXPECT_TRUE(ReadBoolSetting("GAMMA", false));
  EXPECT_EQ(ReadWholeFile(File()), "[The_Vessick]\nALPHA=uno\nBeta=2\nGamma=True\n");
}

TEST_F(Settings, WritesKeepTheRestOfTheFile) {
  // The section is found despite its lower case, and the Alpha under [Other] must not change.
  // Added goes after the section's last line with content, before the blank line, and CR LF
  // becomes LF.
  WriteFile(File(), "[Other]\nAlpha=1\n\n[the_vessick]\r\nalpha=old\r\n; a note\r\n\r\n[Last]\nZ=9\n");
  WriteStringSetting("Alpha", "new");
  WriteStringSetting("Added", "yes");
  EXPECT_EQ(ReadWholeFile(File()),
            "[Other]\nAlpha=1\n\n[the_vessick]\nAlpha=new\n; a note\nAdded=yes\n\n[Last]\nZ=9\n");
}

TEST_F(Settings, LineBreaksCannotInjectKeys) {
  // A value has to stay on one line, so its CR and LF characters are removed and the rest is
  // joined.
  WriteStringSetting("Path", "a\nInjected=1\r\nb");
  WriteStringSetting("After", "kept");
  EXPECT_EQ(ReadStringSetting("Injected", "none"), "none");
  EXPECT_EQ(ReadStringSetting("Path", ""), "aInjected=1b");
  EXPECT_EQ(ReadStringSetting("After", ""), "kept");
}

TEST_F(Settings, SaveReplacesTheFileWhole) {
  WriteStringSetting("Alpha", "one");
  const std::string before = ReadWholeFile(File());
  // Nothing is read through this stream until after the second save. If the save swaps in a new
  // file, the stream still sees the old text; a rewrite in place would show Beta here.
  std::ifstream oldFile(File(), std::ios::binary);  // still names the old file after the save
  WriteStringSetting("Beta", "two");
  std::stringstream oldText;
  oldText << oldFile.rdbuf();
  EXPECT_EQ(oldText.str(), before) << "the old file was rewritten in place";
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(Folder())) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

TEST_F(Settings, KilledWriterNeverLeavesABrokenFile) {
  // Four long values surround the save with data whose loss or truncation would be noticed.
  for (const char* key : {"Alpha", "Beta", "Gamma", "Delta"}) WriteStringSetting(key, std::string(200, 'v'));
  for (int round = 0; round < 10; ++round) {
    // The -1 is a signal: once the parent reads 0 or more, the child has finished at least one
    // save.
    WriteIntegerSetting("Counter", -1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop, so it cannot run the rest of the test; only SIGKILL ends
      // it.
      for (int i = 0;; ++i) WriteIntegerSetting("Counter", i);
    }
    while (ReadIntegerSetting("Counter", -1) < 0) usleep(100);  // the child is writing
    // The delay grows from 0 to 4500 microseconds, so the kills fall at different moments of a
    // save.
    usleep(500 * round);
    kill(child, SIGKILL);
    // Waiting makes sure the child is gone before the file is checked, and reaps it so that its
    // process id no longer counts as running.
    waitpid(child, nullptr, 0);
    for (const char* key : {"Alpha", "Beta", "Gamma", "Delta"}) {
      ASSERT_EQ(ReadStringSetting(key, ""), std::string(200, 'v')) << key << " lost in round " << round;
    }
    ASSERT_GE(ReadIntegerSetting("Counter", -1), 0) << "round " << round;
  }
  // One more save has to clear away the temporaries of the killed ones, leaving only the ini file.
  WriteStringSetting("After", "kills");
  EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{"The_Vessick.ini"})
      << "a killed save's temporary is left";
}

TEST_F(Settings, ASaveRemovesOnlyTheTemporariesKilledSavesLeft) {
  const std::string ended = std::to_string(EndedProcessId());
  const std::string running = std::to_string(getpid());
  // True marks a file that must survive. A temporary named with a process id goes only if that
  // process has ended. A six-character suffix names no process, so age decides: aB3xY9 is made two
  // hours old and goes, while the fresh Qw12er stays. Names that merely resemble these patterns
  // are kept.
  const std::vector<std::pair<std::string, bool>> files = {
      {"The_Vessick.ini." + ended + ".3.tmp", false},
      {"The_Vessick.ini." + running + ".0.tmp", true},
      {"The_Vessick.ini.aB3xY9", false},
      {"The_Vessick.ini.Qw12er", true},
      {"Other.ini." + ended + ".0.tmp", true},
      {"The_Vessick.ini.x" + ended + ".0.tmp", true},
      {"The_Vessick.ini." + ended + ".tmp", true},
      {"The_Vessick.ini.notes", true},
  };
  // The age is set inside the lambda because the file does not exist until FilesMisjudgedBySave
  // has started its work.
  const auto save = [&] {
    fs::last_write_time(Folder() / "The_Vessick.ini.aB3xY9", fs::file_time_type::clock::now() - std::chrono::hours(2));
    WriteStringSetting("Alpha", "one");
  };
  EXPECT_EQ(FilesMisjudgedBySave(Folder(), files, save), std::vector<std::string>{});
  EXPECT_EQ(ReadStringSetting("Alpha", ""), "one");
}

// A file another editor wrote is read and written back as UTF-8, its
// byte-order mark kept as one; a write never adds a second section.
TEST_F(Settings, FilesInOtherEncodingsAndLineEndsAreReadAndKeptOneSection) {
  // Pairs each character with a zero byte, placed after it for little-endian and before it for
  // big-endian. This holds for ASCII text only.
  const auto utf16 = [](const std::string& text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char ch : text) bytes += little ? std::string{ch, '\0'} : std::string{'\0', ch};
    return bytes;
  };
  // Mark is what the file must begin with after a write: a doubled mark shrinks to one, UTF-16
  // gets the UTF-8 mark, and a file without a mark gains none.
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Mark;
  } cases[] = {
      {"one mark, CR LF", "\xEF\xBB\xBF[The_Vessick]\r\nAlpha=1\r\n", "\xEF\xBB\xBF"},
      {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF[The_Vessick]\nAlpha=1\n", "\xEF\xBB\xBF"},
      {"CR alone", "[The_Vessick]\rAlpha=1\r", ""},
      {"UTF-16 little-endian", utf16("[The_Vessick]\r\nAlpha=1\r\n", true), "\xEF\xBB\xBF"},
      {"UTF-16 big-endian", utf16("[The_Vessick]\nAlpha=1\n", false), "\xEF\xBB\xBF"},
  };
  for (const auto& c : cases) {
    WriteFile(File(), c.Bytes);
    EXPECT_EQ(ReadIntegerSetting("Alpha", 0), 1) << c.Name;
    WriteStringSetting("Beta", "two");
    EXPECT_EQ(ReadWholeFile(File()), std::string(c.Mark) + "[The_Vessick]\nAlpha=1\nBeta=two\n") << c.Name;
  }
}

// Bytes this cannot read as text are kept as they are, and a write says so.
TEST_F(Settings, AFileOfNoTextThisReadsIsLeftUntouched) {
  // An octal escape takes at most three digits, so \0001 is a zero byte followed by the character
  // 1. The length is taken with sizeof, less the literal's own terminator, because the text
  // contains zero bytes.
  const char raw[] = "[The_Vessick]\0A\0l\0p\0h\0a\0=\0001\0";
  const std::string bytes(raw, sizeof raw - 1);
  WriteFile(File(), bytes);
  EXPECT_EQ(ReadIntegerSetting("Alpha", 7), 7);
  EXPECT_THROW(WriteStringSetting("Beta", "two"), fs::filesystem_error);
  EXPECT_EQ(ReadWholeFile(File()), bytes);
}

TEST_F(Settings, UnsavableFileRaisesAndLeavesNothing) {
  fs::create_directories(File());  // a folder where the file should be
  EXPECT_THROW(WriteStringSetting("Alpha", "one"), fs::filesystem_error);
  // The single entry is the blocking folder itself, so the failed save left no temporary beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 1);
  EXPECT_EQ(ReadStringSetting("Alpha", "def"), "def");

  // fs::remove deletes only empty folders, so the inner one has to go first.
  fs::remove(File());
  fs::remove(Folder());
  WriteFile(Folder(), "");  // a file where the folder should be
  EXPECT_THROW(WriteBoolSetting("Flag", true), fs::filesystem_error);
  EXPECT_TRUE(ReadBoolSetting("Flag", true));
}

TEST_F(Settings, WindowBoundsFitTheWorkArea) {
  const TScreenRect screen{0, 0, 1440, 900};
  // Areas are left, top, right, bottom. Without a stored position the window is centred: (1440 -
  // 1000) / 2 = 220 and (900 - 700) / 2 = 100. An offset area adds its origin, as in 100 + (1441 -
  // 1001) / 2 = 320. A position too far right is pulled back to 1440 - 1000 = 440, and an area
  // below the minimum size wins over that minimum.
  const struct {
    const char* stored;
    TScreenRect area;
    TWindowBounds expected;
  } cases[] = {
      {"", screen, {220, 100, 1000, 700, false}},
      {"GUIWidth=300\nGUIHeight=200\n", screen, {350, 200, 740, 500, false}},
      {"GUIWidth=5000\nGUIHeight=5000\n", screen, {0, 0, 1440, 900, false}},
      {"GUILeft=-3000\nGUITop=-10\n", screen, {0, 0, 1000, 700, false}},
      {"GUILeft=3000\nGUITop=3000\nGUIMaximised=true\n", screen, {440, 200, 1000, 700, true}},
      {"GUILeft=x\nGUIWidth=1001\n", {100, 50, 1541, 950}, {320, 150, 1001, 700, false}},
      {"", {0, 0, 600, 400}, {0, 0, 600, 400, false}},
  };
  for (const auto& c : cases) {
    WriteFile(File(), std::string("[The_Vessick]\n") + c.stored);
    // 740 by 500 is the smallest size allowed, and 1000 by 700 applies when none is stored.
    const TWindowBounds b = LoadWindowBounds("GUI", c.area, 740, 500, 1000, 700);
    EXPECT_EQ(b.Left, c.expected.Left) << c.stored;
    EXPECT_EQ(b.Top, c.expected.Top) << c.stored;
    EXPECT_EQ(b.Width, c.expected.Width) << c.stored;
    EXPECT_EQ(b.Height, c.expected.Height) << c.stored;
    EXPECT_EQ(b.Maximised, c.expected.Maximised) << c.stored;
  }
}

TEST_F(Settings, MaximisedSaveKeepsTheNormalBounds) {
  SaveWindowBounds("Review", {10, 20, 800, 600, false});
  // A maximised save changes only the flag. Storing 1440 by 900 would lose the size to return to
  // when the window is restored.
  SaveWindowBounds("Review", {0, 0, 1440, 900, true});
  EXPECT_EQ(ReadWholeFile(File()),
            "[The_Vessick]\nReviewMaximised=True\nReviewWidth=800\nReviewHeight=600\nReviewLeft=10\nReviewTop=20\n");
}
