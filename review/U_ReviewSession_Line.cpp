// The best-line explorer: the engine's continuation from the position before
// the shown move (or from the start), stepped through on the board. An
// analysed move brings its line with it; otherwise a second runner finds one.
#include <algorithm>

#include "U_LocalGameRules.h"
#include "U_ReviewSession.h"

namespace {

constexpr const char* NoBestLine = "No best line is available for this position.";
constexpr const char* LineHelp =
    "Use Back and Forward, or the arrow keys, to explore. Return to game (Esc) restores the game position.";

}  // namespace

// An analysed move supplies its own line and a position without one needs a search, and both
// routes end in BestLineReady, which builds the steps. Positions where the game is over are turned
// down before any state changes, so the view keeps the shown move.
void TReviewSession::StartBestLine() {
  if (FLineActive) return;
  const TReviewMove* move = MoveAt(FViewPly);
  const TBoard start = move ? move->Before : FGame.StartBoard;
  const int side = move ? move->Side : FGame.StartSide;
  if (GameStatus(start, side, {}) != gsPlaying) return;
  if (!FLineRunner) {
    FLineRunner = FMakeLineRunner();
    FLineRunner->SetUseCache(false);
  }
  FLineActive = true;
  FLineStep = 0;
  FLineMoves.clear();
  FLineBoards = {start};
  FLineSide = side;
  FLineFirstMove = move ? MoveNumberOf(*move) : std::max(FGame.StartNumber, 1);
  FDisplayedBoard = start;
  FDisplayedSide = side;
  FView.ShowPosition(start, NoMove);
  HideCard();
  FView.SetOverlays({});
  FView.SetLinePreview(true, 0, 0);
  FView.SetCommentary("Finding the best continuation from this position...");
  FLineRequest = -1;
  // FLineRequest was just set to -1, so passing -1 as the id gets the known line through the id
  // check in BestLineReady at once, without a search.
  if (move && move->Analysed && !move->Best.empty() && move->Best[0].Valid && !move->Best[0].PV.empty()) {
    TReviewGame known;
    known.Complete = true;
    known.StartLines = {move->Best[0]};
    BestLineReady(-1, known);
    return;
  }
  TReviewOptions options = DefaultReviewOptions(rpStandard);
  options.MultiPV = 1;
  TReviewGameInput input;
  input.StartBoard = start;
  input.StartSide = static_cast<int8_t>(side);
  // The id is stored only after Review returns. This relies on results being delivered later,
  // since a callback made inside the call would still find -1 in FLineRequest and be dropped.
  FLineRequest = FLineRunner->Review(input, options, nullptr,
                                     [this](int32_t id, const TReviewGame& game, bool) { BestLineReady(id, game); });
}

// The id check discards results for an explorer that was closed or restarted, which matters
// because a cancelled job still reports done.
void TReviewSession::BestLineReady(int32_t id, const TReviewGame& game) {
  if (!FLineActive || id != FLineRequest) return;
  FLineRequest = -1;
  TBoard board = FLineBoards[0];
  int side = FLineSide;
  if (game.Complete && !game.StartLines.empty() && game.StartLines[0].Valid) {
    for (const TMove& step : game.StartLines[0].PV) {
      if (step.From < 0 || step.From > 63 || step.To < 0 || step.To > 63) break;
      TMove legal;
      // The line is cut at the first move that is not legal, and the moves before it stay usable.
      // FLineBoards holds one board more than FLineMoves: entry n is the position after n moves.
      if (!FindLegalMove(board, side, MoveToCoord(board, step), legal)) break;
      FLineMoves.push_back(legal);
      PlayMove(board, side, legal);
      FLineBoards.push_back(board);
    }
  }
  if (FLineMoves.empty()) {
    EndLinePreview();
    SetStatus(NoBestLine);
    return;
  }
  ShowLineStep(0);
}

// Steps are clamped to 0 (the start) up to the number of moves. While the search is still running
// there are no moves, so nothing happens and the waiting text stays.
void TReviewSession::ShowLineStep(int step) {
  if (!FLineActive || FLineMoves.empty()) return;
  const int count = static_cast<int>(FLineMoves.size());
  FLineStep = std::clamp(step, 0, count);
  const TMove last = FLineStep > 0 ? FLineMoves[FLineStep - 1] : NoMove;
  FDisplayedBoard = FLineBoards[FLineStep];
  // The sides alternate: if White starts the line, step 1 has Black to move and step 2 White
  // again. The mover named in the text below is the opposite side, because SAN is written from the
  // board before the move.
  FDisplayedSide = FLineStep % 2 == 1 ? -FLineSide : FLineSide;
  FView.ShowPosition(FDisplayedBoard, last);
  FView.SetOverlays({});
  FView.SetLinePreview(true, FLineStep, count);
  std::string text = LineHelp;
  if (FLineStep > 0) {
    const int mover = FLineStep % 2 == 1 ? FLineSide : -FLineSide;
    text = "**" + SANOfMove(FLineBoards[FLineStep - 1], mover, last) + "**\n" + text;
  }
  text += "\n\n" + LineSAN(FLineBoards[0], FLineSide, FLineMoves, count, FView.Language(), FLineFirstMove);
  FView.SetCommentary(text);
}

// One step past the last move returns to the game: in a line of three moves, going forward from
// step 3 closes the explorer.
void TReviewSession::LineForward() {
  if (!FLineActive || FLineMoves.empty()) return;
  if (FLineStep >= static_cast<int>(FLineMoves.size()))
    EndLinePreview();
  else
    ShowLineStep(FLineStep + 1);
}

void TReviewSession::EndLinePreview() {
  if (!FLineActive) return;
  // Cleared before GoToPly below, which itself calls EndLinePreview; the guard above then stops
  // the two from calling each other without end.
  FLineActive = false;
  FLineRequest = -1;
  FLineRunner->Cancel();
  FLineMoves.clear();
  FLineBoards.clear();
  FLineStep = 0;
  FView.SetLinePreview(false, 0, 0);
  GoToPly(FViewPly);
}
