// General text helpers: ASCII lower case, trimming, quotes, whole numbers,
// blank-separated words, texts kept to one field of a record or one line,
// exception texts and local time stamps. The console front end writes its
// protocol and sync records with them; the windows and tools read with them.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

std::string LowerAscii(std::string_view text);

// Without the white space and control characters (every character up to the
// blank) at both ends, or at the end only.
std::string_view TrimControl(std::string_view text);
std::string_view TrimControlRight(std::string_view text);

// "True" or "False", as the sync file writes Booleans.
inline const char* BoolText(bool value) { return value ? "True" : "False"; }

// Without one pair of double quotes that encloses the whole text.
std::string WithoutEnclosingQuotes(std::string_view text);

// A whole decimal number with an optional sign, nothing else.
std::optional<int> ParseInteger(std::string_view text);
std::optional<int64_t> ParseInteger64(std::string_view text);

// The words of a text split at blanks, empty ones left out.
std::vector<std::string_view> BlankSeparatedWords(std::string_view text);

// Text that should have been a number.
class EConvertError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};
// ParseInteger, raising EConvertError "'text' is not a valid integer value".
int RequireInteger(std::string_view text);

// Every "|" replaced by "/", so that a text stays one field of a record.
std::string WithoutFieldSeparators(std::string_view text);
// The same, and every carriage return and line feed replaced by a blank.
std::string OneLineField(std::string_view text);

// The text with every control character (C0, DEL and C1) and every byte that
// is not part of well-formed UTF-8 written as "\xHH", so that text from a file
// or an argument can never break or forge a protocol line.
std::string EscapedText(std::string_view text);

// The class name of the exception's dynamic type, readable.
std::string ExceptionClassName(const std::exception& e);
// Class name, ": " and message, as one field of one line.
std::string ErrorText(const std::exception& e);

// The local time as "hh:nn:ss.zzz", with the date in front as
// "yyyy-mm-dd " when asked for.
std::string LocalTimeText(bool withDate);
