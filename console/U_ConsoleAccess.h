// What the bench, the tuner and the self-play generator use of the console
// game: its line writer and its position set-up.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct TConsoleAccess {
  // One protocol line on standard output.
  std::function<void(std::string_view line)> Reply;
  // Sets up a position as "setboard" does; False, changing nothing, when the
  // FEN is refused.
  std::function<bool(const std::string& fen)> SetUpPosition;
};
