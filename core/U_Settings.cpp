/*
 * Keeps settings as the lines of an ini file, so a change to one key leaves the other lines with
 * their text. Each public call builds its own TIniText: Load splits the file into lines, Get or
 * Set works on one section, and SaveWhenChanged writes the lines back through ReplaceFile if Set
 * altered something. A file that cannot be read is only flagged by Load; reads then give their
 * defaults, and the error surfaces when a write tries to save. The window bounds functions group
 * several keys into one load and, when storing, one save.
 */
#include "U_Settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "U_TextFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view SectionName = "The_Vessick";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds only A to Z, so the locale plays no part and bytes outside ASCII must match exactly. The
// sizes go first because std::equal reads as many characters of b as a has.
bool SameText(std::string_view a, std::string_view b) {
  const auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<int> ToInteger(std::string_view text) {
  text = Trim(text);
  // std::from_chars accepts a minus sign but neither a plus nor leading blanks.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: " +12 " gives 12, while "12px", an empty text and a number too
  // large for int give none.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<bool> ToBool(std::string_view text) {
  if (SameText(Trim(text), "True")) return true;
  if (SameText(Trim(text), "False")) return false;
  if (const std::optional<int> number = ToInteger(text)) return *number != 0;
  return std::nullopt;
}

// An unset or empty HOME falls through to the user database; the result is empty when that names
// no folder either.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* user = getpwuid(getuid());
  return user && user->pw_dir ? user->pw_dir : "";
}

[[noreturn]] void RaiseFileError(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// write may take only part of the text, so the loop goes on with the rest; a call interrupted by a
// signal is repeated.
void WriteAll(int fd, const std::string& text, const fs::path& path) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseFileError("cannot write the file", path, errno);
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

// Earlier saves wrote to the file's name followed by "." and six letters or
// digits; one that old is left over from a save that was killed.
constexpr size_t LegacyTemporaryLetters = 6;
// A younger file may belong to a save still running: the legacy name holds no process id to check.
constexpr auto LegacyTemporaryAge = std::chrono::minutes(1);

bool IsLegacyTemporary(const fs::directory_entry& entry, const std::string& fileName) {
  const std::string name = entry.path().filename().string();
  // For The_Vessick.ini, 15 characters long, a match has 22, as in The_Vessick.ini.aB3xY9. The
  // length test also guarantees the six characters examined next.
  if (name.size() != fileName.size() + 1 + LegacyTemporaryLetters || !name.starts_with(fileName + ".")) return false;
  const bool letters = std::all_of(name.end() - LegacyTemporaryLetters, name.end(), [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
  });
  std::error_code error;
  const fs::file_time_type written = entry.last_write_time(error);
  // An entry whose time could not be read is kept.
  return letters && !error && entry.is_regular_file(error) &&
         written < fs::file_time_type::clock::now() - LegacyTemporaryAge;
}

// Temporaries of earlier saves of this file whose writer was killed.
void RemoveStaleTemporariesOf(const fs::path& path) {
  const std::string fileName = path.filename().string();
  // A bare file name has an empty parent path, which cannot be listed, so the current folder
  // stands in.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  // Names holding a process id are judged by whether that process still runs; the loop below
  // judges the legacy names by age.
  RemoveStaleTemporaries(folder.string(), [&](std::string_view target) { return target == fileName; });
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (IsLegacyTemporary(*it, fileName)) fs::remove(it->path(), ignored);
  }
}

// Writes text to a fresh file beside path and renames it over path, so that
// the file on disk is at every moment either the old or the new one whole.
void ReplaceFile(const fs::path& path, const std::string& text) {
  RemoveStaleTemporariesOf(path);
  std::string temp;
  // The rename puts this new file in the old one's place, so the saved file ends up readable by
  // its owner alone, whatever mode the old one had.
  const int fd = CreateTemporaryFor(path.string(), 0600, temp);
  if (fd < 0) RaiseFileError("cannot create the file", path, errno);
  try {
    WriteAll(fd, text, path);
    // The contents must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    if (fsync(fd) != 0) RaiseFileError("cannot save the file", path, errno);
  } catch (...) {
    // The exception already carries its error code, so these calls may change errno.
    close(fd);
    unlink(temp.c_str());
    throw;
  }
  // A failed close skips the rename and the old file stays. The error is copied before unlink can
  // overwrite it.
  if (close(fd) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    RaiseFileError("cannot save the file", path, error);
  }
  // Makes the rename itself durable; the file is complete either way.
  if (const int dir = open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

// An ini file as lines, keeping everything it holds (other sections,
// comments) as it was; keys are those of one section.
class TIniText {
 public:
  static TIniText Load() { return Load(SettingsFileName(), SectionName); }

  // A file written by another editor reads too: one or more byte-order marks,
  // UTF-16 with its mark, lines ended by LF, CR LF or CR alone. A file that
  // exists and cannot be read, or holds NUL bytes without a UTF-16 mark,
  // gives no keys and is never replaced.
  static TIniText Load(const std::string& fileName, std::string_view section) {
    TIniText ini;
    ini.fileName_ = fileName;
    ini.section_ = section;
    std::string bytes;
    std::string reason;
    if (!ReadFileWhole(fileName, bytes, reason)) {
      std::error_code missing;
      // A file that does not exist leaves the flag false, so a later save can create it.
      ini.unreadable_ = fs::exists(fileName, missing) || (missing && missing != std::errc::no_such_file_or_directory);
      return ini;
    }
    // Must come before the NUL test, because Latin letters in UTF-16 hold a zero byte each. The
    // decoded text is later saved as UTF-8 with a mark.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
      bytes = DecodeGameFile(bytes);
      ini.byteOrderMark_ = true;
    } else if (bytes.find('\0') != std::string::npos) {
      ini.unreadable_ = true;
      return ini;
    }
    std::string_view text = bytes;
    while (text.starts_with(ByteOrderMark)) {
      text.remove_prefix(ByteOrderMark.size());
      ini.byteOrderMark_ = true;
    }
    while (!text.empty()) {
      const size_t end = std::min(text.find_first_of("\r\n"), text.size());
      ini.lines_.emplace_back(text.substr(0, end));
      text.remove_prefix(end);
      // CR LF is taken as a pair; taken singly, it would add an empty line after each line of the
      // file.
      if (text.starts_with("\r\n")) {
        text.remove_prefix(2);
      } else if (!text.empty()) {
        text.remove_prefix(1);
      }
    }
    return ini;
  }

  std::optional<std::string> Get(std::string_view key) const {
    const std::optional<size_t> at = FindKey(key);
    if (!at) return std::nullopt;
    const std::string& line = lines_[*at];
    // Splits at the first '=', so the value may hold more of them. Blanks stay: "Name= x" gives "
    // x"; the number and Boolean conversions trim for themselves.
    return line.substr(line.find('=') + 1);
  }

  int Integer(std::string_view key, int fallback) const {
    const std::optional<std::string> text = Get(key);
    return text ? ToInteger(*text).value_or(fallback) : fallback;
  }

  bool Bool(std::string_view key, bool fallback) const {
    const std::optional<std::string> text = Get(key);
    return text ? ToBool(*text).value_or(fallback) : fallback;
  }

  void Set(std::string_view key, std::string_view value) {
    std::string line{key};
    line += '=';
    // A line break kept in the value would turn into separate lines at the next load, and these
    // could read as keys or section headers.
    std::copy_if(value.begin(), value.end(), std::back_inserter(line),
                 [](char ch) { return ch != '\n' && ch != '\r'; });
    if (const std::optional<size_t> at = FindKey(key)) {
      // The whole line is compared, so another spelling of the key counts as a change, while
      // storing the same line again leaves the file unwritten.
      if (lines_[*at] != line) {
        lines_[*at] = std::move(line);
        changed_ = true;
      }
      return;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd()), std::move(line));
    changed_ = true;
  }

  void SaveWhenChanged() const {
    if (!changed_) return;
    // The lines of such a file were never loaded, so saving would wipe out its contents.
    if (unreadable_)
      throw fs::filesystem_error("the settings file cannot be read, so it is left as it is", fileName_,
                                 std::make_error_code(std::errc::illegal_byte_sequence));
    // Lines are joined with LF whatever ended them before, and several leading marks come back as
    // one.
    std::string text = byteOrderMark_ ? std::string(ByteOrderMark) : std::string();
    for (const std::string& line : lines_) {
      text += line;
      text += '\n';
    }
    ReplaceFile(fileName_, text);
  }

 private:
  static std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    // The size test keeps front and back off an empty line. "[ The_Vessick ]" counts as a header,
    // "[A] x" does not.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
    return Trim(line.substr(1, line.size() - 2));
  }

  // The index of the first line of our section's body, or none.
  std::optional<size_t> SectionStart() const {
    for (size_t i = 0; i < lines_.size(); ++i) {
      const std::optional<std::string_view> section = SectionOf(lines_[i]);
      // The first section of that name wins; a later one with the same name is not searched.
      if (section && SameText(*section, section_)) return i + 1;
    }
    return std::nullopt;
  }

  std::optional<size_t> FindKey(std::string_view key) const {
    const std::optional<size_t> start = SectionStart();
    if (!start) return std::nullopt;
    // Stops at the next header, so the same key in another section is not found. A line such as
    // ";Width=5" has the key ";Width" and does not match Width.
    for (size_t i = *start; i < lines_.size() && !SectionOf(lines_[i]); ++i) {
      const size_t equals = lines_[i].find('=');
      if (equals != std::string::npos && SameText(Trim(std::string_view(lines_[i]).substr(0, equals)), key)) return i;
    }
    return std::nullopt;
  }

  // Where a new key goes: after the last non-blank line of our section,
  // which is added at the end of the file when it is missing.
  size_t SectionEnd() {
    std::optional<size_t> start = SectionStart();
    if (!start) {
      // An empty line sets the new section off from the text before it.
      if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
      lines_.push_back("[" + section_ + "]");
      return lines_.size();
    }
    // With the lines [S], A=1, an empty line and [T], end moves from 1 to 2: a new key goes right
    // under A=1 and the gap before [T] stays.
    size_t end = *start;
    for (size_t i = *start; i < lines_.size() && !SectionOf(lines_[i]); ++i) {
      if (!Trim(lines_[i]).empty()) end = i + 1;
    }
    return end;
  }

  std::string fileName_;
  std::string section_;
  std::vector<std::string> lines_;
  bool byteOrderMark_ = false;
  bool unreadable_ = false;
  // Set by Set when a line is added or differs; without it a save does not touch the disk.
  bool changed_ = false;
};

const char* BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace

std::string SettingsFolder() {
  const fs::path folder = fs::path(HomeFolder()) / "The_Vessick";
  std::error_code ignored;  // a folder that cannot be made shows up when a write fails
  fs::create_directories(folder, ignored);
  return folder.string();
}

std::string SettingsFileName() { return (fs::path(SettingsFolder()) / "The_Vessick.ini").string(); }

std::string ReadStringSetting(std::string_view key, std::string_view defaultValue) {
  return TIniText::Load().Get(key).value_or(std::string(defaultValue));
}

int ReadIntegerSetting(std::string_view key, int defaultValue) { return TIniText::Load().Integer(key, defaultValue); }

bool ReadBoolSetting(std::string_view key, bool defaultValue) { return TIniText::Load().Bool(key, defaultValue); }

// On an unreadable file Set finds no key and so marks a change, which makes the save throw rather
// than drop the value silently.
void WriteStringSetting(std::string_view key, std::string_view value) {
  TIniText ini = TIniText::Load();
  ini.Set(key, value);
  ini.SaveWhenChanged();
}

std::optional<std::string> ReadIniValue(const std::string& fileName, std::string_view section, std::string_view key) {
  return TIniText::Load(fileName, section).Get(key);
}

void WriteIniValues(const std::string& fileName, std::string_view section,
                    const std::vector<std::pair<std::string, std::string>>& values) {
  TIniText ini = TIniText::Load(fileName, section);
  // All pairs share one load and one save. For a repeated key the last value stays, and an empty
  // list writes nothing.
  for (const auto& [key, value] : values) ini.Set(key, value);
  ini.SaveWhenChanged();
}

void WriteIntegerSetting(std::string_view key, int value) { WriteStringSetting(key, std::to_string(value)); }

void WriteBoolSetting(std::string_view key, bool value) { WriteStringSetting(key, BoolText(value)); }

TWindowBounds LoadWindowBounds(std::string_view prefix, const TScreenRect& workArea, int minWidth, int minHeight,
                               int defaultWidth, int defaultHeight) {
  const TIniText ini = TIniText::Load();
  const std::string name(prefix);
  const auto integer = [&](const char* suffix, int fallback) { return ini.Integer(name + suffix, fallback); };
  TWindowBounds bounds;
  // The work area has the last word: with a minimum of 800 and a work area 640 wide, the width is
  // 640.
  bounds.Width = std::min(std::max(integer("Width", defaultWidth), minWidth), workArea.Width());
  bounds.Height = std::min(std::max(integer("Height", defaultHeight), minHeight), workArea.Height());
  // Needs the final width, so the size is settled first. With a work area from 0 to 1920 and a
  // width of 800, a missing Left gives (1920 - 800) / 2 = 560, and a stored 2500 becomes 1120.
  bounds.Left = std::clamp(integer("Left", workArea.Left + (workArea.Width() - bounds.Width) / 2), workArea.Left,
                           std::max(workArea.Right - bounds.Width, workArea.Left));
  bounds.Top = std::clamp(integer("Top", workArea.Top + (workArea.Height() - bounds.Height) / 2), workArea.Top,
                          std::max(workArea.Bottom - bounds.Height, workArea.Top));
  bounds.Maximised = ini.Bool(name + "Maximised", false);
  return bounds;
}

void SaveWindowBounds(std::string_view prefix, const TWindowBounds& bounds) {
  TIniText ini = TIniText::Load();
  const std::string name(prefix);
  // The keys go out in one save, so the file does not hold a mix of old and new bounds after an
  // interruption.
  ini.Set(name + "Maximised", BoolText(bounds.Maximised));
  if (!bounds.Maximised) {
    ini.Set(name + "Width", std::to_string(bounds.Width));
    ini.Set(name + "Height", std::to_string(bounds.Height));
    ini.Set(name + "Left", std::to_string(bounds.Left));
    ini.Set(name + "Top", std::to_string(bounds.Top));
  }
  ini.SaveWhenChanged();
}
