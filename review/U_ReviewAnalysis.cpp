/*
 * Replays a game into boards, fills in what can be told about each move without an engine, then
 * searches the positions and judges the moves. Boards[i] is the position before move i and
 * boards[i + 1] the one after it, so there is one board more than there are moves. Analyse runs
 * Skeleton and then AnalyseMoves, which gives each position its best lines and passes the move to
 * JudgeMove. FCancelled is the state shared with other threads and is checked between these steps.
 */
#include "U_ReviewAnalysis.h"

#include <algorithm>

#include "U_CoordinateText.h"
#include "U_Engine.h"
#include "U_LocalGameRules.h"
#include "U_OpeningBook.h"
#include "U_Openings.h"
#include "U_ReviewClassify.h"

namespace {

bool IsCaptureOn(const TBoard& before, const TMove& move) {
  // A pawn that changes file onto an empty square captures en passant.
  return before[move.To] != Empty || (std::abs(before[move.From]) == Pawn && FileOf(move.From) != FileOf(move.To));
}

}  // namespace

bool ReplayGameInput(const TReviewGameInput& input, std::vector<TBoard>& boards) {
  boards.assign(1, input.StartBoard);
  int side = input.StartSide;
  for (const TMove& move : input.Moves) {
    TBoard board = boards.back();
    const std::vector<TMove> legal = LegalMoves(board, side);
    const auto found =
        std::find_if(legal.begin(), legal.end(), [&](const TMove& candidate) { return SameMove(candidate, move); });
    if (found == legal.end()) return false;
    PlayMove(board, side, *found);
    boards.push_back(board);
  }
  return true;
}

namespace {

// The size for prover and verifier each, whatever size the caller chose for the main engine.
constexpr int ProverHashMegabytes = 16;

std::unique_ptr<TEngine> ReviewEngine(int hashMegabytes) {
  std::unique_ptr<TEngine> engine = TEngine::CreateDetached(hashMegabytes);
  engine->SetThreadCount(1);
  engine->TouchTablePagesInBackground();
  return engine;
}

}  // namespace

TReviewAnalyser::TReviewAnalyser(int hashMegabytes)
    : FEngine(ReviewEngine(hashMegabytes)),
      FProver(ReviewEngine(ProverHashMegabytes)),
      FVerifier(ReviewEngine(ProverHashMegabytes)) {
  FProver->UseSelectiveSearch = false;
  FBook = LoadDefaultOpeningBook().Book;
}

// Defined here because the header only declares TEngine and TOpeningBook, and unique_ptr needs the
// complete types to delete them.
TReviewAnalyser::~TReviewAnalyser() { FBook.reset(); }

TReviewGame TReviewAnalyser::Skeleton(const TReviewGameInput& input) const {
  TReviewGame game;
  game.StartBoard = input.StartBoard;
  game.StartSide = input.StartSide;
  game.StartNumber = input.StartNumber > 0 ? input.StartNumber : 1;
  std::vector<TBoard> boards;
  // One illegal move leaves the game with its start data and no moves at all, not with the moves
  // before it.
  if (!ReplayGameInput(input, boards)) return game;
  std::vector<std::string> coordinates;
  bool inBook = true;
  int8_t side = input.StartSide;
  for (size_t i = 0; i < input.Moves.size(); ++i, side = static_cast<int8_t>(-side)) {
    TReviewMove move;
    move.Ply = static_cast<int32_t>(i);
    move.Side = side;
    move.StartNumber = game.StartNumber;
    move.Move = input.Moves[i];
    if (i < input.Clocks.size()) move.Clock = input.Clocks[i];
    move.Before = boards[i];
    move.After = boards[i + 1];
    move.SAN = SANOfMove(move.Before, side, move.Move);
    move.LegalMoveCount = static_cast<int32_t>(LegalMoves(move.Before, side).size());
    move.InCheckBefore = InCheck(move.Before, side);
    move.IsCapture = IsCaptureOn(move.Before, move.Move);
    if (i > 0) {
      const TReviewMove& previous = game.Moves.back();
      move.IsRecapture = previous.IsCapture && previous.Move.To == move.Move.To;
    }
    // A move is in book only while the position after it still has a book move, and once one move
    // fails all later ones do, even if the game comes back to a known position.
    inBook = inBook && FBook->HasBookMove(move.After, -side);
    move.InBook = inBook;
    coordinates.push_back(MoveCoordText(move.Move));
    move.OpeningName = OpeningName(coordinates, static_cast<int>(i + 1));
    game.Moves.push_back(std::move(move));
  }
  return game;
}

TReviewGame TReviewAnalyser::Analyse(const TReviewGameInput& input, const TReviewOptions& options,
                                     const TReviewProgress& progress) {
  // A Cancel that came after Arm still counts; without Arm a new analysis starts afresh.
  if (!FArmed.exchange(false)) FCancelled = false;
  FNodesSearched = 0;
  FSearchesRun = 0;
  TReviewGame game = Skeleton(input);
  game.Signature = Signature(options);
  // Also reached when the replay failed; only the start position is analysed then.
  if (game.Moves.empty()) {
    game.StartLines = AnalysePosition({game.StartBoard}, game.StartSide, options);
    game.Complete = !FCancelled;
    return game;
  }
  std::vector<TBoard> boards;
  ReplayGameInput(input, boards);
  // Entries left by an earlier analysis would change the result. This happens once per game, so
  // positions of the same game still share the table.
  if (options.Reproducible) {
    FEngine->SetThreadCount(1);
    FEngine->ClearHash();
    FEngine->ClearKillers();
  }
  AnalyseMoves(game, boards, options, progress);
  return game;
}

void TReviewAnalyser::AnalyseMoves(TReviewGame& game, const std::vector<TBoard>& boards, const TReviewOptions& options,
                                   const TReviewProgress& progress) {
  const auto total = static_cast<int32_t>(game.Moves.size());
  int32_t done = 0;
  const auto judge = [&](int32_t i) {
    // Ends with the board before move i, the position the move was played from; the earlier ones
    // are its history.
    const std::vector<TBoard> positions(boards.begin(), boards.begin() + i + 1);
    const bool nextSearched = i + 1 < total && !game.Moves[i + 1].Best.empty();
    JudgeMove(game.Moves[i], positions, nextSearched ? &game.Moves[i + 1].Best : nullptr, options);
    ++done;
    bool stop = false;
    if (progress) progress(game.Moves[i], done, total, stop);
    if (stop) FCancelled = true;
  };
  // A move is judged once the position after it has its lines: backwards
  // that position came first, forwards the move waits for the next one's.
  int32_t waiting = -1;
  // With three moves, forwards searches 0, searches 1 and judges 0, then searches 2 and judges 1
  // and 2. Backwards judges each move right after its own search.
  for (int32_t k = 0; k < total && !FCancelled; ++k) {
    const int32_t i = options.Backwards ? total - 1 - k : k;
    TReviewMove& move = game.Moves[i];
    move.Best = AnalysePosition(std::vector<TBoard>(boards.begin(), boards.begin() + i + 1), move.Side, options);
    // The search may have been cut short, so neither this move nor the waiting one is judged from
    // it.
    if (FCancelled) break;
    if (waiting >= 0) judge(waiting);
    waiting = -1;
    // The progress callback in judge may have asked to stop.
    if (FCancelled) break;
    if (options.Backwards || i + 1 == total) {
      judge(i);
    } else {
      waiting = i;
    }
  }
  SummariseGame(game, FThresholds);
  game.Complete = !FCancelled && done == total;
}

// The order matters: mates are settled before scores are compared for a loss, and the move is
// classed before VerifyBetterMove, which may replace its lines and class it again.
void TReviewAnalyser::JudgeMove(TReviewMove& move, const std::vector<TBoard>& positions,
                                const std::vector<TReviewLine>* next, const TReviewOptions& options) {
  const auto reused = std::find_if(move.Best.begin(), move.Best.end(),
                                   [&](const TReviewLine& line) { return SameMove(line.Move, move.Move); });
  if (reused != move.Best.end()) {
    move.Played = *reused;
  } else {
    // With a valid first line for the next position, the played move takes that line instead of a
    // search of its own.
    const TReviewLine* reply = next && !next->empty() && next->front().Valid ? &next->front() : nullptr;
    move.Played = AnalyseMove(*FEngine, positions, move.Side, move.Move, options, reply);
  }
  SettleMates(move, positions, options);
  // Next is dereferenced only after FallsAfterTheNextPly has returned true.
  const TReviewLine* fall = FallsAfterTheNextPly(move, next) ? &next->front() : nullptr;
  if (fall || LossToConfirm(move)) ConfirmLoss(move, positions, options, fall);
  CheckThatTheMateWasPrevented(move, positions, options);
  LookForThePlayedMate(move, positions, options);
  ConfirmTheOnlyGoodMove(move, positions, options);
  move.Analysed = !move.Best.empty() && move.Played.Valid;
  ClassifyMove(move, FThresholds);
  VerifyBetterMove(move, positions, options, next, fall);
  VerifyGainLine(move, positions, options);
}

void TReviewAnalyser::Cancel() {
  // Set before the searches are aborted, so that a worker coming back from one already finds the
  // flag.
  FCancelled = true;
  FEngine->AbortSearch();
  FProver->AbortSearch();
  FVerifier->AbortSearch();
}

void TReviewAnalyser::Arm() {
  // Cleared before FArmed is set: an earlier Cancel is dropped, and FArmed then keeps Analyse from
  // clearing a later one.
  FCancelled = false;
  FArmed = true;
}

int TReviewAnalyser::RootExclusionsPending() const { return FEngine->RootExclusionCount(); }
