// PGN for the review: games read from a text that may hold several (moves
// replayed from SAN, comments kept, clocks read from them), and a reviewed
// game written as annotated PGN with class glyphs, commentary, evaluations,
// clocks and the engine's better line.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "U_ChessTypes.h"
#include "U_ReviewAnalysis.h"
#include "U_ReviewCommentary.h"
#include "U_ReviewTypes.h"

struct TPGNTags {
  std::string Event;
  std::string Site;
  std::string Date;
  std::string Round;
  std::string White;
  std::string Black;
  std::string Outcome;              // the Result tag
  std::string SetUpFEN;             // the FEN tag, empty for the normal start
  std::vector<std::string> Others;  // whole lines of any other tag, written back as they are
};

// One game read from PGN or FEN text.
struct TPGNGame {
  TPGNTags Tags;
  TBoard StartBoard{};
  int StartSide = White;
  int StartNumber = 1;
  std::vector<TMove> Moves;
  std::vector<std::string> Comments;  // one per move: its comments joined by single spaces
};

struct TPGNExportOptions {
  TCommentaryOptions Commentary;
  bool CommentEveryMove = false;
  float VariationFromLoss = 5.0f;  // a move losing this much gets the better line; 0 or less: never
  int VariationPlies = 6;
  bool WriteEvalTags = true;
};

// Today's date comes from Now, local time.
TPGNTags DefaultPGNTags(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
TPGNExportOptions DefaultPGNExportOptions();

std::string ExportAnnotatedPGN(const TReviewGame& game, const TPGNTags& tags, const TPGNExportOptions& options);

// The text of each game in a PGN text, in order: a game starts at its tag
// section, and moves before the first tag section are a game of their own.
// Lines beginning with "%" are left out.
std::vector<std::string> SplitPGNGames(std::string_view text);
// The tags of one game's text, its moves left unread.
TPGNTags ReadPGNTags(std::string_view text);
// The games that parse go to Games; the answer holds the error of each game
// that did not, in order, and Failed their number.
std::vector<std::string> ParsePGNText(std::string_view text, std::vector<TPGNGame>& games, int& failed);
bool ParsePGNGame(std::string_view text, TPGNGame& game, std::string& error);
std::vector<TMoveClock> ClocksFromPGN(const TPGNGame& game);
// The game as the analysis takes it: start, moves and clocks.
TReviewGameInput ReviewInputFromPGN(const TPGNGame& game);
// "[%clk 0:04:58]" gives the time left, a word such as "2.150s" the time used.
TMoveClock ParseClockComment(std::string_view comment);
// Standard SAN only, with or without check and annotation marks.
bool ParseSANMove(const TBoard& board, int side, std::string_view token, TMove& move);
std::string NormaliseSAN(std::string_view token);

// Building blocks of the export, exposed for their tests.
std::string EvalCommand(const TReviewMove& move);
std::string ClockCommand(int ms);
std::string VariationText(const TReviewMove& move, int plies);
std::string SanitiseComment(std::string_view text);
bool IsTagLine(std::string_view line);
// The value of the named tag, backslash escapes undone; empty when missing.
std::string TagValue(std::string_view header, std::string_view name);
