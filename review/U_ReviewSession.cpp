// The passes of a review: the first pass forwards at the game's preset, the
// deeper pass backwards 250 ms after it, the pause and the statuses.
#include "U_ReviewSession.h"

#include <fmt/format.h>

#include <algorithm>

#include "U_ReviewClassify.h"

TReviewSession::TReviewSession(IReviewView& view, std::unique_ptr<IReviewRunner> runner, IReviewTimer& deepTimer,
                               TMakeReviewRunner makeLineRunner, TReviewClock now)
    : FView(view),
      FDeepTimer(deepTimer),
      FMakeLineRunner(std::move(makeLineRunner)),
      FNow(std::move(now)),
      FRunner(std::move(runner)) {}

// The timer is borrowed, not owned, so it has to be stopped before the session goes.
TReviewSession::~TReviewSession() {
  FDeepTimer.Stop();
  FLineActive = false;
  FLineRequest = -1;
}

void TReviewSession::Prepare(const TReviewGameInput& input, TReviewPreset preset, const std::string& white,
                             const std::string& black, const std::string& outcome) {
  // The defaults come before SetPlayers, which leaves a tag alone when its argument is empty: with
  // no white name the tag stays "White".
  FTags = DefaultPGNTags(FNow());
  FTags.Event = "Vessick review";
  SetPlayers(white, black, outcome);
  // A bare position is never cached.
  FRunner->SetUseCache(!input.Moves.empty());
  FPaused = false;
  FLoaded = false;
  HideCard();
  FDeepening = false;
  FDeepTimer.Stop();
  // StartAnalysis reads the game from FInput, so it has to be in place before that call.
  FInput = input;
  StartAnalysis(preset);
}

void TReviewSession::SetPlayers(const std::string& white, const std::string& black, const std::string& outcome) {
  if (!white.empty()) FTags.White = white;
  if (!black.empty()) FTags.Black = black;
  if (!outcome.empty()) FTags.Outcome = outcome;
  // Unlike the tags, these take the names even when empty.
  FWhiteName = white;
  FBlackName = black;
}

// Shows the unreviewed skeleton at its last move first, so the view has a game before any result
// arrives; a bare position has last = -1. The answered id goes to FRequest, and the events of
// earlier requests are then ignored.
void TReviewSession::StartAnalysis(TReviewPreset preset) {
  EndLinePreview();
  FPreset = preset;
  FTotal = static_cast<int>(FInput.Moves.size());
  FAnalysed = 0;
  FGame = FRunner->Skeleton(FInput);
  const int last = static_cast<int>(FGame.Moves.size()) - 1;
  ShowGame(0, FTotal);
  FView.ShowPly(last);
  GoToPly(last);
  TReviewOptions options = DefaultReviewOptions(preset);
  options.Backwards = false;
  FRequest = StartReview(options);
  SetStatus(FTotal != 0 ? "reviewing..." : "looking at the position...");
}

int32_t TReviewSession::StartReview(const TReviewOptions& options) {
  return FRunner->Review(
      FInput, options,
      [this](int32_t id, const TReviewMove& move, int32_t analysed, int32_t total) {
        ReviewProgress(id, move, analysed, total);
      },
      [this](int32_t id, const TReviewGame& game, bool fromCache) { ReviewDone(id, game, fromCache); });
}

// The move is stored by its own Ply, not by the count, so this serves the forward and the backward
// pass alike. During the deeper pass the summary covers a mix of deeper and first-pass moves. At
// analysed == total the status is left for ReviewDone to set.
void TReviewSession::ReviewProgress(int32_t id, const TReviewMove& move, int32_t analysed, int32_t total) {
  if (id != FRequest) return;
  if (move.Ply >= 0 && move.Ply < static_cast<int>(FGame.Moves.size())) FGame.Moves[move.Ply] = move;
  FAnalysed = analysed;
  SummariseGame(FGame, FRunner->Thresholds());
  ShowGame(analysed, total);
  if (analysed < total)
    SetStatus(FDeepening ? fmt::format("checking move {} of {} more deeply...", analysed, total)
                         : fmt::format("reviewing move {} of {}...", analysed, total));
  FView.ShowPly(FViewPly);
  if (move.Ply == FViewPly) UpdateCommentary();
}

void TReviewSession::ReviewDone(int32_t id, const TReviewGame& game, bool fromCache) {
  if (id != FRequest) return;
  // A stopped game with moves is not taken over: FGame keeps the moves reported so far, and
  // FAnalysed stays short for Reopen to see. While paused, the pause status stays too.
  if (!game.Complete && FTotal >= 1) {
    FDeepening = false;
    if (!FPaused) SetStatus("the review was stopped");
    return;
  }
  FGame = game;
  const int n = static_cast<int>(FGame.Moves.size());
  FAnalysed = n;
  ShowGame(FAnalysed, n);
  // The view may stand past the end of the delivered game; with no moves this gives -1.
  FViewPly = std::min(FViewPly, n - 1);
  FView.ShowPly(FViewPly);
  UpdateCommentary();
  if (game.Complete) {
    // Returns before FDeepening is cleared below, since DeepTick does nothing unless that flag is
    // still set.
    if (ScheduleDeepCheck()) return;
    const char* moves = n == 1 ? "move" : "moves";
    if (FDeepening)
      SetStatus(fmt::format("{} {} reviewed and checked in depth", n, moves));
    else if (fromCache)
      SetStatus(fmt::format("{} {} reviewed (from the cache)", n, moves));
    else
      SetStatus(fmt::format("{} {} reviewed", n, moves));
  } else if (!FPaused) {
    SetStatus("the review was stopped");
  }
  FDeepening = false;
}

// FDeepening is still true when the deeper pass itself finishes, which stops it from scheduling
// another. Presets from rpDeep upwards are deep enough already.
bool TReviewSession::ScheduleDeepCheck() {
  if (FDeepening || FPreset >= rpDeep || FGame.Moves.empty()) return false;
  FDeepening = true;
  SetStatus("checking the review in depth...");
  FDeepTimer.Start();
  return true;
}

// The timer is stopped first so that one start gives one deeper pass. FAnalysed goes back to 0, so
// a pause during this pass counts as unfinished.
void TReviewSession::DeepTick() {
  FDeepTimer.Stop();
  if (!FDeepening) return;
  FAnalysed = 0;
  FRequest = StartReview(DefaultReviewOptions(rpDeep));
  // The first pass's results stay in view while the deep pass replaces them.
  ShowGame(0, static_cast<int>(FGame.Moves.size()));
}

void TReviewSession::SetStatus(const std::string& text) {
  FStatus = text;
  FView.SetStatus(text);
}

void TReviewSession::ShowGame(int analysed, int total) {
  FView.ShowGame(FGame, analysed, total);
  // The view's own count would take the place of the review's status.
  if (!FStatus.empty()) FView.SetStatus(FStatus);
}

void TReviewSession::PauseAnalysis() {
  const bool busy = FRunner->Busy();
  if (!busy && !FDeepTimer.Active()) return;
  // Only the deep pass was scheduled: Reopen then reviews again.
  if (!busy) FAnalysed = 0;
  // Set before Cancel, so that the stopped job's result finds the pause and does not replace its
  // status.
  FPaused = true;
  FDeepTimer.Stop();
  FDeepening = false;
  FRunner->Cancel();
  SetStatus("review paused for the game on the main board");
}

// An interrupted review starts over with the first pass at the game's preset, even if the deeper
// pass was running; its completion schedules the deeper one again. With no moves 0 < 0 says
// nothing, so missing StartLines mark a bare position as unfinished. A finished review only leaves
// the paused state.
void TReviewSession::Reopen() {
  if (!FPaused) return;
  FPaused = false;
  const bool unfinished = FAnalysed < FTotal || (FTotal == 0 && FGame.StartLines.empty());
  if (!unfinished) return;
  FAnalysed = 0;
  TReviewOptions options = DefaultReviewOptions(FPreset);
  options.Backwards = false;
  FRequest = StartReview(options);
  SetStatus("reviewing...");
}

// A bare position has no moves and counts only when it came through LoadGame.
bool TReviewSession::HoldsGame() const { return !FGame.Moves.empty() || FLoaded; }

// Compares with FInput, the game as it was handed in, not with the reviewed copy. The sizes are
// checked first because std::equal takes no end for its second range.
bool TReviewSession::HoldsThisGame(const TBoard& startBoard, int startSide, const std::vector<TMove>& moves) const {
  if (!HoldsGame() || FInput.StartSide != startSide || FInput.Moves.size() != moves.size()) return false;
  if (FInput.StartBoard != startBoard) return false;
  // All four bytes count, unlike the moves' own comparison.
  return std::equal(moves.begin(), moves.end(), FInput.Moves.begin(),
                    [](const TMove& a, const TMove& b) { return a == b && a.Key == b.Key; });
}

void TReviewSession::LoadGame(const TPGNGame& game) {
  FDeepTimer.Stop();
  FDeepening = false;
  FRunner->Cancel();
  FViewPly = -1;
  Prepare(ReviewInputFromPGN(game), rpStandard, game.Tags.White, game.Tags.Black, game.Tags.Outcome);
  // Prepare fills in default tags and clears FLoaded, so both are set after it. A bare position
  // keeps the defaults with any names it had.
  if (!game.Moves.empty()) FTags = game.Tags;
  FLoaded = true;
}
