// A JSON document read for strict checking: object members stay in file
// order with repeated names kept, and numbers keep the text they were
// written with, so that 3.0 is not taken for 3 and no member is lost.
// Reading refuses texts nested deeper than JsonMaxDepth, and a value is
// destroyed without recursion, however deep it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr int JsonMaxDepth = 256;

struct TJsonValue {
  enum TType { jtNull, jtBool, jtNumber, jtString, jtArray, jtObject };

  TJsonValue() = default;
  TJsonValue(const TJsonValue&) = default;
  TJsonValue(TJsonValue&&) noexcept = default;
  TJsonValue& operator=(const TJsonValue&) = default;
  TJsonValue& operator=(TJsonValue&&) noexcept = default;
  ~TJsonValue();

  TType Type = jtNull;
  bool Bool = false;
  std::string Text;  // a string's value, or a number's literal text
  std::vector<TJsonValue> Items;
  std::vector<std::pair<std::string, TJsonValue>> Members;

  bool IsObject() const { return Type == jtObject; }
  bool IsArray() const { return Type == jtArray; }
  bool IsString() const { return Type == jtString; }
  // The first member of that name, or null.
  const TJsonValue* Find(std::string_view name) const;
  // The value written back as compact JSON text.
  std::string ToJsonText() const;
};

// False with the parser's message when the text is not JSON or is nested
// deeper than JsonMaxDepth arrays and objects.
bool ParseJsonDocument(std::string_view text, TJsonValue& document, std::string& error);

// A number written without fraction or exponent that fits Value.
bool JsonWholeNumber(const TJsonValue& value, int64_t& number);
// The sign of a whole number too large for 64 bits: +1, -1, or 0 when the
// value is no whole number or fits.
int JsonWholeNumberOverflow(const TJsonValue& value);
