// What the learner has done: per lesson whether it was opened and the best
// stars earned (0..3), and the lesson opened last. Kept in
// "TutorialProgress.json" in the settings folder.
#pragma once

#include <map>
#include <string>
#include <string_view>

std::string ProgressFileName();

class TTutorialProgress {
 public:
  // An empty name means ProgressFileName(). Reads nothing.
  explicit TTutorialProgress(std::string fileName = {});

  // Never fails: a missing file gives empty progress. The ".tmp" file of an
  // unfinished save is read when the main file is missing or does not parse.
  // A file that cannot be read whole is damaged: it is copied beside itself
  // under a dated name before anything can overwrite it, and every line
  // that still reads as a lesson record (or as the last lesson) is kept.
  void Load();
  // Writes the ".tmp" file and renames it over the main file; throws
  // std::filesystem::filesystem_error when any step fails, and without
  // writing anything when the last Load found a damaged file it could not
  // copy, so that the file stays as it was.
  void Save() const;

  // The last Load found a damaged file.
  bool Damaged() const { return !FDamagedCopy.empty() || !FUncopied.empty(); }
  // Where the damaged file was copied; empty when no copy could be made.
  const std::string& DamagedCopy() const { return FDamagedCopy; }

  int Stars(const std::string& lessonId) const;
  bool Started(const std::string& lessonId) const;
  void MarkStarted(const std::string& lessonId);
  // Keeps the better of the stored stars and Value (clamped to 0..3).
  void RecordStars(const std::string& lessonId, int value);

  std::string LastLesson;
  const std::string& FileName() const { return FFileName; }

 private:
  bool LoadFrom(const std::string& fileName);
  bool ReadDocument(std::string_view text);
  void Salvage(std::string_view text);

  std::map<std::string, int> FStars;
  std::string FFileName;
  std::string FDamagedCopy;
  // A damaged file that no copy keeps; Save leaves it alone.
  std::string FUncopied;
};
