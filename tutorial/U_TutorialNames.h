// The course files' names of the model's enumerations, matched exactly (case
// included). Each table lists the values in declaration order.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "U_TutorialTypes.h"

inline constexpr std::array<std::string_view, 9> StepKindNames = {
    "explain", "demo", "selectSquares", "collect", "setup", "findMove", "sequence", "playOut", "quiz"};
inline constexpr std::array<std::string_view, 7> OverlayKindNames = {"highlight", "arrow", "line", "star",
                                                                     "badge",     "label", "box"};
inline constexpr std::array<std::string_view, 6> OverlayStyleNames = {"hint",   "good",  "danger",
                                                                      "target", "motif", "lastMove"};
inline constexpr std::array<std::string_view, 2> SelectModeNames = {"all", "any"};
// eaNone has no name of its own.
inline constexpr std::array<std::string_view, 3> EngineAcceptNames = {"", "mateIn", "withinCp"};
inline constexpr std::array<std::string_view, 7> PlayOutGoalNames = {
    "checkmate", "promote", "reachSquare", "drawHeld", "winMaterial", "survive", "fullGame"};
inline constexpr std::array<std::string_view, 3> OpponentNames = {"best", "gentle", "adaptive"};

// The value whose name is Name, or -1; an empty name is never found.
inline int FindName(std::span<const std::string_view> names, std::string_view name) {
  if (name.empty()) return -1;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}
