/*
 * Colour pairs are converted to and from text, kept in an undo list, stored in scheme files and
 * drawn at random. The strict text parser serves both the stored history and the scheme files, so
 * the same rules for length and opacity hold for both. The history rebuilds itself by passing
 * stored pairs through Apply, which keeps its limit and its freedom from duplicates. Random pairs
 * are chosen as hue, saturation and lightness and then converted.
 */
#include "U_ColorSchemes.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "U_Settings.h"

namespace {

// The hue offset of the dark colour from the light one, in degrees.
constexpr int HueOffsets[12] = {0, 30, 330, 60, 300, 90, 270, 120, 240, 150, 180, 210};

std::string ColorText(TAlphaColor color) { return fmt::format("{:08X}", color); }

bool ParseColor(std::string_view text, TAlphaColor& color) {
  if (text.size() != 8) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), color, 16);
  // The end check rejects text that is hex only at its start, such as "FF12345G".
  return error == std::errc{} && end == text.data() + text.size() && (color >> 24) == 0xFF;
}

// Gives 0 to count - 1; count must be at least 1.
int Random(std::mt19937& random, int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }

double HueChannel(double p, double q, double t) {
  // One wrap each way is enough, since HslToColor shifts a hue below 1 by a third at most.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

uint32_t Channel(double value) { return static_cast<uint32_t>(std::nearbyint(std::clamp(value, 0.0, 1.0) * 255)); }

}  // namespace

std::string ColorPairText(const TBoardColorPair& pair) { return ColorText(pair.Light) + ":" + ColorText(pair.Dark); }

bool ParseColorPairText(std::string_view text, TBoardColorPair& pair) {
  // Parsing into a local leaves the caller's pair unchanged when the second colour fails.
  TBoardColorPair parsed;
  if (text.size() != 17 || text[8] != ':' || !ParseColor(text.substr(0, 8), parsed.Light) ||
      !ParseColor(text.substr(9), parsed.Dark)) {
    return false;
  }
  pair = parsed;
  return true;
}

void TBoardColorHistory::Load(std::string_view data, int formatVersion, const TBoardColorPair& current) {
  FItems.clear();
  FIndex = -1;
  if (formatVersion == ColorHistoryVersion) {
    // Without a further ';' the end is the text's size, and start then passes it and ends the
    // loop. Empty or malformed pieces are skipped, and the rest still load.
    for (size_t start = 0; start <= data.size();) {
      const size_t end = std::min(data.find(';', start), data.size());
      TBoardColorPair pair;
      if (ParseColorPairText(data.substr(start, end - start), pair)) Apply(pair);
      start = end + 1;
    }
    FIndex = Count() - 1;
  }
  Apply(current);
}

// Removing first keeps the list within MaxEntries. Entries after the index are not cut off: with
// A, B, C and the index on A, applying D gives A, B, C, D.
void TBoardColorHistory::Apply(const TBoardColorPair& pair) {
  if (const auto listed = std::find(FItems.begin(), FItems.end(), pair); listed != FItems.end()) {
    FItems.erase(listed);
  } else if (Count() == MaxEntries) {
    FItems.erase(FItems.begin());
  }
  FItems.push_back(pair);
  FIndex = Count() - 1;
}

bool TBoardColorHistory::Step(int delta) {
  const int target = FIndex + delta;
  if (target < 0 || target >= Count()) return false;
  FIndex = target;
  return true;
}

std::string TBoardColorHistory::Serialize() const {
  std::string text;
  for (const TBoardColorPair& pair : FItems) {
    if (!text.empty()) text += ';';
    text += ColorPairText(pair);
  }
  return text;
}

bool LoadColorScheme(const std::string& fileName, TBoardColorPair& pair) {
  // A file that cannot be read is told as such, not as a file without colours.
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) {
    // The query may report no error for a folder or a missing file, so a fitting code is chosen
    // for the exception.
    if (!error)
      error = std::make_error_code(std::filesystem::exists(fileName) ? std::errc::is_a_directory
                                                                     : std::errc::no_such_file_or_directory);
    throw std::filesystem::filesystem_error("cannot read the file", fileName, error);
  }
  // This stream only tests that the file opens; otherwise an unreadable file would look like one
  // with missing keys.
  if (!std::ifstream(fileName))
    throw std::filesystem::filesystem_error("cannot read the file", fileName,
                                            std::make_error_code(std::errc::permission_denied));
  const std::string light = ReadIniValue(fileName, ColorSchemeSection, "Light").value_or("");
  const std::string dark = ReadIniValue(fileName, ColorSchemeSection, "Dark").value_or("");
  // A missing key leaves an empty half, so the joined text is too short and the answer is false.
  return ParseColorPairText(light + ":" + dark, pair);
}

void SaveColorScheme(const std::string& fileName, const TBoardColorPair& pair) {
  WriteIniValues(fileName, ColorSchemeSection, {{"Light", ColorText(pair.Light)}, {"Dark", ColorText(pair.Dark)}});
}

TAlphaColor HslToColor(int hue, int saturation, int lightness) {
  const double h = hue / 360.0, s = saturation / 100.0, l = lightness / 100.0;
  double r = l, g = l, b = l;
  if (s > 0) {
    // For hue 0, saturation 100 and lightness 50, q is 1 and p is 0; red takes q, green and blue
    // take p, giving FFFF0000.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    r = HueChannel(p, q, h + 1.0 / 3);
    g = HueChannel(p, q, h);
    b = HueChannel(p, q, h - 1.0 / 3);
  }
  return 0xFF000000u | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

TBoardColorPair SurpriseColors(std::mt19937& random) {
  const int hue = Random(random, 360);
  const int offset = HueOffsets[Random(random, 12)];
  // One draw in three is vivid: saturation is then 30..60 for light and 45..75 for dark, otherwise
  // 8..45 and 22..59. Lightness stays at 84..92 against 28..43, so the squares differ by at least
  // 41 points.
  const bool vivid = Random(random, 3) == 0;
  const int lightSaturation = vivid ? 30 + Random(random, 31) : 8 + Random(random, 38);
  const int darkSaturation = vivid ? 45 + Random(random, 31) : 22 + Random(random, 38);
  const int lightLightness = 84 + Random(random, 9);
  TBoardColorPair pair;
  pair.Light = HslToColor(hue, lightSaturation, lightLightness);
  // The remainder keeps the hue on the circle: 350 with offset 30 gives 20.
  pair.Dark = HslToColor((hue + offset) % 360, darkSaturation, 28 + Random(random, 16));
  return pair;
}
