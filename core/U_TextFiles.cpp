/*
 * Turns text of several encodings into UTF-8 and replaces files by way of a temporary one.
 * DecodeGameFile picks a converter from the leading bytes or the validity of the text, and the
 * converters build their output with AppendUtf8. WriteFileWhole fills a file from
 * CreateTemporaryFor, flushes it and renames it. The process id in the temporary's name is what
 * RemoveStaleTemporaries later uses to tell an abandoned file from one in use.
 */
#include "U_TextFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// Each trailing byte carries six bits under the prefix 10, and the lead byte holds the rest:
// 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string FromUtf16(std::string_view bytes, bool littleEndian) {
  std::string out;
  const auto unit = [&](size_t i) {
    const auto lo = static_cast<uint8_t>(bytes[i + (littleEndian ? 0 : 1)]);
    const auto hi = static_cast<uint8_t>(bytes[i + (littleEndian ? 1 : 0)]);
    return static_cast<uint32_t>(hi << 8 | lo);
  };
  // Needs two bytes per step, so an odd last byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t code = unit(i);
    if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      // Each half of a surrogate pair gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600. The extra step skips the second half.
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code < 0xE000) {
      // A surrogate without its partner has no character, so the replacement character stands in.
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

bool ValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // Length 0 marks a byte that cannot begin a character, and leads C0 and C1 would spell ASCII
    // in two bytes. The size test keeps the inner loop within the text. A Windows-1252 E9 followed
    // by a space fails in that loop, as a space is no continuation byte.
    if (length == 0 || (length == 2 && lead < 0xC2) || i + length > bytes.size()) return false;
    for (int k = 1; k < length; ++k) {
      if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Windows-1252 where it differs from Latin-1 (0x80..0x9F); 0 is unassigned.
constexpr uint16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string FromWindows1252(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    // Outside 0x80..0x9F the byte is its own code point; 0x80 becomes 0x20AC through the table.
    const uint32_t code = byte >= 0x80 && byte < 0xA0 ? Cp1252High[byte - 0x80] : byte;
    AppendUtf8(out, code == 0 ? 0xFFFD : code);
  }
  return out;
}

std::string ReasonOf(int code) { return std::system_category().message(code); }

// Writes every byte; False with errno set otherwise.
bool WriteAll(int descriptor, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    // write may take fewer bytes than offered, so each round continues from the count so far.
    const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

constexpr std::string_view TemporaryExtension = ".tmp";
constexpr int MostTemporaryAttempts = 1000;

// Cuts ".<digits>" off the end of the name; False when it does not end so.
bool CutNumber(std::string_view& name, int64_t& number) {
  // Works from the right: "game.pgn.4711.3" gives 3 and leaves "game.pgn.4711", and a second call
  // gives 4711 and leaves "game.pgn".
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
  const char* first = name.data() + dot + 1;
  const char* last = name.data() + name.size();
  const auto [end, error] = std::from_chars(first, last, number);
  // std::from_chars accepts a minus sign, so signs are refused here; a number too large for
  // int64_t sets the error.
  if (error != std::errc() || end != last || *first == '-' || *first == '+') return false;
  name = name.substr(0, dot);
  return true;
}

bool ProcessIsGone(int64_t pid) {
  // Signal 0 delivers nothing and only checks that the process exists. Another error, such as a
  // lack of permission, means that it does. Zero and negative ids address groups of processes, so
  // they are ruled out first.
  return pid > 0 && pid <= INT32_MAX && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

int CreateTemporaryFor(const std::string& fileName, int mode, std::string& temporaryName) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < MostTemporaryAttempts; ++attempt) {
    temporaryName = fileName + "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) +
                    std::string(TemporaryExtension);
    // O_EXCL makes creation fail when the name exists, so no existing file is opened; that case
    // alone moves on to the next counter value.
    const int descriptor = ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view fileName)>& ours) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::string_view target = name;
    int64_t serial = 0;
    int64_t pid = 0;
    if (!target.ends_with(TemporaryExtension)) continue;
    target.remove_suffix(TemporaryExtension.size());
    // The serial number stands last in the name and must be cut before the process id. What
    // remains is the name of the file being saved, which is what ours receives.
    if (!CutNumber(target, serial) || !CutNumber(target, pid) || !ours(target) || !ProcessIsGone(pid)) continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
  }
}

std::string DecodeGameFile(const std::string& bytes) {
  const std::string_view view(bytes);
  // A mark decides without a look at the rest, and is not part of the result.
  if (view.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
  if (view.starts_with("\xFF\xFE")) return FromUtf16(view.substr(2), true);
  if (view.starts_with("\xFE\xFF")) return FromUtf16(view.substr(2), false);
  return ValidUtf8(view) ? bytes : FromWindows1252(view);
}

bool ReadFileWhole(const std::string& fileName, std::string& bytes, std::string& error) {
  const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    // The reason is taken at once, as later calls may change errno. A folder can open here and
    // then fail at the first read.
    error = ReasonOf(errno);
    return false;
  }
  std::string read;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ReasonOf(errno);
      ::close(descriptor);
      return false;
    }
    if (n == 0) break;
    read.append(buffer, static_cast<size_t>(n));
  }
  ::close(descriptor);
  // Assigned only after a complete read, so a failure leaves the caller's bytes as they were.
  bytes = std::move(read);
  return true;
}

bool WriteFileWhole(const std::string& fileName, const std::string& bytes, std::string& error) {
  std::string temporary;
  const int descriptor = CreateTemporaryFor(fileName, 0666, temporary);
  if (descriptor < 0) {
    error = ReasonOf(errno);
    return false;
  }
  bool written = WriteAll(descriptor, bytes) && ::fsync(descriptor) == 0;
  // Means something only when the write or flush failed; that first error is kept even if close
  // fails too.
  int code = errno;
  if (::close(descriptor) != 0 && written) {
    written = false;
    code = errno;
  }
  // The rename comes last, once the data is flushed and the descriptor closed; after it no
  // temporary is left to remove.
  if (written && std::rename(temporary.c_str(), fileName.c_str()) == 0) return true;
  if (written) code = errno;
  ::unlink(temporary.c_str());
  error = ReasonOf(code);
  return false;
}
