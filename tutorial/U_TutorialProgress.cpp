#include "U_TutorialProgress.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "U_Settings.h"
#include "U_TutorialJson.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

int ClampStars(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, 3)); }

// The stars a member holds, or -1 when it is no whole number.
int StarsOf(const TJsonValue& value) {
  int64_t whole = 0;
  if (JsonWholeNumber(value, whole)) return ClampStars(whole);
  const int overflow = JsonWholeNumberOverflow(value);
  if (overflow != 0) return overflow > 0 ? 3 : 0;
  return -1;
}

[[noreturn]] void RaiseSaveError(const std::string& path, int error) {
  throw fs::filesystem_error("cannot save the tutorial progress", path,
                             std::error_code(error, std::generic_category()));
}

void WriteWhole(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) RaiseSaveError(path, errno);
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      RaiseSaveError(path, error);
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  if (fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    RaiseSaveError(path, error);
  }
  if (close(fd) != 0) RaiseSaveError(path, errno);
}

}  // namespace

std::string ProgressFileName() { return (fs::path(SettingsFolder()) / "TutorialProgress.json").string(); }

TTutorialProgress::TTutorialProgress(std::string fileName)
    : FFileName(fileName.empty() ? ProgressFileName() : std::move(fileName)) {}

void TTutorialProgress::Load() {
  FStars.clear();
  LastLesson.clear();
  if (!LoadFrom(FFileName)) LoadFrom(FFileName + ".tmp");
}

bool TTutorialProgress::LoadFrom(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return false;
  std::string_view text = content.view();
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) text.remove_prefix(ByteOrderMark.size());
  TJsonValue document;
  std::string error;
  if (!ParseJsonDocument(text, document, error) || !document.IsObject()) return false;
  if (const TJsonValue* last = document.Find("lastLesson"); last && last->IsString()) LastLesson = last->Text;
  if (const TJsonValue* lessons = document.Find("lessons"); lessons && lessons->IsObject()) {
    for (const auto& [id, value] : lessons->Members) {
      const int stars = StarsOf(value);
      if (stars >= 0) FStars[id] = stars;
    }
  }
  return true;
}

void TTutorialProgress::Save() const {
  nlohmann::json document = {{"version", 1}, {"lastLesson", LastLesson}, {"lessons", nlohmann::json::object()}};
  for (const auto& [id, stars] : FStars) document["lessons"][id] = stars;
  const std::string temp = FFileName + ".tmp";
  WriteWhole(temp, std::string(ByteOrderMark) + document.dump(4) + "\n");
  if (rename(temp.c_str(), FFileName.c_str()) != 0) RaiseSaveError(FFileName, errno);
}

int TTutorialProgress::Stars(const std::string& lessonId) const {
  const auto found = FStars.find(lessonId);
  return found == FStars.end() ? 0 : found->second;
}

bool TTutorialProgress::Started(const std::string& lessonId) const { return FStars.count(lessonId) > 0; }

void TTutorialProgress::MarkStarted(const std::string& lessonId) { FStars.try_emplace(lessonId, 0); }

void TTutorialProgress::RecordStars(const std::string& lessonId, int value) {
  int& stars = FStars[lessonId];
  stars = std::max(stars, ClampStars(value));
}
