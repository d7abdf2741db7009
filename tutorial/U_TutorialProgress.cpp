#include "U_TutorialProgress.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <unistd.h>

#include "U_Settings.h"
#include "U_TextFiles.h"
#include "U_TutorialJson.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Copies of damaged files made within one second get a serial number.
constexpr int MostCopiesPerSecond = 100;

int ClampStars(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, 3)); }

// The stars a member holds, or -1 when it is no whole number.
int StarsOf(const TJsonValue& value) {
  int64_t whole = 0;
  if (JsonWholeNumber(value, whole)) return ClampStars(whole);
  const int overflow = JsonWholeNumberOverflow(value);
  if (overflow != 0) return overflow > 0 ? 3 : 0;
  return -1;
}

[[noreturn]] void RaiseWriteError(const std::string& path, int error) {
  throw fs::filesystem_error("cannot write the file", path, std::error_code(error, std::generic_category()));
}

// Writes a new file; never replaces one.
void WriteNew(const std::string& path, std::string_view text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) RaiseWriteError(path, errno);
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      RaiseWriteError(path, error);
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  if (fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    RaiseWriteError(path, error);
  }
  if (close(fd) != 0) RaiseWriteError(path, errno);
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The one member a line of the file holds ("name": value, with or without
// the comma after it), or null when the line is no such member. A line that
// opens an object ("lessons": {) reads as that member with an empty object.
const std::pair<std::string, TJsonValue>* MemberOfLine(std::string_view line, TJsonValue& document) {
  std::string_view member = Trimmed(line);
  if (member.ends_with(',')) member = Trimmed(member.substr(0, member.size() - 1));
  std::string text = "{" + std::string(member) + (member.ends_with('{') ? "}}" : "}");
  std::string error;
  if (!ParseJsonDocument(text, document, error) || document.Members.size() != 1) return nullptr;
  return &document.Members.front();
}

// A copy of the damaged file's bytes beside the progress file, named
// "<name>.damaged-<local date and time><extension>"; empty when none could be made.
std::string KeepDamagedCopy(const std::string& fileName, std::string_view bytes) {
  const fs::path path(fileName);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &local);
  for (int serial = 1; serial <= MostCopiesPerSecond; ++serial) {
    const std::string name = path.stem().string() + ".damaged-" + date +
                             (serial > 1 ? "-" + std::to_string(serial) : std::string()) + path.extension().string();
    const std::string copy = (path.parent_path() / name).string();
    try {
      WriteNew(copy, bytes);
      return copy;
    } catch (const fs::filesystem_error& e) {
      if (e.code() == std::errc::file_exists) continue;
      unlink(copy.c_str());
      return {};
    }
  }
  return {};
}

// An exclusive lock on a folder while the object lives, so that the saves of
// two processes into it take turns between reading the file and replacing
// it (the file itself cannot hold the lock: a save replaces it, and the first
// save finds none). On a file system without locks the saves go on without
// turns.
class TFolderTurn {
 public:
  explicit TFolderTurn(const std::string& folder)
      : FDescriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (FDescriptor >= 0) flock(FDescriptor, LOCK_EX);
  }
  ~TFolderTurn() {
    if (FDescriptor >= 0) close(FDescriptor);
  }
  TFolderTurn(const TFolderTurn&) = delete;
  TFolderTurn& operator=(const TFolderTurn&) = delete;

 private:
  int FDescriptor;
};

}  // namespace

std::string ProgressFileName() { return (fs::path(SettingsFolder()) / "TutorialProgress.json").string(); }

TTutorialProgress::TTutorialProgress(std::string fileName, TProgressWriter writer)
    : FFileName(fileName.empty() ? ProgressFileName() : std::move(fileName)),
      FWriter(writer ? std::move(writer) : TProgressWriter(WriteFileWhole)) {}

void TTutorialProgress::Load() {
  FDamagedCopy.clear();
  FUncopied.clear();
  FFoundEmpty = false;
  TRecords records;
  if (!LoadFrom(FFileName, records) && LoadFrom(FFileName + ".tmp", records)) FFoundEmpty = false;
  FStars = std::move(records.Stars);
  LastLesson = std::move(records.LastLesson);
  FSavedLastLesson = LastLesson;
}

// False when the file is missing or damaged.
bool TTutorialProgress::LoadFrom(const std::string& fileName, TRecords& records) {
  std::error_code missing;
  if (!fs::exists(fileName, missing)) return false;
  std::string bytes;
  std::string reason;
  if (!ReadFileWhole(fileName, bytes, reason)) {
    FUncopied = fileName;
    return false;
  }
  const TReading reading = ReadRecords(bytes, records);
  if (reading == TReading::Empty) {
    // Nothing to keep a copy of, and nothing a save could lose.
    FFoundEmpty = true;
    return false;
  }
  if (reading == TReading::Whole) return true;
  const std::string copy = KeepDamagedCopy(FFileName, bytes);
  if (copy.empty()) FUncopied = fileName;
  if (FDamagedCopy.empty()) FDamagedCopy = copy;
  return false;
}

TTutorialProgress::TReading TTutorialProgress::ReadRecords(std::string_view bytes, TRecords& records) {
  std::string_view text = bytes;
  if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return TReading::Empty;
  const TReading reading = ReadDocument(text, records);
  if (reading == TReading::Unreadable) Salvage(text, records);
  return reading;
}

TTutorialProgress::TReading TTutorialProgress::ReadDocument(std::string_view text, TRecords& records) {
  TJsonValue document;
  std::string error;
  if (!ParseJsonDocument(text, document, error) || !document.IsObject()) return TReading::Unreadable;
  const TJsonValue* lessons = document.Find("lessons");
  if (!lessons || !lessons->IsObject()) return TReading::Unreadable;
  records = {};
  bool dropped = false;
  if (const TJsonValue* last = document.Find("lastLesson")) {
    if (last->IsString()) {
      records.LastLesson = last->Text;
    } else {
      dropped = true;
    }
  }
  for (const auto& [id, value] : lessons->Members) {
    const int stars = StarsOf(value);
    if (stars >= 0) {
      records.Stars[id] = stars;
    } else {
      dropped = true;
    }
  }
  return dropped ? TReading::Dropped : TReading::Whole;
}

// Every line of a damaged file that still reads as one member: the last
// lesson, and the lesson records (whole-number members; one named "version"
// only between the line that opens "lessons" and the line that closes it).
void TTutorialProgress::Salvage(std::string_view text, TRecords& records) {
  bool inLessons = false;
  TJsonValue document;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::string_view bare = Trimmed(line);
    if (bare == "}" || bare == "},") inLessons = false;
    const std::pair<std::string, TJsonValue>* member = MemberOfLine(line, document);
    if (!member) continue;
    const auto& [name, value] = *member;
    if (name == "lessons" && value.IsObject()) {
      inLessons = true;
    } else if (!inLessons && name == "lastLesson" && value.IsString()) {
      records.LastLesson = value.Text;
    } else if (const int stars = StarsOf(value); stars >= 0 && (inLessons || name != "version")) {
      records.Stars[name] = stars;
    }
  }
}

void TTutorialProgress::Save() {
  if (!FUncopied.empty())
    throw fs::filesystem_error("the damaged progress file could not be copied, so it is left as it was", FUncopied,
                               std::make_error_code(std::errc::io_error));
  const fs::path path(FFileName);
  const TFolderTurn turn(path.parent_path().string());
  TRecords saved;
  std::string bytes;
  std::string reason;
  if (ReadFileWhole(FFileName, bytes, reason)) ReadRecords(bytes, saved);
  for (const auto& [id, stars] : saved.Stars) RecordStars(id, stars);
  if (LastLesson == FSavedLastLesson && !saved.LastLesson.empty()) LastLesson = saved.LastLesson;
  nlohmann::json document = {{"version", 1}, {"lastLesson", LastLesson}, {"lessons", nlohmann::json::object()}};
  for (const auto& [id, stars] : FStars) document["lessons"][id] = stars;
  const std::string name = path.filename().string();
  RemoveStaleTemporaries(path.parent_path().string(), [&](std::string_view target) { return target == name; });
  if (!FWriter(FFileName, std::string(ByteOrderMark) + document.dump(4) + "\n", reason))
    throw fs::filesystem_error("cannot save the tutorial progress: " + reason, FFileName,
                               std::make_error_code(std::errc::io_error));
  FSavedLastLesson = LastLesson;
  // What an earlier save left unfinished is older than the file just written.
  std::error_code ignored;
  fs::remove(FFileName + ".tmp", ignored);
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
