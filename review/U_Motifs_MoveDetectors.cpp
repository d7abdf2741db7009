/*
 * Detects the motifs that need both the board before a move and the board after it: forks,
 * discovered attacks and removed defenders. Each detector filters candidates by geometry first,
 * then asks MoveGain what the line really wins and subtracts what the move's own capture accounts
 * for. What passes is appended as verified, at ply 0.
 */
#include <algorithm>
#include <optional>

#include "U_LocalGameRules.h"
#include "U_Motifs.h"
#include "U_ReviewFeatures.h"

namespace {

// The line gain of the move beyond the piece it took, worked out on first use:
// the detectors ask for it only once a candidate has passed its cheap tests.
class TLazyGain {
 public:
  TLazyGain(const TBoard& before, int side, const TMove& move, const TMotifOptions& options)
      : FBefore(before), FSide(side), FMove(move), FOptions(options) {}

  // Returns the whole gain of the line; the callers subtract the capture themselves.
  int LineGain() {
    if (!FValue) FValue = MoveGain(FBefore, FSide, FMove, FOptions);
    return *FValue;
  }

 private:
  // The board and options are held by reference, so the object must not outlive the detector call
  // that made it.
  const TBoard& FBefore;
  int FSide;
  TMove FMove;
  const TMotifOptions& FOptions;
  // Optional, so that a computed gain of 0 is told apart from one not worked out yet.
  std::optional<int> FValue;
};

bool IsSlider(int piece) {
  int first = 0;
  int last = 0;
  return SliderDirections(piece, first, last);
}

}  // namespace

void DetectFork(const TBoard& before, const TBoard& after, int side, const TMove& move, const TMotifOptions& options,
                std::vector<TMotif>& motifs) {
  std::vector<int> targets = ThreatenedTargets(after, move.To);
  // Pawns do not count as fork targets: a knight hitting a rook and a pawn keeps one target and
  // fails the next test.
  std::erase_if(targets, [&](int s) { return PieceKind(after[s]) <= Pawn; });
  if (targets.size() < 2 || CanBeTakenSafely(after, move.To)) return;
  // A move that takes a piece worth 3 in a line winning 5 leaves 2 for the fork itself.
  const int gain = MoveGain(before, side, move, options) - PieceValuePawns(before[move.To]);
  if (gain < options.MinGainPawns) return;
  TMotif motif = NewMotif(mkFork, side, 0);
  AddParticipant(motif, after, move.To, mrAttacker);
  for (const int t : targets) AddParticipant(motif, after, t, mrTarget);
  motif.GainPawns = gain;
  motif.Verified = true;
  motifs.push_back(std::move(motif));
}

void DetectDiscoveredAttack(const TBoard& before, const TBoard& after, int side, const TMove& move,
                            const TMotifOptions& options, std::vector<TMotif>& motifs) {
  const int king = KingSquare(after, -side);
  const bool check = AttacksSquare(after, move.To, king);
  TLazyGain gain(before, side, move, options);
  std::vector<int> ray;
  for (int s = 0; s < 64; ++s) {
    if (s == move.To || after[s] * side <= 0 || !IsSlider(after[s])) continue;
    int first = 0;
    int last = 0;
    SliderDirections(after[s], first, last);
    for (int direction = first; direction <= last; ++direction) {
      int blocker = NoSquare;
      RayFrom(before, s, direction, ray, blocker);
      // Before the move the first piece on the slider's ray must be the one that moves, or nothing
      // is uncovered.
      if (blocker != move.From) continue;
      int target = NoSquare;
      RayFrom(after, s, direction, ray, target);
      // If the moved piece still stands on this line, it is the first piece met, and being Side's
      // own it ends the candidate here.
      if (target == NoSquare || after[target] * side >= 0 || !IsRealThreat(after, s, target)) continue;
      const bool doubleCheck = PieceKind(after[target]) == King && check;
      const int won = gain.LineGain() - PieceValuePawns(before[move.To]);
      // A double check is kept even without material gain; its gain is then raised to 0 below if
      // it was negative.
      if (!doubleCheck && won < options.MinGainPawns) continue;
      TMotif motif = NewMotif(doubleCheck ? mkDoubleCheck : mkDiscoveredAttack, side, 0);
      AddParticipant(motif, after, s, mrAttacker);
      AddParticipant(motif, after, target, mrTarget);
      AddParticipant(motif, after, move.To, mrRevealer);
      motif.Ray = ray;
      motif.GainPawns = std::max(won, 0);
      motif.Verified = true;
      motifs.push_back(std::move(motif));
    }
  }
}

void DetectRemovingTheDefender(const TBoard& before, const TBoard& after, int side, const TMove& move,
                               const TMotifOptions& options, std::vector<TMotif>& motifs) {
  // Only a capture can remove a defender this way, so an empty destination ends the search.
  if (before[move.To] * side >= 0) return;
  TLazyGain gain(before, side, move, options);
  for (int s = 0; s < 64; ++s) {
    if (s == move.To || before[s] * side >= 0 || PieceKind(before[s]) == King) continue;
    const std::vector<int> defenders = GuardsOf(before, -side, s);
    // The captured piece must have been the sole guard; with a second one the target would still
    // be defended.
    if (defenders.size() != 1 || defenders[0] != move.To) continue;
    if (GuardsOf(before, side, s).empty()) continue;
    // Takes off what the capture is worth by itself: an exchange of 330 centipawns counts as 3, so
    // a line winning 5 leaves 2.
    const int capture = std::max(0, CentipawnsToPawns(StaticExchange(before, side, move)));
    const int won = gain.LineGain() - capture;
    // The line may win its material elsewhere, so the target itself must also fall after every
    // reply.
    if (won < options.MinGainPawns || GuaranteedCaptureOn(after, side, s) < options.MinGainPawns) continue;
    TMotif motif = NewMotif(mkRemovingTheDefender, side, 0);
    // Participants are read from the board before the move, where the captured defender still
    // stands.
    AddParticipant(motif, before, move.From, mrAttacker);
    AddParticipant(motif, before, move.To, mrDefender);
    AddParticipant(motif, before, s, mrTarget);
    motif.GainPawns = won;
    motif.Verified = true;
    motifs.push_back(std::move(motif));
  }
}
