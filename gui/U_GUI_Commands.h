// The main window's command tables: strength levels and time controls with
// the texts of their dialogs. Plain data, no widgets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TStrengthItem {
  const char* Caption;
  int Level;  // 0: asked (fixed depth)
  bool AutoLevel;
};
inline constexpr std::array<TStrengthItem, 8> StrengthItems = {{{"1 - Easiest", 1, false},
                                                                {"2 - Easy", 2, false},
                                                                {"3 - Medium", 4, false},
                                                                {"4 - Hard", 6, false},
                                                                {"5 - Hardest", 8, false},
                                                                {"6 - Automatic", 4, true},
                                                                {"7 - Fixed depth", 0, false},
                                                                {"8 - Maximum", 99, false}}};
inline constexpr int FixedDepthItem = 6, MaximumItem = 7;

enum class TTimeKind { FixedPerMove, SuddenDeath, MovesInTime, Fischer, Bronstein };

struct TTimeField {
  const char* Prompt;
  const char* Initial;
  int Min, Max;
  const char* Error;
};

struct TTimeItem {
  const char* Caption;
  TTimeKind Kind;
  int64_t FixedMs;  // the five fixed items; 0 for those asked in a dialog
  const char* HelpText;
  std::vector<TTimeField> Fields;
  const char* BothZero;  // the message when both fields are 0, or nullptr
};

// The ten time controls in menu order; a separator follows the sixth.
const std::vector<TTimeItem>& TimeItems();
inline constexpr int DefaultTimeItem = 0;

// The milliseconds of a dialog's fields: the time control they configure.
struct TTimeSetting {
  TTimeKind Kind;
  int Moves = 0;
  int64_t BaseMs = 0;
  int64_t IncrementMs = 0;
};
TTimeSetting TimeSettingOf(const TTimeItem& item, const std::vector<int>& values);
