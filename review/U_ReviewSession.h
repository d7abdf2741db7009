// The review window's behaviour apart from its widgets: the game under
// review, the first pass and the deeper second pass with their job ids, the
// pause while the main window searches, the shown move with its commentary,
// bar and card, and the best-line explorer. The session runs on the main
// thread and speaks to a runner, a one-shot timer and a view through the
// small interfaces below, so that tests drive it with fakes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "U_ReviewAnalysis.h"
#include "U_ReviewCommentary.h"
#include "U_ReviewPGN.h"
#include "U_ReviewTypes.h"
#include "U_TutorialTypes.h"

// What the session uses of a background review runner. Results come back on
// the main thread; a job replaced by a newer one delivers nothing.
class IReviewRunner {
 public:
  using TOnMove = std::function<void(int32_t id, const TReviewMove& move, int32_t done, int32_t total)>;
  using TOnDone = std::function<void(int32_t id, const TReviewGame& game, bool fromCache)>;

  virtual ~IReviewRunner() = default;
  // A new job id; either callable may be empty.
  virtual int32_t Review(const TReviewGameInput& input, const TReviewOptions& options, TOnMove onMove,
                         TOnDone onDone) = 0;
  // Drops the waiting job and cancels the running one, which still reports done.
  virtual void Cancel() = 0;
  virtual bool Busy() const = 0;
  virtual void SetUseCache(bool value) = 0;
  // The game without engine data, built at once.
  virtual TReviewGame Skeleton(const TReviewGameInput& input) const = 0;
  virtual TReviewThresholds Thresholds() const = 0;
};

// The one-shot timer of the deep pass; its owner calls TReviewSession::DeepTick.
class IReviewTimer {
 public:
  virtual ~IReviewTimer() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
};

// What the floating move card shows.
struct TReviewCardText {
  std::string Title;
  TMoveClass Kind = mcUnclassified;
  std::string Body;  // markup
};

// The widgets as the session sees them: the panel, the board, the bar and the card.
class IReviewView {
 public:
  virtual ~IReviewView() = default;
  // The panel: the game, the selected move, the texts and the buttons.
  virtual void ShowGame(const TReviewGame& game, int analysed, int total) = 0;
  virtual void ShowPly(int ply) = 0;
  virtual void SetCommentary(const std::string& text) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void EnableActions(bool best, bool exportGame) = 0;
  virtual void EnableBestLine(bool available) = 0;
  virtual void SetLinePreview(bool active, int step, int total) = 0;
  virtual TCommentTier Tier() const = 0;
  virtual TLanguage Language() const = 0;
  // The board, shown at once without a slide; then the bar and the card.
  virtual void ShowPosition(const TBoard& board, const TMove& lastMove) = 0;
  virtual void SetOverlays(const std::vector<TOverlayItem>& items) = 0;
  virtual void SetInverted(bool inverted) = 0;
  virtual void SetBarPoints(float points) = 0;
  virtual void ShowCard(const TReviewCardText& card) = 0;
  virtual void HideCard() = 0;
};

using TReviewClock = std::function<std::chrono::system_clock::time_point()>;
using TMakeReviewRunner = std::function<std::unique_ptr<IReviewRunner>()>;

class TMainThreadQueue;
// A background review runner with that much hash and a cache of its own,
// delivering through the queue.
std::unique_ptr<IReviewRunner> MakeSessionRunner(int hashMegabytes, std::shared_ptr<TMainThreadQueue> queue);

class TReviewSession {
 public:
  // The line runner is made on the first use of the explorer.
  TReviewSession(IReviewView& view, std::unique_ptr<IReviewRunner> runner, IReviewTimer& deepTimer,
                 TMakeReviewRunner makeLineRunner, TReviewClock now = std::chrono::system_clock::now);
  ~TReviewSession();
  TReviewSession(const TReviewSession&) = delete;
  TReviewSession& operator=(const TReviewSession&) = delete;

  // A new game: tags, names, the skeleton at once and the first pass.
  void Prepare(const TReviewGameInput& input, TReviewPreset preset, const std::string& white, const std::string& black,
               const std::string& outcome);
  // The players and result of the game held, for the panel's titles and the
  // saved tags; an empty one leaves its tag as it is.
  void SetPlayers(const std::string& white, const std::string& black, const std::string& outcome);
  // Resumes a paused review: a review that was not finished starts again forwards.
  void Reopen();
  // Only for a hidden window (the caller checks): stops the running job or the scheduled deep pass.
  void PauseAnalysis();
  void DeepTick();
  bool HoldsGame() const;
  bool HoldsThisGame(const TBoard& startBoard, int startSide, const std::vector<TMove>& moves) const;
  // A game opened in the window itself: reviewed at rpStandard, its tags kept when it has moves.
  void LoadGame(const TPGNGame& game);

  // Shows a move (-1 the start position) with its commentary; leaves the explorer.
  void GoToPly(int ply);
  // Tier or language changed: every text again.
  void OptionsChanged();
  void FlipBoard();
  // The board with the best move's arrow in place of the shown move.
  void ShowBestMove();
  void BoardSquareClicked(int square);
  // Leaves the explorer, else hides the card; true when neither was open (close the window).
  bool Escape();

  // The line explorer.
  void StartBestLine();
  void ShowLineStep(int step);
  void LineForward();
  void EndLinePreview();
  bool LineActive() const { return FLineActive; }
  int LineStep() const { return FLineStep; }
  int LineLength() const { return static_cast<int>(FLineMoves.size()); }
  bool LineWaiting() const { return FLineActive && FLineRequest >= 0; }

  // The tags a saved review carries: the window's tags with the players'
  // names, placeholders for missing values and the final position's result.
  TPGNTags SaveTags() const;
  // The annotated PGN of the game in the panel's tier and language.
  std::string ExportPGN(const TPGNTags& tags) const;
  // "Vessick-review-yyyymmdd-hhnnss.pgn" for the local time now.
  std::string SaveFileName() const;

  bool CardVisible() const { return FCardVisible; }
  // The target square of the shown move, -1 when no move is shown.
  int CardSquare() const;
  bool Inverted() const { return FInverted; }
  bool Paused() const { return FPaused; }
  bool Deepening() const { return FDeepening; }
  int ViewPly() const { return FViewPly; }
  const TReviewGame& Game() const { return FGame; }
  const TPGNTags& Tags() const { return FTags; }
  const TBoard& DisplayedBoard() const { return FDisplayedBoard; }
  int DisplayedSide() const { return FDisplayedSide; }

 private:
  void StartAnalysis(TReviewPreset preset);
  int32_t StartReview(const TReviewOptions& options);
  void ReviewProgress(int32_t id, const TReviewMove& move, int32_t analysed, int32_t total);
  void ReviewDone(int32_t id, const TReviewGame& game, bool fromCache);
  bool ScheduleDeepCheck();
  // Shows the status and keeps it to show again when the game is redrawn.
  void SetStatus(const std::string& text);
  // The game in the view, under the review's own status.
  void ShowGame(int analysed, int total);
  void BestLineReady(int32_t id, const TReviewGame& game);
  void UpdateCommentary();
  void UpdatePositionStatus();
  void UpdateEvalBar(const TReviewMove& move);
  void UpdateCard();
  void ShowMoveOverlays(int ply);
  void HideCard();
  // The move at that index, null outside the game.
  const TReviewMove* MoveAt(int ply) const;
  TCommentaryOptions CommentOptions() const;

  IReviewView& FView;
  IReviewTimer& FDeepTimer;
  TMakeReviewRunner FMakeLineRunner;
  TReviewClock FNow;

  TReviewGame FGame;
  TReviewGameInput FInput;
  TPGNTags FTags;
  std::string FWhiteName;
  std::string FBlackName;
  TReviewPreset FPreset = rpStandard;
  bool FPaused = false;
  bool FLoaded = false;
  bool FDeepening = false;
  int32_t FRequest = -1;
  int FViewPly = -1;
  int FAnalysed = 0;
  int FTotal = 0;
  std::string FStatus;
  std::vector<TMotif> FSpoken;
  bool FCardVisible = false;
  bool FInverted = false;
  TBoard FDisplayedBoard{};
  int FDisplayedSide = White;

  bool FLineActive = false;
  int32_t FLineRequest = -1;
  int FLineStep = 0;
  int FLineFirstMove = 1;
  std::vector<TMove> FLineMoves;
  std::vector<TBoard> FLineBoards;
  int FLineSide = White;

  // Last, so that they shut down before the state their callbacks use goes.
  std::unique_ptr<IReviewRunner> FRunner;
  std::unique_ptr<IReviewRunner> FLineRunner;
};
