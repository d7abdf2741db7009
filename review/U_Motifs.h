// Tactical motifs of a move: the detectors, the entry that runs them for one
// move and keeps what the move newly created, the choice of the best motif,
// and the short forced lines that verify a motif really wins something.
// Pure computation on board copies; any thread.
#pragma once

#include <string>
#include <vector>

#include "U_BitboardPosition.h"
#include "U_ChessTypes.h"
#include "U_TutorialTypes.h"

struct TMotifOptions {
  int CapturePlies = 6;           // depth of the capture search inside MoveGain
  int MinGainPawns = 1;           // least gain for a material motif
  int MatePlies = 3;              // depth of the checks-only mate search
  bool IncludePositional = true;  // also motifs that win nothing by force
};

TMotifOptions DefaultMotifOptions();
std::string MotifKindName(TMotifKind kind);

// ---------------------------------------------------------------------------
// Entry and selection

// Empty when Move is no legal move of Side; a promotion with piece byte 0
// matches the first legal promotion (the queen).
std::vector<TMotif> DetectMotifs(const TBoard& board, int side, const TMove& move, const TMotifOptions& options);
// The position motifs of Side already standing on Board.
std::vector<TMotif> StandingMotifs(const TBoard& board, int side, const TMotifOptions& options);
bool SameMotif(const TMotif& a, const TMotif& b);
// The verified motif with the largest gain (then the smallest ply, then the
// first); False and an all-zero motif when there is none.
bool BestVerifiedMotif(const std::vector<TMotif>& motifs, TMotif& motif);
// The squares of the opponent's pieces Side can win by a capture now.
std::vector<int> HangingPiecesOf(const TBoard& board, int side);
std::vector<int> ThreatenedTargets(const TBoard& board, int square);
bool IsRealThreat(const TBoard& board, int attackerSquare, int targetSquare);

class TMotifDetector : public IMotifDetector {
 public:
  TMotifDetector();
  explicit TMotifDetector(const TMotifOptions& options);
  std::vector<TMotif> Detect(const TBoard& board, int side, const TMove& move) override;

 private:
  TMotifOptions FOptions;
};

// ---------------------------------------------------------------------------
// Verification, in pawns

// The most the side to move wins by captures when both sides may stop at any
// time; at least one ply is searched.
int CaptureGain(const TBoard& board, int side, int plies);
int SearchCaptureGain(TPosition& position, int depth, int alpha, int beta);
// Side's material after Move and the opponent's worst reply, with captures
// searched on: 100 for a mate, -100 when a reply mates, 0 after stalemate.
int MoveGain(const TBoard& board, int side, const TMove& move, const TMotifOptions& options);
// Plies of the first mate by checks only that Side forces within Plies, or -1.
int MateIn(const TBoard& board, int side, int plies);
// The moves, the move that led to After counted, of the shortest mate by
// checks only that Side forces within Plies of its opponent's reply at After;
// -1 when there is none.
int MateMovesAfter(const TBoard& after, int side, int plies);

// ---------------------------------------------------------------------------
// Board operations

// Walks from Square in Direction (the TDirection order) up to the edge or the
// first occupied square, which ends Ray and becomes Blocker (-1 for none).
void RayFrom(const TBoard& board, int square, int direction, std::vector<int>& ray, int& blocker);
bool SliderDirections(int piece, int& first, int& last);
bool AttacksSquare(const TBoard& board, int fromSquare, int toSquare);
// Side's pieces attacking Square once Square is emptied: its attackers or its
// defenders.
std::vector<int> GuardsOf(const TBoard& board, int side, int square);
int BestCaptureOn(const TBoard& board, int side, int square);
bool CanBeTakenSafely(const TBoard& board, int square);
int ExchangeGainWithout(const TBoard& board, int side, int fromSquare, int removedSquare, int toSquare);
// With the opponent to move: what Side still wins on Target after every reply.
int GuaranteedCaptureOn(const TBoard& board, int side, int targetSquare);
// Truncates toward zero: 250 gives 2, -90 gives 0.
int CentipawnsToPawns(int centipawns);
TMotif NewMotif(TMotifKind kind, int side, int ply);
TMotifParticipant MakeParticipant(const TBoard& board, int square, TMotifRole role);
void AddParticipant(TMotif& motif, const TBoard& board, int square, TMotifRole role);

// Move-level checks shared by the detectors.
int StaticExchange(const TBoard& board, int side, const TMove& move);
bool IsCheckmated(const TBoard& board, int side);
TBoard AfterMove(const TBoard& board, int side, const TMove& move);

// ---------------------------------------------------------------------------
// Detectors: each appends what it accepts to Motifs

void DetectFork(const TBoard& before, const TBoard& after, int side, const TMove& move, const TMotifOptions& options,
                std::vector<TMotif>& motifs);
void DetectDiscoveredAttack(const TBoard& before, const TBoard& after, int side, const TMove& move,
                            const TMotifOptions& options, std::vector<TMotif>& motifs);
void DetectRemovingTheDefender(const TBoard& before, const TBoard& after, int side, const TMove& move,
                               const TMotifOptions& options, std::vector<TMotif>& motifs);

void DetectPinsAndSkewers(const TBoard& board, int side, const TMotifOptions& options, int ply,
                          std::vector<TMotif>& motifs);
void FindHangingPieces(const TBoard& board, int side, const TMotifOptions& options, int ply,
                       std::vector<TMotif>& motifs);
void DetectOverloadedDefender(const TBoard& board, int side, const TMotifOptions& options, int ply,
                              std::vector<TMotif>& motifs);
void DetectTrappedPieces(const TBoard& board, int side, const TMotifOptions& options, int ply,
                         std::vector<TMotif>& motifs);
void DetectBackRank(const TBoard& board, int side, const TMotifOptions& options, int ply, std::vector<TMotif>& motifs);
void DetectMateThreat(const TBoard& board, int side, const TMotifOptions& options, int ply,
                      std::vector<TMotif>& motifs);
void DetectPromotionThreat(const TBoard& board, int side, const TMotifOptions& options, int ply,
                           std::vector<TMotif>& motifs);
