// The console's "bench": the engine bench with its positions set up as
// "setboard" sets up a position.
#pragma once

#include <string_view>

#include "U_ConsoleAccess.h"

class TEngine;

// The depth asked for: the text as an integer (9 when it is not one),
// clamped to 1..30.
int BenchDepth(std::string_view args);

// Runs the bench and replies its line, or the number of a position the
// console refused.
void RunBenchCommand(TEngine& engine, std::string_view args, const TConsoleAccess& console);
