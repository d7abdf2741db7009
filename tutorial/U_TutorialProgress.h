// What the learner has done: per lesson whether it was opened and the best
// stars earned (0..3), and the lesson opened last. Kept in
// "TutorialProgress.json" in the settings folder.
#pragma once

#include <map>
#include <string>

std::string ProgressFileName();

class TTutorialProgress {
 public:
  // An empty name means ProgressFileName(). Reads nothing.
  explicit TTutorialProgress(std::string fileName = {});

  // Never fails: a missing, unreadable or malformed file gives empty
  // progress. The ".tmp" file of an unfinished save is read when the main
  // file is missing or does not parse.
  void Load();
  // Writes the ".tmp" file and renames it over the main file; throws
  // std::filesystem::filesystem_error when any step fails.
  void Save() const;

  int Stars(const std::string& lessonId) const;
  bool Started(const std::string& lessonId) const;
  void MarkStarted(const std::string& lessonId);
  // Keeps the better of the stored stars and Value (clamped to 0..3).
  void RecordStars(const std::string& lessonId, int value);

  std::string LastLesson;
  const std::string& FileName() const { return FFileName; }

 private:
  bool LoadFrom(const std::string& fileName);

  std::map<std::string, int> FStars;
  std::string FFileName;
};
