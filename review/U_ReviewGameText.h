// Games as the review takes them in and gives them out: one game out of a
// pasted or loaded FEN or PGN text, the choice among several games, the
// result and start-position tags derived from a reviewed game, and the game
// files read and written. Plain C++; the windows show what these answer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "U_ReviewPGN.h"
#include "U_ReviewTypes.h"

// The 0-based index of the chosen game, or a negative value to cancel. The
// games it is shown hold their tags only: their moves are not read yet.
using TChooseGame = std::function<int(const std::vector<TPGNGame>& games)>;

// The trimmed text as FEN (StartNumber from its sixth field), else as PGN;
// Choose picks among two or more games by their tags, and only the chosen
// game's moves are read. False with an empty Error for a cancelled choice (a
// negative index, or one past the last game), False with the reason for a
// text that holds no game or a chosen game that cannot be read.
bool ParseGameText(const std::string& text, const TChooseGame& choose, TPGNGame& game, std::string& error);

// "1-0" or "0-1" when the last move mates, "1/2-1/2" when it stalemates,
// otherwise "*".
std::string ResultFromPosition(const TReviewGame& game);
// Sets SetUpFEN when the game does not start from the standard position with
// move number 1 (castling, en passant and the halfmove clock count).
void StartFENTag(const TReviewGame& game, TPGNTags& tags);
// The tags a saved review carries: the given names in place of White and
// Black when not empty, "?" and "????.??.??" for missing values, the result
// of the final position for a missing or "*" result, and the start position.
TPGNTags SaveTagsFor(TPGNTags tags, const std::string& whiteName, const std::string& blackName,
                     const TReviewGame& game);

// "The text holds 3 games. Which one (1 to 3)?"
std::string GameChoicePrompt(int count);
// The typed answer, trimmed, as a game number 1..Count: its 0-based index,
// else -1.
int GameChoiceFromAnswer(const std::string& answer, int count);

// Removes "analysis-board.pgn" from the settings folder; failures are ignored.
void DeleteAnalysisBoardFile();
// The file's text decoded to UTF-8; False with a message naming the file.
bool ReadGameFile(const std::string& fileName, std::string& text, std::string& error);
// The PGN with a byte-order mark, written whole or not at all; False with a
// message naming the file.
bool WriteAnnotatedPGN(const std::string& fileName, const std::string& pgn, std::string& error);
