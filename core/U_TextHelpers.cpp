/*
 * Works on bytes, with no regard to the locale. Trimming and word splitting return views into the
 * caller's text, which must outlive them, while functions that change characters return a new
 * string. The output side is layered: ErrorText passes class name and message through
 * OneLineField, which builds on WithoutFieldSeparators, so even a message with pipes and line
 * breaks fits one field. No function here keeps state of its own between calls.
 */
#include "U_TextHelpers.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <typeinfo>

namespace {

char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where char is signed, a UTF-8 byte such as 0xC3 is negative; without the cast it would count as
// blank and be trimmed away.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

template <typename T>
std::optional<T> ParseWholeNumber(std::string_view text) {
  // from_chars accepts a leading minus but no plus, so the plus is skipped by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow sets error, and trailing characters leave end short of the text's end, so for an int
  // both "3000000000" and "12a" give nullopt.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAsciiChar);
  return lower;
}

std::string_view TrimControlRight(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimControl(std::string_view text) {
  text = TrimControlRight(text);
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  return text;
}

std::string WithoutEnclosingQuotes(std::string_view text) {
  // The size test keeps a lone quote, which is both front and back, from being stripped. Only the
  // outer pair goes: ""a"" becomes "a" with its quotes.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

std::optional<int> ParseInteger(std::string_view text) { return ParseWholeNumber<int>(text); }

std::optional<int64_t> ParseInteger64(std::string_view text) { return ParseWholeNumber<int64_t>(text); }

std::vector<std::string_view> BlankSeparatedWords(std::string_view text) {
  std::vector<std::string_view> words;
  for (size_t at = 0; at < text.size();) {
    // A missing blank counts as one just past the text, so the last word needs no special case.
    // For "a  b" the words are cut at 0..1 and 3..4; the second blank yields an empty word, which
    // is skipped. Tabs do not split.
    const size_t blank = std::min(text.find(' ', at), text.size());
    if (blank > at) words.push_back(text.substr(at, blank - at));
    at = blank + 1;
  }
  return words;
}

int RequireInteger(std::string_view text) {
  if (const std::optional<int> value = ParseInteger(text)) return *value;
  throw EConvertError(fmt::format("'{}' is not a valid integer value", text));
}

std::string WithoutFieldSeparators(std::string_view text) {
  std::string field(text);
  std::replace(field.begin(), field.end(), '|', '/');
  return field;
}

std::string OneLineField(std::string_view text) {
  std::string field = WithoutFieldSeparators(text);
  // Each character is replaced one for one, so a CR LF pair becomes two blanks.
  std::replace_if(
      field.begin(), field.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return field;
}

namespace {

// The length of the well-formed UTF-8 sequence that starts at text[i]; 0
// when the bytes there are none (overlong forms, surrogates and code points
// beyond U+10FFFF included).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const auto byte = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  // Narrowing the second byte is enough to shut out the bad three- and four-byte forms: after E0 a
  // byte below A0 would be overlong, after ED one above 9F a surrogate, after F0 one below 90
  // overlong, and after F4 one above 8F beyond U+10FFFF. Leads C0 and C1 could only start overlong
  // pairs, so they match no branch.
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length test must come first, since it keeps the reads of the following bytes inside the
  // text.
  if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Expects one well-formed sequence, never empty; EscapedText calls it only after
// Utf8SequenceLength has accepted the bytes.
bool IsControlCharacter(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
  return lead == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;  // U+0080..U+009F
}

}  // namespace

std::string EscapedText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceLength(text, i);
    // A malformed byte is taken alone, so decoding resumes at the very next byte and a valid
    // character after it survives. A control character is escaped whole: U+0085 becomes \xC2\x85.
    const std::string_view sequence = text.substr(i, length == 0 ? 1 : length);
    if (length == 0 || IsControlCharacter(sequence)) {
      for (const char c : sequence) escaped += fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
    } else {
      escaped += sequence;
    }
    i += sequence.size();
  }
  return escaped;
}

std::string ExceptionClassName(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so it is released with free, not delete. If
  // it fails, the mangled name is returned instead.
  const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

std::string ErrorText(const std::exception& e) { return OneLineField(ExceptionClassName(e) + ": " + e.what()); }

std::string LocalTimeText(bool withDate) {
  using namespace std::chrono;
  // The clock is read once, so that the seconds and the milliseconds belong to the same instant.
  const system_clock::time_point now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  std::string text = fmt::format("{:02}:{:02}:{:02}.{:03}", local.tm_hour, local.tm_min, local.tm_sec, millis);
  if (withDate) {
    text = fmt::format("{:04}-{:02}-{:02} ", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + text;
  }
  return text;
}
