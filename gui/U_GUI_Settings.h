// How the main window reads its stored choices: a value that is missing or
// does not parse falls back as listed, never to something unusable.
#pragma once

#include <optional>
#include <string>

#include "U_BoardRender.h"

// A custom board colour as the program writes it: exactly eight hexadecimal
// digits AARRGGBB. Anything else: nothing (the current colour stays).
std::optional<TAlphaColor> ParseColourSetting(const std::string& text);
// The same colour as it is written.
std::string ColourSettingText(TAlphaColor colour);
// The stored board style: 1..4 as they are, any other value Wooden (0).
int BoardStyleFromSetting(int stored);
// The stored piece set: 1..7 as they are; anything else nothing (the set in
// force stays).
std::optional<int> PieceSetFromSetting(int stored);
