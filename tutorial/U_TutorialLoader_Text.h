// Small text helpers of the course reader's messages.
#pragma once

#include <string>
#include <string_view>

inline std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Nothing but spaces and control characters.
inline bool IsBlankText(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 33) return false;
  }
  return true;
}
