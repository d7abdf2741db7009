// The user's settings: one ini file, "The_Vessick.ini" with the single
// section "The_Vessick", in the folder "The_Vessick" of the home folder.
// Nothing is kept in memory: every call reads the file afresh, so successive
// writes of different keys all survive. Keys match without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The settings folder, created with any missing parents when it is missing.
// Other files of the program live below it too.
std::string SettingsFolder();
std::string SettingsFileName();

// Reads never fail: a missing file, section or key, or a value that does not
// convert, gives the default.
std::string ReadStringSetting(std::string_view key, std::string_view defaultValue);
int ReadIntegerSetting(std::string_view key, int defaultValue);
// "True"/"False" in any case, or a whole number (0 is false).
bool ReadBoolSetting(std::string_view key, bool defaultValue);

// Each write replaces the file as a whole (a new file renamed over the old
// one), so an interrupted save leaves the previous file intact. Line breaks in
// a string value are dropped, as a value is one line of the file. A file that
// cannot be saved raises std::filesystem::filesystem_error.
void WriteStringSetting(std::string_view key, std::string_view value);
void WriteIntegerSetting(std::string_view key, int value);
void WriteBoolSetting(std::string_view key, bool value);

// Another ini file, read and written by the same rules: a key of Section
// (none when the file, section or key is missing), and keys set in one
// whole-file replacement that raises std::filesystem::filesystem_error.
std::optional<std::string> ReadIniValue(const std::string& fileName, std::string_view section, std::string_view key);
void WriteIniValues(const std::string& fileName, std::string_view section,
                    const std::vector<std::pair<std::string, std::string>>& values);

// A screen area; Right and Bottom lie just past its last pixel, so its width
// is Right - Left.
struct TScreenRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

struct TWindowBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Maximised = false;
};

// The bounds stored under the keys prefix + "Width", "Height", "Left", "Top"
// and "Maximised", fitted into the work area: the size at least the minimum
// and at most the work area, a missing position centred, and the window
// moved back inside the work area when it was saved on a screen that is gone.
TWindowBounds LoadWindowBounds(std::string_view prefix, const TScreenRect& workArea, int minWidth, int minHeight,
                               int defaultWidth, int defaultHeight);

// Always stores Maximised; the size and position only for a window that is
// not maximised, so its normal bounds survive a run spent maximised.
void SaveWindowBounds(std::string_view prefix, const TWindowBounds& bounds);
