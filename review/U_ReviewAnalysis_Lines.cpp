#include <algorithm>
#include <cstdlib>

#include "U_BitboardPosition.h"
#include "U_Engine.h"
#include "U_EngineRequest.h"
#include "U_LocalGameRules.h"
#include "U_ReviewAnalysis.h"
#include "U_ReviewClassify.h"
#include "U_ReviewCommentary.h"

namespace {

constexpr int MaxQuietPlies = 8;
// The node budget ends every search; the time limit only catches a runaway.
constexpr int SearchTimeLimitMs = 600000;
// The score of a line whose mate the prover could not confirm: decided, but
// no mate.
constexpr int32_t UnprovenMateScore = 2000;
// A move said to lose ground is searched again, with its best rival, with
// this many times the budget.
constexpr int64_t ConfirmationFactor = 4;
// How much slower than the best move's mate the played move's own mate is
// looked for.
constexpr int SlowerMatePlies = 2;
// While the played line stays winning, the search for its mate is given this
// many times more nodes, up to PlayedMateMaxFactor times the usual proof.
constexpr int64_t PlayedMateGrowth = 4;
constexpr int64_t PlayedMateMaxFactor = 16;
// The plies of a played line whose defence is searched again before the
// line's material gain is stated: those the gain is counted over.
constexpr size_t VerifiedDefencePlies = 8;

// A proof searches every move, so it gets more nodes than a search.
int64_t ProofBudget(const TReviewOptions& options) { return 2 * ReviewNodes(options); }

// A move appended to reach a quiet position only settles the exchanges on the
// board, so its budget does not grow with the preset: a tenth of an explicit
// NodesPerPosition within 1000..5000, and 1000 for every preset, whose
// options leave NodesPerPosition at 0. Lines, their cache entries and the
// referee's figures rest on this budget.
int64_t QuietBudget(const TReviewOptions& options) {
  return std::clamp<int64_t>(options.NodesPerPosition / 10, 1000, 5000);
}

// The generator's own record of move when it is legal on the board.
bool FindSameLegal(const TBoard& board, int side, const TMove& move, TMove& legalMove) {
  if (IsNoMove(move)) return false;
  for (const TMove& candidate : LegalMoves(board, side)) {
    if (SameMove(candidate, move)) {
      legalMove = candidate;
      return true;
    }
  }
  return false;
}

// The legal start of moves, at most limit of them.
std::vector<TMove> LegalLine(const TBoard& position, int side, const std::vector<TMove>& moves, int limit) {
  std::vector<TMove> line;
  TBoard board = position;
  const size_t count = std::min(moves.size(), static_cast<size_t>(std::max(0, limit)));
  for (size_t i = 0; i < count; ++i) {
    TMove legal;
    if (!FindSameLegal(board, side, moves[i], legal)) break;
    line.push_back(legal);
    PlayMove(board, side, legal);
  }
  return line;
}

// Highest score first; equal scores keep their order.
void SortLines(std::vector<TReviewLine>& lines) {
  for (size_t i = 1; i < lines.size(); ++i) {
    TReviewLine line = std::move(lines[i]);
    size_t j = i;
    for (; j > 0 && lines[j - 1].Score < line.Score; --j) lines[j] = std::move(lines[j - 1]);
    lines[j] = std::move(line);
  }
}

// The lines a position is given: as many as asked, and no more than it has moves.
size_t LinesWanted(const TBoard& position, int side, const TReviewOptions& options) {
  return std::min(static_cast<size_t>(std::max(1, options.MultiPV)), LegalMoves(position, side).size());
}

}  // namespace

int32_t NegateMateScore(int32_t score) {
  if (std::abs(score) < MateRange) return -score;
  return score > 0 ? 1 - score : -score - 1;
}

bool IsQuietPosition(const TBoard& board, int side) {
  if (InCheck(board, side)) return false;
  const TPosition position = TPosition::FromMailbox(board, side);
  const TListMoves moves = position.GenerateLegalMoves();
  for (const TMove& move : moves) {
    if (move.IsNone()) break;
    const bool capture =
        board[move.To] != Empty || (std::abs(board[move.From]) == Pawn && FileOf(move.From) != FileOf(move.To));
    if (capture && position.StaticExchangeEvaluation(move) > 0) return false;
  }
  return true;
}

TEngineResult TReviewAnalyser::Search(TEngine& engine, TEngineRequest request, int64_t budget, int depth) {
  request.Limits = TEngineLimits{depth, false, SearchTimeLimitMs, budget};
  const TEngineResult result = RunEngineSearch(engine, request);
  FSearchesRun += result.Searches;
  FNodesSearched += result.Nodes;
  return result;
}

std::vector<TReviewLine> TReviewAnalyser::AnalysePosition(const std::vector<TBoard>& positions, int side,
                                                          const TReviewOptions& options) {
  std::vector<TReviewLine> lines;
  if (positions.empty()) return lines;
  const size_t searches = LinesWanted(positions.back(), side, options);
  if (searches == 0 || FCancelled) return lines;
  TEngineRequest request = LinesRequest(positions, side, options, lines);
  Search(*FEngine, std::move(request), ReviewNodes(options));
  // The other lines share one budget; the first line's search has filled the
  // table they start from.
  if (searches > 1 && lines.size() == 1) {
    const auto others = static_cast<int64_t>(searches) - 1;
    SearchOtherLines(positions, side, options, ReviewNodes(options) / others, lines);
  }
  SortLines(lines);
  return lines;
}

TEngineRequest TReviewAnalyser::LinesRequest(const std::vector<TBoard>& positions, int side,
                                             const TReviewOptions& options, std::vector<TReviewLine>& lines) {
  TEngineRequest request;
  request.Positions = positions;
  request.Side = side;
  request.OnLine = [this, &positions, side, &options, &lines](const TEngineLine& found) {
    TReviewLine line = BuildLine(positions.back(), side, found, options);
    ProbeTablebase(positions.back(), side, line);
    lines.push_back(std::move(line));
    return !FCancelled;
  };
  return request;
}

void TReviewAnalyser::SearchOtherLines(const std::vector<TBoard>& positions, int side, const TReviewOptions& options,
                                       int64_t budget, std::vector<TReviewLine>& lines) {
  const size_t wanted = LinesWanted(positions.back(), side, options);
  if (lines.empty() || lines.size() >= wanted || FCancelled) return;
  TEngineRequest request = LinesRequest(positions, side, options, lines);
  request.MultiPV = static_cast<int>(wanted - lines.size());
  request.ExcludedMoves = {lines[0].Move};
  Search(*FEngine, std::move(request), budget, std::max(1, lines[0].Depth));
}

void TReviewAnalyser::ConfirmTheOnlyGoodMove(TReviewMove& move, const std::vector<TBoard>& positions,
                                             const TReviewOptions& options) {
  if (FCancelled || move.Best.size() < 2 || !PlayedEngineChoice(move) || !IsOnlyGoodMove(move, FThresholds) ||
      !GreatMoveEligible(move, FThresholds)) {
    return;
  }
  std::vector<TReviewLine> lines{move.Best[0]};
  SearchOtherLines(positions, move.Side, options, ReviewNodes(options), lines);
  if (FCancelled || lines.size() < 2) return;
  SortLines(lines);
  move.Best = std::move(lines);
}

TReviewLine TReviewAnalyser::BuildLine(const TBoard& position, int side, const TEngineLine& found,
                                       const TReviewOptions& options) {
  TReviewLine line;
  line.Move = found.Move;
  line.Score = found.Score;
  line.Depth = found.Depth;
  line.Expected = ScoreExpectedPercent(found.Score, position);
  line.Valid = !IsNoMove(found.Move);
  if (!line.Valid) return line;
  line.PV = LegalLine(position, side, found.PV, options.MaxPVPlies);
  if (line.PV.empty() || !SameMove(line.PV[0], found.Move)) line.PV = LegalLine(position, side, {found.Move}, 1);
  line.QuietPlies = ExtendToQuiet(*FEngine, position, side, line, options);
  return line;
}

bool TReviewAnalyser::ProveMate(const std::vector<TBoard>& positions, int side, int maxPlies,
                                const TReviewOptions& options, int32_t& score, std::vector<TMove>& line,
                                int64_t budgetFactor) {
  if (FCancelled) return false;
  if (budgetFactor == 1) FProver->ClearHash();
  TEngineRequest request;
  request.Positions = positions;
  request.Side = side;
  request.Limits = TEngineLimits{std::clamp(maxPlies, 1, MaxSearchPly - 1), false, SearchTimeLimitMs,
                                 budgetFactor * ProofBudget(options)};
  const TEngineResult result = RunEngineSearch(*FProver, request);
  FSearchesRun += result.Searches;
  FNodesSearched += result.Nodes;
  const TEngineLine& found = result.Best;
  // A full-width search sees every mate up to its completed depth, so the
  // first it finds is the shortest; one further away may have a shorter rival
  // the search did not reach.
  const int plies = MatePlies(found.Score);
  if (plies < 0 || plies > found.Depth + 1) return false;
  score = found.Score;
  line = found.PV;
  return true;
}

void TReviewAnalyser::SettleMate(const std::vector<TBoard>& positions, int side, TReviewLine& line,
                                 const TReviewOptions& options) {
  const TReviewScoreBand band = ScoreBand(line.Score);
  if (!line.Valid || line.PV.empty() || positions.empty() || (band != sbMateFor && band != sbMateAgainst)) return;
  const TBoard& position = positions.back();
  TBoard after = position;
  int opponent = side;
  PlayMove(after, opponent, line.PV[0]);
  if (GameStatus(after, opponent, {}) == gsCheckmate) return;
  std::vector<TBoard> history = positions;
  history.push_back(after);
  int32_t score = 0;
  std::vector<TMove> reply;
  if (ProveMate(history, opponent, MatePlies(line.Score) - 1, options, score, reply)) {
    line.Score = NegateMateScore(score);
    std::vector<TMove> moves{line.PV[0]};
    moves.insert(moves.end(), reply.begin(), reply.end());
    line.PV = LegalLine(position, side, moves, options.MaxPVPlies);
    if (line.PV.empty()) line.PV = LegalLine(position, side, {line.Move}, 1);
  } else {
    line.Score = band == sbMateFor ? UnprovenMateScore : -UnprovenMateScore;
  }
  if (!line.FromTablebase) line.Expected = ScoreExpectedPercent(line.Score, position);
}

void TReviewAnalyser::LookForAShorterMate(TReviewMove& move, const std::vector<TBoard>& positions,
                                          const TReviewOptions& options) {
  if (move.Best.empty() || FCancelled) return;
  const TReviewLine& best = move.Best[0];
  if (!best.Valid || ScoreBand(best.Score) != sbMateFor || MatePlies(best.Score) <= 1) return;
  int32_t score = 0;
  std::vector<TMove> moves;
  if (!ProveMate(positions, move.Side, MatePlies(best.Score) - 2, options, score, moves) || moves.empty() ||
      score <= best.Score) {
    return;
  }
  TReviewLine line =
      BuildLine(positions.back(), move.Side, TEngineLine{moves.front(), score, MatePlies(score), moves}, options);
  if (!line.Valid) return;
  ProbeTablebase(positions.back(), move.Side, line);
  const auto same = std::find_if(move.Best.begin(), move.Best.end(),
                                 [&](const TReviewLine& other) { return SameMove(other.Move, line.Move); });
  if (same != move.Best.end()) {
    *same = std::move(line);
  } else {
    move.Best.back() = std::move(line);
  }
  SortLines(move.Best);
}

void TReviewAnalyser::SettleMates(TReviewMove& move, const std::vector<TBoard>& positions,
                                  const TReviewOptions& options) {
  for (TReviewLine& line : move.Best) SettleMate(positions, move.Side, line, options);
  SortLines(move.Best);
  LookForAShorterMate(move, positions, options);
  const auto reused = std::find_if(move.Best.begin(), move.Best.end(),
                                   [&](const TReviewLine& line) { return SameMove(line.Move, move.Move); });
  if (reused != move.Best.end()) {
    move.Played = *reused;
  } else {
    SettleMate(positions, move.Side, move.Played, options);
  }
}

void TReviewAnalyser::LookForThePlayedMate(TReviewMove& move, const std::vector<TBoard>& positions,
                                           const TReviewOptions& options) {
  if (move.Best.empty() || !move.Played.Valid || FCancelled) return;
  const TReviewLine& best = move.Best[0];
  if (ScoreBand(best.Score) != sbMateFor || ScoreBand(move.Played.Score) == sbMateFor ||
      SameMove(best.Move, move.Move)) {
    return;
  }
  // The played line's own search found no mate; a full-width search looks for
  // one as fast as the best move's, or a little slower. A move that keeps a
  // winning score is not said to let the mate go before the search has had
  // several times its nodes.
  TBoard after = positions.back();
  int opponent = move.Side;
  PlayMove(after, opponent, move.Played.PV[0]);
  std::vector<TBoard> history = positions;
  history.push_back(after);
  const int plies = MatePlies(best.Score) - 1 + SlowerMatePlies;
  const int64_t maxFactor = move.Played.Expected >= FThresholds.MissedWinBest ? PlayedMateMaxFactor : 1;
  int32_t score = 0;
  std::vector<TMove> reply;
  for (int64_t factor = 1; !ProveMate(history, opponent, plies, options, score, reply, factor);
       factor *= PlayedMateGrowth) {
    if (factor >= maxFactor || FCancelled) return;
  }
  std::vector<TMove> moves{move.Played.PV[0]};
  moves.insert(moves.end(), reply.begin(), reply.end());
  move.Played.Score = NegateMateScore(score);
  move.Played.PV = LegalLine(positions.back(), move.Side, moves, options.MaxPVPlies);
  move.Played.QuietPlies = 0;
  if (!move.Played.FromTablebase) move.Played.Expected = ScoreExpectedPercent(move.Played.Score, positions.back());
  for (TReviewLine& line : move.Best) {
    if (SameMove(line.Move, move.Move)) line = move.Played;
  }
  SortLines(move.Best);
}

bool TReviewAnalyser::LossToConfirm(const TReviewMove& move) const {
  if (move.Best.empty() || !move.Best[0].Valid || !move.Played.Valid || SameMove(move.Best[0].Move, move.Move)) {
    return false;
  }
  const int32_t best = move.Best[0].Score;
  const int32_t played = move.Played.Score;
  if (ScoreBand(best) != sbEvaluation || ScoreBand(played) != sbEvaluation) return false;
  return move.Best[0].Expected - move.Played.Expected >= FThresholds.GoodLoss ||
         (played < 0 && best >= FThresholds.LostFloorScore && best - played >= FThresholds.LostGoodCp);
}

bool TReviewAnalyser::FallsAfterTheNextPly(const TReviewMove& move, const std::vector<TReviewLine>* next) const {
  if (!next || next->empty() || !next->front().Valid || move.Best.empty() || !move.Best[0].Valid ||
      !move.Played.Valid) {
    return false;
  }
  const TReviewLine& best = move.Best[0];
  const int32_t played = move.Played.Score;
  const int32_t after = NegateMateScore(next->front().Score);
  if (ScoreBand(best.Score) != sbEvaluation || ScoreBand(played) != sbEvaluation) return false;
  // A mate that the move's own line did not see.
  if (ScoreBand(after) == sbMateAgainst) return true;
  if (ScoreBand(after) != sbEvaluation) return false;
  const float seenLoss = best.Expected - ScoreExpectedPercent(after, move.Before);
  const bool mistakeByLoss =
      seenLoss >= FThresholds.InaccuracyLoss && best.Expected - move.Played.Expected < FThresholds.InaccuracyLoss;
  const bool mistakeWhenWorse = after < 0 && best.Score >= FThresholds.LostFloorScore &&
                                best.Score - after >= FThresholds.LostMistakeCp &&
                                best.Score - played < FThresholds.LostMistakeCp;
  return mistakeByLoss || mistakeWhenWorse;
}

void TReviewAnalyser::ConfirmLoss(TReviewMove& move, const std::vector<TBoard>& positions,
                                  const TReviewOptions& options, const TReviewLine* fall) {
  if (FCancelled) return;
  const bool confirmed = SearchToTheTop(move, [&](const TMove& candidate) {
    return ConfirmationLine(*FEngine, positions, move.Side, candidate, options);
  });
  if (confirmed) KeepTheFall(move, positions, options, fall);
}

void TReviewAnalyser::KeepTheFall(TReviewMove& move, const std::vector<TBoard>& positions,
                                  const TReviewOptions& options, const TReviewLine* fall) {
  if (!fall || FCancelled) return;
  TReviewLine seen = AnalyseMove(*FEngine, positions, move.Side, move.Move, options, fall);
  SettleMate(positions, move.Side, seen, options);
  if (!seen.Valid || seen.Score >= move.Played.Score) return;
  move.Played = seen;
  for (TReviewLine& line : move.Best) {
    if (SameMove(line.Move, move.Move)) line = seen;
  }
  SortLines(move.Best);
}

TReviewLine TReviewAnalyser::ConfirmationLine(TEngine& engine, const std::vector<TBoard>& positions, int side,
                                              const TMove& move, const TReviewOptions& options) {
  TReviewOptions deeper = options;
  deeper.NodesPerPosition = ConfirmationFactor * ReviewNodes(options);
  TReviewLine line = AnalyseMove(engine, positions, side, move, deeper);
  SettleMate(positions, side, line, deeper);
  return line;
}

bool TReviewAnalyser::SearchToTheTop(TReviewMove& move, const std::function<TReviewLine(const TMove&)>& search) {
  const TReviewLine played = search(move.Move);
  if (FCancelled || !played.Valid) return false;
  move.Played = played;
  std::vector<TMove> searched{move.Move};
  for (size_t round = 0; round < move.Best.size() && !FCancelled; ++round) {
    for (TReviewLine& line : move.Best) {
      if (SameMove(line.Move, move.Move)) line = played;
    }
    SortLines(move.Best);
    TReviewLine& first = move.Best[0];
    if (std::any_of(searched.begin(), searched.end(), [&](const TMove& m) { return SameMove(m, first.Move); }))
      return true;
    searched.push_back(first.Move);
    TReviewLine line = search(first.Move);
    if (FCancelled || !line.Valid) return false;
    first = std::move(line);
  }
  SortLines(move.Best);
  return !FCancelled;
}

void TReviewAnalyser::CheckThatTheMateWasPrevented(TReviewMove& move, const std::vector<TBoard>& positions,
                                                   const TReviewOptions& options) {
  if (!move.Played.Valid || ScoreBand(move.Played.Score) != sbMateAgainst) return;
  for (TReviewLine& line : move.Best) {
    if (FCancelled) return;
    if (!line.Valid || ScoreBand(line.Score) == sbMateAgainst || SameMove(line.Move, move.Move)) continue;
    // The played move's mate was found one ply deeper, in a search of its own;
    // the best move is searched the same way before it is said to prevent one.
    TReviewLine own = AnalyseMove(positions, move.Side, line.Move, options);
    SettleMate(positions, move.Side, own, options);
    if (!own.Valid || ScoreBand(own.Score) != sbMateAgainst) break;
    line = std::move(own);
  }
  SortLines(move.Best);
}

TReviewLine TReviewAnalyser::AnalyseMove(const std::vector<TBoard>& positions, int side, const TMove& move,
                                         const TReviewOptions& options) {
  return AnalyseMove(*FEngine, positions, side, move, options);
}

TReviewLine TReviewAnalyser::AnalyseMove(TEngine& engine, const std::vector<TBoard>& positions, int side,
                                         const TMove& move, const TReviewOptions& options, const TReviewLine* reply) {
  TReviewLine line;
  line.Move = move;
  if (positions.empty()) return line;
  const TBoard& position = positions.back();
  line.PV = LegalLine(position, side, {move}, 1);
  line.Valid = line.PV.size() == 1 && SameMove(line.PV[0], move);
  if (!line.Valid) return line;
  TBoard after = position;
  int opponent = side;
  PlayMove(after, opponent, line.PV[0]);
  const TGameStatus status = GameStatus(after, opponent, {});
  if (status != gsPlaying) {
    line.Score = status == gsCheckmate ? MateInOneScore : 0;
    line.Expected = status == gsCheckmate ? 100 : ScoreExpectedPercent(0, position);
    line.Depth = 1;
    return line;
  }
  TEngineLine found;
  if (reply) {
    found = TEngineLine{reply->Move, reply->Score, reply->Depth, reply->PV};
    // The move's own line ends where the search's did; its quiet moves are extended again below.
    const auto quiet = std::clamp<int32_t>(reply->QuietPlies, 0, static_cast<int32_t>(found.PV.size()));
    found.PV.resize(found.PV.size() - static_cast<size_t>(quiet));
  } else {
    TEngineRequest request;
    request.Positions = positions;
    request.Positions.push_back(after);
    request.Side = opponent;
    found = Search(engine, std::move(request), ReviewNodes(options)).Best;
  }
  line.Score = NegateMateScore(found.Score);
  line.Expected = ScoreExpectedPercent(line.Score, position);
  line.Depth = found.Depth;
  std::vector<TMove> moves{line.PV[0]};
  moves.insert(moves.end(), found.PV.begin(), found.PV.end());
  line.PV = LegalLine(position, side, moves, options.MaxPVPlies);
  if (line.PV.empty() || !SameMove(line.PV[0], move)) line.PV = LegalLine(position, side, {move}, 1);
  line.QuietPlies = ExtendToQuiet(engine, position, side, line, options);
  ProbeTablebase(position, side, line);
  return line;
}

void TReviewAnalyser::VerifyBetterMove(TReviewMove& move, const std::vector<TBoard>& positions,
                                       const TReviewOptions& options, const std::vector<TReviewLine>* next,
                                       const TReviewLine* fall) {
  if (FCancelled || !NamesBetterMove(move) || ScoreBand(move.Best[0].Score) != sbEvaluation ||
      ScoreBand(move.Played.Score) != sbEvaluation) {
    return;
  }
  FVerifier->ClearHash();
  FVerifier->ClearKillers();
  TReviewMove verified = move;
  const auto second = [&](const TMove& candidate) {
    return ConfirmationLine(*FVerifier, positions, move.Side, candidate, options);
  };
  if (!SearchToTheTop(verified, second)) return;
  // The second opinion may score the move above what the next position's
  // own search sees after it, where the first did not.
  if (!fall && FallsAfterTheNextPly(verified, next)) fall = &next->front();
  KeepTheFall(verified, positions, options, fall);
  ClassifyMove(verified, FThresholds);
  if (NamesBetterMove(verified) && SameMove(verified.Best[0].Move, move.Best[0].Move)) return;
  move = std::move(verified);
}

int32_t TReviewAnalyser::ExtendToQuiet(TEngine& engine, const TBoard& position, int side, TReviewLine& line,
                                       const TReviewOptions& options) {
  // A mating line is the search's own way to the mate; a smaller search can
  // only depart from it.
  const TReviewScoreBand band = ScoreBand(line.Score);
  if (band == sbMateFor || band == sbMateAgainst) return 0;
  TBoard board = position;
  int toMove = side;
  for (const TMove& move : line.PV) PlayMove(board, toMove, move);
  int32_t appended = 0;
  while (appended < MaxQuietPlies && !FCancelled && !IsQuietPosition(board, toMove) &&
         GameStatus(board, toMove, {}) == gsPlaying) {
    TEngineRequest request;
    request.Positions = {board};
    request.Side = toMove;
    TMove move;
    if (!FindSameLegal(board, toMove, Search(engine, std::move(request), QuietBudget(options)).Best.Move, move)) break;
    line.PV.push_back(move);
    PlayMove(board, toMove, move);
    ++appended;
  }
  return appended;
}

void TReviewAnalyser::ProbeTablebase(const TBoard& position, int side, TReviewLine& line) const {
  if (!FProbe || !line.Valid || line.PV.empty()) return;
  TBoard after = position;
  int opponent = side;
  PlayMove(after, opponent, line.PV[0]);
  int32_t wdl = 0;
  if (!FProbe(after, static_cast<int8_t>(opponent), wdl)) return;
  wdl = -wdl;
  line.FromTablebase = true;
  line.Expected = wdl >= 2 ? 100.0f : wdl > -2 ? 50.0f : 0.0f;
}

void TReviewAnalyser::VerifyGainLine(TReviewMove& move, const std::vector<TBoard>& positions,
                                     const TReviewOptions& options) {
  TReviewLine& played = move.Played;
  if (FCancelled || !move.Analysed || !played.Valid || ScoreBand(played.Score) != sbEvaluation) return;
  const int gainer = MaterialClaimant(move);
  if (gainer == 0) return;
  // Each move's verification starts afresh, so that it does not depend on the moves verified before.
  FVerifier->ClearHash();
  FVerifier->ClearKillers();
  std::vector<TBoard> history = positions;
  TBoard board = positions.back();
  int toMove = move.Side;
  for (size_t ply = 0; ply < played.PV.size() && ply < VerifiedDefencePlies && !FCancelled; ++ply) {
    if (ply > 0 && toMove != gainer) {
      TEngineRequest request;
      request.Positions = history;
      request.Side = toMove;
      // The first defence gets the confirmation's budget; a later one, nearer
      // the end of the counted plies, half the budget, from a table that
      // already holds the first one's tree.
      const int64_t budget = ply <= 2 ? ConfirmationFactor * ReviewNodes(options) : ReviewNodes(options) / 2;
      const TEngineResult result = Search(*FVerifier, std::move(request), budget);
      if (FCancelled) return;
      const std::vector<TMove> defence =
          LegalLine(board, toMove, result.Best.PV, options.MaxPVPlies - static_cast<int>(ply));
      if (!defence.empty() && !SameMove(defence[0], played.PV[ply])) {
        played.PV.resize(ply);
        played.PV.insert(played.PV.end(), defence.begin(), defence.end());
        played.QuietPlies = ExtendToQuiet(*FVerifier, positions.back(), move.Side, played, options);
        if (MaterialClaimant(move) != gainer) break;
      }
    }
    PlayMove(board, toMove, played.PV[ply]);
    history.push_back(board);
  }
  for (TReviewLine& line : move.Best) {
    if (!SameMove(line.Move, move.Move)) continue;
    line.PV = played.PV;
    line.QuietPlies = played.QuietPlies;
  }
}
