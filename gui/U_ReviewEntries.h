// What the main window's review, lesson and export entries compute before a
// window opens: the played game rebuilt as moves, the players' names, whether
// a game is in progress, the texts of their questions and the list of a
// file's games. Plain C++.
#pragma once

#include <string>
#include <vector>

#include "U_ChessTypes.h"
#include "U_ReviewServices.h"
#include "U_TextFiles.h"

// The played game as the review takes it: always from White's move.
struct TReviewRecord {
  TBoard StartBoard{};
  int StartSide = White;
  std::vector<TMove> Moves;
  std::vector<TMoveClock> Clocks;
};

// The history frame's ply count, less the trailing plies whose board is
// not recorded.
int RecordedPlyCount(const std::vector<TBoard>& boards, int plyCount);

// Boards[p] is the position after p plies, MoveTexts[p + 2] the move of ply p
// ("e2e4"). Each move is the first legal one between its squares whose
// result matches the recorded board, so the board decides a promotion's
// piece. The record ends at the first text or board that does not fit.
// False when not one move was rebuilt.
bool BuildReviewRecord(const std::vector<TBoard>& boards, const std::vector<std::string>& moveTexts, int plyCount,
                       const std::vector<TMoveClock>& plyClocks, TReviewRecord& record);

struct TPlayerNames {
  std::string White;
  std::string Black;
};

// The match's names while one runs or, once it has finished, the last one's;
// otherwise "Vessick" for a computer side and "Human" for a person.
TPlayerNames ResolvePlayerNames(const std::string& opponentName, int gameIndex, const std::string& lastOpponentName,
                                int lastGameIndex, bool matchFinished, bool whiteIsComputer, bool blackIsComputer);

// A game with moves in which something still runs: a search, pondering or
// the clock.
bool GameInProgress(int moveNumber, bool busy, bool pondering, bool clockRunning);

std::string MatchRunningText(const std::string& what);
std::string StopGameQuestion(const std::string& what);

// The explanatory text of the game chooser: up to twelve games, then how
// many more there are.
std::string ChooseGameList(const std::vector<TPGNGame>& games);
std::string ChooseGamePrompt(int count);

// "Vessick-yyyymmdd-hhnnss.pgn" for the local time now.
std::string ExportFileName();
// The game's PGN text with "Human" and "Vessick" for its sides.
std::string ExportText(const std::vector<TBoard>& boards, const std::vector<std::string>& moveTexts, int plyCount,
                       bool whiteIsComputer, bool blackIsComputer, const std::string& result);
