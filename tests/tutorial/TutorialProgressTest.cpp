/*
 * Exercises TTutorialProgress on real files in temporary folders: loading, merging, saving, and
 * recovery from damaged, empty or unfinished files. Most tests write exact bytes, load them into a
 * fresh object, and after a save load again to see what reached the disk. Loading never fails
 * loudly; Damaged, FoundEmpty and DamagedCopy tell what it met, while Save throws when it cannot
 * write. Two tests fork a second process to check that simultaneous saves neither tear the file
 * nor lose records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "TestEnvironment.h"
#include "U_Settings.h"
#include "U_TutorialProgress.h"

namespace fs = std::filesystem;

namespace {

// The temporary stream is closed at the end of the statement, so the file is complete on return.
// Binary mode keeps every byte as given.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Several tests list or count the files beside this path, so the folder must hold nothing else.
std::string ProgressPath() { return MakeTempFolder("progress") + "/TutorialProgress.json"; }

// A new object each time, so that the result shows what is on disk and not what another object
// still has in memory.
TTutorialProgress Loaded(const std::string& path) {
  TTutorialProgress progress(path);
  progress.Load();
  return progress;
}

// Lessons a, b and c with 3, 2 and 1 stars, b opened last, saved to path.
TTutorialProgress SavedThreeLessons(const std::string& path) {
  TTutorialProgress written(path);
  written.RecordStars("a", 3);
  written.RecordStars("b", 2);
  written.RecordStars("c", 1);
  written.LastLesson = "b";
  written.Save();
  return written;
}

}  // namespace

TEST(TutorialProgress, LoadKeepsWholeNumbersClampedAndIgnoresTheRest) {
  const std::string path = ProgressPath();
  WriteFile(path,
            "\xEF\xBB\xBF{\"lastLesson\": \"b\", \"lessons\": {\"a\": 5, \"b\": -1, \"c\": \"3\", \"d\": 2.5, "
            "\"e\": 99999999999999999999, \"f\": -99999999999999999999, \"g\": 3.0, \"h\": 1, \"h\": 2}}");
  const TTutorialProgress progress = Loaded(path);
  EXPECT_EQ(progress.LastLesson, "b");
  // Whole numbers are clamped to 0 to 3, even those too large for an integer type: 5 and the huge
  // e give 3, -1 and the huge negative f give 0 but count as started. Strings and fractions are
  // ignored, and so is 3.0. The key h appears twice and the later value, 2, wins.
  const struct {
    const char* id;
    int stars;
    bool started;
  } cases[] = {{"a", 3, true}, {"b", 0, true},  {"c", 0, false}, {"d", 0, false}, {"e", 3, true},
               {"f", 0, true}, {"g", 0, false}, {"h", 2, true},  {"z", 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(progress.Stars(c.id), c.stars) << c.id;
    EXPECT_EQ(progress.Started(c.id), c.started) << c.id;
  }
}

TEST(TutorialProgress, BadFilesGiveEmptyProgress) {
  // The last text is valid JSON with both values of the wrong type, which must be ignored just
  // like text that does not parse.
  for (const char* text : {"", "not json", "[1]", "{\"lastLesson\": 4, \"lessons\": [\"a\"]}"}) {
    const std::string path = ProgressPath();
    WriteFile(path, text);
    const TTutorialProgress progress = Loaded(path);
    EXPECT_EQ(progress.LastLesson, "") << text;
    EXPECT_FALSE(progress.Started("a")) << text;
  }
  // Here no file exists at all.
  EXPECT_FALSE(Loaded(ProgressPath()).Started("a"));
}

TEST(TutorialProgress, StarsOnlyRise) {
  TTutorialProgress progress(ProgressPath());
  progress.RecordStars("a", 3);
  progress.RecordStars("a", 1);
  // Marking a lesson as started must not reset the 3 stars it already has.
  progress.MarkStarted("a");
  progress.RecordStars("b", 2);
  progress.RecordStars("c", 7);
  // Recorded stars are clamped like loaded ones: 7 becomes 3 and -4 becomes 0, yet d counts as
  // started.
  progress.RecordStars("d", -4);
  progress.MarkStarted("e");
  EXPECT_EQ(progress.Stars("a"), 3);
  EXPECT_EQ(progress.Stars("b"), 2);
  EXPECT_EQ(progress.Stars("c"), 3);
  EXPECT_EQ(progress.Stars("d"), 0);
  EXPECT_TRUE(progress.Started("d"));
  EXPECT_TRUE(progress.Started("e"));
  EXPECT_EQ(progress.Stars("e"), 0);
}

TEST(TutorialProgress, SavesAndReadsBack) {
  const std::string path = ProgressPath();
  TTutorialProgress empty(path);
  empty.Save();
  const std::string text = ReadWholeFile(path);
  ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  // Parsed values are compared, so spacing and key order do not matter here. The byte order mark
  // is cut off first.
  EXPECT_EQ(nlohmann::json::parse(text.substr(3)),
            nlohmann::json::parse(R"({"version": 1, "lastLesson": "", "lessons": {}})"));
  // The file is indented by four spaces, with the lessons key beginning a line of its own.
  EXPECT_NE(text.find("\n    \"lessons\""), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  TTutorialProgress progress(path);
  progress.RecordStars("pieces.rook", 2);
  progress.MarkStarted("board.squares");
  progress.LastLesson = "pieces.rook";
  progress.Save();
  const TTutorialProgress read = Loaded(path);
  EXPECT_EQ(read.LastLesson, "pieces.rook");
  EXPECT_EQ(read.Stars("pieces.rook"), 2);
  EXPECT_TRUE(read.Started("board.squares"));
}

TEST(TutorialProgress, AnUnfinishedSaveIsReadFromItsTemporaryFile) {
  const std::string path = ProgressPath();
  // At first only the temporary file exists, so its 2 stars are read. A main file cut off in the
  // middle gives way to it as well, but once the main file is whole its 1 star counts and the
  // temporary is ignored.
  WriteFile(path + ".tmp", "\xEF\xBB\xBF{\"lessons\": {\"a\": 2}}");
  EXPECT_EQ(Loaded(path).Stars("a"), 2);
  WriteFile(path, "{\"lessons\": {\"a\": ");
  EXPECT_EQ(Loaded(path).Stars("a"), 2);
  WriteFile(path, "{\"lessons\": {\"a\": 1}}");
  EXPECT_EQ(Loaded(path).Stars("a"), 1);
}

TEST(TutorialProgress, SavingIntoAnUnwritableFolderThrows) {
  const std::string folder = MakeTempFolder("locked");
  const std::string path = folder + "/TutorialProgress.json";
  WriteFile(path, "{\"lessons\": {\"a\": 3}}");
  // The folder in this path does not exist, and Save must not pass over that in silence.
  TTutorialProgress progress(folder + "/missing/TutorialProgress.json");
  EXPECT_THROW(progress.Save(), fs::filesystem_error);

  TTutorialProgress full(path);
  full.RecordStars("b", 1);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // A privileged user can write in spite of the permission bits, so the check runs only where the
  // folder is really locked.
  if (access(folder.c_str(), W_OK) != 0) {
    EXPECT_THROW(full.Save(), fs::filesystem_error);
    EXPECT_EQ(Loaded(path).Stars("a"), 3);
  }
  // Write permission is restored so that the folder's contents can be removed again.
  fs::permissions(folder, fs::perms::owner_all);
}

TEST(TutorialProgress, ADamagedFileIsCopiedBeforeASaveAndItsReadableRecordsKept) {
  const std::string path = ProgressPath();
  const TTutorialProgress written = SavedThreeLessons(path);
  const std::string good = ReadWholeFile(path);
  // Works on a copy of the good text and cuts the given number of bytes at the first match, so
  // each case starts from the undamaged file.
  const auto cut = [&](const std::string& from, size_t count) {
    return std::string(good).erase(good.find(from), count);
  };
  // Records are recovered one by one: the semicolon after b costs only b, and a and c survive on
  // either side. With the first lines cut, the stars are still found but the last lesson is gone.
  // The million brackets leave nothing to recover and must not exhaust the stack.
  const struct {
    const char* damage;
    std::string bytes;
    std::vector<std::string> kept;
    const char* last;
  } cases[] = {
      {"the comma after b turned into a semicolon",
       std::string(good).replace(good.find("2,"), 2, "2;"),
       {"a", "c"},
       "b"},
      {"the last two bytes cut", good.substr(0, good.size() - 2), {"a", "b", "c"}, "b"},
      {"two bytes cut inside the lessons line", cut("\"lessons", 2), {"a", "b", "c"}, "b"},
      {"the first lines cut", good.substr(good.find("\"a\"")), {"a", "b", "c"}, ""},
      {"a version line kept without its lessons line", "{\n\"version\": 1,\n\"a\": 3,\n", {"a"}, ""},
      {"nested a million deep", std::string(1000000, '['), {}, ""},
  };
  for (const auto& c : cases) {
    WriteFile(path, c.bytes);
    TTutorialProgress progress(path);
    progress.Load();
    EXPECT_TRUE(progress.Damaged()) << c.damage;
    // The id "version" is checked because a version line left without its lessons line looks just
    // like a record with one star. It must not become a lesson.
    for (const char* id : {"a", "b", "c", "version"}) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), id) != c.kept.end();
      EXPECT_EQ(progress.Started(id), kept) << c.damage << ": " << id;
      EXPECT_EQ(progress.Stars(id), kept ? written.Stars(id) : 0) << c.damage << ": " << id;
    }
    EXPECT_EQ(progress.LastLesson, c.last) << c.damage;
    const fs::path copy = progress.DamagedCopy();
    ASSERT_FALSE(copy.empty()) << c.damage;
    EXPECT_EQ(copy.parent_path(), fs::path(path).parent_path());
    // The optional last number is needed because several cases can run within one second and would
    // otherwise share a name.
    EXPECT_TRUE(
        std::regex_match(copy.filename().string(), std::regex(R"(TutorialProgress\.damaged-\d{8}-\d{6}(-\d+)?\.json)")))
        << copy;
    // The copy must hold the damaged bytes exactly, and the save that follows must leave it alone.
    EXPECT_EQ(ReadWholeFile(copy), c.bytes) << c.damage;
    progress.Save();
    EXPECT_EQ(ReadWholeFile(copy), c.bytes) << c.damage;
    const TTutorialProgress again = Loaded(path);
    EXPECT_FALSE(again.Damaged()) << c.damage;
    EXPECT_EQ(again.Started("a"), progress.Started("a")) << c.damage;
  }
  // Six cases leave six copies plus the progress file, seven entries in all. An overwritten copy
  // or a leftover temporary would change the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
            std::ssize(cases) + 1)
      << "one copy per damaged file";
  EXPECT_FALSE(Loaded(path).Damaged());
}

// A file that parses yet has lost its lessons object, or a record in it, has
// lost progress too: it is copied and said, and every record that still
// reads is kept.
TEST(TutorialProgress, ADocumentThatParsesButLosesRecordsIsDamaged) {
  const std::string path = ProgressPath();
  const TTutorialProgress written = SavedThreeLessons(path);
  const std::string good = ReadWholeFile(path);
  const auto replaced = [&](const std::string& from, const std::string& to) {
    return std::string(good).replace(good.find(from), from.size(), to);
  };
  struct TCase {
    std::string Damage;
    std::string Bytes;
    std::vector<std::string> Kept;
    const char* Last;
  };
  std::vector<TCase> cases;
  // Each byte of the key changed, dropped, or with a byte put before it.
  const std::string key = "lessons";
  // For the first byte this gives "0essons", "essons" and "0lessons". Seven letters with three
  // changes each make the 21 cases counted below; dropping either of the two middle s's gives the
  // same word twice, which does no harm.
  for (size_t i = 0; i < key.size(); ++i) {
    for (const std::string& changed :
         {std::string(key).replace(i, 1, "0"), std::string(key).erase(i, 1), std::string(key).insert(i, "0")}) {
      cases.push_back(
          {"the key written " + changed, replaced("\"lessons\"", "\"" + changed + "\""), {"a", "b", "c"}, "b"});
    }
  }
  cases.push_back({"stars as a string", replaced("\"b\": 2", "\"b\": \"2\""), {"a", "c"}, "b"});
  cases.push_back({"stars as a fraction", replaced("\"c\": 1", "\"c\": 1.5"), {"a", "b"}, "b"});
  cases.push_back(
      {"the last lesson as a number", replaced("\"lastLesson\": \"b\"", "\"lastLesson\": 7"), {"a", "b", "c"}, ""});
  // An object without lessons is damaged, whereas an empty lessons object, checked at the end, is
  // a normal file without progress.
  cases.push_back({"an empty object", "{}", {}, ""});
  cases.push_back({"lessons as a list", "{\"lessons\": [\"a\"]}", {}, ""});
  ASSERT_EQ(cases.size(), 21u + 5u);
  for (const TCase& c : cases) {
    WriteFile(path, c.Bytes);
    TTutorialProgress progress = Loaded(path);
    ASSERT_TRUE(progress.Damaged()) << c.Damage;
    EXPECT_EQ(ReadWholeFile(progress.DamagedCopy()), c.Bytes) << c.Damage;
    for (const char* id : {"a", "b", "c"}) {
      const bool kept = std::find(c.Kept.begin(), c.Kept.end(), id) != c.Kept.end();
      EXPECT_EQ(progress.Stars(id), kept ? written.Stars(id) : 0) << c.Damage << ": " << id;
      EXPECT_EQ(progress.Started(id), kept) << c.Damage << ": " << id;
    }
    EXPECT_EQ(progress.LastLesson, c.Last) << c.Damage;
    progress.Save();
    // Saving writes the kept records as a whole file, so the next load finds nothing to complain
    // about.
    EXPECT_FALSE(Loaded(path).Damaged()) << c.Damage;
  }
  WriteFile(path, "{\"lessons\": {}}");
  EXPECT_FALSE(Loaded(path).Damaged());
}

// An empty file holds nothing to keep: no copy of it is made, and it is said.
TEST(TutorialProgress, AnEmptyFileIsSaidWithoutACopy) {
  // A byte order mark alone, or followed only by white space, counts as empty too.
  for (const char* empty : {"", "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n  \n"}) {
    const std::string path = ProgressPath();
    WriteFile(path, empty);
    const TTutorialProgress progress = Loaded(path);
    EXPECT_TRUE(progress.FoundEmpty());
    EXPECT_FALSE(progress.Damaged());
    EXPECT_EQ(FolderEntries(fs::path(path).parent_path().string()), std::vector<std::string>{"TutorialProgress.json"});
    // An earlier unfinished save still holds the progress.
    WriteFile(path + ".tmp", "{\"lessons\": {\"a\": 2}}");
    TTutorialProgress fromTemporary = Loaded(path);
    EXPECT_FALSE(fromTemporary.FoundEmpty());
    EXPECT_EQ(fromTemporary.Stars("a"), 2);
    // The progress taken from the temporary file is now in the main file, so the save clears the
    // temporary away.
    fromTemporary.Save();
    EXPECT_FALSE(fs::exists(path + ".tmp"));
  }
}

// Two programs saving at once each write a temporary file of their own: the
// file always reads whole.
TEST(TutorialProgress, SavesOfTwoProcessesAtOnceNeverTearTheFile) {
  const std::string path = ProgressPath();
  TTutorialProgress progress(path);
  for (int i = 0; i < 20; ++i) progress.RecordStars("lesson" + std::to_string(i), 2);
  progress.Save();
  // After the fork each process has its own copy of the object, so the two meet only in the files.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < 200; ++i) progress.Save();
    // Leaves at once, so the child does not go on into the remaining tests or the test program's
    // own shutdown.
    _exit(0);
  }
  int torn = 0;
  for (int i = 0; i < 200; ++i) {
    progress.Save();
    const TTutorialProgress read = Loaded(path);
    // Counts a read as torn if the file looks damaged or empty, or if lesson19, one of the twenty
    // recorded, is missing.
    torn += read.Damaged() || read.FoundEmpty() || !read.Started("lesson19");
  }
  int status = 0;
  // The child must have ended before the folder is listed, or one of its temporary files could
  // still be there.
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(FolderEntries(fs::path(path).parent_path().string()), std::vector<std::string>{"TutorialProgress.json"});
}

// What another program saved since this one loaded is kept: each lesson
// with the better stars, and the last lesson chosen later.
TEST(TutorialProgress, ASaveKeepsWhatAnotherProgramSavedMeanwhile) {
  for (const bool chosenHere : {false, true}) {
    SCOPED_TRACE(chosenHere ? "a last lesson chosen here" : "no last lesson chosen here");
    const std::string path = ProgressPath();
    // Both objects load before anything is saved, so neither knows of the other's lessons until a
    // save merges them.
    TTutorialProgress here = Loaded(path);
    TTutorialProgress other = Loaded(path);
    for (const auto& [id, stars] : {std::pair{"a", 1}, {"b", 3}}) here.RecordStars(id, stars);
    for (const auto& [id, stars] : {std::pair{"a", 2}, {"b", 1}, {"c", 0}}) other.RecordStars(id, stars);
    other.LastLesson = "c";
    other.Save();
    // Set after the other program's save, so this is the later choice and must win.
    if (chosenHere) here.LastLesson = "b";
    here.Save();
    const char* const last = chosenHere ? "b" : "c";
    // The saving object must itself take over the merged values: a gets max(1, 2) = 2 and b gets
    // max(3, 1) = 3. Lesson c counts as started although it has no stars.
    for (const TTutorialProgress& read : {here, Loaded(path)}) {
      EXPECT_EQ(read.Stars("a"), 2);
      EXPECT_EQ(read.Stars("b"), 3);
      EXPECT_TRUE(read.Started("c"));
      EXPECT_EQ(read.LastLesson, last);
    }
    // The other program, saving again without choosing, keeps the later choice.
    other.Save();
    EXPECT_EQ(Loaded(path).LastLesson, last);
    EXPECT_EQ(Loaded(path).Stars("b"), 3);
  }
}

// Two programs recording lessons at once, each saving after every lesson:
// no save loses a lesson the other had saved before it.
TEST(TutorialProgress, SavesOfTwoProcessesAtOnceKeepTheLessonsOfBoth) {
  const std::string path = ProgressPath();
  constexpr int Lessons = 100;
  // Gives 1, 2, 3, 1 and so on, never 0. A lost lesson reads as 0 stars and so always shows.
  const auto starsOf = [](int lesson) { return 1 + lesson % 3; };
  const auto record = [&](const std::string& prefix) {
    int lost = 0;
    TTutorialProgress progress = Loaded(path);
    for (int i = 0; i < Lessons; ++i) {
      progress.RecordStars(prefix + std::to_string(i), starsOf(i));
      progress.Save();
      const TTutorialProgress read = Loaded(path);
      // Every lesson saved so far is read again after each save, so a loss is noticed even if a
      // later save writes the lesson back. One loss can count several times; only zero passes.
      for (int j = 0; j <= i; ++j) lost += read.Stars(prefix + std::to_string(j)) != starsOf(j);
    }
    return lost;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // Expectations failing in the child would not reach the parent's report, so its result travels
  // in the exit code.
  if (child == 0) _exit(record("child") == 0 ? 0 : 1);
  EXPECT_EQ(record("parent"), 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0) << "the child's lessons were lost";
  const TTutorialProgress read = Loaded(path);
  for (const std::string prefix : {"parent", "child"}) {
    for (int i = 0; i < Lessons; ++i) EXPECT_EQ(read.Stars(prefix + std::to_string(i)), starsOf(i)) << prefix << i;
  }
}

TEST(TutorialProgress, ASaveRemovesOnlyTheTemporariesKilledSavesLeft) {
  const std::string path = ProgressPath();
  const std::string folder = fs::path(path).parent_path().string();
  const std::string ended = std::to_string(EndedProcessId());
  const std::string running = std::to_string(getpid());
  // The flag says whether the file must still be there after the save. A temporary goes only if it
  // belongs to this progress file and its process has ended; one from a running process or of
  // another file stays.
  const std::vector<std::pair<std::string, bool>> files = {
      {"TutorialProgress.json." + ended + ".0.tmp", false},
      {"TutorialProgress.json." + running + ".0.tmp", true},
      {"Other.json." + ended + ".0.tmp", true},
  };
  TTutorialProgress progress(path);
  EXPECT_EQ(FilesMisjudgedBySave(folder, files, [&] { progress.Save(); }), std::vector<std::string>{});
}

// The writer's failure reaches the caller, and the file stays as it was.
TEST(TutorialProgress, AFailedWriteThrowsAndKeepsTheFile) {
  const std::string path = ProgressPath();
  WriteFile(path, "{\"lessons\": {\"a\": 3}}");
  // This writer stands in for the real one and refuses without touching the disk, which a full
  // disk could not be relied on to show in a test.
  TTutorialProgress progress(path, [](const std::string&, const std::string&, std::string& reason) {
    reason = "No space left on device";
    return false;
  });
  progress.Load();
  progress.RecordStars("b", 1);
  try {
    progress.Save();
    // Reached only if Save returns normally, which would hide the failed write from the caller.
    ADD_FAILURE() << "no exception";
  } catch (const fs::filesystem_error& e) {
    EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadWholeFile(path), "{\"lessons\": {\"a\": 3}}");
}

TEST(TutorialProgress, AFileThatCannotBeReadIsNeverReplaced) {
  const std::string path = ProgressPath();
  // A folder in the file's place exists but cannot be read as a file, whatever rights the user
  // has.
  fs::create_directory(path);
  WriteFile(path + "/inside", "kept");
  TTutorialProgress progress(path);
  progress.Load();
  EXPECT_TRUE(progress.Damaged());
  // With nothing readable there is no copy to name, although the file counts as damaged. Without a
  // copy the save must refuse, or the only original would be lost.
  EXPECT_EQ(progress.DamagedCopy(), "");
  progress.RecordStars("a", 1);
  EXPECT_THROW(progress.Save(), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_EQ(ReadWholeFile(path + "/inside"), "kept");
}

TEST(TutorialProgress, AnEmptyNameMeansTheSettingsFolder) {
  EXPECT_EQ(TTutorialProgress().FileName(), SettingsFolder() + "/TutorialProgress.json");
}
