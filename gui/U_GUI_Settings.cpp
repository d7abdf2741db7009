/*
 * Turns stored settings into colours, board styles and piece sets, and colours back into text,
 * answering bad input with nothing or a default.
 */
#include "U_GUI_Settings.h"

#include <cctype>
#include <fmt/core.h>

#include "U_FormTheme.h"

std::optional<TAlphaColor> ParseColourSetting(const std::string& text) {
  if (text.size() != 8) return std::nullopt;
  TAlphaColor colour = 0;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    // Each digit moves the earlier ones up four bits: "1F" gives 1, then 16 + 15 = 31.
    colour = colour << 4 | static_cast<TAlphaColor>(digit);
  }
  return colour;
}

std::string ColourSettingText(TAlphaColor colour) { return fmt::format("{:08X}", colour); }

int BoardStyleFromSetting(int stored) {
  return stored > WoodenBoardStyle && stored < BoardStyleCount ? stored : WoodenBoardStyle;
}

std::optional<int> PieceSetFromSetting(int stored) {
  if (stored >= 1 && stored <= 7) return stored;
  return std::nullopt;
}
