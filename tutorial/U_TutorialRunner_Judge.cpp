// The lesson runner's judging with the engine, play-outs, wrong-move
// feedback, stars and overlays.
#include <algorithm>
#include <cstdint>
#include <fmt/printf.h>

#include "U_TutorialRunner.h"
#include "U_TutorialStrings.h"

namespace {

// A runner-made item on whole squares; no arrow ends.
TOverlayItem SquaresItem(TOverlayKind kind, TOverlayStyle style, std::vector<int> squares) {
  TOverlayItem item;
  item.Kind = kind;
  item.Style = style;
  item.Squares = std::move(squares);
  return item;
}

// Plays the move on a copy. Side is changed to the side to move afterwards, so callers pass a
// local copy of FSide to keep the runner's own.
TBoard AfterMove(const TBoard& board, int& side, const TMove& move) {
  TBoard after = board;
  PlayMove(after, side, move);
  return after;
}

// The engine's move as the legal move of Side it names; NoMove when it is
// none or not legal here.
TMove LegalEngineMove(const TBoard& board, int side, const TMove& move) {
  TMove legal;
  // The range is checked first because the conversion below works with these squares on the board.
  if (move.From < 0 || move.From > 63 || move.To < 0 || move.To > 63) return NoMove;
  // Comparing the whole move, and not just its squares, refuses an engine move that differs in any
  // detail from the legal one found.
  if (!FindLegalMove(board, side, MoveToCoord(board, move), legal) || !(legal == move)) return NoMove;
  return legal;
}

// The mate-in-N bound and depth worked out wide, so a large N cannot wrap.
int64_t MateBound(int moves) { return 2 * static_cast<int64_t>(moves) - 100001; }
// A mate in 2 gives depth 6; from 29 moves on the result stays at the cap of 60.
int MateDepth(int moves) { return static_cast<int>(std::min<int64_t>(2 * static_cast<int64_t>(moves) + 2, 60)); }

}  // namespace

int StepStars(int mistakes, int hints) {
  const int faults = mistakes + hints;
  return faults == 0 ? 3 : faults == 1 ? 2 : 1;
}

// Any result other than a win or a draw gives 1, so a finished full game has at least one star.
int ResultStars(TGameResult result) { return result == grWin ? 3 : result == grDraw ? 2 : 1; }

int LessonStars(const std::vector<int>& stepStars) {
  int count = 0;
  int sum = 0;
  for (int stars : stepStars) {
    if (stars > 0) ++count, sum += stars;
  }
  // Integer form of the mean plus one half. Stars 3 and 2 give (2 + 10) / 4 = 3, while 3, 2 and 2
  // give (3 + 14) / 6 = 2.
  return count == 0 ? 3 : (count + 2 * sum) / (2 * count);
}

// Starts a search and notes what its answer is for. FEngine must not be null. The new id replaces
// the old one, so the reply to an earlier search no longer matches and is dropped by
// EngineReplied.
void TLessonRunner::Ask(TAwait await, std::vector<TBoard> positions, int side, TEngineLimits limits) {
  FAwait = await;
  FAwaiting = FEngine->Search(std::move(positions), side, limits,
                              [this](int id, const TMove& move, int score) { EngineReplied(id, move, score); });
}

// Judges from the cheapest test to the dearest: legality, the accepted list or a mate on the
// board, then the engine. An illegal attempt costs no mistake.
void TLessonRunner::FindMoveAttempt(const TCoordMove& attempt) {
  const TLessonStep& step = *Current();
  TMove move;
  if (!FindLegalMove(FBoard, FSide, attempt, move)) {
    ExplainAttempt(AssessWrongMove(FBoard, FSide, attempt, {}, false));
    return;
  }
  // A mate in one is settled by the rules alone, so it works without an engine and never starts a
  // search.
  const bool mateInOne = step.EngineAccept == eaMateIn && step.EngineValue == 1;
  const bool listed = std::any_of(step.Accept.begin(), step.Accept.end(),
                                  [&](const TCoordMove& accepted) { return SameCoordMove(accepted, attempt); });
  if (listed || (mateInOne && AllMovesMate(FBoard, FSide, {attempt}))) {
    ApplyMove(move, true);
    CompleteStep(NextPraise(), fmGood);
    return;
  }
  // Without an engine a move that is not listed is rejected, even where the step would have let
  // the engine accept it.
  if (step.EngineAccept == eaNone || !FEngine || mateInOne) {
    RejectMove(move, false);
    return;
  }
  // The move is held here and displayed on a copy while the engine thinks; FinishJudging later
  // plays or rejects it on the unchanged FBoard.
  FPending = move;
  int side = FSide;
  const TBoard after = AfterMove(FBoard, side, move);
  ShowBoard(after, side, move, true);
  FState = rsEvaluating;
  if (step.EngineAccept == eaWithinCp) {
    // Judging by centipawns begins with the best score in the position before the move;
    // EngineReplied then asks about the position after it. The mate test below needs just the
    // latter.
    Ask(awJudgeBest, {FBoard}, FSide, JudgeLimits(8));
  } else {
    Ask(awJudgeMate, {after}, side, JudgeLimits(MateDepth(step.EngineValue)));
  }
}

void TLessonRunner::EngineReplied(int id, const TMove& move, int score) {
  // Drops replies to cancelled or replaced searches, which would otherwise be judged against
  // another position.
  if (FAwait == awNone || id != FAwaiting || !Current()) return;
  const TAwait await = FAwait;
  // Cleared before the switch because a case may call Ask again; clearing it afterwards would
  // discard the new search.
  FAwait = awNone;
  const TLessonStep& step = *Current();
  switch (await) {
    case awNone: return;
    // Returns without the event at the end, since OpponentReplied raises it itself once a usable
    // reply has been played.
    case awOpponent: OpponentReplied(move); return;
    case awWhy: {
      // The learner has tried another move since the search began, so there is nothing left to
      // explain.
      if (FWhyMove.IsNone()) break;
      int side = FSide;
      const TBoard after = AfterMove(FBoard, side, FWhyMove);
      const TMove reply = LegalEngineMove(after, side, move);
      if (!reply.IsNone()) ShowRefutation(reply);
      break;
    }
    case awJudgeBest:
      // The engine's own choice is accepted at once, which spares the second search.
      if (move == FPending) {
        FinishJudging(true);
      } else {
        FJudgeBest = score;
        int side = FSide;
        const TBoard after = AfterMove(FBoard, side, FPending);
        Ask(awJudgeMove, {after}, side, JudgeLimits(7));
      }
      break;
    // The second score is from the opponent's side, so the sum is what the move gives away. With a
    // best of 50 and a reply score of -20 the loss is 30, accepted when EngineValue is 30 or more.
    // The sum is taken in 64 bits so that it cannot overflow.
    case awJudgeMove: FinishJudging(static_cast<int64_t>(FJudgeBest) + score <= step.EngineValue); break;
    // The position after the move is scored for the opponent, so being mated is very negative and
    // lower is better for the learner. EngineValue 2 gives a bound of -99997.
    case awJudgeMate: FinishJudging(score <= MateBound(step.EngineValue)); break;
  }
  if (OnEngineReplied) OnEngineReplied();
}

void TLessonRunner::OpponentReplied(const TMove& move) {
  const TMove reply = LegalEngineMove(FBoard, FSide, move);
  if (reply.IsNone()) {
    // The learner must never move the opponent's pieces: ask once more, and
    // after a second failure wait for Retry (or Resign in a full game).
    if (!FOpponentAskedAgain && FEngine) {
      // Set before asking, so a second unusable reply ends here and does not ask forever.
      FOpponentAskedAgain = true;
      AskOpponent();
    }
    return;
  }
  FOpponentAskedAgain = false;
  // Set before CheckGoal, which may replace it with a completed or failed state; set afterwards it
  // would reopen a finished step.
  FState = rsAwaitingInput;
  // The flag describes the learner's latest move, so it must not count when the goal is checked
  // after the opponent's.
  FPromoted = false;
  ApplyMove(reply, true);
  PublishOverlays();
  CheckGoal(false);
  if (OnEngineReplied) OnEngineReplied();
}

void TLessonRunner::FinishJudging(bool accepted) {
  FAwait = awNone;
  if (accepted) {
    // No animation: FindMoveAttempt has already shown this move on the board.
    ApplyMove(FPending, false);
    CompleteStep(NextPraise(), fmGood);
  } else {
    RejectMove(FPending, true);
  }
}

// Counts the mistake and displays the refused move while FBoard, FSide and FGame stay before it.
// FShown lets Resume withdraw it, and FWhyMove with FWhyReply feeds ShowWhy. An empty reply there
// makes ShowWhy search for one.
void TLessonRunner::RejectMove(const TMove& move, bool alreadyShown) {
  ++FMistakes;
  const TWrongMove wrong =
      AssessWrongMove(FBoard, FSide, MoveToCoord(FBoard, move), Current()->Feedback, ExpectsMateInOne());
  FShown = move;
  FWhyMove = move;
  FWhyReply = wrong.Blunder.Reply;
  FWhyShown = false;
  if (!alreadyShown) {
    int side = FSide;
    ShowBoard(AfterMove(FBoard, side, move), side, move, true);
  }
  FFeedbackOverlays = wrong.Overlays;
  FFeedbackOverlays.push_back(SquaresItem(okBadge, osDanger, {move.To}));
  FState = rsShowingFeedback;
  NotifyFeedback(fmBad, wrong.Text);
  PublishOverlays();
}

// Gives feedback without changing the state or counting a mistake, so the learner can try again at
// once.
void TLessonRunner::ExplainAttempt(const TWrongMove& wrong) {
  FFeedbackOverlays = wrong.Overlays;
  NotifyFeedback(fmBad, wrong.Text);
  PublishOverlays();
}

// Tells the assessment whether the expected answer was mate. Its caller RejectMove is reached from
// find-move and sequence steps, so those two kinds supply the expected moves.
bool TLessonRunner::ExpectsMateInOne() const {
  const TLessonStep& step = *Current();
  if (step.Kind == skFindMove && step.EngineAccept == eaMateIn && step.EngineValue == 1) return true;
  std::vector<TCoordMove> expected;
  if (step.Kind == skFindMove) {
    expected = step.Accept;
  } else if (step.Kind == skSequence && FPly < static_cast<int>(step.Line.size())) {
    expected = {step.Line[FPly].Move};
    expected.insert(expected.end(), step.Line[FPly].Alternatives.begin(), step.Line[FPly].Alternatives.end());
  }
  return AllMovesMate(FBoard, FSide, expected);
}

void TLessonRunner::PlayOutMove(const TCoordMove& attempt) {
  TMove move;
  if (!FindLegalMove(FBoard, FSide, attempt, move)) {
    ExplainAttempt(AssessWrongMove(FBoard, FSide, attempt, {}, false));
    return;
  }
  if (Coach && Current()->Goal == pgFullGame) {
    const TWrongMove wrong = AssessWrongMove(FBoard, FSide, attempt, {}, false);
    const TBlunderKind kind = wrong.Blunder.Kind;
    // The coach asks about these three kinds of blunder; other weak moves are played without a
    // question. Nothing has been applied yet, and the question itself costs no mistake.
    if (wrong.Kind == fkBlunder && (kind == bkAllowsMate || kind == bkPieceHangs || kind == bkPieceLeftHanging)) {
      FPending = move;
      FState = rsConfirming;
      FFeedbackOverlays = wrong.Overlays;
      NotifyFeedback(fmInfo, fmt::sprintf(SCoachAreYouSure, wrong.Text));
      PublishOverlays();
      return;
    }
  }
  PlayLearnerMove(move);
}

void TLessonRunner::PlayLearnerMove(const TMove& move) {
  // Read before ApplyMove, which takes the pawn off its starting square. Squares 0 to 7 and 56 to
  // 63 are the two last ranks.
  FPromoted = std::abs(FBoard[move.From]) == Pawn && (move.To < 8 || move.To >= 56);
  ApplyMove(move, true);
  // Counted before CheckGoal, which passes the number of learner moves to the goal.
  ++FMoves;
  FHintOverlays.clear();
  FFeedbackOverlays.clear();
  NotifyFeedback(fmNone, "");
  PublishOverlays();
  // A move that achieves or fails the goal ends the step, so no reply is requested.
  if (!CheckGoal(false)) {
    FOpponentAskedAgain = false;
    AskOpponent();
  }
}

void TLessonRunner::AskOpponent() {
  FState = rsOpponentMoving;
  // The whole game is passed and not just the current position, so the engine also receives the
  // earlier positions.
  if (FEngine) Ask(awOpponent, FGame, FSide, OpponentLimits(Current()->Opponent));
}

// Returns True when the step has ended, achieved or failed, and False while play goes on.
bool TLessonRunner::CheckGoal(bool resigned) {
  TGoalAttempt attempt;
  attempt.Learner = FLearner;
  attempt.LearnerMoves = FMoves;
  attempt.StartBalance = FStartBalance;
  attempt.Promoted = FPromoted;
  attempt.History = HistoryKeys();
  attempt.Resigned = resigned;
  const TGoalOutcome outcome = EvaluateGoal(*Current(), FBoard, FSide, attempt);
  // Stored before CompleteStep, which takes the stars of a full game from it.
  FResult = outcome.GameResult;
  switch (outcome.Verdict) {
    // A full game can be completed by losing it, so a loss gets the neutral mark instead of
    // praise.
    case gvAchieved: CompleteStep(outcome.Text, FResult == grLoss ? fmInfo : fmGood); return true;
    case gvFailed:
      CancelEngine();
      // The mistake outlives the Retry that follows, so a goal reached at the second try earns at
      // most 2 stars.
      ++FMistakes;
      FState = rsShowingFeedback;
      NotifyFeedback(fmBad, outcome.Text);
      PublishOverlays();
      return true;
    case gvPending: break;
  }
  return false;
}

std::vector<std::string> TLessonRunner::HistoryKeys() const {
  std::vector<std::string> keys;
  const int count = static_cast<int>(FGame.size());
  // The current position is left out. Sides alternate backwards from it: with 4 positions and
  // White to move now, entries 0 and 2 had Black to move and entry 1 had White.
  for (int i = 0; i + 1 < count; ++i) {
    const int side = (count - 1 - i) % 2 == 0 ? FSide : -FSide;
    keys.push_back(RepetitionKey(FGame[i], side));
  }
  return keys;
}

void TLessonRunner::StartWhySearch() {
  int side = FSide;
  std::vector<TBoard> positions = FGame;
  // FGame ends with FBoard, so adding the position after the rejected move gives an unbroken
  // history. This call also turns side into the opponent, for whom the search is made.
  positions.push_back(AfterMove(FBoard, side, FWhyMove));
  Ask(awWhy, std::move(positions), side, OpponentLimits(opBest));
}

void TLessonRunner::ShowRefutation(const TMove& reply) {
  // A search may answer after Resume has put the real position back; the refutation must not
  // overwrite it then.
  if (FState != rsShowingFeedback || FShown.IsNone()) return;
  int side = FSide;
  // Rebuilt from FBoard because the rejected move was never applied there.
  TBoard board = AfterMove(FBoard, side, FWhyMove);
  PlayMove(board, side, reply);
  ShowBoard(board, side, reply, true);
  TOverlayItem arrow = SquaresItem(okArrow, osDanger, {});
  arrow.FromSquare = reply.From;
  arrow.ToSquare = reply.To;
  FFeedbackOverlays.push_back(arrow);
  PublishOverlays();
}

void TLessonRunner::CompleteStep(const std::string& text, TFeedbackMark mark) {
  const TLessonStep& step = *Current();
  // Stops a search still running, for instance when the learner resigns while the opponent is
  // thinking.
  CancelEngine();
  FState = rsStepComplete;
  int stars = 0;
  if (step.Kind == skPlayOut && step.Goal == pgFullGame) {
    stars = ResultStars(FResult);
  } else if (IsInteractiveStep(step.Kind)) {
    stars = StepStars(FMistakes, FHintsUsed);
  }
  // Keeps the best result over repeats of the step, while the event below reports the stars of
  // this attempt.
  FStepStars[FStepIndex] = std::max(FStepStars[FStepIndex], stars);
  FHintOverlays.clear();
  FFeedbackOverlays.clear();
  FWrongSquare = NoSquare;
  NotifyFeedback(mark, text);
  PublishOverlays();
  if (OnStepCompleted) OnStepCompleted(FStepIndex, stars);
}

void TLessonRunner::CompleteLesson() {
  std::vector<int> stars;
  for (size_t i = 0; i < FLesson.Steps.size(); ++i) {
    // Entries of 0 or less would be skipped by LessonStars, so an uncompleted step is entered as
    // 1. Stars 3 and -1 become 3 and 1, which gives 2 for the lesson.
    if (IsInteractiveStep(FLesson.Steps[i].Kind)) stars.push_back(FStepStars[i] >= 2 ? FStepStars[i] : 1);
  }
  FState = rsLessonComplete;
  if (OnLessonCompleted) OnLessonCompleted(LessonStars(stars));
}

std::string TLessonRunner::NextPraise() {
  static const char* const praise[] = {SPraise4, SPraise1, SPraise2, SPraise3};
  // Incremented before use, so the first praise is SPraise1 and SPraise4 at index 0 comes fourth.
  // The counter runs on across steps, which varies the texts.
  ++FPraise;
  return praise[FPraise % 4];
}

// Builds the complete list anew from the current fields on each call, so a caller changes the
// fields first and publishes afterwards. A step must be current.
void TLessonRunner::PublishOverlays() {
  if (!OnOverlays) return;
  const TLessonStep& step = *Current();
  std::vector<TOverlayItem> items;
  if (!FLastMove.IsNone()) items.push_back(SquaresItem(okHighlight, osLastMove, {FLastMove.From, FLastMove.To}));
  // The step's own annotations speak of the position it starts from; once a
  // move has changed it they would point from pieces that have gone.
  if (FGame.size() <= 1) items.insert(items.end(), step.Overlays.begin(), step.Overlays.end());
  items.insert(items.end(), FPlyOverlays.begin(), FPlyOverlays.end());
  if (step.Kind == skSelectSquares) {
    for (int square : FFound) items.push_back(SquaresItem(okBadge, osGood, {square}));
  }
  if (step.Kind == skCollect) {
    std::vector<int> left;
    for (int target : step.Targets) {
      // Stars remain on the targets not yet collected; a target loses its star once its bit is
      // set.
      if (!(FCollected & (uint64_t{1} << target))) left.push_back(target);
    }
    if (!left.empty()) items.push_back(SquaresItem(okStar, osTarget, left));
  }
  if (FWrongSquare != NoSquare) items.push_back(SquaresItem(okBadge, osDanger, {FWrongSquare}));
  items.insert(items.end(), FHintOverlays.begin(), FHintOverlays.end());
  items.insert(items.end(), FFeedbackOverlays.begin(), FFeedbackOverlays.end());
  OnOverlays(items);
}
