/*
 * Runs the chess rule functions on small hand-made positions and compares their answers with
 * values worked out beforehand. FromFEN supplies a board and the side to move, which then go to
 * the functions that explain refusals, judge how a game stands, build repetition keys or play
 * moves. The free-move tests at the end use boards without kings and carry guarded squares as
 * 64-bit masks. Squares count from a1 = 0 along the ranks to h8 = 63, and bit n of a mask stands
 * for square n. Both explainers share one comparison helper, so they must fill in TIllegalMove
 * alike.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "RulesFixture.h"
#include "U_LocalGameRules.h"

namespace {

// One attempted move with the full answer expected for it. For e1g1 with a Black rook on f8,
// Square is the attacker's f8 and Target is f1, the square the king would cross.
struct TExplainCase {
  const char* Fen;
  const char* Attempt;
  TIllegalReason Reason;
  const char* Square;  // "" for none
  const char* Target;  // "" for none
};

// Looks at the first character only to tell "" from a name, so the pointer must not be null.
int SquareOrNone(const char* name) { return *name ? Sq(name) : NoSquare; }

void ExpectExplanation(const TIllegalMove& result, const TBoard& board, TIllegalReason reason, const char* square,
                       const char* target, const std::string& label) {
  EXPECT_EQ(result.Reason, reason) << label;
  EXPECT_EQ(result.Square, SquareOrNone(square)) << label;
  EXPECT_EQ(result.Target, SquareOrNone(target)) << label;
  // The piece is derived from the board, so the case tables need not list it; without a square it
  // has to be 0.
  EXPECT_EQ(result.SquarePiece, result.Square == NoSquare ? 0 : board[result.Square]) << label;
}

}  // namespace

// Listed in the order in which the explanation tests its faults.
TEST(ExplainIllegalMove, NamesTheFirstFaultAndItsSquares) {
  // Several positions hold more than one feature that could be blamed, which is what fixes the
  // order. With rooks on d8 and f8 the same board gives f8 and f1 for e1g1, but d8 and d1 for
  // e1c1. The pawn pair on d5 and e5 appears twice: without d6 in the FEN the capture has expired,
  // with d6 it is legal. A missing promotion letter on a7a8 has a reason of its own, while a
  // superfluous one on e2e4q counts as wrong movement.
  const TExplainCase cases[] = {
      {StartPositionFEN, "e2e4", irNone, "", ""},
      {StartPositionFEN, "e3e4", irNoPiece, "e3", ""},
      {StartPositionFEN, "e7e5", irNotYourPiece, "e7", ""},
      {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "e1g1", irCastlingNoRook, "h1", ""},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1g1", irCastlingMoved, "h1", ""},
      {"4k3/8/8/8/8/8/8/4K1NR w K - 0 1", "e1g1", irCastlingBlocked, "g1", ""},
      {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "e1c1", irCastlingBlocked, "b1", ""},
      {"4r1k1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", irCastlingInCheck, "e8", ""},
      {"k2r1r2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", irCastlingThroughCheck, "f8", "f1"},
      {"k2r1r2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", irCastlingThroughCheck, "d8", "d1"},
      {"k5r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", irCastlingIntoCheck, "g8", "g1"},
      {"r3k3/8/8/8/8/8/8/2R1K3 b q - 0 1", "e8c8", irCastlingIntoCheck, "c1", "c8"},
      // A two-file king move off the home rank is no castling.
      {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "e1g3", irMovement, "", ""},
      {"4k3/8/8/8/8/8/8/4K3 w Q - 0 1", "e1c2", irMovement, "", ""},
      {StartPositionFEN, "a1a2", irOwnPiece, "a2", ""},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5d6", irEnPassantExpired, "d5", ""},
      {"4k3/8/8/8/4pP2/8/8/4K3 b - - 0 1", "e4f3", irEnPassantExpired, "f4", ""},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", irNone, "", ""},
      {StartPositionFEN, "b1b3", irMovement, "", ""},
      {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2e3", irPawnBlockedAhead, "e3", ""},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2d3", irPawnCapturesOnly, "d3", ""},
      {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2e4", irPathBlocked, "e3", ""},
      {StartPositionFEN, "c1e3", irPathBlocked, "d2", ""},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", irChoosePromotion, "a8", ""},
      {StartPositionFEN, "e2e4q", irMovement, "", ""},
      {"3rk3/8/8/8/8/8/8/4K3 w - - 0 1", "e1d1", irKingIntoCheck, "d8", "d1"},
      {"4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3", irPinned, "e8", ""},
      {"6k1/8/8/8/8/2b5/3N4/4K3 w - - 0 1", "d2f3", irPinned, "c3", ""},
      {"4r1k1/8/8/8/8/8/P7/4K3 w - - 0 1", "a2a3", irMustAnswerCheck, "e8", ""},
  };
  for (const TExplainCase& c : cases) {
    const TFenPosition position = FromFEN(c.Fen);
    const TCoordMove attempt = Coord(c.Attempt);
    const TIllegalMove result = ExplainIllegalMove(position.Board, position.Side, attempt);
    // Names position and move in each failure, since all cases run through the same few checks.
    const std::string label = std::string(c.Fen) + " " + c.Attempt;
    ExpectExplanation(result, position.Board, c.Reason, c.Square, c.Target, label);
    // Piece is checked for legal attempts too, and for e3e4 it must equal what the empty square e3
    // holds.
    EXPECT_EQ(result.Piece, position.Board[attempt.FromSquare]) << label;
  }
}

TEST(ExplainIllegalMove, SquaresOffTheBoardAreNoMove) {
  const TFenPosition start = FromFEN(StartPositionFEN);
  // 12 is e2 and 28 is e4, so each attempt has one valid square and one outside 0 to 63: 70 as the
  // target here, -1 as the origin below.
  EXPECT_EQ(ExplainIllegalMove(start.Board, White, TCoordMove{12, 70, 0}).Reason, irMovement);
  EXPECT_EQ(ExplainIllegalMove(start.Board, White, TCoordMove{-1, 28, 0}).Reason, irMovement);
}

TEST(GameStatus, TestsEachEndInTurn) {
  // Clocks of 100 are placed on finished games to fix the precedence: mate, stalemate and bare
  // kings are each reported ahead of the fifty-move rule. The clock counts single moves of either
  // side, so 100 ends the game and 99 does not. Bishops on b1 and f1 both stand on light squares
  // and cannot mate; with the second one on e1, a dark square, play goes on.
  const struct {
    const char* Fen;
    TGameStatus Status;
  } cases[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", gsCheckmate},
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 60", gsCheckmate},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 100 80", gsStalemate},
      {"8/8/8/8/8/8/8/KB5k w - - 0 1", gsInsufficientMaterial},
      {"8/8/8/8/8/8/8/K6k w - - 100 90", gsInsufficientMaterial},
      {"8/8/8/8/8/8/8/KN5k b - - 0 1", gsInsufficientMaterial},
      {"k7/8/8/8/8/8/8/KB3b2 w - - 0 1", gsInsufficientMaterial},
      {"k7/8/8/8/8/8/8/KB2b3 w - - 0 1", gsPlaying},
      {"k7/8/8/8/8/8/8/KN3q2 w - - 0 1", gsPlaying},
      {"k7/8/8/8/8/8/P7/K7 w - - 0 1", gsPlaying},
      {"k7/8/8/8/8/8/P7/K7 w - - 100 70", gsFiftyMoves},
      {"k7/8/8/8/8/8/P7/K7 w - - 99 70", gsPlaying},
  };
  for (const auto& c : cases) {
    const TFenPosition position = FromFEN(c.Fen);
    // The empty history rules out repetition, leaving the board and its clock to decide.
    EXPECT_EQ(GameStatus(position.Board, position.Side, {}), c.Status) << c.Fen;
  }
}

TEST(GameStatus, RepetitionNeedsTheKeyTwiceAndComesAfterTheFiftyMoves) {
  TFenPosition position = FromFEN("k7/8/8/8/8/8/P7/K7 w - - 10 70");
  const std::string key = RepetitionKey(position.Board, position.Side);
  const std::string other = "8/8/8/8/8/8/8/8 w - -";
  // Two equal entries in the history are enough, and they need not be adjacent; the next check
  // shows that one is too few.
  EXPECT_EQ(GameStatus(position.Board, position.Side, {key, other, key}), gsRepetition);
  EXPECT_EQ(GameStatus(position.Board, position.Side, {key, other}), gsPlaying);
  // The side to move is part of the key, so the same placement with Black to move matches neither
  // entry.
  EXPECT_EQ(GameStatus(position.Board, Black, {key, other, key}), gsPlaying);
  // The clock lives in a slot of the board itself. Raising it to 100 makes both endings apply at
  // once, and the fifty moves win.
  position.Board[BoardHalfmove] = 100;
  EXPECT_EQ(GameStatus(position.Board, position.Side, {key, other, key}), gsFiftyMoves);
}

TEST(SideCannotMate, CountsTheMatingMaterialOfOneSide) {
  // True means that the side cannot mate, and the answer depends on the enemy's pieces as well. A
  // lone knight cannot mate against a queen, yet it counts as able to against a rook, and so does
  // a lone bishop against a pawn. Bishops on b1 and c1 cover both colours and can mate a bare
  // king; on b1 and d1 they share one colour and cannot.
  const struct {
    const char* Fen;
    bool White, Black;
  } cases[] = {
      {"k7/8/8/8/8/8/8/KN3q2 w - - 0 1", true, false}, {"k7/8/8/8/8/8/8/KN3r2 w - - 0 1", false, false},
      {"k7/8/8/8/8/8/8/KNN5 w - - 0 1", false, true},  {"k7/8/8/8/8/8/8/KBB5 w - - 0 1", false, true},
      {"k7/8/8/8/8/8/8/KB1B4 w - - 0 1", true, true},  {"k7/8/8/8/8/8/7p/KB6 w - - 0 1", false, false},
  };
  for (const auto& c : cases) {
    const TFenPosition position = FromFEN(c.Fen);
    EXPECT_EQ(SideCannotMate(position.Board, White), c.White) << c.Fen;
    EXPECT_EQ(SideCannotMate(position.Board, Black), c.Black) << c.Fen;
  }
}

TEST(RepetitionKey, KeepsTheEnPassantSquareOnlyWhenItCanBeTaken) {
  // The key is the FEN without its two clocks. Dropping an en passant square that nobody can use
  // lets the position compare equal when it recurs later without that square.
  const struct {
    const char* Fen;
    const char* Key;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/3pP3/8/8/4K3 b - e3"},
      // The capture would expose the Black king on the fourth rank.
      {"8/8/8/8/k2pP2R/8/8/4K3 b - e3 0 1", "8/8/8/8/k2pP2R/8/8/4K3 b - -"},
  };
  for (const auto& c : cases) {
    const TFenPosition position = FromFEN(c.Fen);
    EXPECT_EQ(RepetitionKey(position.Board, position.Side), c.Key) << c.Fen;
  }
}

TEST(PlayMove, PlaysWhatThePositionAcceptsAndKeepsTheClock) {
  TFenPosition position = FromFEN("4k3/8/8/8/8/8/4P3/4K2R w - - 0 80");
  // Set just below the top so that two quiet king moves show the clock reaching 127 and then
  // staying there instead of overflowing.
  position.Board[BoardHalfmove] = 126;
  // King from e1 to g1. The FEN grants no castling right, yet the move is played as castling and
  // brings the rook to f1.
  PlayMove(position.Board, position.Side, TMove{4, 6, King, 0});
  EXPECT_EQ(position.Side, Black);
  EXPECT_EQ(position.Board[Sq("g1")], King);
  EXPECT_EQ(position.Board[Sq("f1")], Rook);
  EXPECT_EQ(position.Board[BoardWhiteKing], Sq("g1"));
  EXPECT_EQ(position.Board[BoardHalfmove], 127);
  PlayMove(position.Board, position.Side, TMove{60, 59, -King, 0});
  EXPECT_EQ(position.Board[BoardHalfmove], 127);
  PlayMove(position.Board, position.Side, TMove{12, 28, Pawn, 0});
  EXPECT_EQ(position.Board[BoardHalfmove], 0);
  // The square behind the double step is stored even though Black has no pawn to capture there;
  // leaving it out is the work of RepetitionKey.
  EXPECT_EQ(position.Board[BoardEnPassant], Sq("e3"));

  // Kept to show that a refused move changes neither the board nor the side.
  const TBoard before = position.Board;
  try {
    // 20 is e3, which is empty, and it is Black's turn as well.
    PlayMove(position.Board, position.Side, TMove{20, 28, Pawn, 0});
    // Without this line the test would pass silently if nothing were thrown.
    ADD_FAILURE() << "a move from an empty square was played";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "PlayMove: not a move here");
  }
  EXPECT_EQ(position.Board, before);
  EXPECT_EQ(position.Side, Black);
}

TEST(PlayMove, CaptureResetsTheClock) {
  TFenPosition position = FromFEN("4k3/8/8/3n4/8/8/8/3RK3 w - - 30 40");
  PlayMove(position.Board, position.Side, LegalMove(position, "d1d5"));
  EXPECT_EQ(position.Board[BoardHalfmove], 0);
  // Only White's rook is left besides the kings, worth 5; asking for Black gives the same balance
  // with its sign turned.
  EXPECT_EQ(MaterialBalance(position.Board, White), 5);
  EXPECT_EQ(MaterialBalance(position.Board, Black), -5);
}

TEST(FindLegalMove, APromotionMustNameItsPiece) {
  const TFenPosition position = FromFEN("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  TMove move;
  EXPECT_FALSE(FindLegalMove(position.Board, White, Coord("a7a8"), move));
  // A failed search leaves NoMove in the output argument.
  EXPECT_EQ(move, NoMove);
  ASSERT_TRUE(FindLegalMove(position.Board, White, Coord("a7a8n"), move));
  // The move carries the piece that arrives, a knight, not the pawn that sets out. MoveToCoord is
  // given the board before the move, where the pawn still stands on a7.
  EXPECT_EQ(move.Piece, Knight);
  EXPECT_EQ(MoveToCoord(position.Board, move).Promotion, Knight);
}

TEST(Rules, KingsChecksAndAttackers) {
  const TFenPosition position = FromFEN("4r1k1/8/8/8/8/2n5/8/4K2R w K - 0 1");
  EXPECT_EQ(KingSquare(position.Board, White), Sq("e1"));
  EXPECT_TRUE(InCheck(position.Board, White));
  EXPECT_FALSE(InCheck(position.Board, Black));
  EXPECT_EQ(AttackersOf(position.Board, Black, Sq("e1")), (std::vector<int>{Sq("e8")}));
  EXPECT_EQ(AttackersOf(position.Board, Black, Sq("d1")), (std::vector<int>{Sq("c3")}));
  // Attackers are expected in ascending square order: c3 is 18, e8 is 60.
  EXPECT_EQ(AttackersOf(position.Board, Black, Sq("e2")), (std::vector<int>{Sq("c3"), Sq("e8")}));

  // A board without a White king: never in check.
  TBoard noKing = position.Board;
  noKing[Sq("e1")] = Empty;
  EXPECT_EQ(KingSquare(noKing, White), NoSquare);
  EXPECT_FALSE(InCheck(noKing, White));
}

TEST(MatingMoves, ListsTheMovesThatMateAtOnce) {
  const TFenPosition position = FromFEN("6k1/5ppp/8/8/8/8/8/R3R1K1 w - - 0 1");
  const std::vector<TMove> mates = MatingMoves(position.Board, position.Side);
  // Stops here on a wrong count, because the next lines index both entries.
  ASSERT_EQ(mates.size(), 2u);
  EXPECT_EQ(mates[0], LegalMove(position, "a1a8"));
  EXPECT_EQ(mates[1], LegalMove(position, "e1e8"));
}

TEST(FreeMoves, TargetsAndGuardedSquares) {
  const TFenPosition pawn = FromFEN("4k3/8/8/8/8/3n1N2/4P3/4K3 w - - 0 1");
  // The White knight on f3 keeps the pawn from that square, while the Black one on d3 may be
  // taken.
  const uint64_t pawnTargets = TFreeMoves::Targets(pawn.Board, Sq("e2"));
  EXPECT_EQ(pawnTargets, (1ull << Sq("d3")) | (1ull << Sq("e3")) | (1ull << Sq("e4")));
  EXPECT_EQ(TFreeMoves::Targets(pawn.Board, Sq("a5")), 0u);

  // Guards see through the square the mover leaves.
  const TBoard rooks = FromPlacement("8/8/8/8/8/8/8/R6r");
  const uint64_t forbidden = TFreeMoves::Forbidden(rooks, Sq("a1"));
  // The low byte FF is the whole first rank, including a1, which the rook on h1 sees once the
  // mover is gone, and h1 itself. Each 80 above it is one square of the h-file. What remains for
  // the mover is a2 to a8.
  EXPECT_EQ(forbidden, 0x80808080808080FFull);
  EXPECT_EQ(TFreeMoves::Targets(rooks, Sq("a1")) & ~forbidden, 0x0101010101010100ull);
}

TEST(FreeMoves, ExplainsInOrder) {
  const TBoard position = FromPlacement("8/2b5/8/8/3p4/8/P7/R3N3");
  // The mask is built for the piece on a1 and reused for every case, including those that start
  // from b1 or e1.
  const uint64_t forbidden = TFreeMoves::Forbidden(position, Sq("a1"));
  const struct {
    const char* From;
    const char* To;
    TIllegalReason Reason;
    const char* Square;
    const char* Target;
  } cases[] = {
      {"b1", "b2", irNoPiece, "b1", ""},     {"a1", "e1", irOwnPiece, "e1", ""}, {"a1", "b3", irMovement, "", ""},
      {"a1", "a3", irPathBlocked, "a2", ""}, {"e1", "d3", irNone, "", ""},       {"a1", "d1", irNone, "", ""},
  };
  for (const auto& c : cases) {
    const TIllegalMove result = TFreeMoves::Explain(position, Sq(c.From), Sq(c.To), forbidden);
    ExpectExplanation(result, position, c.Reason, c.Square, c.Target, std::string(c.From) + c.To);
  }
  const TBoard open = FromPlacement("8/2b5/8/8/3p4/8/8/R7");
  const uint64_t guarded = TFreeMoves::Forbidden(open, Sq("a1"));
  const TIllegalMove intoGuard = TFreeMoves::Explain(open, Sq("a1"), Sq("a5"), guarded);
  ExpectExplanation(intoGuard, open, irSquareGuarded, "c7", "a5", "a1a5");
  EXPECT_EQ(intoGuard.SquarePiece, -Bishop);
  // With an empty mask nothing is guarded, so a free path is all the rook needs.
  EXPECT_EQ(TFreeMoves::Explain(open, Sq("a1"), Sq("a4"), 0).Reason, irNone);
  const TBoard enemy = FromPlacement("8/8/8/8/p7/8/8/R7");
  // An occupied enemy square gets its own reason even with an empty mask.
  EXPECT_EQ(TFreeMoves::Explain(enemy, Sq("a1"), Sq("a4"), 0).Reason, irEnemyPiece);
}

TEST(FreeMoves, ShortestTour) {
  const TBoard rook = FromPlacement("8/8/8/8/8/8/8/R7");
  EXPECT_EQ(TFreeMoves::ShortestTour(rook, Sq("a1"), {Sq("h8")}, 0), 2);
  // a1-a8-h8 visits both targets in two moves; the repeated h8 adds nothing.
  EXPECT_EQ(TFreeMoves::ShortestTour(rook, Sq("a1"), {Sq("a8"), Sq("h8"), Sq("h8")}, 0), 2);
  EXPECT_EQ(TFreeMoves::ShortestTour(rook, Sq("a1"), {}, 0), 0);
  // b2 is empty, so no piece can start the tour.
  EXPECT_EQ(TFreeMoves::ShortestTour(rook, Sq("b2"), {Sq("h8")}, 0), -1);
  // With the h-file and the eighth rank forbidden h8 cannot be reached.
  EXPECT_EQ(TFreeMoves::ShortestTour(rook, Sq("a1"), {Sq("h8")}, 0xFF80808080808080ull), -1);
  const TBoard knight = FromPlacement("8/8/8/8/8/8/8/N7");
  // The shortest way is a1-c2-a3-b1.
  EXPECT_EQ(TFreeMoves::ShortestTour(knight, Sq("a1"), {Sq("b1")}, 0), 3);
  // The list's length is limited before duplicates are merged: thirteen entries are refused
  // although they all name the one square reached above.
  EXPECT_EQ(TFreeMoves::ShortestTour(knight, Sq("a1"), std::vector<int>(13, Sq("b1")), 0), -1);
}
