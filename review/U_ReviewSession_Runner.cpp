// The session's runner over the background review runner.
#include "U_ReviewRunner.h"
#include "U_ReviewSession.h"

namespace {

// Adapts TReviewRunner to the session's interface. Jobs go to the background runner, while
// Skeleton and Thresholds ask its analyser directly and return their result to the caller.
class TSessionRunner : public IReviewRunner {
 public:
  TSessionRunner(int hashMegabytes, std::shared_ptr<TMainThreadQueue> queue)
      : FRunner(std::make_unique<TReviewRunner>(hashMegabytes, std::move(queue))) {}

  // Callables are passed on as they come, empty ones included; the explorer gives no onMove.
  int32_t Review(const TReviewGameInput& input, const TReviewOptions& options, TOnMove onMove,
                 TOnDone onDone) override {
    return FRunner->Review(input, options, std::move(onMove), std::move(onDone));
  }
  void Cancel() override { FRunner->Cancel(); }
  bool Busy() const override { return FRunner->Busy(); }
  void SetUseCache(bool value) override { FRunner->SetUseCache(value); }
  TReviewGame Skeleton(const TReviewGameInput& input) const override { return FRunner->Analyser().Skeleton(input); }
  TReviewThresholds Thresholds() const override { return FRunner->Analyser().Thresholds(); }

 private:
  std::unique_ptr<TReviewRunner> FRunner;
};

}  // namespace

// Each call builds a separate runner, so cancelling the explorer's search leaves the game's review
// running.
std::unique_ptr<IReviewRunner> MakeSessionRunner(int hashMegabytes, std::shared_ptr<TMainThreadQueue> queue) {
  return std::make_unique<TSessionRunner>(hashMegabytes, std::move(queue));
}
