/*
 * Checks what a learner is told after a wrong move: the kind of feedback, the exact text and the
 * overlays drawn on the board. AssessWrongMove tries the rules first, then the author's texts,
 * then blunder detection, and falls back to a neutral text when none applies. The tests feed it
 * positions as FEN and flatten the overlays into short strings so that tables of cases can compare
 * them. Squares are numbered from a1 = 0 along each rank, so e4 is 28 and h8 is 63.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/RulesFixture.h"
#include "U_TutorialFeedback.h"
#include "U_TutorialStrings.h"

namespace {

// "arrow 44-35, highlight 35" style summary of danger overlays.
std::string DescribeOverlays(const std::vector<TOverlayItem>& overlays) {
  std::string out;
  for (const TOverlayItem& item : overlays) {
    if (!out.empty()) out += ", ";
    // Checked in the helper so that each table row using it also verifies the style without
    // listing it.
    EXPECT_EQ(item.Style, osDanger);
    if (item.Kind == okArrow) {
      out += "arrow " + std::to_string(item.FromSquare) + "-" + std::to_string(item.ToSquare);
    } else {
      EXPECT_EQ(item.Kind, okHighlight);
      // A highlight carries its square twice, in FromSquare and as the single entry of Squares,
      // and the two must agree.
      EXPECT_EQ(item.Squares, std::vector<int>{item.FromSquare});
      out += "highlight " + std::to_string(item.FromSquare);
    }
  }
  return out;
}

// The move is parsed from coordinates without a legality check, so illegal attempts can be
// assessed too.
TWrongMove Assess(const std::string& fen, std::string_view move, const std::vector<TMoveFeedback>& feedback = {},
                  bool checkMissedMate = false) {
  const TFenPosition position = FromFEN(fen);
  return AssessWrongMove(position.Board, position.Side, Coord(move), feedback, checkMissedMate);
}

constexpr const char* PromotionFEN = "7k/4P3/8/8/8/8/8/K7 w - - 0 1";
constexpr const char* BackRankMateFEN = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";

}  // namespace

TEST(AssessWrongMove, RulesComeBeforeAuthorTextsAndTheFirstExactTextWins) {
  // One list serves all three checks. The e2e5 entry must lose to the rules, since a pawn cannot
  // advance three squares, and of the two e7e8q entries the earlier must win.
  const std::vector<TMoveFeedback> feedback = {
      {Coord("e2e5"), "author"}, {Coord("e7e8q"), "I am 100% sure: %s %d"}, {Coord("e7e8q"), "second"}};
  const TWrongMove illegal = Assess(StartPositionFEN, "e2e5", feedback);
  EXPECT_EQ(illegal.Kind, fkIllegal);
  EXPECT_EQ(illegal.Illegal.Reason, irMovement);
  EXPECT_EQ(illegal.Text, SIllegalPawn);
  EXPECT_TRUE(illegal.Overlays.empty());

  const TWrongMove author = Assess(PromotionFEN, "e7e8q", feedback);
  EXPECT_EQ(author.Kind, fkAuthor);
  // The percent signs must come through untouched, which shows that author texts are not used as
  // format strings.
  EXPECT_EQ(author.Text, "I am 100% sure: %s %d");
  EXPECT_TRUE(author.Overlays.empty());

  // The promotion piece is part of the match: promoting to a knight does not pick up the text
  // written for the queen.
  const TWrongMove underpromotion = Assess(PromotionFEN, "e7e8n", feedback);
  EXPECT_EQ(underpromotion.Kind, fkFallback);
  EXPECT_EQ(underpromotion.Text, SNotQuite);
}

TEST(AssessWrongMove, MatingMovesAndLevelStalematesAreNotBlunders) {
  // The missed-mate check is on, yet a move that itself gives mate must not be reported as missing
  // one.
  const TWrongMove mate = Assess(BackRankMateFEN, "a1a8", {}, true);
  EXPECT_EQ(mate.Kind, fkFallback);
  EXPECT_EQ(mate.Text, "Not quite. Try again!");
  EXPECT_EQ(mate.Blunder.Kind, bkNone);

  const TFenPosition position = FromFEN(BackRankMateFEN);
  // Starts at 0 so that the -1 expected for a mating move must have been written by the call.
  int cost = 0;
  AssessBlunder(position.Board, position.Side, LegalMove(position, "a1a8"), true, cost);
  EXPECT_EQ(cost, -1);

  // Kc7 stalemates, but each side has just one pawn, so no advantage is thrown away. The first row
  // of the next test stalemates with an extra queen and does count as a blunder.
  const TWrongMove level = Assess("k7/p2K4/P7/8/8/8/8/8 w - - 0 1", "d7c7");
  EXPECT_EQ(level.Kind, fkFallback);
}

TEST(AssessWrongMove, NamesEachBlunder) {
  // The two g1f1 rows differ only in checkMissedMate, which decides whether overlooking Ra8# is
  // reported. In bkPieceHangs the moved piece itself can be taken; in bkPieceLeftHanging the move
  // exposes another one, as c3c4 takes the pawn's guard away from the knight on d4. The knight on
  // d5 is guarded by the e4 pawn but still counts as hanging, because a cheaper pawn attacks it.
  const struct {
    const char* fen;
    const char* move;
    bool checkMissedMate;
    TBlunderKind kind;
    std::string text;
    const char* overlays;
  } cases[] = {
      {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "c1c7", false, bkStalemate, SBlunderStalemate, ""},
      {BackRankMateFEN, "g1f1", true, bkMissedMate, SBlunderMissedMate, ""},
      {BackRankMateFEN, "g1f1", false, bkNone, SNotQuite, ""},
      {"rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR w KQkq - 0 2", "g2g4", false, bkAllowsMate,
       "Look out! After that, your opponent has checkmate with Qh4#. Before each move, ask what your opponent "
       "threatens.",
       "arrow 59-31"},
      {"4k3/8/4p3/8/3P4/8/8/4K3 w - - 0 1", "d4d5", false, bkPieceHangs,
       "Careful: the pawn on {sq:e6} can simply take your pawn, and nothing takes back.", "arrow 44-35, highlight 35"},
      {"4k3/8/4p3/8/4P3/2N5/8/4K3 w - - 0 1", "c3d5", false, bkPieceHangs,
       "Careful: your knight can be taken by the pawn on {sq:e6}, a cheaper piece.", "arrow 44-35, highlight 35"},
      {"4k3/8/1b6/8/3N4/2P5/8/4K3 w - - 0 1", "c3c4", false, bkPieceLeftHanging,
       "Not quite: this leaves your knight on {sq:d4} unprotected, and the bishop on {sq:b6} can take it.",
       "arrow 41-27, highlight 27"},
      // The pawn on a2 can be taken whatever White does, and a pawn is too small to be "left hanging".
      {"4k3/8/8/8/8/1b6/P7/4K3 w - - 0 1", "e1f1", false, bkNone, SNotQuite, ""},
      // Black to move: the same detector from the other side.
      {"4k3/8/8/3p4/8/4P3/8/4K3 b - - 0 1", "d5d4", false, bkPieceHangs,
       "Careful: the pawn on {sq:e3} can simply take your pawn, and nothing takes back.", "arrow 20-27, highlight 27"},
  };
  for (const auto& c : cases) {
    const TWrongMove result = Assess(c.fen, c.move, {}, c.checkMissedMate);
    // A row without a blunder must end in the neutral fallback, never in an fkBlunder with an
    // empty kind.
    EXPECT_EQ(result.Kind, c.kind == bkNone ? fkFallback : fkBlunder) << c.fen;
    EXPECT_EQ(result.Blunder.Kind, c.kind) << c.fen;
    EXPECT_EQ(result.Text, c.text) << c.fen;
    EXPECT_EQ(DescribeOverlays(result.Overlays), c.overlays) << c.fen;
  }
}

TEST(AssessWrongMove, BlamesNoMoveWhenEveryMoveAllowsMate) {
  // White has only Ka2, h3 and h4, and Ra8 mates after each of them: the rook covers the a-file
  // while the king on c2 covers the b-file squares.
  const TFenPosition position = FromFEN("7r/8/8/8/8/8/2k4P/K7 w - - 0 1");
  int cost = 0;
  // Judged alone, the move does allow mate, with the rook on 63 (h8) as attacker and a cost of
  // 1000.
  const TBlunder alone = AssessBlunder(position.Board, position.Side, LegalMove(position, "h2h3"), false, cost);
  EXPECT_EQ(alone.Kind, bkAllowsMate);
  EXPECT_EQ(alone.Attacker, 63);
  EXPECT_EQ(cost, 1000);
  // Same move through AssessWrongMove: since no other move avoids the mate, the learner gets the
  // neutral text instead of blame.
  EXPECT_EQ(Assess("7r/8/8/8/8/8/2k4P/K7 w - - 0 1", "h2h3").Kind, fkFallback);
}

TEST(IllegalMoveFeedback, TextsAndArrows) {
  // Only the two kings stand here; the attackers are described by the hand-built records. The
  // White king on square 4 (e1) is where the pin and check arrows end, although those records name
  // no target square.
  const TBoard board = FromFEN("4k3/8/8/8/8/8/8/4K3 w - - 0 1").Board;
  // Negative piece values are Black's. The third field is the square that the overlay starts from
  // or highlights, and the last is the target square, if there is one. A guarded square with no
  // known attacker falls back to SNotQuite without an overlay.
  const struct {
    TIllegalMove illegal;
    int side;
    std::string text;
    const char* overlays;
  } cases[] = {
      {{irPinned, Knight, 25, -Bishop, NoSquare},
       White,
       "Your knight is **pinned**: if it moved, the bishop on {sq:b4} would attack your king.",
       "arrow 25-4"},
      {{irMustAnswerCheck, Pawn, 36, -Queen, NoSquare},
       White,
       "Your king is in **check** from the queen on {sq:e5}. You must deal with that first: move the king, block "
       "the check, or capture the attacker.",
       "arrow 36-4"},
      {{irSquareGuarded, King, 59, -Rook, 27},
       White,
       "The king may never step onto a square the enemy attacks, and the rook on {sq:d8} attacks {sq:d4}.",
       "arrow 59-27"},
      {{irSquareGuarded, Rook, 59, -Rook, 27},
       White,
       "The rook on {sq:d8} guards {sq:d4}: your rook would be captured there.",
       "arrow 59-27"},
      {{irSquareGuarded, Rook, NoSquare, 0, 27}, White, SNotQuite, ""},
      {{irKingIntoCheck, King, 59, -Rook, NoSquare},
       White,
       "Your king cannot go to : the rook on {sq:d8} attacks that square.",
       ""},
      {{irNotYourPiece, Queen, 3, Queen, NoSquare},
       Black,
       "That queen belongs to your opponent. You are playing the Black pieces.",
       "highlight 3"},
      {{irCastlingThroughCheck, King, 58, -Rook, 5},
       White,
       "You cannot castle through check: the rook on {sq:c8} attacks {sq:f1}, the square your king must cross.",
       "arrow 58-5"},
      {{irMovement, -Bishop, 2, -Bishop, NoSquare}, Black, SIllegalBishop, "highlight 2"},
      {{irNone, 0, 12, 0, NoSquare}, White, "", "highlight 12"},
      {{irNone, 0, NoSquare, 0, NoSquare}, White, "", ""},
  };
  for (const auto& c : cases) {
    const TWrongMove result = IllegalMoveFeedback(c.illegal, board, c.side);
    EXPECT_EQ(result.Kind, fkIllegal);
    EXPECT_EQ(result.Illegal.Reason, c.illegal.Reason);
    EXPECT_EQ(result.Blunder.Kind, bkNone);
    EXPECT_EQ(result.Text, c.text) << c.illegal.Reason;
    EXPECT_EQ(DescribeOverlays(result.Overlays), c.overlays) << c.illegal.Reason;
  }
}

// Here the reason is worked out from the position instead of being supplied. The knight on d2
// stands between the bishop on b4 and the king on e1, and e3 (square 20) is empty in the start
// position.
TEST(IllegalMoveFeedback, ExplainsRealAttemptsOnTheBoard) {
  const struct {
    const char* fen;
    const char* move;
    std::string text;
    const char* overlays;
  } cases[] = {
      {"4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1", "d2f3",
       "Your knight is **pinned**: if it moved, the bishop on {sq:b4} would attack your king.", "arrow 25-4"},
      {StartPositionFEN, "e3e4", "There is no piece on {sq:e3} to move.", "highlight 20"},
  };
  for (const auto& c : cases) {
    const TWrongMove result = Assess(c.fen, c.move);
    EXPECT_EQ(result.Kind, fkIllegal) << c.move;
    EXPECT_EQ(result.Text, c.text) << c.move;
    EXPECT_EQ(DescribeOverlays(result.Overlays), c.overlays) << c.move;
  }
}

TEST(FeedbackWords, NounsAndSquareReferences) {
  // The sign, and so the colour, is ignored. Zero and values beyond the king, such as 7 or -100,
  // give the general word "piece".
  const struct {
    int piece;
    const char* noun;
  } nouns[] = {{0, "piece"},  {1, "pawn"}, {-2, "knight"}, {3, "bishop"},  {4, "rook"},
               {-5, "queen"}, {6, "king"}, {7, "piece"},   {-100, "piece"}};
  for (const auto& n : nouns) EXPECT_EQ(PieceNoun(n.piece), n.noun) << n.piece;
  EXPECT_EQ(SquareMarkup(28), "{sq:e4}");
  EXPECT_EQ(MovementRuleText(-Knight), SIllegalKnight);
  EXPECT_EQ(MovementRuleText(0), SNotQuite);
}

TEST(AllMovesMate, EveryMoveMustBeLegalAndMate) {
  const TFenPosition position = FromFEN(BackRankMateFEN);
  // An empty list must be false; a plain "all of them" loop would have returned true.
  EXPECT_FALSE(AllMovesMate(position.Board, position.Side, {}));
  EXPECT_TRUE(AllMovesMate(position.Board, position.Side, {Coord("a1a8")}));
  EXPECT_FALSE(AllMovesMate(position.Board, position.Side, {Coord("a1a8"), Coord("a1a7")}));
  // A rook cannot go from a1 to h8, and an illegal move makes the result false.
  EXPECT_FALSE(AllMovesMate(position.Board, position.Side, {Coord("a1h8")}));
}
