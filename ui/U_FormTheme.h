// The colour palette of the current board style and the button theme drawn
// from it.
#pragma once

#include <cstdint>

class QObject;
class QWidget;

// A colour as 32-bit $AARRGGBB.
using TAlphaColor = std::uint32_t;

// The board styles the windows are drawn in, numbered as they are stored.
inline constexpr int WoodenBoardStyle = 0;
inline constexpr int BlueBoardStyle = 1;
inline constexpr int MarbleBoardStyle = 2;
inline constexpr int CustomColoursBoardStyle = 3;
inline constexpr int PenBoardStyle = 4;
inline constexpr int BoardStyleCount = 5;

struct TBoardPalette {
  TAlphaColor Cream;         // button backgrounds, lesson cards
  TAlphaColor LightPanel;    // White's clock panel
  TAlphaColor DarkPanel;     // Black's clock panel, the history and tutorial panels
  TAlphaColor ActiveWhite;   // White's clock text while White is to move
  TAlphaColor ActiveBlack;   // Black's clock text while Black is to move
  TAlphaColor TitleOnLight;  // title on White's panel
  TAlphaColor TitleOnDark;   // title on Black's panel
  bool operator==(const TBoardPalette&) const = default;
};

inline constexpr TBoardPalette WoodPalette{0xFFEDE9E0, 0xFFF4F1EA, 0xFF1C1C1C, 0xFF8A6A50,
                                           0xFFB49988, 0xFF8A8A8A, 0xFF9A9A9A};
inline constexpr TBoardPalette BluePalette{0xFFE2E7ED, 0xFFE8ECF1, 0xFF151A21, 0xFF516782,
                                           0xFFA0AFC0, 0xFF8A94A0, 0xFF9AA4B0};
inline constexpr TBoardPalette MarblePalette{0xFFECEBE6, 0xFFF3F2EE, 0xFF1E1E1C, 0xFF74706A,
                                             0xFFB2ADA6, 0xFF8A8880, 0xFF9A988F};

// The palette of the board style in force; the wood palette until a style is chosen.
extern TBoardPalette BoardPalette;

// The blue, marble and ballpoint pen styles (the pen's derived from its paper
// and ink) have palettes of their own; anything else is wood. Custom colours reach the palette through DerivePalette.
void SelectPalette(int style);

// The palette of a board of these two square colours.
void DerivePalette(TAlphaColor light, TAlphaColor dark);

// A channel moved Percent toward white (positive) or toward black (negative).
std::uint8_t TintChannel(int percent, int channel);

// TintChannel on red, green and blue; alpha 255.
TAlphaColor TintColor(TAlphaColor color, int percent);

// Whether the form's style is a dark one: its window colour has a luminance
// below 128. No form: not dark.
bool IsDarkStyle(const QWidget* form);

// Gives the push and tool buttons below styleRoot a background of the
// palette's cream with rounded corners, dimmed to half while pressed. Each
// call replaces the rule of the previous one.
void RestyleButtonStyle(QWidget* styleRoot);

// Every push and tool button in root and below it gets the hand cursor and
// takes up the current button style again.
void RestyleButtons(QObject* root);

// Restyles the buttons of every window just before it is shown. Needs the
// application object; later calls do nothing.
void InitFormTheme();
