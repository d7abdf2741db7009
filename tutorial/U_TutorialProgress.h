// What the learner has done: per lesson whether it was opened and the best
// stars earned (0..3), and the lesson opened last. Kept in
// "TutorialProgress.json" in the settings folder.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

std::string ProgressFileName();

// Writes the bytes to the file whole or not at all; False with the reason.
using TProgressWriter = std::function<bool(const std::string& fileName, const std::string& bytes, std::string& reason)>;

class TTutorialProgress {
 public:
  // An empty name means ProgressFileName(), an empty writer WriteFileWhole
  // (a temporary file of this process's own renamed over the file). Reads
  // nothing.
  explicit TTutorialProgress(std::string fileName = {}, TProgressWriter writer = {});

  // Never fails: a missing file gives empty progress. The ".tmp" file that
  // an unfinished save of earlier versions left is read when the main file
  // is missing or damaged. A damaged file (one that cannot be read whole,
  // has no readable "lessons" object, or holds a lesson record or last
  // lesson that does not read) is copied beside itself under a dated name
  // before anything can overwrite it, and every record that still reads is
  // kept. An empty file holds nothing to copy: it is only reported.
  void Load();
  // Writes the file through the writer; throws
  // std::filesystem::filesystem_error when that fails, and without writing
  // anything when the last Load found a damaged file it could not copy, so
  // that the file stays as it was. Removes the temporaries of saves that
  // were killed. What another program saved in the file since is kept: its
  // lessons join these with the better stars of each, and its last lesson
  // replaces this one unless this one was chosen since the last Load or
  // Save. Saves of two programs take turns, so neither loses the other's.
  void Save();

  // The last Load found a damaged file.
  bool Damaged() const { return !FDamagedCopy.empty() || !FUncopied.empty(); }
  // Where the damaged file was copied; empty when no copy could be made.
  const std::string& DamagedCopy() const { return FDamagedCopy; }
  // The last Load found an empty file (and no other file with progress).
  bool FoundEmpty() const { return FFoundEmpty; }

  int Stars(const std::string& lessonId) const;
  bool Started(const std::string& lessonId) const;
  void MarkStarted(const std::string& lessonId);
  // Keeps the better of the stored stars and Value (clamped to 0..3).
  void RecordStars(const std::string& lessonId, int value);

  std::string LastLesson;
  const std::string& FileName() const { return FFileName; }

 private:
  struct TRecords {
    std::map<std::string, int> Stars;
    std::string LastLesson;
  };
  // How a file read: blank, every record, some records dropped, or no
  // readable "lessons" object (the records of its readable lines are kept).
  enum class TReading { Empty, Whole, Dropped, Unreadable };
  bool LoadFrom(const std::string& fileName, TRecords& records);
  static TReading ReadRecords(std::string_view bytes, TRecords& records);
  static TReading ReadDocument(std::string_view text, TRecords& records);
  static void Salvage(std::string_view text, TRecords& records);

  std::map<std::string, int> FStars;
  // The last lesson as the last Load or Save left it.
  std::string FSavedLastLesson;
  std::string FFileName;
  TProgressWriter FWriter;
  std::string FDamagedCopy;
  // A damaged file that no copy keeps; Save leaves it alone.
  std::string FUncopied;
  bool FFoundEmpty = false;
};
