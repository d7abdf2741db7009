// The program's command-line arguments, without the program name. The entry
// routine sets them once; every engine construction reads them, and tests
// replace them to construct engines under other switches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

void SetCommandLineArguments(int argc, const char* const* argv);
void SetCommandLineArguments(std::vector<std::string> arguments);

// A copy, so that a reader never sees a list being replaced.
std::vector<std::string> CommandLineArguments();

// Switches are compared without regard to the case of ASCII letters.
bool SameTextAscii(std::string_view a, std::string_view b);
bool StartsWithTextAscii(std::string_view text, std::string_view prefix);
