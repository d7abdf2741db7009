// The two square colours of the custom board: the pairs applied before, kept
// in the settings for undo and redo; the pair as text; board colour scheme
// files; and the "Surprise me" draw of a harmonious pair. Plain C++.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using TAlphaColor = uint32_t;  // AARRGGBB

struct TBoardColorPair {
  TAlphaColor Light = 0;
  TAlphaColor Dark = 0;
  bool operator==(const TBoardColorPair&) const = default;
};

inline constexpr TBoardColorPair DefaultBoardColors{0xFFEEEED2, 0xFF769656};
inline constexpr int ColorHistoryVersion = 2;
inline constexpr const char* ColorSchemeSection = "BoardColors";

// "FFEEEED2:FF769656": light, ":", dark, each eight upper-case hex digits.
std::string ColorPairText(const TBoardColorPair& pair);
// Exactly 17 characters, ":" ninth, both colours hex digits of either case
// and opaque.
bool ParseColorPairText(std::string_view text, TBoardColorPair& pair);

// The applied pairs, oldest first, at most 100, and the entry undo and redo
// stand on.
class TBoardColorHistory {
 public:
  static constexpr int MaxEntries = 100;

  // The stored history of that format version (others are dropped) with
  // Current applied last; the list is never empty afterwards.
  void Load(std::string_view data, int formatVersion, const TBoardColorPair& current);
  // A pair already listed moves to the end; the index ends on the last entry.
  void Apply(const TBoardColorPair& pair);
  bool Step(int delta);
  std::string Serialize() const;
  const TBoardColorPair& Current() const { return FItems.at(static_cast<size_t>(FIndex)); }
  bool CanUndo() const { return FIndex > 0; }
  bool CanRedo() const { return FIndex < static_cast<int>(FItems.size()) - 1; }
  int Count() const { return static_cast<int>(FItems.size()); }
  int Index() const { return FIndex; }

 private:
  std::vector<TBoardColorPair> FItems;
  int FIndex = -1;
};

// Reads and writes a scheme file: section "BoardColors", keys "Light" and
// "Dark". Reading answers False for a file without a valid opaque pair;
// both raise std::filesystem::filesystem_error when the file cannot be used.
bool LoadColorScheme(const std::string& fileName, TBoardColorPair& pair);
void SaveColorScheme(const std::string& fileName, const TBoardColorPair& pair);

// Hue in degrees 0..359, saturation and lightness in percent, made opaque.
TAlphaColor HslToColor(int hue, int saturation, int lightness);
// A random light and dark pair in the bands of the custom board.
TBoardColorPair SurpriseColors(std::mt19937& random);
