// How many moves the review shows per second when the user steps through a
// reviewed game: the session alone (commentary, card, overlays and bar for
// each move), and the real window offscreen with its panel and board.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "SampleGame.h"
#include "U_ChessTypes.h"
#include "U_Precompute.h"
#include "U_ReviewForm.h"
#include "U_ReviewSession.h"

namespace {

// A runner that has already reviewed the sample game and runs nothing.
class TReviewedRunner : public IReviewRunner {
 public:
  // Each call hands out the next id, starting at 1, and drops both callbacks, so no result ever
  // comes back from here.
  int32_t Review(const TReviewGameInput&, const TReviewOptions&, TOnMove, TOnDone) override { return ++FId; }
  void Cancel() override {}
  bool Busy() const override { return false; }
  void SetUseCache(bool) override {}
  // Ignores its argument and builds the sample afresh; it fits the session's moves only because
  // SampleInput draws on the same sample.
  TReviewGame Skeleton(const TReviewGameInput&) const override { return SampleReviewGame(); }
  TReviewThresholds Thresholds() const override { return DefaultThresholds(); }

 private:
  int32_t FId = 0;
};

// Starts nothing and reports itself inactive, so no timed step mixes with the moves the loop
// makes.
class TStillTimer : public IReviewTimer {
 public:
  void Start() override {}
  void Stop() override {}
  bool Active() const override { return false; }
};

// Discards what it is shown, which leaves the session's own work as the thing measured.
class TBlindView : public IReviewView {
 public:
  void ShowGame(const TReviewGame&, int, int) override {}
  void ShowPly(int) override {}
  // Marks the text as used, so the compiler cannot drop the work of building it.
  void SetCommentary(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
  void SetStatus(const std::string&) override {}
  void EnableActions(bool, bool) override {}
  void EnableBestLine(bool) override {}
  void SetLinePreview(bool, int, int) override {}
  TCommentTier Tier() const override { return ctAdvanced; }
  TLanguage Language() const override { return lgEnglish; }
  void ShowPosition(const TBoard&, const TMove&) override {}
  void SetOverlays(const std::vector<TOverlayItem>&) override {}
  void SetInverted(bool) override {}
  void SetBarPoints(float) override {}
  void ShowCard(const TReviewCardText& card) override { benchmark::DoNotOptimize(card.Body.data()); }
  void HideCard() override {}
};

TReviewGameInput SampleInput() {
  const TReviewGame game = SampleReviewGame();
  TReviewGameInput input;
  input.StartBoard = game.StartBoard;
  for (const TReviewMove& move : game.Moves) input.Moves.push_back(move.Move);
  return input;
}

// Steps through every move with the card open, as the arrow keys do.
void ShowEveryMove(benchmark::State& state, TReviewSession& session, const std::function<void()>& afterMove) {
  const int moves = static_cast<int>(session.Game().Moves.size());
  int64_t shown = 0;
  for (auto _ : state) {
    for (int ply = 0; ply < moves; ++ply) {
      session.GoToPly(ply);
      // The square is asked for after GoToPly, so the click goes to the one the session names for
      // the ply just set.
      session.BoardSquareClicked(session.CardSquare());
      afterMove();
      ++shown;
    }
  }
  // Dividing by the measured time makes this a rate: a 40-move game stepped through 5 times counts
  // 200, which over 2 seconds reads 100 moves/s.
  state.counters["moves/s"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
}

void BM_SessionShowsMoves(benchmark::State& state) {
  // The session is handed view and timer from outside, so both are declared first and outlive it.
  TBlindView view;
  TStillTimer timer;
  TReviewSession session(view, std::make_unique<TReviewedRunner>(), timer,
                         [] { return std::make_unique<TReviewedRunner>(); });
  session.Prepare(SampleInput(), rpDeep, "White", "Black", "");
  ShowEveryMove(state, session, [] {});
}
BENCHMARK(BM_SessionShowsMoves)->Unit(benchmark::kMillisecond);

void BM_WindowShowsMoves(benchmark::State& state) {
  TReviewForm form(nullptr, std::make_unique<TReviewedRunner>(), [] { return std::make_unique<TReviewedRunner>(); });
  const TReviewGameInput input = SampleInput();
  form.resize(1220, 800);
  form.show();
  form.Prepare(0, 0, 0, 0, input.StartBoard, White, input.Moves, rpDeep, "White", "Black", "", {}, 1);
  // repaint paints before it returns; no event loop runs here to carry out a deferred update.
  ShowEveryMove(state, form.Session(), [&form] { form.repaint(); });
}
BENCHMARK(BM_WindowShowsMoves)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed; the final 0
  // keeps a value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  InitChessCore();
  InitEngineUnits();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
