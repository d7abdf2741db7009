// The lesson runner's steps, states and learner input.
#include "U_TutorialRunner.h"

#include <algorithm>
#include <cstdlib>
#include <fmt/printf.h>

#include "U_TutorialStrings.h"

namespace {

// Board indices run 0 to 63; input from the window is checked with this before it is used as an
// index or as a shift count.
bool OnBoard(int square) { return square >= 0 && square < 64; }

// The board array keeps each king's square in entries beyond the 64 squares. A king put down
// without updating its entry would leave later rules work looking at the wrong square. Positive
// pieces are White's.
void PutPiece(TBoard& board, int piece, int square) {
  board[square] = static_cast<int8_t>(piece);
  if (std::abs(piece) == King) board[piece > 0 ? BoardWhiteKing : BoardBlackKing] = static_cast<int8_t>(square);
}

}  // namespace

std::string JoinParagraphs(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + "\n\n" + second;
}

TLessonRunner::TLessonRunner(TLesson lesson, std::shared_ptr<ITutorialEngine> engine)
    : FLesson(std::move(lesson)), FEngine(std::move(engine)) {
  // FStepStars runs parallel to FLesson.Steps. The -1 marks an interactive step not yet completed;
  // CompleteStep takes the maximum with the new stars, so any result replaces it.
  for (const TLessonStep& step : FLesson.Steps) FStepStars.push_back(IsInteractiveStep(step.Kind) ? -1 : 0);
}

TLessonRunner::~TLessonRunner() {
  // The callback given to Search holds a bare this pointer, and the engine is shared and may
  // outlive the runner, so a pending search is cancelled here.
  if (FEngine) FEngine->Cancel();
}

const TLessonStep* TLessonRunner::Current() const {
  // The index is -1 until Start has run, so callers outside a running step must expect a null
  // pointer.
  if (FStepIndex < 0 || FStepIndex >= static_cast<int>(FLesson.Steps.size())) return nullptr;
  return &FLesson.Steps[FStepIndex];
}

bool TLessonRunner::IsKind(TStepKind kind) const { return Current() && Current()->Kind == kind; }

TLessonStep TLessonRunner::Step() const { return Current() ? *Current() : TLessonStep{}; }

int TLessonRunner::GetStepStars(int index) const {
  if (index < 0 || index >= static_cast<int>(FStepStars.size())) return 0;
  return FStepStars[index];
}

void TLessonRunner::Start() {
  if (!FLesson.Steps.empty()) GoToStep(0);
}

void TLessonRunner::GoToStep(int index) {
  FStepIndex = index;
  // Mistakes and hints are reset here and not in BeginStep, so Retry keeps them. A step retried
  // after one mistake can still earn at most 2 stars.
  FMistakes = 0;
  FHintsUsed = 0;
  if (OnStepStarted) OnStepStarted(index);
  BeginStep();
}

void TLessonRunner::CancelEngine() {
  if (FEngine) FEngine->Cancel();
  // Clearing the await makes EngineReplied drop a reply that still arrives after the cancel.
  FAwait = awNone;
  FAwaiting = 0;
}

// Puts the current step back to its starting position, both on entry and on Retry. Current() must
// not be null. The fields are reset before the first event is raised, so handlers that query the
// runner see the fresh step.
void TLessonRunner::BeginStep() {
  const TLessonStep& step = *Current();
  // This comes before the board changes, or a reply meant for the old position could be played on
  // the new one.
  CancelEngine();
  // In a setup step Board is the target to be built and StartBoard is what the learner begins
  // with.
  FBoard = step.Kind == skSetup ? step.StartBoard : step.Board;
  FSide = step.SideToMove;
  FLearner = step.SideToMove;
  FLastMove = NoMove;
  // FGame holds the starting position plus one entry for each applied ply. TakeBack, HistoryKeys
  // and the engine's history all rely on that.
  FGame = {FBoard};
  FPly = 0;
  FFound.clear();
  FWrongSquare = NoSquare;
  FWrongChoices.clear();
  FCollected = 0;
  FMoves = 0;
  // Needs FBoard and FLearner set above; CheckGoal later passes it on as the balance the goal is
  // measured from.
  FStartBalance = MaterialBalance(FBoard, FLearner);
  FPromoted = false;
  FResult = grNone;
  FOpponentAskedAgain = false;
  FPending = NoMove;
  FShown = NoMove;
  FWhyMove = NoMove;
  FWhyReply = NoMove;
  FWhyShown = false;
  FPlyOverlays.clear();
  FHintOverlays.clear();
  FFeedbackOverlays.clear();
  if (step.Kind == skPlayOut && FEngine) FEngine->NewGame();
  FState = step.Kind == skDemo ? rsPresenting : rsAwaitingInput;
  NotifyPosition(false);
  if (OnText) OnText(JoinParagraphs(step.Text, step.Question));
  NotifyFeedback(fmNone, "");
  PublishOverlays();
}

void TLessonRunner::NotifyPosition(bool animate) { ShowBoard(FBoard, FSide, FLastMove, animate); }

void TLessonRunner::ShowBoard(const TBoard& board, int side, const TMove& lastMove, bool animate) {
  if (OnPosition) OnPosition(board, side, lastMove, animate);
}

void TLessonRunner::NotifyFeedback(TFeedbackMark mark, const std::string& text) {
  if (OnFeedback) OnFeedback(mark, text);
}

// Makes a move part of the game: board, side to move and history advance together. Moves that are
// merely displayed, such as rejected ones, go through ShowBoard on a copy instead.
void TLessonRunner::ApplyMove(const TMove& move, bool animate) {
  PlayMove(FBoard, FSide, move);
  FGame.push_back(FBoard);
  FLastMove = move;
  NotifyPosition(animate);
}

void TLessonRunner::MoveAttempted(const TCoordMove& move) {
  // The handlers below index the board with both squares unchecked, so the range test has to stay
  // here.
  if (FState != rsAwaitingInput || !Current() || !OnBoard(move.FromSquare) || !OnBoard(move.ToSquare)) return;
  // ShowWhy belongs to the last rejected move. A new attempt drops it, and RejectMove sets it
  // again if this one is rejected too.
  FWhyMove = NoMove;
  FWhyReply = NoMove;
  FWhyShown = false;
  switch (Current()->Kind) {
    case skCollect: CollectMove(move); break;
    case skFindMove: FindMoveAttempt(move); break;
    case skSequence: SequenceMove(move); break;
    case skPlayOut: PlayOutMove(move); break;
    default: break;
  }
}

// Moves a piece by the free-move rules, without a reply. It bypasses ApplyMove, so the side to
// move stays the learner's and FGame does not grow. Refused attempts are explained but count
// neither as moves nor as mistakes.
void TLessonRunner::CollectMove(const TCoordMove& attempt) {
  const TLessonStep& step = *Current();
  const int from = attempt.FromSquare;
  const int to = attempt.ToSquare;
  const int piece = FBoard[from];
  // Pieces and sides are signed, so the product is positive just for the learner's own piece, 0
  // for an empty square and negative for the opponent's.
  if (piece * FLearner <= 0) {
    TIllegalMove illegal;
    illegal.Reason = piece != 0 ? irNotYourPiece : irNoPiece;
    illegal.Piece = static_cast<int8_t>(piece);
    illegal.SquarePiece = static_cast<int8_t>(piece);
    illegal.Square = from;
    ExplainAttempt(IllegalMoveFeedback(illegal, FBoard, FLearner));
    return;
  }
  const uint64_t forbidden = TFreeMoves::Forbidden(FBoard, from);
  // The target must be reachable and not forbidden. TargetsFrom offers squares by the same
  // formula, so the two must change together.
  if (!(TFreeMoves::Targets(FBoard, from) & ~forbidden & (uint64_t{1} << to))) {
    TIllegalMove illegal = TFreeMoves::Explain(FBoard, from, to, forbidden);
    // The attempt has been refused already, so the feedback needs some reason even when Explain
    // finds none.
    if (illegal.Reason == irNone) illegal.Reason = irMovement;
    ExplainAttempt(IllegalMoveFeedback(illegal, FBoard, FLearner));
    return;
  }
  FBoard[from] = Empty;
  PutPiece(FBoard, piece, to);
  FLastMove = TMove{static_cast<int8_t>(from), static_cast<int8_t>(to), static_cast<int8_t>(piece), 0};
  ++FMoves;
  // FCollected has one bit per square, so landing on a target twice changes nothing.
  if (std::find(step.Targets.begin(), step.Targets.end(), to) != step.Targets.end()) FCollected |= uint64_t{1} << to;
  FFeedbackOverlays.clear();
  NotifyPosition(true);
  // The first target still missing ends the method with the step open; falling out of the loop
  // means the collection is complete.
  for (int target : step.Targets) {
    if (!(FCollected & (uint64_t{1} << target))) {
      NotifyFeedback(fmNone, "");
      PublishOverlays();
      return;
    }
  }
  // Moves beyond par count as mistakes: par 4 done in 5 moves gives 1, hence 2 stars without
  // hints. Under par the difference is negative, and the maximum keeps it from lowering the count.
  FMistakes = std::max(FMistakes, FMoves - step.Par);
  if (FMoves > step.Par) {
    CompleteStep(fmt::sprintf(SCollectOverPar, FMoves, step.Par), fmGood);
  } else {
    CompleteStep(fmt::sprintf(SCollectDone, FMoves), fmGood);
  }
}

void TLessonRunner::SquareClicked(int square) {
  if (FState != rsAwaitingInput || !IsKind(skSelectSquares) || !OnBoard(square)) return;
  // Clicking the same wrong square again costs nothing more, and a found square cannot enter
  // FFound twice, which the size comparison below depends on.
  if (square == FWrongSquare || std::find(FFound.begin(), FFound.end(), square) != FFound.end()) return;
  const TLessonStep& step = *Current();
  if (std::find(step.CorrectSquares.begin(), step.CorrectSquares.end(), square) == step.CorrectSquares.end()) {
    ++FMistakes;
    FWrongSquare = square;
    NotifyFeedback(fmBad, SNotQuite);
    PublishOverlays();
    return;
  }
  FFound.push_back(square);
  FWrongSquare = NoSquare;
  // In smAny mode one correct square is enough. Otherwise the sizes are compared, which requires
  // CorrectSquares to name no square twice.
  if (step.SelectMode == smAny || FFound.size() == step.CorrectSquares.size()) {
    CompleteStep(NextPraise(), fmGood);
  } else {
    NotifyFeedback(fmGood, NextPraise());
    PublishOverlays();
  }
}

void TLessonRunner::PiecePlaced(int piece, int square) {
  if (FState != rsAwaitingInput || !IsKind(skSetup) || !OnBoard(square) || piece == 0 || std::abs(piece) > King) {
    return;
  }
  const TLessonStep& step = *Current();
  // The piece must match the target, colour included, and the square must still be empty. A
  // refused piece leaves the board unchanged and counts as a mistake.
  if (step.Board[square] != piece || FBoard[square] != Empty) {
    ++FMistakes;
    FWrongSquare = square;
    NotifyFeedback(fmBad, fmt::sprintf(SSetupWrong, PieceNoun(piece), SquareMarkup(square)));
    PublishOverlays();
    return;
  }
  PutPiece(FBoard, piece, square);
  FWrongSquare = NoSquare;
  NotifyPosition(false);
  // Just the 64 squares are compared; the entries after them hold bookkeeping such as the king
  // squares.
  if (std::equal(FBoard.begin(), FBoard.begin() + 64, step.Board.begin())) {
    CompleteStep(NextPraise(), fmGood);
  } else {
    NotifyFeedback(fmNone, "");
    PublishOverlays();
  }
}

void TLessonRunner::QuizAnswered(int choice) {
  if (FState != rsAwaitingInput || !IsKind(skQuiz)) return;
  const TLessonStep& step = *Current();
  if (choice < 0 || choice >= static_cast<int>(step.Choices.size())) return;
  // A choice already known to be wrong is ignored, so a repeated click does not cost a second
  // mistake.
  if (std::find(FWrongChoices.begin(), FWrongChoices.end(), choice) != FWrongChoices.end()) return;
  const TQuizChoice& answer = step.Choices[choice];
  if (answer.Correct) {
    const std::string praise = NextPraise();
    CompleteStep(answer.Explanation.empty() ? praise : answer.Explanation, fmGood);
    return;
  }
  ++FMistakes;
  FWrongChoices.push_back(choice);
  NotifyFeedback(fmBad, answer.Explanation.empty() ? std::string(SNotQuite) : answer.Explanation);
}

// Plays the learner's ply and the scripted reply in one call. Line alternates learner and reply,
// starting with the learner: with 3 plies, the first call takes FPly from 0 to 2 and the second
// from 2 to 3, which completes the step.
void TLessonRunner::SequenceMove(const TCoordMove& attempt) {
  const TLessonStep& step = *Current();
  TMove move;
  if (!FindLegalMove(FBoard, FSide, attempt, move)) {
    // An illegal attempt is explained without a mistake; a legal move that is not expected goes to
    // RejectMove, which counts one.
    ExplainAttempt(AssessWrongMove(FBoard, FSide, attempt, {}, false));
    return;
  }
  if (FPly >= static_cast<int>(step.Line.size())) return;
  const TLinePly& ply = step.Line[FPly];
  const bool expected = SameCoordMove(attempt, ply.Move) ||
                        std::any_of(ply.Alternatives.begin(), ply.Alternatives.end(),
                                    [&](const TCoordMove& alternative) { return SameCoordMove(attempt, alternative); });
  if (!expected) {
    RejectMove(move, false);
    return;
  }
  // The move actually made is played, which may be one of the alternatives and not ply.Move.
  ApplyMove(move, true);
  FPlyOverlays = ply.Overlays;
  FHintOverlays.clear();
  FFeedbackOverlays.clear();
  std::string text = ply.Say.empty() ? NextPraise() : ply.Say;
  ++FPly;
  if (FPly < static_cast<int>(step.Line.size())) {
    const TLinePly& reply = step.Line[FPly];
    TMove replyMove;
    if (FindLegalMove(FBoard, FSide, reply.Move, replyMove)) {
      ApplyMove(replyMove, true);
      text = JoinParagraphs(text, reply.Say);
      // The reply's overlays are added to those of the learner's ply, since both plies are shown
      // under one feedback text.
      FPlyOverlays.insert(FPlyOverlays.end(), reply.Overlays.begin(), reply.Overlays.end());
    }
    ++FPly;
  }
  if (FPly < static_cast<int>(step.Line.size())) {
    NotifyFeedback(fmGood, text);
    PublishOverlays();
  } else {
    CompleteStep(text, fmGood);
  }
}

void TLessonRunner::Hint() {
  if (!CanHint()) return;
  // CanHint has checked that FHintsUsed is a valid index. The count survives Retry, so a retried
  // step goes on with the next hint and the used ones still reduce the stars.
  const THint& hint = Current()->Hints[FHintsUsed];
  ++FHintsUsed;
  FHintOverlays = hint.Overlays;
  FFeedbackOverlays.clear();
  NotifyFeedback(fmInfo, hint.Text);
  PublishOverlays();
}

void TLessonRunner::Retry() {
  // BeginStep instead of GoToStep: the mistakes and hints stay, and OnStepStarted is not raised
  // again.
  if (CanRetry()) BeginStep();
}

// Shows how the rejected move is punished, once per rejected move. The reply comes from the
// assessment RejectMove stored or, failing that, from an engine search. FBoard stays at the
// position before the move.
void TLessonRunner::ShowWhy() {
  if (!CanShowWhy()) return;
  FWhyShown = true;
  // After Resume the board shows the real position again, so the rejected move is put back on
  // display. ShowRefutation requires this state and FShown, so both are set before it can run.
  if (FState == rsAwaitingInput) {
    FState = rsShowingFeedback;
    FShown = FWhyMove;
    TBoard after = FBoard;
    int side = FSide;
    PlayMove(after, side, FWhyMove);
    ShowBoard(after, side, FWhyMove, true);
  }
  if (!FWhyReply.IsNone()) {
    ShowRefutation(FWhyReply);
  } else if (FEngine) {
    StartWhySearch();
  }
}

void TLessonRunner::Resume() {
  if (!CanResume()) return;
  FShown = NoMove;
  FFeedbackOverlays.clear();
  FState = rsAwaitingInput;
  // The rejected move was merely displayed, so showing FBoard again is enough to withdraw it.
  // FWhyMove is kept, so ShowWhy remains possible afterwards.
  NotifyPosition(true);
  PublishOverlays();
}

void TLessonRunner::Confirm(bool play) {
  if (FState != rsConfirming) return;
  FState = rsAwaitingInput;
  FFeedbackOverlays.clear();
  if (play) {
    // Goes straight to PlayLearnerMove, past the coach's check in PlayOutMove, which would ask the
    // same question again.
    PlayLearnerMove(FPending);
  } else {
    NotifyFeedback(fmNone, "");
    PublishOverlays();
  }
}

void TLessonRunner::TakeBack() {
  if (!CanTakeBack()) return;
  // Drops the learner's move and the reply: 5 positions become 3. After two plies the same side is
  // to move, so FSide stays as it is.
  FGame.resize(FGame.size() - 2);
  FBoard = FGame.back();
  --FMoves;
  // The history holds positions and not moves, so there is no earlier move to highlight.
  FLastMove = NoMove;
  FFeedbackOverlays.clear();
  NotifyPosition(true);
  NotifyFeedback(fmNone, "");
  PublishOverlays();
}

void TLessonRunner::Resign() {
  if (!IsKind(skPlayOut) || Current()->Goal != pgFullGame) return;
  // Resigning is also accepted while a reply is awaited; this lets the learner end a game in which
  // no reply comes.
  if (FState != rsAwaitingInput && FState != rsOpponentMoving && FState != rsConfirming) return;
  CheckGoal(true);
}

void TLessonRunner::Next() {
  if (!CanNext()) return;
  if (FStepIndex + 1 >= static_cast<int>(FLesson.Steps.size())) {
    CompleteLesson();
  } else {
    GoToStep(FStepIndex + 1);
  }
}

// Plays one ply per call. The call that plays the last ply also completes the step and still
// returns True; with an empty line the first call completes it and returns False.
bool TLessonRunner::AdvanceDemo() {
  if (FState != rsPresenting || !IsKind(skDemo)) return false;
  const TLessonStep& step = *Current();
  const int length = static_cast<int>(step.Line.size());
  bool played = false;
  if (FPly < length) {
    const TLinePly& ply = step.Line[FPly];
    ++FPly;
    TMove move;
    if (FindLegalMove(FBoard, FSide, ply.Move, move)) {
      ApplyMove(move, true);
      FPlyOverlays = ply.Overlays;
      if (!ply.Say.empty()) NotifyFeedback(fmInfo, ply.Say);
      PublishOverlays();
      played = true;
    } else {
      // A ply that is not legal here ends the demo, since the plies after it build on its
      // position.
      FPly = length;
    }
  }
  if (FPly >= length) FState = rsStepComplete;
  return played;
}

// Returns a mask with bit n set when the learner may move from this square to square n; 0 when no
// move is accepted now.
uint64_t TLessonRunner::TargetsFrom(int square) const {
  if (FState != rsAwaitingInput || !Current() || !OnBoard(square) || FBoard[square] * FSide <= 0) return 0;
  switch (Current()->Kind) {
    case skCollect: return TFreeMoves::Targets(FBoard, square) & ~TFreeMoves::Forbidden(FBoard, square);
    case skFindMove:
    case skSequence:
    case skPlayOut: {
      uint64_t targets = 0;
      for (const TMove& move : LegalMoves(FBoard, FSide)) {
        if (move.From == square) targets |= uint64_t{1} << move.To;
      }
      return targets;
    }
    default: return 0;
  }
}

// Lists the pieces still to be placed, in square order. A piece needed on two empty squares
// appears twice.
std::vector<int8_t> TLessonRunner::TrayPieces() const {
  std::vector<int8_t> pieces;
  if (!IsKind(skSetup)) return pieces;
  const TBoard& target = Current()->Board;
  for (int square = 0; square < 64; ++square) {
    if (target[square] != Empty && FBoard[square] == Empty) pieces.push_back(target[square]);
  }
  return pieces;
}

bool TLessonRunner::CanHint() const {
  return FState == rsAwaitingInput && Current() && IsInteractiveStep(Current()->Kind) &&
         FHintsUsed < static_cast<int>(Current()->Hints.size());
}

// Also true after completion and while the engine searches, because BeginStep cancels the search.
// A repeat cannot lower the stored stars.
bool TLessonRunner::CanRetry() const { return Current() && FState != rsLessonComplete && !IsKind(skExplain); }

bool TLessonRunner::CanShowWhy() const {
  return (FState == rsAwaitingInput || FState == rsShowingFeedback) && Current() && !FWhyMove.IsNone() && !FWhyShown;
}

bool TLessonRunner::CanNext() const {
  return Current() && (FState == rsStepComplete || (FState == rsAwaitingInput && IsKind(skExplain)));
}

// A failed play-out goal also uses rsShowingFeedback but leaves FShown empty, so it offers Retry
// and not Resume.
bool TLessonRunner::CanResume() const { return FState == rsShowingFeedback && !FShown.IsNone(); }

bool TLessonRunner::CanTakeBack() const {
  // Three positions are the starting one, the learner's move and the reply, the least from which a
  // full pair can be removed.
  return FState == rsAwaitingInput && IsKind(skPlayOut) && Current()->Goal == pgFullGame && FGame.size() >= 3;
}
