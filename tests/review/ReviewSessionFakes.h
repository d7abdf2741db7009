// A review session over a scripted runner, timer and view: the test decides
// when each job reports, and reads what the widgets would show.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ReviewBoards.h"
#include "U_ReviewAnalysis.h"
#include "U_ReviewSession.h"

// Holds the request and its callbacks by value, so a test can report a job late, even after newer
// ones were asked for.
struct TFakeJob {
  int32_t Id = 0;
  TReviewGameInput Input;
  TReviewOptions Options;
  IReviewRunner::TOnMove OnMove;
  IReviewRunner::TOnDone OnDone;
};

class TFakeRunner : public IReviewRunner {
 public:
  int32_t Review(const TReviewGameInput& input, const TReviewOptions& options, TOnMove onMove,
                 TOnDone onDone) override {
    // Nothing is analysed here. The id is raised before use, so the first job gets 1, and the
    // runner counts as busy until Finish.
    Jobs.push_back({++LatestId, input, options, std::move(onMove), std::move(onDone)});
    Running = true;
    return LatestId;
  }
  // Only counts the call. Running stays true, as with a job that has yet to notice its cancel; the
  // test plays the stop by calling Finish with an incomplete game.
  void Cancel() override { ++Cancels; }
  bool Busy() const override { return Running; }
  void SetUseCache(bool value) override { UseCache = value; }
  TReviewGame Skeleton(const TReviewGameInput& input) const override { return Analyser().Skeleton(input); }
  TReviewThresholds Thresholds() const override { return DefaultThresholds(); }

  // The static is built on first use and shared by all fake runners.
  static const TReviewAnalyser& Analyser() {
    static const TReviewAnalyser analyser(1);
    return analyser;
  }
  // Needs at least one job. The reference may dangle after the next Review, since Jobs can
  // reallocate, so a test that needs an older job later keeps a copy.
  const TFakeJob& Last() const { return Jobs.back(); }
  // The job reports its end, as the runner does on the main thread.
  void Finish(const TFakeJob& job, const TReviewGame& game, bool fromCache = false) {
    // Cleared before the callback, so a session that asks Busy() while handling the result finds
    // the runner idle.
    Running = false;
    job.OnDone(job.Id, game, fromCache);
  }

  std::vector<TFakeJob> Jobs;
  int32_t LatestId = 0;
  bool Running = false;
  bool UseCache = true;
  int Cancels = 0;
};

// Never fires by itself. A test checks Active() and then calls the session's DeepTick in place of
// the timeout.
class TFakeTimer : public IReviewTimer {
 public:
  void Start() override { Running = true; }
  void Stop() override { Running = false; }
  bool Active() const override { return Running; }
  bool Running = false;
};

class TFakeView : public IReviewView {
 public:
  // Like the panel, showing a game puts its own count in the status line.
  void ShowGame(const TReviewGame& game, int analysed, int total) override {
    Game = game;
    Analysed = analysed;
    Total = total;
    // Overwrites whatever status was there, so a session that sets its own text before this call
    // would leave something like "(0 of 2)" behind.
    Status = "(" + std::to_string(analysed) + " of " + std::to_string(total) + ")";
  }
  void ShowPly(int ply) override { Ply = ply; }
  void SetCommentary(const std::string& text) override { Commentary = text; }
  void SetStatus(const std::string& text) override { Status = text; }
  void EnableActions(bool best, bool exportGame) override {
    BestEnabled = best;
    ExportEnabled = exportGame;
  }
  void EnableBestLine(bool available) override { LineEnabled = available; }
  void SetLinePreview(bool active, int step, int total) override {
    Preview = active;
    PreviewStep = step;
    PreviewTotal = total;
  }
  TCommentTier Tier() const override { return ctIntermediate; }
  TLanguage Language() const override { return lgEnglish; }
  void ShowPosition(const TBoard& board, const TMove& lastMove) override {
    Board = board;
    LastMove = lastMove;
  }
  void SetOverlays(const std::vector<TOverlayItem>& items) override { Overlays = items; }
  void SetInverted(bool inverted) override { Inverted = inverted; }
  void SetBarPoints(float points) override { Bar = points; }
  void ShowCard(const TReviewCardText& card) override {
    Card = card;
    CardShown = true;
  }
  // Only the flag drops; Card keeps the text last shown.
  void HideCard() override { CardShown = false; }

  TReviewGame Game;
  // Ply starts at -2 because -1 already means the start position. Bar likewise starts at -1,
  // outside the 0 to 100 that the tests expect.
  int Analysed = 0, Total = 0, Ply = -2;
  std::string Commentary, Status;
  bool BestEnabled = false, ExportEnabled = false, LineEnabled = false;
  bool Preview = false;
  int PreviewStep = 0, PreviewTotal = 0;
  TBoard Board{};
  TMove LastMove = NoMove;
  std::vector<TOverlayItem> Overlays;
  bool Inverted = false;
  float Bar = -1;
  TReviewCardText Card;
  bool CardShown = false;
};

// A session whose runners and timer the test holds.
struct TSessionRig {
  TFakeView View;
  TFakeTimer Timer;
  // Both runner pointers only observe; ownership goes to the session. LineRunner stays null until
  // the session first calls the factory.
  TFakeRunner* Runner = nullptr;
  TFakeRunner* LineRunner = nullptr;
  int LineRunnersMade = 0;
  // Declared last and so destroyed first, while the view and timer it works with still exist.
  std::unique_ptr<TReviewSession> Session;

  TSessionRig() {
    auto runner = std::make_unique<TFakeRunner>();
    Runner = runner.get();
    // The factory captures this rig's address, so a rig must stay where it was built.
    Session = std::make_unique<TReviewSession>(View, std::move(runner), Timer, [this] {
      auto line = std::make_unique<TFakeRunner>();
      LineRunner = line.get();
      ++LineRunnersMade;
      return line;
    });
  }

  // Prepares the game of the FEN followed by the coordinate moves.
  void Prepare(const std::string& fen, const std::vector<std::string>& moves, TReviewPreset preset) {
    TReviewGameInput input;
    // The input keeps the start board, while the loop below plays on a copy to resolve each text
    // in its own position.
    const TSidedBoard start = FromFen(fen);
    input.StartBoard = start.Board;
    input.StartSide = static_cast<int8_t>(start.Side);
    TBoard board = start.Board;
    int side = start.Side;
    for (const std::string& text : moves) {
      input.Moves.push_back(LegalMove(board, side, text));
      PlayMove(board, side, input.Moves.back());
    }
    Session->Prepare(input, preset, "Anna", "Boris", "");
  }

  // The skeleton of the last job with every move analysed: the game as a
  // complete job delivers it.
  TReviewGame CompleteGame() const {
    // Needs an earlier Prepare, because it reads the last job's input. It adds no best lines; a
    // test that needs them sets Best or StartLines itself.
    TReviewGame game = Runner->Skeleton(Runner->Last().Input);
    for (TReviewMove& move : game.Moves) move.Analysed = true;
    game.Complete = true;
    return game;
  }
};

inline const char* const OpeningFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
