/*
 * Checks parsed courses in two ways and returns the faults as lines of text, so one run can report
 * many. LintOutline compares ids, titles and step counts with an expected outline. LintContent
 * builds a step checker for each step, which tests texts and position first and then what the
 * step's kind calls for, playing moves on copies of the board. Only ParseKindCounts throws by
 * itself, when an outline names an unknown kind.
 */
#include "CourseLint.h"

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "U_LocalGameRules.h"
#include "U_TutorialNames.h"

namespace {

// Inclusive: a size of 500 passes and 501 is a fault. The size is counted in bytes.
constexpr size_t MaxTextLength = 500;

// Judges one step and appends to the caller's list. It keeps references to the lesson and the
// step, so it must not outlive the course; LintContent builds and runs it in one statement.
class TStepLint {
 public:
  TStepLint(std::vector<std::string>& faults, const std::string& resource, const TLesson& lesson, size_t index)
      : FFaults(faults), FPrefix(StepPlace(resource, lesson, index)), FLesson(lesson), FStep(lesson.Steps[index]) {}

  void Run() {
    CheckTexts();
    if (FStep.HasBoard) CheckPosition(FStep.Board, FStep.SideToMove, "");
    if (FStep.Kind == skSetup) CheckPosition(FStep.StartBoard, White, "\"start\" ");
    if (IsInteractiveStep(FStep.Kind) && (FStep.Hints.empty() || FStep.Hints.size() > 3)) {
      Fail("an interactive step needs 1 to 3 hints");
    }
    // A demo is left out, so it may begin with either side whatever the lesson's orientation.
    if (FStep.Kind == skFindMove || FStep.Kind == skSequence || FStep.Kind == skPlayOut) CheckSide();
    switch (FStep.Kind) {
      case skFindMove: CheckFindMove(); break;
      case skDemo:
      case skSequence: CheckLine(); break;
      case skPlayOut: CheckPlayOut(); break;
      case skCollect: CheckCollect(); break;
      case skSetup: CheckSetup(); break;
      case skQuiz: CheckChoices(); break;
      default: break;
    }
  }

 private:
  void Fail(const std::string& message) { FFaults.push_back(FPrefix + message); }

  void CheckText(const std::string& what, const std::string& text) {
    if (text.size() > MaxTextLength) {
      Fail(what + " runs to " + std::to_string(text.size()) + " characters (at most " + std::to_string(MaxTextLength) +
           ")");
    }
  }

  void CheckTexts() {
    CheckText("the text", FStep.Text);
    CheckText("the question", FStep.Question);
    for (const THint& hint : FStep.Hints) CheckText("a hint", hint.Text);
    for (const TMoveFeedback& feedback : FStep.Feedback) CheckText("a feedback", feedback.Text);
    for (const TLinePly& ply : FStep.Line) CheckText("a ply's say", ply.Say);
    for (const TQuizChoice& choice : FStep.Choices) {
      CheckText("a choice", choice.Text);
      CheckText("an explanation", choice.Explanation);
    }
  }

  void CheckPosition(const TBoard& board, int side, const std::string& what) {
    for (int square = 0; square < 64; ++square) {
      const int rank = RankOf(square);
      if (std::abs(board[square]) == Pawn && (rank == 0 || rank == 7)) {
        Fail(what + "a pawn stands on " + SquareToText(square));
      }
    }
    // A legal move cannot leave the mover's own king in check, so such a position could not arise.
    // The king's square is asked first because boards without that king occur, such as a lone rook
    // in a collect step.
    if (KingSquare(board, -side) >= 0 && InCheck(board, -side)) Fail(what + "the side not to move is in check");
    // Squares count from a1 = 0 rank by rank: 4 and 7 are e1 and h1, 60 and 56 are e8 and a8.
    // Black pieces are negative.
    CheckCastling(board, BoardWhiteShort, King, 4, Rook, 7);
    CheckCastling(board, BoardWhiteLong, King, 4, Rook, 0);
    CheckCastling(board, BoardBlackShort, -King, 60, -Rook, 63);
    CheckCastling(board, BoardBlackLong, -King, 60, -Rook, 56);
    CheckEnPassant(board, side);
  }

  void CheckCastling(const TBoard& board, int right, int king, int kingHome, int rook, int rookHome) {
    if (board[right] != 0 && (board[kingHome] != king || board[rookHome] != rook)) {
      Fail("a castling right without king and rook at home (" + SquareToText(kingHome) + ", " + SquareToText(rookHome) +
           ")");
    }
  }

  // The square a pawn of the side not to move skipped with its double step.
  void CheckEnPassant(const TBoard& board, int side) {
    const int square = board[BoardEnPassant];
    if (square < 0 || square > 63) return;
    const int mover = -side;
    // With e6 = 44 and White to move, mover is Black, or -1: origin is 52 (e7) and landed is 36
    // (e5), where the black pawn must stand.
    const int origin = square - 8 * mover;
    const int landed = square + 8 * mover;
    // The rank has to be tested first: on rank index 2 or 5 both neighbours lie on the board, so
    // the reads after it stay in range.
    const bool sound = RankOf(square) == (mover == White ? 2 : 5) && board[square] == Empty && board[origin] == Empty &&
                       board[landed] == mover * Pawn;
    if (!sound) Fail("en-passant square " + SquareToText(square) + " is not behind a pawn that just moved two");
  }

  void CheckSide() {
    if (FStep.SideToMove != FLesson.Orientation) Fail("the side to move is not the side the board is shown from");
  }

  bool Legal(const TCoordMove& coord, TMove& move) const {
    return FindLegalMove(FStep.Board, FStep.SideToMove, coord, move);
  }

  // Promotion - 1 indexes the string: 2 gives n, 5 gives q, and the blank fills the place of 1.
  // Zero means no promotion and is kept out, as it would index -1.
  static std::string Name(const TCoordMove& move) {
    std::string text = SquareToText(move.FromSquare) + SquareToText(move.ToSquare);
    if (move.Promotion != 0) text += " nbrq"[move.Promotion - 1];
    return text;
  }

  // PlayMove hands the turn over through side, so check and replies are asked for the opponent.
  // Without the test for check, stalemate would count as mate.
  bool Mates(const TMove& move) const {
    TBoard board = FStep.Board;
    int side = FStep.SideToMove;
    PlayMove(board, side, move);
    return InCheck(board, side) && LegalMoves(board, side).empty();
  }

  void CheckFindMove() {
    bool allMate = true;
    for (const TCoordMove& accept : FStep.Accept) {
      TMove move;
      if (!Legal(accept, move)) {
        Fail("accept move " + Name(accept) + " is not legal");
        allMate = false;
      } else if (!Mates(move)) {
        allMate = false;
      }
    }
    for (const TMoveFeedback& feedback : FStep.Feedback) {
      TMove move;
      if (!Legal(feedback.Move, move)) {
        Fail("feedback move " + Name(feedback.Move) + " is not legal");
      } else {
        CheckAttackClaim(move, feedback);
      }
      for (const TCoordMove& accept : FStep.Accept) {
        if (SameCoordMove(accept, feedback.Move)) Fail("feedback move " + Name(feedback.Move) + " is accepted");
      }
    }
    if (FStep.Feedback.empty()) Fail("a findMove step needs feedback for a likely wrong try");
    // A mate in 1 can be settled by the rules alone. Longer mates need a search and are judged in
    // CourseEngineSlow.cpp.
    if (FStep.EngineAccept == eaMateIn && FStep.EngineValue == 1) {
      if (MatingMoves(FStep.Board, FStep.SideToMove).empty()) Fail("mate in 1 asked, but no move mates");
      if (!allMate) Fail("an accept move of a mate in 1 does not mate");
    }
  }

  // "It hits nothing" and "it only attacks the pawn on {sq:d7}", said of the
  // piece a coach text's move puts on its square: the enemy pieces it then
  // attacks are none, or that one alone.
  void CheckAttackClaim(const TMove& move, const TMoveFeedback& feedback) {
    static const std::regex nothing(R"(\b(hits|attacks) nothing\b)");
    static const std::regex only(R"(\bonly (hits|attacks) the \w+ on \{sq:([a-h][1-8])\})");
    const bool none = std::regex_search(feedback.Text, nothing);
    std::smatch match;
    const bool one = std::regex_search(feedback.Text, match, only);
    if (!none && !one) return;
    TBoard after = FStep.Board;
    int side = FStep.SideToMove;
    PlayMove(after, side, move);
    const uint64_t reach = TFreeMoves::Targets(after, feedback.Move.ToSquare);
    std::string attacked;
    for (int square = 0; square < 64; ++square) {
      // Squares run upwards from a1, so a queen on h5 after 1. e4 e5 yields " e5 f7 h7". A product
      // below zero marks a piece of the other side.
      if ((reach >> square & 1) != 0 && after[square] * FStep.SideToMove < 0) attacked += " " + SquareToText(square);
    }
    // The leading blank matches the way attacked is built. If a text makes both claims, the named
    // square decides.
    const std::string expected = one ? " " + match[2].str() : "";
    if (attacked != expected) {
      Fail("the text for " + Name(feedback.Move) + " says what the piece attacks, but it attacks" +
           (attacked.empty() ? " nothing" : attacked));
    }
  }

  // Plays the line from its ply From on; the index of the first ply that is
  // not legal, or -1.
  int FirstIllegalPly(TBoard board, int side, size_t from) const {
    // board and side are copies, so the caller's position stays as it was. Starting past the last
    // ply plays nothing and gives -1.
    for (size_t ply = from; ply < FStep.Line.size(); ++ply) {
      TMove move;
      if (!FindLegalMove(board, side, FStep.Line[ply].Move, move)) return static_cast<int>(ply);
      PlayMove(board, side, move);
    }
    return -1;
  }

  // ply counts from 0 and the text from 1: index 2 reads "ply 3 e2e4".
  std::string PlyName(int ply) const { return "ply " + std::to_string(ply + 1) + " " + Name(FStep.Line[ply].Move); }

  // After an alternative the runner goes on with the main line's opponent
  // ply and skips one that is not legal without a word: the rest of the line
  // must stay legal after every alternative.
  void CheckAlternatives(const TBoard& board, int side, size_t ply) {
    for (const TCoordMove& alt : FStep.Line[ply].Alternatives) {
      const std::string what = "alt " + Name(alt) + " at ply " + std::to_string(ply + 1);
      TMove move;
      if (!FindLegalMove(board, side, alt, move)) {
        Fail(what + " is not legal");
        continue;
      }
      TBoard after = board;
      int next = side;
      PlayMove(after, next, move);
      const int illegal = FirstIllegalPly(after, next, ply + 1);
      if (illegal >= 0) Fail("after " + what + ", " + PlyName(illegal) + " is not legal");
    }
  }

  void CheckLine() {
    TBoard board = FStep.Board;
    int side = FStep.SideToMove;
    for (size_t ply = 0; ply < FStep.Line.size(); ++ply) {
      // Alternatives stand in for this ply, so they must be tried before its own move changes the
      // board.
      CheckAlternatives(board, side, ply);
      TMove move;
      if (!FindLegalMove(board, side, FStep.Line[ply].Move, move)) {
        Fail(PlyName(static_cast<int>(ply)) + " is not legal");
        // Plies after an illegal one would be judged on a position the line never reaches.
        return;
      }
      PlayMove(board, side, move);
    }
  }

  void CheckPlayOut() {
    const int learner = FStep.SideToMove;
    if (GameStatus(FStep.Board, learner, {}) != gsPlaying) Fail("the game is already over at the start");
    const int square = FStep.GoalSquare;
    // Other goals may carry no square, so it is tested before it indexes the board. A product
    // above zero marks the learner's own piece.
    if (FStep.Goal == pgReachSquare && square >= 0 && FStep.Board[square] * learner > 0) {
      Fail("the square to reach, " + SquareToText(square) + ", already holds a piece of the learner");
    }
    // Only the first 64 cells are squares. Those behind them hold castling rights and the
    // en-passant square, whose values could pass for a pawn.
    const bool hasPawn = std::any_of(FStep.Board.begin(), FStep.Board.begin() + 64,
                                     [&](int8_t piece) { return piece == learner * Pawn; });
    if (FStep.Goal == pgPromote && !hasPawn) Fail("a promote goal needs a pawn of the learner");
  }

  void CheckCollect() {
    int piece = NoSquare;
    int count = 0;
    for (int square = 0; square < 64; ++square) {
      if (FStep.Board[square] > 0) {
        piece = square;
        ++count;
      }
    }
    if (count != 1) {
      Fail("a collect step needs exactly one White piece, not " + std::to_string(count));
      return;
    }
    const int tour =
        TFreeMoves::ShortestTour(FStep.Board, piece, FStep.Targets, TFreeMoves::Forbidden(FStep.Board, piece));
    // A negative tour means that there is no way to all the stars. Par may lie above the shortest
    // tour but not below it: a rook on a1 needs 2 moves to h8, so par 1 fails.
    if (tour < 0) {
      Fail("the stars cannot all be reached");
    } else if (FStep.Par < tour) {
      Fail("par " + std::to_string(FStep.Par) + " is below the shortest tour of " + std::to_string(tour));
    }
  }

  void CheckSetup() {
    bool differs = false;
    for (int square = 0; square < 64; ++square) {
      const int8_t start = FStep.StartBoard[square];
      // The start must be a part of the target: a square may still be empty, but may not hold a
      // different piece.
      if (start != Empty && start != FStep.Board[square]) {
        Fail("\"start\" has a piece on " + SquareToText(square) + " that the target has not");
      }
      differs = differs || start != FStep.Board[square];
    }
    if (!differs) Fail("\"start\" is already the target");
  }

  void CheckChoices() {
    for (const TQuizChoice& choice : FStep.Choices) {
      // Choices must be plain text, so bold marks and references such as {sq:e5} are refused.
      if (choice.Text.find("**") != std::string::npos || choice.Text.find('{') != std::string::npos) {
        Fail("choice \"" + choice.Text + "\" carries markup");
      }
    }
  }

  std::vector<std::string>& FFaults;
  const std::string FPrefix;
  const TLesson& FLesson;
  const TLessonStep& FStep;
};

TKindCounts CountKinds(const TLesson& lesson) {
  TKindCounts counts{};
  // The enum value is the index, so the order of TStepKind must match StepKindNames, which
  // CountsText and ParseKindCounts read by the same index.
  for (const TLessonStep& step : lesson.Steps) ++counts[step.Kind];
  return counts;
}

std::string CountsText(const TKindCounts& counts) {
  std::string text;
  for (size_t kind = 0; kind < counts.size(); ++kind) {
    if (counts[kind] == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(counts[kind]) + " " + std::string(StepKindNames[kind]);
  }
  return text.empty() ? "no steps" : text;
}

}  // namespace

TKindCounts ParseKindCounts(const std::string& text) {
  TKindCounts counts{};
  std::istringstream in(text);
  int count = 0;
  std::string name;
  // "2 explain, 2 quiz" reads as 2 and "explain,", then 2 and "quiz"; the comma comes along with
  // the word and is cut off. An empty text gives zero for each kind.
  while (in >> count >> name) {
    if (name.back() == ',') name.pop_back();
    const int kind = FindName(StepKindNames, name);
    if (kind < 0) throw std::invalid_argument("not a step kind: " + name);
    counts[kind] += count;
  }
  return counts;
}

std::vector<std::string> LintOutline(const TExpectedCourse& expected, const TCourse& course) {
  std::vector<std::string> faults;
  const std::string source = expected.Resource + ": ";
  if (course.Id != expected.Id)
    faults.push_back(source + "course id \"" + course.Id + "\", not \"" + expected.Id + "\"");
  if (course.Title != expected.Title) faults.push_back(source + "course title \"" + course.Title + "\"");
  if (course.Lessons.size() != expected.Lessons.size()) {
    faults.push_back(source + std::to_string(course.Lessons.size()) + " lessons, not " +
                     std::to_string(expected.Lessons.size()));
  }
  // Lessons are compared by position up to the end of the shorter list; the count above reports
  // the difference in length. A lesson left out early therefore brings id and title faults for
  // those behind it as well.
  for (size_t i = 0; i < std::min(course.Lessons.size(), expected.Lessons.size()); ++i) {
    const TLesson& lesson = course.Lessons[i];
    const TExpectedLesson& want = expected.Lessons[i];
    const std::string prefix = source + "lesson \"" + lesson.Id + "\": ";
    if (lesson.Id != want.Id)
      faults.push_back(prefix + "lesson " + std::to_string(i + 1) + " must be \"" + want.Id + "\"");
    if (lesson.Title != want.Title) faults.push_back(prefix + "title must be \"" + want.Title + "\"");
    if (!lesson.Planned.empty()) faults.push_back(prefix + "still planned");
    const TKindCounts counts = CountKinds(lesson);
    if (counts != want.Kinds) {
      faults.push_back(prefix + "steps " + CountsText(counts) + ", not " + CountsText(want.Kinds));
    }
  }
  return faults;
}

std::vector<std::string> LintContent(const std::string& resource, const TCourse& course) {
  std::vector<std::string> faults;
  for (const TLesson& lesson : course.Lessons) {
    for (size_t index = 0; index < lesson.Steps.size(); ++index) TStepLint(faults, resource, lesson, index).Run();
  }
  return faults;
}
