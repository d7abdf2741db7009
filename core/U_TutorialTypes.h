// The lesson-step kinds and the course and motif models shared by the course
// reader, the lesson runner, the main window and the review; square names and
// coordinate moves come with them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "U_ChessTypes.h"
#include "U_CoordinateText.h"

enum TStepKind {
  skExplain,
  skDemo,
  skSelectSquares,
  skCollect,
  skSetup,
  skFindMove,
  skSequence,
  skPlayOut,
  skQuiz,
};

// True for the step kinds that wait for the learner.
bool IsInteractiveStep(TStepKind kind);

// ---- Course model -------------------------------------------------------
// Courses made of lessons, lessons made of typed steps, and the board
// annotations that steps, hints and demonstration plies carry. Plain values,
// copied freely; a loaded course is never changed afterwards.

enum TOverlayKind { okHighlight, okArrow, okLine, okStar, okBadge, okLabel, okBox };
enum TOverlayStyle { osHint, osGood, osDanger, osTarget, osMotif, osLastMove };
enum TSelectMode { smAll, smAny };
enum TEngineAccept { eaNone, eaMateIn, eaWithinCp };
enum TPlayOutGoal { pgCheckmate, pgPromote, pgReachSquare, pgDrawHeld, pgWinMaterial, pgSurvive, pgFullGame };
enum TOpponent { opBest, opGentle, opAdaptive };

// One board annotation. Highlight and star items use Squares; badge and
// label items the first of Squares; arrow, line and box items FromSquare and
// ToSquare (a box's opposite corners).
struct TOverlayItem {
  TOverlayKind Kind = okHighlight;
  TOverlayStyle Style = osHint;
  std::vector<int> Squares;
  int FromSquare = NoSquare;
  int ToSquare = NoSquare;
  std::string Text;  // label items: plain text, not markup
  bool Pulse = false;
};

struct THint {
  std::string Text;
  std::vector<TOverlayItem> Overlays;
};

struct TQuizChoice {
  std::string Text;
  bool Correct = false;
  std::string Explanation;
};

// The author's reply to one particular wrong move, matched exactly.
struct TMoveFeedback {
  TCoordMove Move;
  std::string Text;
};

// One ply of a demonstration or sequence line. Alternatives: other moves the
// learner may play instead, on the learner's plies (0, 2, 4 ...) of a sequence.
struct TLinePly {
  TCoordMove Move;
  std::string Say;
  std::vector<TOverlayItem> Overlays;
  std::vector<TCoordMove> Alternatives;
};

// Which fields carry meaning depends on Kind; the others keep their defaults.
struct TLessonStep {
  TStepKind Kind = skExplain;
  std::string Text;
  std::vector<TOverlayItem> Overlays;
  bool HasBoard = false;
  bool FromPlacement = false;  // a bare placement: no side, castling or en passant given
  TBoard Board{};              // a setup step's target arrangement
  int SideToMove = White;
  TSelectMode SelectMode = smAll;
  std::vector<int> CorrectSquares;
  std::vector<int> Targets;
  int Par = 0;
  TBoard StartBoard{};  // setup steps: the position the learner builds from
  std::vector<TCoordMove> Accept;
  TEngineAccept EngineAccept = eaNone;
  int EngineValue = 0;  // mate-in moves, or the centipawn tolerance
  std::vector<TLinePly> Line;
  std::vector<TMoveFeedback> Feedback;
  std::vector<THint> Hints;
  TPlayOutGoal Goal = pgCheckmate;
  int GoalSquare = NoSquare;
  int GoalMaterial = 0;  // pawns' worth to win
  int MoveLimit = 0;     // learner moves allowed or to hold out; 0 = none
  TOpponent Opponent = opBest;
  std::string Question;
  std::vector<TQuizChoice> Choices;
};

// Exactly one of Planned and Steps is non-empty in a loaded lesson; a
// planned lesson is listed but not written yet.
struct TLesson {
  std::string Id;  // unique across the courses; the key of saved progress
  std::string Title;
  std::string Objective;
  int Orientation = White;  // the side shown at the bottom
  bool Unverified = false;
  std::vector<TStepKind> Planned;
  std::vector<TLessonStep> Steps;
};

struct TCourse {
  std::string Id;
  std::string Title;
  std::vector<TLesson> Lessons;
};
// ---- End of course model ------------------------------------------------

// ---- Motif model ----------------------------------------------------------
// Tactical motifs: what the review's motif detection reports about a move and
// what the commentary names.

enum TMotifKind : uint8_t {
  mkFork,
  mkPin,
  mkSkewer,
  mkDiscoveredAttack,
  mkDoubleCheck,
  mkRemovingTheDefender,
  mkBackRank,
  mkHangingPiece,
  mkOverloadedDefender,
  mkTrappedPiece,
  mkMateThreat,
  mkPromotionThreat,
};

enum TMotifRole : uint8_t {
  mrAttacker,  // the piece that does the attacking
  mrTarget,    // a piece that is attacked or won
  mrPinned,    // the front piece of a pin
  mrRear,      // the piece behind on a pin or skewer line
  mrRevealer,  // the piece whose move uncovers a discovered attack
  mrDefender,  // a defender that is removed or overloaded
};

struct TMotifParticipant {
  int Square = NoSquare;
  int8_t Piece = 0;  // the code on Square in the board the detector examined
  TMotifRole Role = mrAttacker;
};

struct TMotif {
  TMotifKind Kind = mkFork;
  std::vector<int> Squares;  // the participants' squares, in the order added
  std::vector<TMotifParticipant> Participants;
  std::vector<int> Ray;  // the line of a pin, skewer or discovered attack
  int Ply = 0;           // 0 around the reviewed move, 1 for the reply
  int GainPawns = 0;     // 100 stands for a mate
  bool Verified = false;
  int8_t Side = 0;  // the side that profits: +1 White, -1 Black
};

// Finds the motifs that Side's move creates on Board (the position before the
// move, Side to move).
class IMotifDetector {
 public:
  virtual ~IMotifDetector() = default;
  virtual std::vector<TMotif> Detect(const TBoard& board, int side, const TMove& move) = 0;
};
// ---- End of motif model ---------------------------------------------------
