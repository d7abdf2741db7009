// What the main window uses of the game review: a game read from PGN or FEN
// text (TPGNGame and ClocksFromPGN, declared with the review's PGN), the
// choice among several games, and the review's depth presets (TReviewPreset,
// declared with the review records).
// The review subsystem defines the functions declared here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "U_ChessTypes.h"
#include "U_ReviewPGN.h"
#include "U_ReviewTypes.h"

// The 0-based index of the chosen game, or a negative value to cancel.
using TChooseGame = std::function<int(const std::vector<TPGNGame>& games)>;

// The trimmed text as FEN, else as PGN; Choose picks among several games.
bool ParseGameText(const std::string& text, const TChooseGame& choose, TPGNGame& game, std::string& error);
