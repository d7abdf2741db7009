// Commentary on a reviewed move: the facts collected about it (what it wins,
// what it allows, what changes on the board) with their weights, and the
// small helpers fact collection relies on. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "U_ChessTypes.h"
#include "U_ReviewFeatures.h"
#include "U_ReviewLanguage.h"
#include "U_ReviewTypes.h"
#include "U_TutorialTypes.h"

// The reader level: one or two facts in plain words; up to three with the
// better line; up to three with symbols, lines and numbers.
enum TCommentTier : uint8_t { ctNovice, ctIntermediate, ctAdvanced };

// What one fact says. The order keys the template table, the tier weights
// and the narrative ranks.
enum TFactKind : uint8_t {
  fkCapture,
  fkRecapture,
  fkWinsMaterial,
  fkEvenTrade,
  fkUnevenTrade,
  fkPromotes,
  fkCheck,
  fkCheckmate,
  fkStalemate,
  fkDraw,
  fkForcesMate,
  fkSlowerMate,
  fkRefutationWinsMaterial,
  fkRefutationMates,
  fkRefutationMotif,  // never produced
  fkRefutationHolds,
  fkBetterMove,
  fkMissedWin,
  fkMissedMate,
  fkMotifCreated,
  fkMotifAllowed,
  fkHangingLeft,
  fkMateThreatCreated,
  fkMateThreatAllowed,
  fkOpeningName,
  fkCastled,
  fkKingInCentre,
  fkDevelops,
  fkEarlyQueen,
  fkSamePieceTwice,  // never produced
  fkPassedPawnMade,
  fkIsolatedPawnMade,
  fkDoubledPawnMade,
  fkBishopPairGiven,
  fkRookOpenFile,
  fkRookSeventh,
  fkKnightOutpost,
  fkPieceLowMobility,
  fkDefends,
  fkAttacks,
  fkEscapes,
  fkCentrePawn,
  fkOpensLine,
  fkPassedPawnAdvances,
  fkShelterBroken,
  fkOpenFileTowardKing,
  fkAttackersNearKing,
  fkKingActivated,
  fkPassedPawnRace,
  fkUnstoppablePawn,
  fkOppositionHeld,
  fkTablebaseVerdict,
  fkAssessment,
};
constexpr int FactKindCount = fkAssessment + 1;

struct TFact {
  TFactKind Kind = fkCapture;
  int8_t Side = 0;           // the side the fact is about
  std::vector<int> Squares;  // the first is {sq}, the second {sq2}
  int8_t Piece = 0;          // kinds 1..6, the colour is Side's business
  int8_t Piece2 = 0;
  int Variant = 0;         // which wording of the kind applies
  bool HasBoards = false;  // the material text comes from FromBoard to ToBoard
  TBoard FromBoard{};
  TBoard ToBoard{};
  int Number = 0;
  int Number2 = 0;
  float Impact = 0;  // importance in expected-score points
  bool CausedByMove = false;
  bool FromSearch = false;
  TMotif Motif;
  bool HasMotif = false;
  std::string SAN;     // the better move, the reply, the capture; the opening's name
  float Salience = 0;  // set when the facts are ordered for a tier
};

struct TCommentaryOptions {
  TCommentTier Tier = ctIntermediate;
  TLanguage Language = lgEnglish;
  bool SpoilerFree = false;  // hide the better move and the best line
  int MaxLinePlies = 6;
};

TCommentaryOptions DefaultCommentaryOptions();
int FactsPerComment(TCommentTier tier, TMoveClass moveClass);
TFact NewFact(TFactKind kind, int side);
TFactKind MotifFactKind(const TMotif& motif, bool created);
bool MotifWorthMentioning(const TMotif& motif);
// The motifs of the move and, for a costly analysed move, the verified
// winning motifs of the reply (Ply 1).
std::vector<TMotif> MotifsForMove(const TReviewMove& move);
const TSideFeatures& SideFeaturesOf(const TPositionFeatures& features, int side);
bool ContainsSquare(const std::vector<int>& squares, int square);
std::vector<int> SquaresAdded(const std::vector<int>& before, const std::vector<int>& after);
// As SquaresAdded, leaving out the move's target when its origin was listed.
std::vector<int> SquaresGained(const std::vector<int>& before, const std::vector<int>& after, const TMove& move);
int CapturedValue(const TReviewMove& move);
// Follows Line from First for four plies, then only while it captures, at
// most ten plies, stopping before a move that is not legal.
TBoard PlayOutLine(const TBoard& board, int side, const std::vector<TMove>& line, int first);
// Gainer's material gain from Start along Line, followed from First on Board
// (Side to move there) eight plies deep, on through its captures, and on
// while the other side could take something back by captures, at most
// fourteen plies; End is the board reached. The gain is settled, and the
// answer True, only when the other side can take nothing back there by
// captures, whoever is to move.
bool SettledLineGain(const TBoard& start, const TBoard& board, int side, const std::vector<TMove>& line, int first,
                     int gainer, int& gain, TBoard& end);
// The opponent's material gain along the played line from the reply on,
// measured from the board before the move.
int ReplyLineGain(const TReviewMove& move, TBoard& endBoard);
bool OpenedLineSquare(const TReviewMove& move, int& square);
bool DefendedSquare(const TReviewMove& move, int& square);

// The comment names a better move: the move is analysed and not in book, its
// first best line starts with another move, and it lost at least 5 points,
// allowed a mate or made a lost position worse.
bool NamesBetterMove(const TReviewMove& move);
// The side whose material gain the facts about the move state (a material
// won, a trade won, a motif's gain, a reply's gain); 0 when they state none.
int MaterialClaimant(const TReviewMove& move);

// The facts about the move, in the order they were found. FeaturesBefore is
// of Before with the mover to move, FeaturesAfter of After with the opponent
// to move.
std::vector<TFact> CollectFacts(const TReviewMove& move, const TPositionFeatures& featuresBefore,
                                const TPositionFeatures& featuresAfter, const std::vector<TMotif>& motifs);

// ---------------------------------------------------------------------------
// Rendering: weighing the facts for a tier, choosing and ordering a few, and
// wording them with the engine's lines.

float TierWeight(TFactKind kind, TCommentTier tier);
int NarrativeRank(const TFact& fact);
float FactSalience(const TFact& fact, TCommentTier tier);
// Highest salience first; equal saliences keep their order.
std::vector<TFact> SortFactsBySalience(const std::vector<TFact>& facts, TCommentTier tier);
std::vector<std::string> LookupTemplates(TFactKind kind, TLanguage language, bool novice, int variant);
std::string MotifName(TLanguage language, TMotifKind kind);
// "the knight on f6"; in French "le cavalier en f6", with Form's article.
std::string ParticipantPhrase(const TMotif& motif, int index, TLanguage language = lgEnglish,
                              TPieceNounForm form = pnDefinite);
std::string JoinList(const TMotif& motif, int first, TLanguage language = lgEnglish);
// The motif's pieces named where they stand, and with WithGain what it wins.
std::string MotifSentence(const TMotif& motif, bool withGain, TLanguage language = lgEnglish);
std::string LineLabel(TLanguage language, bool best);
std::string SideName(TLanguage language, int side);
// A White-side score: "+0.35", "-1.20", "#3", "#-3", "+win", "-loss".
std::string EvalText(int score);
std::string WDLText(int score, const TBoard& board, TLanguage language);
// The line from Board with move numbers, White's numbers followed by
// WhiteMark and a first Black move's by BlackMark; it ends before a no-move
// or a move that is not legal there.
std::string NumberedMoves(const TBoard& board, int side, const std::vector<TMove>& line, int maxPlies,
                          TLanguage language, int moveNumber, std::string_view whiteMark, std::string_view blackMark);
// "12.Nf3 Nc6 13.Bb5", at most MaxPlies moves.
std::string LineSAN(const TBoard& board, int side, const std::vector<TMove>& line, int maxPlies, TLanguage language,
                    int moveNumber);
std::string MoveSAN(const TReviewMove& move);
std::vector<TTemplateValue> RenderFact(const TReviewMove& move, const TFact& fact, const TCommentaryOptions& options);
std::string FinishSentence(const std::string& sentence, const std::string& prefix);
bool HasFactKind(const std::vector<TFact>& facts, TFactKind kind);
// One sentence of a comment with the fact it words.
struct TSpokenFact {
  TFact Fact;
  std::string Sentence;
};
// The sentences of the comment in their order, each with its fact.
std::vector<TSpokenFact> SpokenFacts(const TReviewMove& move, const std::vector<TFact>& facts,
                                     const TCommentaryOptions& options);
void ComposeComment(const TReviewMove& move, const std::vector<TFact>& facts, const TCommentaryOptions& options,
                    std::vector<std::string>& sentences, std::vector<std::string>& extras);
std::string RenderCommentary(const TReviewMove& move, const std::vector<TFact>& facts,
                             const TCommentaryOptions& options);
// Features, motifs (those given, else MotifsForMove), facts and text.
std::string CommentaryForMove(const TReviewMove& move, const std::vector<TMotif>& motifs,
                              const TCommentaryOptions& options);
