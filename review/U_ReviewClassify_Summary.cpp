/*
 * Turns classified moves into results for the whole game: what the next search said about each
 * move, a summary for each player and the list of key moments. SummariseGame runs these steps and
 * rebuilds the list as swings, then the turning point, then missed chances. It relies on Loss,
 * Classification and Flags being current, which is why ReclassifyGame classifies every move first.
 * Expected scores are kept from the mover's side and turned where White's or the previous mover's
 * view is needed.
 */
#include <algorithm>
#include <cmath>

#include "U_ReviewClassify.h"

namespace {

// Two swings within 0.0001 of the smaller magnitude (and at least within
// 0.0001) count as equal and keep game order. This tolerance is no strict
// weak ordering, so the swings are sorted by a stable insertion sort.
bool SwingsEqual(float a, float b) {
  // For swings of 20 and 20.001 the tolerance is 0.002, so they count as equal and the earlier ply
  // goes first.
  const float tolerance = std::max(0.0001f, 0.0001f * std::min(std::fabs(a), std::fabs(b)));
  return std::fabs(a - b) <= tolerance;
}

bool SwingComesFirst(const TReviewKeyMoment& a, const TReviewKeyMoment& b) {
  if (!SwingsEqual(a.Swing, b.Swing)) return a.Swing > b.Swing;
  return a.Ply < b.Ply;
}

// Each step compares one moment with its left neighbour and stops at index 0, so even an
// inconsistent ordering cannot lead it out of bounds.
void SortSwings(std::vector<TReviewKeyMoment>& swings) {
  for (size_t i = 1; i < swings.size(); ++i) {
    TReviewKeyMoment moment = std::move(swings[i]);
    size_t j = i;
    for (; j > 0 && SwingComesFirst(moment, swings[j - 1]); --j) swings[j] = std::move(swings[j - 1]);
    swings[j] = std::move(moment);
  }
}

void AppendSwings(TReviewGame& game, const TReviewThresholds& thresholds) {
  std::vector<TReviewKeyMoment> swings;
  for (size_t i = 0; i < game.Moves.size(); ++i) {
    const TReviewMove& move = game.Moves[i];
    if (!IsScoredMove(move) || move.Loss < thresholds.KeyMomentSwing) continue;
    swings.push_back(
        {kkSwing, static_cast<int32_t>(i), move.Side, move.Loss, std::string(MoveClassTitles[move.Classification])});
  }
  SortSwings(swings);
  // A negative limit is raised to 0 before the cast, which would otherwise make it huge. The limit
  // covers swings only; turning point and missed chances are added on top.
  const size_t kept = std::min(swings.size(), static_cast<size_t>(std::max(0, thresholds.MaxKeyMoments)));
  game.KeyMoments.insert(game.KeyMoments.end(), swings.begin(), swings.begin() + kept);
}

// From 45 to 55 nobody holds the lead. A leader of 0 would be read as Black, so the caller leaves
// before that.
bool LeadHolds(int leader, float whiteExpected) { return leader > 0 ? whiteExpected > 55 : whiteExpected < 45; }

// The earliest move of the final run in which the final leader held the
// lead, when the lead was not held from the first scored move. Book and
// forced moves are passed over: they take no lead, they follow the book or
// the rules.
void AppendTurningPoint(TReviewGame& game) {
  int32_t last = -1;
  const int leader = FinalLeader(game, last);
  if (leader == 0) return;
  int32_t remembered = -1;
  bool broken = false;
  // Walks back from the last analysed move. With White leading and White's scores 50, 40, 60, 70,
  // it remembers 70, then 60, and breaks at 40, so the move with 60 is the turning point and its
  // swing is 2 * (60 - 50) = 20.
  for (int32_t i = last; i >= 0 && !broken; --i) {
    const TReviewMove& move = game.Moves[i];
    if (!IsScoredMove(move)) continue;
    if (LeadHolds(leader, WhiteExpected(move)))
      remembered = i;
    else
      broken = true;
  }
  // Without a break the lead was held all along; without a remembered move the last scored move
  // did not hold it. Neither has a turning point.
  if (!broken || remembered < 0) return;
  const float swing = 2 * std::fabs(WhiteExpected(game.Moves[remembered]) - 50);
  game.KeyMoments.push_back({kkTurningPoint, remembered, static_cast<int8_t>(leader), swing,
                             leader > 0 ? "White took the lead for good" : "Black took the lead for good"});
}

void AppendMissedChances(TReviewGame& game) {
  for (size_t i = 0; i < game.Moves.size(); ++i) {
    const TReviewMove& move = game.Moves[i];
    // A move with a large loss can appear here and among the swings too.
    if (move.Flags.Contains(mfMissedWin))
      game.KeyMoments.push_back({kkMissedChance, static_cast<int32_t>(i), move.Side, move.Loss, "a win was there"});
  }
}

}  // namespace

float MoveAccuracy(float loss, const TReviewThresholds& thresholds) {
  const float scale = thresholds.AccuracyScale;
  // At loss 0 the exponential is 1 and the result is scale - (scale - 100) = 100, whatever the
  // scale. For large losses the curve may drop below 0, hence the clamp.
  const float curve = scale * std::exp(-thresholds.AccuracyDecay * std::max(0.0f, loss)) - (scale - 100);
  return std::min(100.0f, std::max(0.0f, curve));
}

float WhiteExpected(const TReviewMove& move) {
  if (!move.Played.Valid) return 50;
  // A Black move with Expected 30 means 70 for White.
  return move.Side < 0 ? 100 - move.Played.Expected : move.Played.Expected;
}

// Forced moves are known only by their class, so this answer is right only after ClassifyMove has
// run.
bool IsScoredMove(const TReviewMove& move) { return move.Analysed && !move.InBook && move.Classification != mcForced; }

TReviewPlayerSummary PlayerSummary(const TReviewGame& game, int side, const TReviewThresholds& thresholds) {
  TReviewPlayerSummary summary;
  summary.Side = static_cast<int8_t>(side);
  double lossSum = 0, accuracySum = 0;
  for (const TReviewMove& move : game.Moves) {
    if (move.Side != side) continue;
    // Counts take in book, forced and unanalysed moves as well, so their total can exceed
    // ScoredMoves, which alone divides the averages.
    summary.Counts[move.Classification]++;
    if (move.Flags.Contains(mfMissedWin)) summary.MissedWins++;
    if (move.Flags.Contains(mfMissedMate)) summary.MissedMates++;
    if (!IsScoredMove(move)) continue;
    summary.ScoredMoves++;
    lossSum += move.Loss;
    accuracySum += MoveAccuracy(move.Loss, thresholds);
  }
  // With no scored move the averages keep their initial values and a division by zero is avoided.
  if (summary.ScoredMoves > 0) {
    summary.AverageLoss = static_cast<float>(lossSum / summary.ScoredMoves);
    summary.Accuracy = static_cast<float>(accuracySum / summary.ScoredMoves);
  }
  return summary;
}

int FinalLeader(const TReviewGame& game, int32_t& index) {
  index = -1;
  for (int32_t i = static_cast<int32_t>(game.Moves.size()) - 1; i >= 0; --i) {
    if (!game.Moves[i].Analysed) continue;
    index = i;
    const float expected = WhiteExpected(game.Moves[i]);
    // The last analysed move decides alone: at exactly 50 the answer is 0 and earlier moves are
    // not consulted. Book and forced moves count here.
    return expected > 50 ? 1 : expected < 50 ? -1 : 0;
  }
  return 0;
}

namespace {

// How far the first of a position's lines stands above the second.
int32_t FirstLineLead(const std::vector<TReviewLine>& lines) {
  // The caller has made sure that the first line exists and is valid. A lone valid line has no
  // rival and gets the decisive lead.
  if (lines.size() < 2 || !lines[1].Valid) return DecisiveReplyLead;
  const int32_t first = lines[0].Score;
  const int32_t second = lines[1].Score;
  if (ScoreBand(first) == sbEvaluation && ScoreBand(second) == sbEvaluation) return first - second;
  const auto lost = [](int32_t score) {
    return ScoreBand(score) == sbMateAgainst || ScoreBand(score) == sbTablebaseLoss;
  };
  if (lost(first)) return 0;
  // Differences mean nothing across score bands, so the lead is all or nothing: decisive when only
  // the second line is lost or the first one wins, even if the second wins too, and 0 for other
  // mixes.
  return lost(second) || ScoreBand(first) == sbMateFor || ScoreBand(first) == sbTablebaseWin ? DecisiveReplyLead : 0;
}

}  // namespace

void TakeNextSearches(TReviewGame& game) {
  for (size_t i = 0; i < game.Moves.size(); ++i) {
    TReviewMove& move = game.Moves[i];
    // Clears values from an earlier run, as several exits follow. -1 marks a missing score, which
    // no expected score from 0 to 100 can be.
    move.NextSearchExpected = -1;
    move.NextSearchScore = 0;
    move.NextSearchBest = NoMove;
    move.NextSearchLead = 0;
    if (i + 1 == game.Moves.size()) continue;
    const TReviewMove& next = game.Moves[i + 1];
    if (!next.Analysed || next.Best.empty()) continue;
    const TReviewLine& line = next.Best[0];
    if (!line.Valid) continue;
    // Reply and lead are kept even when the score is a mate or comes from a tablebase; only the
    // two score fields need an evaluation.
    move.NextSearchBest = line.Move;
    move.NextSearchLead = FirstLineLead(next.Best);
    if (line.FromTablebase || ScoreBand(line.Score) != sbEvaluation) continue;
    // The next search speaks for the opponent: his 35 and -80 become 65 and 80 for this mover.
    move.NextSearchExpected = 100 - line.Expected;
    move.NextSearchScore = -line.Score;
  }
}

void SummariseGame(TReviewGame& game, const TReviewThresholds& thresholds) {
  TakeNextSearches(game);
  game.White = PlayerSummary(game, White, thresholds);
  game.Black = PlayerSummary(game, Black, thresholds);
  // The appending steps only add, so a repeated summary would otherwise double the list.
  game.KeyMoments.clear();
  AppendSwings(game, thresholds);
  AppendTurningPoint(game);
  AppendMissedChances(game);
}

void ReclassifyGame(TReviewGame& game, const TReviewThresholds& thresholds) {
  for (TReviewMove& move : game.Moves) ClassifyMove(move, thresholds);
  SummariseGame(game, thresholds);
}
