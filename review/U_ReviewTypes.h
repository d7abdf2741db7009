// The vocabulary of the game review: the records of a reviewed game, its
// moves and engine lines, the enumerations, the default options and
// thresholds, score bands and small helpers. Plain data and pure functions,
// safe from any thread.
//
// A line's Score is in centipawns for the side to move where the line starts;
// magnitudes of 99000 and more are mates, 85000..98999 tablebase results. An
// expected score is a percentage (0..100) of the game's points.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "U_ChessTypes.h"

enum TMoveClass : uint8_t {
  mcUnclassified,
  mcBook,
  mcForced,
  mcBrilliant,
  mcGreat,
  mcBest,
  mcExcellent,
  mcGood,
  mcInaccuracy,
  mcMistake,
  mcBlunder,
};
constexpr int MoveClassCount = mcBlunder + 1;

inline constexpr std::array<std::string_view, MoveClassCount> MoveClassTitles = {
    "", "Book", "Forced", "Brilliant", "Great", "Best", "Excellent", "Good", "Inaccuracy", "Mistake", "Blunder",
};
// The PGN annotation glyph of each class, 0 for none.
inline constexpr std::array<int, MoveClassCount> MoveClassNAG = {0, 0, 0, 3, 1, 0, 0, 0, 6, 2, 4};

enum TMoveFlag : uint8_t { mfMissedWin, mfMissedMate, mfSlowerMate, mfAllowsMate, mfWorsensLost };

// A set of TMoveFlag: bit n for the n-th value.
struct TMoveFlags {
  uint8_t Bits = 0;

  constexpr bool Contains(TMoveFlag flag) const { return (Bits >> flag) & 1; }
  constexpr void Include(TMoveFlag flag) { Bits = static_cast<uint8_t>(Bits | (1u << flag)); }
  constexpr bool Empty() const { return Bits == 0; }
  friend constexpr bool operator==(TMoveFlags a, TMoveFlags b) { return a.Bits == b.Bits; }
};

enum TReviewScoreBand : uint8_t { sbEvaluation, sbTablebaseWin, sbTablebaseLoss, sbMateFor, sbMateAgainst };

enum TReviewKeyKind : uint8_t {
  kkSwing,         // a move that lost much
  kkTurningPoint,  // from here on the final leader kept the lead
  kkMissedChance,  // a win was missed
};

// Only the node budget per position differs between presets.
enum TReviewPreset : uint8_t { rpQuick, rpStandard, rpDeep };

// The lead of a reply that has no rival worth the name.
inline constexpr int32_t DecisiveReplyLead = 100000;

// The clock of a move whose time is not known.
inline constexpr TMoveClock UnknownClock{false, -1, -1};

// One engine line from a position.
struct TReviewLine {
  TMove Move{};        // the first move of the line
  int32_t Score = 0;   // centipawns for the side to move at the line's start
  float Expected = 0;  // expected score in percent for that side
  int32_t Depth = 0;   // completed depth; 1 for a move that ends the game
  int64_t Nodes = 0;
  std::vector<TMove> PV;   // starts with Move: the engine's line, then the quiet extension
  int32_t QuietPlies = 0;  // moves appended after the engine's line
  bool FromTablebase = false;
  bool Valid = false;
};

// One move of the reviewed game.
struct TReviewMove {
  int32_t Ply = 0;  // index in the game's move list
  int8_t Side = White;
  int32_t StartNumber = 1;  // full-move number of the game's start position
  TMove Move{};
  std::string SAN;
  TBoard Before{};
  TBoard After{};
  int32_t LegalMoveCount = 0;
  bool InCheckBefore = false;
  bool IsCapture = false;
  bool IsRecapture = false;
  bool InBook = false;
  std::string OpeningName;
  std::vector<TReviewLine> Best;  // highest Score first
  TReviewLine Played;
  float Loss = 0;  // expected score given away, percentage points
  TMoveClass Classification = mcUnclassified;
  TMoveFlags Flags;
  TMoveClock Clock = UnknownClock;
  std::string ClassEvidence;  // why a move is Brilliant or Great
  int32_t ClassDeficit = 0;   // Brilliant: largest deficit in pawns along the best line
  int32_t ClassHeld = 0;      // Brilliant: plies the deficit lasted at the line's end
  int32_t BestMateMoves = 0;
  int32_t PlayedMateMoves = 0;
  int32_t AllowedMateMoves = 0;
  int32_t WorsenedPawns = 0;
  bool Analysed = false;
  // The mover's expected score of the position after the move as the next
  // move's search found it, a search of that very position with the whole
  // budget; negative when there is none. Derived from the next move's lines
  // whenever the game is summarised, never stored.
  float NextSearchExpected = -1;
  // That search's score in centipawns for the mover, valid with
  // NextSearchExpected, and its first move, the reply it finds best (no move
  // when there is no such search).
  int32_t NextSearchScore = 0;
  TMove NextSearchBest = NoMove;
  // How far that reply stands above the search's next best reply, in
  // centipawns for the side replying; DecisiveReplyLead where there is no
  // other reply or the next best is decided against that side.
  int32_t NextSearchLead = 0;
};

struct TReviewKeyMoment {
  TReviewKeyKind Kind = kkSwing;
  int32_t Ply = 0;  // index into the game's Moves
  int8_t Side = White;
  float Swing = 0;  // percentage points
  std::string Note;
};

struct TReviewPlayerSummary {
  int8_t Side = White;
  std::array<int32_t, MoveClassCount> Counts{};
  int32_t MissedWins = 0;
  int32_t MissedMates = 0;
  int32_t ScoredMoves = 0;
  float AverageLoss = 0;
  float Accuracy = 0;
};

struct TReviewGame {
  TBoard StartBoard{};
  int8_t StartSide = ::White;  // the member White below hides the side
  int32_t StartNumber = 1;
  std::vector<TReviewMove> Moves;
  TReviewPlayerSummary White{1};
  TReviewPlayerSummary Black{-1};
  std::vector<TReviewKeyMoment> KeyMoments;  // swings, then the turning point, then missed chances
  std::vector<TReviewLine> StartLines;       // only for a game without moves
  std::string Signature;
  bool Complete = false;
};

struct TReviewOptions {
  TReviewPreset Preset = rpStandard;
  int64_t NodesPerPosition = 0;  // 0 or less: the preset's budget
  int32_t MultiPV = 3;
  bool Reproducible = true;  // clear the engine's memory before the game
  bool Backwards = true;     // analyse the last move first
  int32_t MaxPVPlies = 12;
};

// Losses and expected scores in percentage points; *Cp fields in centipawns.
struct TReviewThresholds {
  float BestLoss = 0.5f;
  float ExcellentLoss = 2.0f;
  float GoodLoss = 5.0f;
  float InaccuracyLoss = 10.0f;
  float MistakeLoss = 15.0f;
  float BrilliantMaxLoss = 1.0f;
  float BrilliantMinExpected = 45.0f;
  int32_t BrilliantSacrificePawns = 2;
  int32_t BrilliantSacrificePlies = 2;
  float GreatAlternativeLoss = 10.0f;
  int32_t GreatMinLegalMoves = 3;
  int32_t GreatMinLegalMovesInCheck = 4;
  float MissedWinBest = 80.0f;
  float MissedWinPlayed = 65.0f;
  int32_t LostGoodCp = 150;
  int32_t LostMistakeCp = 300;
  int32_t LostBlunderCp = 500;
  int32_t LostFloorScore = -1000;
  float AccuracyScale = 103.17f;
  float AccuracyDecay = 0.04354f;
  float KeyMomentSwing = 10.0f;
  int32_t MaxKeyMoments = 5;
};

TReviewThresholds DefaultThresholds();
// Nodes per position: 30000, 120000, 600000.
int64_t PresetNodes(TReviewPreset preset);
// The options' nodes per position: NodesPerPosition, or the preset's when that is 0 or less.
int64_t ReviewNodes(const TReviewOptions& options);
TReviewOptions DefaultReviewOptions(TReviewPreset preset);

TReviewScoreBand ScoreBand(int32_t score);
// Plies to mate (99998 is a mate in one ply), -1 for a score that is no mate.
int32_t MatePlies(int32_t score);
int32_t BoardMaterialIndex(const TBoard& board);
// 100 or 0 for mates and tablebase results, else the model at the board's material.
float ScoreExpectedPercent(int32_t score, const TBoard& board);

// The mover's expected score that the assessment of the position after the
// move speaks from: NextSearchExpected where there is one and the played
// line's score is an evaluation, else the played line's Expected.
float AssessedExpected(const TReviewMove& move);

// The full-move number of the move.
int32_t MoveNumberOf(const TReviewMove& move);
// Plies counted from White's first move of the game (0).
int32_t AbsolutePly(const TReviewMove& move);
bool BlackMovesFirst(const std::vector<TReviewMove>& moves);

bool IsNoMove(const TMove& move);
// From, to and the piece on the target after the move; the fourth byte is ignored.
bool SameMove(const TMove& a, const TMove& b);

// The moves of the line that its search found: the principal variation
// without the moves appended to reach a quiet position, which other, smaller
// searches chose. A line shown with its score is shown this far.
std::vector<TMove> SearchedMoves(const TReviewLine& line);

// Round to the nearest integer, halves to the even neighbour.
int32_t RoundHalfEven(double value);
