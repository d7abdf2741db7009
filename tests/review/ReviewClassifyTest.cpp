/*
 * Checks how a reviewed chess move gets its class, flags and evidence, and how a game of such
 * moves is summed up. The builders put a position, candidate lines and a played line together by
 * hand, so each verdict can be traced to known scores and expected percentages. Single moves
 * mostly pass through Classified and are read back from the copy it returns. Whole games are
 * assembled by GameOf, which numbers the plies, and then go to SummariseGame or ReclassifyGame,
 * which write key moments, player totals and next-search values into the game itself.
 */
#include <gtest/gtest.h>

#include "U_CoordinateText.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_ReviewClassify.h"

namespace {

// Shared by the tests and never changed; a test that needs other limits copies it and edits the
// copy, so the order in which tests run does not matter.
const TReviewThresholds Defaults = DefaultThresholds();
// Squares count from a1 = 0 along each rank, so e2 is 4 + 1 * 8 = 12 and e4 is 4 + 3 * 8 = 28.
constexpr TMove E2E4{12, 28, Pawn, 0};
constexpr TMove D2D4{11, 27, Pawn, 0};
constexpr TMove G1F3{6, 21, Knight, 0};

// The side to move read from the FEN is dropped. The check is EXPECT rather than ASSERT because a
// gtest ASSERT may only stand in a function returning void.
TBoard BoardOf(const char* fen) {
  TBoard board{};
  int side = White;
  EXPECT_TRUE(ParseFEN(fen, board, side));
  return board;
}

// Score and Expected are set independently, so a test can fix the loss without a matching
// centipawn score. The PV holds just the move itself.
TReviewLine Line(const TMove& move, int32_t score, float expected) {
  TReviewLine line;
  line.Move = move;
  line.Score = score;
  line.Expected = expected;
  line.Depth = 10;
  line.PV = {move};
  line.Valid = true;
  return line;
}

// A line whose Expected follows from its score on the board.
TReviewLine ScoredLine(const TMove& move, int32_t score, const TBoard& board) {
  // Keeps the two values consistent, which matters where a rule weighs the centipawn drop and the
  // percentage loss together.
  return Line(move, score, ScoreExpectedPercent(score, board));
}

// White's analysed move from the start position, not the engine's choice.
TReviewMove StartMove(const TMove& played = E2E4) {
  TReviewMove move;
  move.Before = BoardOf(StartPositionFEN);
  // Before must stay as it was, so the move is played on a copy. PlayMove also changes side, which
  // is not needed afterwards.
  move.After = move.Before;
  int side = White;
  PlayMove(move.After, side, played);
  move.Move = played;
  // Any count above one keeps the forced-move verdict out of the way; this number also turns up in
  // the evidence text of a great move.
  move.LegalMoveCount = 20;
  move.Analysed = true;
  return move;
}

// The best line expects 60 and the played one 60 - loss, so a loss of 12 gives 48. With
// engineChoice the first line is the played move itself, while the percentages still differ.
TReviewMove MoveWithLoss(float loss, bool engineChoice = false) {
  TReviewMove move = StartMove();
  move.Best = {Line(engineChoice ? E2E4 : D2D4, 40, 60), Line(G1F3, 30, 59)};
  move.Played = Line(E2E4, 20, 60 - loss);
  return move;
}

// Takes the move by value, so the caller's object stays unclassified and can serve as the base for
// further variants.
TReviewMove Classified(TReviewMove move) {
  ClassifyMove(move, Defaults);
  return move;
}

// The start-position move classified with a best and a played line of these scores.
TReviewMove ClassifiedScores(int32_t best, int32_t played) {
  TReviewMove move = StartMove();
  move.Best = {ScoredLine(D2D4, best, move.Before)};
  move.Played = ScoredLine(E2E4, played, move.Before);
  return Classified(move);
}

TEST(ReviewClassify, ClassByLossHasStrictBoundaries) {
  // Each limit belongs to the worse class: 1.99 is still Excellent, 2.0 is already Good. The
  // limits 0.5, 2, 5, 10 and 15 subtract from 60 exactly in a float, so rounding cannot push them
  // across.
  const std::pair<float, TMoveClass> cases[] = {
      {0.0f, mcBest},       {0.49f, mcBest},    {0.5f, mcExcellent}, {1.99f, mcExcellent}, {2.0f, mcGood},
      {5.0f, mcInaccuracy}, {10.0f, mcMistake}, {14.9f, mcMistake},  {15.0f, mcBlunder},   {60.0f, mcBlunder},
  };
  for (auto [loss, cls] : cases) {
    const TReviewMove move = Classified(MoveWithLoss(loss));
    EXPECT_EQ(move.Classification, cls) << loss;
    // Values such as 14.9 have no exact float form, so 60 - (60 - loss) may differ slightly from
    // loss.
    EXPECT_NEAR(move.Loss, loss, 1e-4);
  }
  // Playing the engine's first choice is Best even when the two searches disagree by 30 points,
  // which by loss alone would be a blunder.
  EXPECT_EQ(Classified(MoveWithLoss(30, true)).Classification, mcBest);
}

TEST(ReviewClassify, EarlyVerdictsStopTheRules) {
  // All three moves lose 30 points, so any rule based on loss would call them blunders. The
  // expected classes appear only if the earlier verdict ends the classification.
  TReviewMove unanalysed = MoveWithLoss(30);
  unanalysed.Analysed = false;
  TReviewMove book = MoveWithLoss(30);
  book.InBook = true;
  // The only legal move, even one that misses a mate, is Forced without flags.
  TReviewMove forced = MoveWithLoss(30);
  forced.LegalMoveCount = 1;
  // A mate score against a played score of 20 would raise a missed-mate flag if the mate rules
  // were reached.
  forced.Best[0].Score = 99990;
  forced.Best[0].Expected = 100;
  const std::pair<TReviewMove, TMoveClass> cases[] = {{unanalysed, mcUnclassified}, {book, mcBook}, {forced, mcForced}};
  for (const auto& [move, cls] : cases) {
    const TReviewMove result = Classified(move);
    EXPECT_EQ(result.Classification, cls);
    EXPECT_TRUE(result.Flags.Empty());
  }
}

TEST(ReviewClassify, MateFlags) {
  TReviewMove missed = MoveWithLoss(0);
  // The loss is only 0.2 points, which alone would be Best; missing the mate lowers it to Good.
  // The distance to mate is (100000 - 99990) / 2 = 5 moves.
  missed.Best[0] = Line(D2D4, 99990, 100);
  missed.Played = Line(E2E4, 2000, 99.8f);
  missed = Classified(missed);
  EXPECT_EQ(missed.Classification, mcGood);
  EXPECT_TRUE(missed.Flags.Contains(mfMissedMate));
  EXPECT_EQ(missed.BestMateMoves, 5);

  TReviewMove slower = MoveWithLoss(0);
  // Both lines mate and the loss is zero, yet taking five moves instead of two costs the Best
  // class.
  slower.Best[0] = Line(D2D4, 99996, 100);
  slower.Played = Line(E2E4, 99990, 100);
  slower = Classified(slower);
  EXPECT_EQ(slower.Classification, mcGood);
  EXPECT_TRUE(slower.Flags.Contains(mfSlowerMate));
  EXPECT_EQ(slower.BestMateMoves, 2);
  EXPECT_EQ(slower.PlayedMateMoves, 5);

  TReviewMove allows = MoveWithLoss(0);
  allows.Best[0] = Line(D2D4, 50, 51);
  // A negative mate score means the mover gets mated: (100000 - 99994) / 2 = 3 moves. The flag
  // needs a best line that avoids this, here one at 50.
  allows.Played = Line(E2E4, -99994, 0);
  allows = Classified(allows);
  EXPECT_EQ(allows.Classification, mcBlunder);
  EXPECT_TRUE(allows.Flags.Contains(mfAllowsMate));
  EXPECT_EQ(allows.AllowedMateMoves, 3);

  TReviewMove missedWin = MoveWithLoss(0);
  missedWin.Best[0] = Line(D2D4, 400, 85);
  missedWin.Played = Line(E2E4, 100, 64.9f);
  missedWin = Classified(missedWin);
  EXPECT_EQ(missedWin.Classification, mcBlunder);
  // Compares the whole bit set, so the test also fails if another flag is raised beside the missed
  // win.
  EXPECT_EQ(missedWin.Flags.Bits, TMoveFlags{1 << mfMissedWin}.Bits);
}

TEST(ReviewClassify, ALostPositionIsNoBlunderOnASmallLoss) {
  struct Case {
    int32_t Best;
    int32_t Played;
    TMoveClass Class;
    bool AllowsMate;
  };
  // The same mate score for the played move gives three different classes, depending on how bad
  // the best line already was. At -1500 the mate is not held against the move, so no flag is set
  // either.
  const Case cases[] = {
      {-1500, -99994, mcBest, false},   // the best move only puts the mate off
      {-900, -99994, mcMistake, true},  // not lost yet, but the loss is small
      {50, -99994, mcBlunder, true},
      {-950, -1500, mcMistake, false},  // the lost-position rule on a small loss
  };
  for (const Case& c : cases) {
    const TReviewMove move = ClassifiedScores(c.Best, c.Played);
    EXPECT_EQ(move.Classification, c.Class) << c.Best << " " << c.Played << " loss " << move.Loss;
    EXPECT_EQ(move.Flags.Contains(mfAllowsMate), c.AllowsMate) << c.Best << " " << c.Played;
  }
}

TEST(ReviewClassify, LostPositionRule) {
  struct Case {
    int32_t Best;
    int32_t Played;
    TMoveClass Class;
    bool Flagged;
    int32_t Pawns;
  };
  // The drop in pawns is rounded with halves going to the even number: 350 centipawns give 4 and
  // 450 also give 4. A drop of 500 from -600 makes a blunder. Drops of 100 and 160 stay unflagged,
  // as does a best line already at -1001 or one that is not lost at all.
  const Case cases[] = {
      {-600, -920, mcMistake, true, 3},  {-600, -950, mcMistake, true, 4},    {-600, -1050, mcMistake, true, 4},
      {-600, -1100, mcBlunder, true, 5}, {-600, -700, mcExcellent, false, 0}, {-600, -760, mcGood, false, 0},
      {-1001, -1600, mcBest, false, 0},  {100, -300, mcBlunder, false, 0},
  };
  for (const Case& c : cases) {
    const TReviewMove move = ClassifiedScores(c.Best, c.Played);
    EXPECT_EQ(move.Classification, c.Class) << c.Best << " " << c.Played << " loss " << move.Loss;
    EXPECT_EQ(move.Flags.Contains(mfWorsensLost), c.Flagged) << c.Best << " " << c.Played;
    EXPECT_EQ(move.WorsenedPawns, c.Pawns) << c.Best << " " << c.Played;
  }
  // The worked example: about 2.76 points lost, Good by loss alone.
  TReviewMove example = StartMove();
  example.Best = {ScoredLine(D2D4, -600, example.Before)};
  example.Played = ScoredLine(E2E4, -920, example.Before);
  // Runs on a move that was not classified, so MoveLoss works from the two lines alone and not
  // from a stored Loss.
  EXPECT_NEAR(MoveLoss(example), 2.76, 0.01);
}

TEST(ReviewClassify, GreatNeedsAnOnlyMoveThatIsNoMateInOne) {
  TReviewMove only = StartMove();
  // The second line lies 90 - 50 = 40 points behind, the figure quoted in the evidence. The
  // variants below each change one condition of this move, and each of those classified falls back
  // to Best.
  only.Best = {Line(E2E4, 500, 90), Line(D2D4, 0, 50), Line(G1F3, -50, 43)};
  only.Played = only.Best[0];
  const TReviewMove great = Classified(only);
  EXPECT_EQ(great.Classification, mcGreat);
  EXPECT_EQ(great.ClassEvidence, "the only good move: the next best loses 40.0 points, 20 legal moves");

  TReviewMove mateInOne = only;
  // The gap to the second line grows to 50 points here, so only the mate in one can be what denies
  // Great.
  mateInOne.Best[0] = Line(E2E4, 99998, 100);
  mateInOne.Played = mateInOne.Best[0];
  EXPECT_EQ(Classified(mateInOne).Classification, mcBest);

  TReviewMove closeSecond = only;
  // Leaves a gap of 9 points, too small for the move to count as the only good one.
  closeSecond.Best[1].Expected = 81;
  EXPECT_EQ(Classified(closeSecond).Classification, mcBest);

  TReviewMove recapture = only;
  recapture.IsRecapture = true;
  EXPECT_EQ(Classified(recapture).Classification, mcBest);

  TReviewMove fewInCheck = only;
  fewInCheck.InCheckBefore = true;
  // In check, three legal replies are too few for finding the right one to count; four are enough.
  fewInCheck.LegalMoveCount = 3;
  EXPECT_FALSE(GreatMoveEligible(fewInCheck, Defaults));
  fewInCheck.LegalMoveCount = 4;
  EXPECT_TRUE(GreatMoveEligible(fewInCheck, Defaults));
}

// A sacrifice position: the move, its best line in coordinates, and the result.
struct SacrificeCase {
  const char* Name;
  const char* Fen;
  std::vector<const char*> Line;
  bool Verified;
  int32_t Deficit;
  int32_t Held;
};

// Needs at least one move in the line, since PV[0] becomes the played move. Each text is matched
// against the legal moves of the position reached so far, so a mistyped line fails here, with its
// name, rather than later as a wrong verdict.
TReviewMove SacrificeMove(const SacrificeCase& c) {
  TReviewMove move;
  int side = White;
  EXPECT_TRUE(ParseFEN(c.Fen, move.Before, side));
  move.Side = static_cast<int8_t>(side);
  TBoard board = move.Before;
  TReviewLine line;
  for (const char* text : c.Line) {
    TCoordMove coord;
    TMove step;
    EXPECT_TRUE(TryParseCoordMove(text, coord)) << text;
    EXPECT_TRUE(FindLegalMove(board, side, coord, step)) << c.Name << " " << text;
    line.PV.push_back(step);
    PlayMove(board, side, step);
  }
  move.Move = line.PV[0];
  move.After = move.Before;
  // Playing the line has advanced side move by move, so it is set back to the mover before After
  // is built.
  side = move.Side;
  PlayMove(move.After, side, move.Move);
  line.Move = move.Move;
  line.Valid = true;
  move.Best = {line};
  return move;
}

TEST(ReviewClassify, VerifySacrificeOnRealLines) {
  // The knight on f5 is taken for a pawn in the first two cases, a deficit of 3. It is held for
  // three plies in the first, but in the second the queen wins the a8 rook and held ends at 0. The
  // rook sacrifice passes with nothing held because the line ends in mate. Without a capture in
  // reply there is no deficit.
  const SacrificeCase cases[] = {
      {"held", "6k1/p7/4p3/8/3N4/8/P7/6K1 w - - 0 1", {"d4f5", "e6f5", "g1f2", "g8f7"}, true, 3, 3},
      {"recovered", "r5k1/6pp/4p3/8/3N4/8/5PPP/3Q2K1 w - - 0 1", {"d4f5", "e6f5", "d1d5", "g8f8", "d5a8"}, false, 3, 0},
      {"mate", "3r2k1/5ppp/8/8/8/8/4RPPP/4R1K1 w - - 0 1", {"e2e8", "d8e8", "e1e8"}, true, 5, 0},
      {"no capture reply", "6k1/p7/4p3/8/3N4/8/P7/6K1 w - - 0 1", {"d4f5", "g8f7", "f5d6"}, false, 0, 0},
  };
  for (const SacrificeCase& c : cases) {
    const TReviewMove move = SacrificeMove(c);
    // Starting at -1 shows that both outputs are written even when the sacrifice is not verified,
    // because the expected values are 0 or more.
    int32_t deficit = -1, held = -1;
    EXPECT_EQ(VerifySacrifice(move, Defaults, deficit, held), c.Verified) << c.Name;
    EXPECT_EQ(deficit, c.Deficit) << c.Name;
    EXPECT_EQ(held, c.Held) << c.Name;
  }
}

TEST(ReviewClassify, BrilliantBeatsGreat) {
  TReviewMove move =
      SacrificeMove({"held", "6k1/p7/4p3/8/3N4/8/P7/6K1 w - - 0 1", {"d4f5", "e6f5", "g1f2", "g8f7"}, true, 3, 3});
  move.Analysed = true;
  move.LegalMoveCount = 12;
  move.Best[0].Score = 300;
  move.Best[0].Expected = 80;
  move.Best.push_back(Line(TMove{6, 14, King, 0}, 0, 50));
  // Copied only after score and expectation are set, so best and played agree and the loss is
  // zero.
  move.Played = move.Best[0];
  ASSERT_TRUE(IsOnlyGoodMove(move, Defaults));
  move = Classified(move);
  EXPECT_EQ(move.Classification, mcBrilliant);
  EXPECT_EQ(move.ClassEvidence, "sacrifice verified on the engine line: 3 pawns down, 3 plies held");
  EXPECT_EQ(move.ClassDeficit, 3);
  EXPECT_EQ(move.ClassHeld, 3);
}

TEST(ReviewClassify, MoveAccuracyCurve) {
  // A negative loss, where the played line came out better than the best one, is clamped to 100,
  // and large losses end at 0 rather than below it.
  const std::pair<float, float> cases[] = {{-3, 100},   {0, 100},    {1, 95.6f}, {2, 91.4f}, {5, 79.8f},
                                           {10, 63.6f}, {20, 40.0f}, {50, 8.5f}, {80, 0},    {300, 0}};
  for (auto [loss, accuracy] : cases) EXPECT_NEAR(MoveAccuracy(loss, Defaults), accuracy, 0.05) << loss;
}

// A move of a game whose played line gives White the expected score shown.
TReviewMove GameMove(int8_t side, float whiteExpected, float loss = 0, TMoveClass cls = mcBest) {
  TReviewMove move;
  move.Side = side;
  move.Analysed = true;
  move.Played.Valid = true;
  // Expected is stored from the mover's side, so White's 60 becomes 40 on a Black move. This lets
  // the tests write a game as one run of White's chances.
  move.Played.Expected = side > 0 ? whiteExpected : 100 - whiteExpected;
  move.Loss = loss;
  move.Classification = cls;
  return move;
}

TReviewGame GameOf(const std::vector<TReviewMove>& moves) {
  TReviewGame game;
  game.Moves = moves;
  // Key moments refer to moves by ply, so the index in the list is the value the tests expect
  // back.
  for (size_t i = 0; i < moves.size(); ++i) game.Moves[i].Ply = static_cast<int32_t>(i);
  return game;
}

TEST(ReviewSummary, SwingsSortedByLossThenPlyAndLimited) {
  TReviewMove book = GameMove(Black, 50, 40, mcBook);
  book.InBook = true;
  // Ply 1 has the largest loss but is a book move, and ply 5 is only an inaccuracy, so neither is
  // a swing. That leaves plies 0, 2, 3 and 4 for three places.
  TReviewGame game = GameOf({GameMove(White, 50, 12, mcMistake), book, GameMove(White, 50, 30, mcBlunder),
                             GameMove(Black, 50, 12.0001f, mcMistake), GameMove(White, 50, 20, mcBlunder),
                             GameMove(Black, 50, 9.9f, mcInaccuracy)});
  TReviewThresholds thresholds = Defaults;
  thresholds.MaxKeyMoments = 3;
  SummariseGame(game, thresholds);
  ASSERT_EQ(game.KeyMoments.size(), 3u);
  // Losses of 30 and 20 come first. Plies 0 and 3 differ by only 0.0001, which counts as a tie, so
  // the earlier one takes the last place.
  const int32_t plies[] = {2, 4, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(game.KeyMoments[i].Kind, kkSwing);
    EXPECT_EQ(game.KeyMoments[i].Ply, plies[i]);
  }
  EXPECT_EQ(game.KeyMoments[0].Note, "Blunder");
  EXPECT_EQ(game.KeyMoments[2].Note, "Mistake");
}

TEST(ReviewSummary, TurningPointAndMissedChancesSurviveNoSwings) {
  TReviewMove missed = GameMove(Black, 60, 20, mcBlunder);
  missed.Flags.Include(mfMissedWin);
  TReviewMove skipped;
  skipped.Side = White;
  // White's chances run 50, 60, 40, 60, 70, 80. The lead is lost at ply 2 and kept from ply 3, so
  // that is the turning point, with a swing of 60 - 40 = 20. It goes to White although Black made
  // the move, and the unanalysed ply 4 does not break the run.
  TReviewGame game = GameOf({GameMove(White, 50), missed, GameMove(White, 40), GameMove(Black, 60), skipped,
                             GameMove(Black, 70), GameMove(White, 80)});
  TReviewThresholds thresholds = Defaults;
  // The limit applies to swings alone; ply 1 would be one, being a blunder that lost 20 points.
  thresholds.MaxKeyMoments = 0;
  SummariseGame(game, thresholds);
  ASSERT_EQ(game.KeyMoments.size(), 2u);
  EXPECT_EQ(game.KeyMoments[0].Kind, kkTurningPoint);
  EXPECT_EQ(game.KeyMoments[0].Ply, 3);
  EXPECT_EQ(game.KeyMoments[0].Side, White);
  EXPECT_FLOAT_EQ(game.KeyMoments[0].Swing, 20);
  EXPECT_EQ(game.KeyMoments[0].Note, "White took the lead for good");
  EXPECT_EQ(game.KeyMoments[1].Kind, kkMissedChance);
  EXPECT_EQ(game.KeyMoments[1].Ply, 1);
  EXPECT_EQ(game.KeyMoments[1].Side, Black);
  EXPECT_EQ(game.KeyMoments[1].Note, "a win was there");
}

TEST(ReviewSummary, NoTurningPoint) {
  TReviewMove unanalysed;
  const auto book = [](int8_t side, float whiteExpected) {
    TReviewMove move = GameMove(side, whiteExpected, 0, mcBook);
    move.InBook = true;
    return move;
  };
  TReviewMove forced = GameMove(Black, 60, 0, mcForced);
  // In each case there is no moment outside the book at which the lead changed hands for good: it
  // arose in the book, vanished by the last move, or was there from the first analysed move.
  const std::pair<const char*, std::vector<TReviewMove>> cases[] = {
      {"book moves only", {book(White, 50), book(Black, 52), book(White, 56), book(Black, 57)}},
      {"the lead came in the book", {book(White, 50), book(Black, 57), GameMove(White, 58), forced}},
      {"final fifty", {GameMove(White, 70), GameMove(Black, 30), GameMove(White, 50)}},
      {"lead held throughout", {unanalysed, GameMove(Black, 40), GameMove(White, 30), GameMove(Black, 20)}},
      {"nothing analysed", {unanalysed, unanalysed}},
  };
  for (const auto& [name, moves] : cases) {
    TReviewGame game = GameOf(moves);
    SummariseGame(game, Defaults);
    EXPECT_TRUE(game.KeyMoments.empty()) << name;
  }
  // The mirrored case: White's chances fall to 44 at ply 1 and stay low, so Black takes the lead
  // with a move of its own.
  TReviewGame black = GameOf({GameMove(White, 50), GameMove(Black, 44), GameMove(White, 30)});
  SummariseGame(black, Defaults);
  ASSERT_EQ(black.KeyMoments.size(), 1u);
  EXPECT_EQ(black.KeyMoments[0].Ply, 1);
  EXPECT_EQ(black.KeyMoments[0].Note, "Black took the lead for good");
}

TEST(ReviewSummary, PlayerSummaryCountsEveryMoveAndScoresSome) {
  TReviewMove book = GameMove(White, 50, 0, mcBook);
  book.InBook = true;
  TReviewMove missed = GameMove(White, 50, 10, mcMistake);
  missed.Flags.Include(mfMissedWin);
  missed.Flags.Include(mfMissedMate);
  // The default move at the end counts for White through its default Side, although its ply is
  // odd. Book, forced and unanalysed moves are counted by class but not scored, leaving White's
  // losses of 10 and 2, an average of 6.
  TReviewGame game = GameOf({book, GameMove(Black, 50), GameMove(White, 50, 0, mcForced), GameMove(Black, 50), missed,
                             GameMove(Black, 50), GameMove(White, 50, 2, mcGood), TReviewMove{}});
  SummariseGame(game, Defaults);
  const TReviewPlayerSummary& white = game.White;
  EXPECT_EQ(white.Counts[mcBook], 1);
  EXPECT_EQ(white.Counts[mcForced], 1);
  EXPECT_EQ(white.Counts[mcUnclassified], 1);
  EXPECT_EQ(white.MissedWins, 1);
  EXPECT_EQ(white.MissedMates, 1);
  EXPECT_EQ(white.ScoredMoves, 2);
  EXPECT_FLOAT_EQ(white.AverageLoss, 6);
  // The accuracy is the mean of the accuracies per move, not the accuracy of the mean loss.
  EXPECT_NEAR(white.Accuracy, (63.6 + 91.4) / 2, 0.05);
  EXPECT_EQ(game.Black.ScoredMoves, 3);
  EXPECT_FLOAT_EQ(game.Black.Accuracy, 100);

  // With no scored move the averages stay 0 instead of dividing by zero.
  TReviewGame unscored = GameOf({book, TReviewMove{}});
  SummariseGame(unscored, Defaults);
  EXPECT_EQ(unscored.White.ScoredMoves, 0);
  EXPECT_EQ(unscored.White.Accuracy, 0);
  EXPECT_EQ(unscored.White.AverageLoss, 0);
}

TEST(ReviewSummary, EachMoveTakesTheNextMovesSearchOfThePositionAfterIt) {
  TReviewMove searched = StartMove();
  searched.Best = {Line(E2E4, 30, 58)};
  TReviewMove unanalysed = searched;
  unanalysed.Analysed = false;
  TReviewMove mated = searched;
  mated.Best = {Line(E2E4, MateScore - 3, 100)};
  TReviewMove tablebase = searched;
  tablebase.Best[0].FromTablebase = true;
  TReviewMove invalid = searched;
  invalid.Best[0].Valid = false;
  // Each move reads the first line of its successor, so the value of a special move shows up one
  // index earlier. Mate, tablebase, invalid and unanalysed lines leave -1; an ordinary 58 becomes
  // 100 - 58 = 42.
  TReviewGame game = GameOf({StartMove(), searched, unanalysed, mated, tablebase, invalid, searched});
  // The last move has no successor, so this old value must be reset to -1 rather than survive a
  // second summary.
  game.Moves.back().NextSearchExpected = 70;
  SummariseGame(game, Defaults);
  // The mover of each move sees the next move's first line from the other side.
  const float expected[] = {42, -1, -1, -1, -1, 42, -1};
  for (size_t i = 0; i < game.Moves.size(); ++i) EXPECT_FLOAT_EQ(game.Moves[i].NextSearchExpected, expected[i]) << i;
}

TEST(ReviewSummary, EachMoveTakesHowFarTheNextSearchsReplyLeadsTheNextBest) {
  struct TCase {
    std::vector<TReviewLine> Lines;
    int32_t Lead;
  };
  // Two ordinary scores give their difference, 50 - 20 = 30. A lone line, or a mate on just one
  // side of the comparison, gives the fixed decisive lead. If both replies get mated the lead is
  // 0, however far off the mates are.
  const TCase cases[] = {
      {{Line(E2E4, 50, 57), Line(D2D4, 20, 53)}, 30},
      {{Line(E2E4, 50, 57), Line(D2D4, 50, 57)}, 0},
      {{Line(E2E4, 50, 57)}, DecisiveReplyLead},
      {{Line(E2E4, MateScore - 3, 100), Line(D2D4, 900, 97)}, DecisiveReplyLead},
      {{Line(E2E4, -300, 20), Line(D2D4, -MateScore + 4, 0)}, DecisiveReplyLead},
      {{Line(E2E4, -MateScore + 6, 0), Line(D2D4, -MateScore + 4, 0)}, 0},
  };
  for (const TCase& c : cases) {
    TReviewMove next = StartMove();
    next.Best = c.Lines;
    TReviewGame game = GameOf({StartMove(), next});
    SummariseGame(game, Defaults);
    EXPECT_EQ(game.Moves[0].NextSearchLead, c.Lead) << c.Lines[0].Score;
  }
}

TEST(ReviewSummary, ReclassifyUsesTheCurrentThresholds) {
  TReviewGame game = GameOf({MoveWithLoss(3)});
  ReclassifyGame(game, Defaults);
  EXPECT_EQ(game.Moves[0].Classification, mcGood);
  TReviewThresholds strict = Defaults;
  // The loss of 3 points lies within the default limit for Good but above 2.5, so the same stored
  // lines now give the next worse class.
  strict.GoodLoss = 2.5f;
  ReclassifyGame(game, strict);
  EXPECT_EQ(game.Moves[0].Classification, mcInaccuracy);
  // Still 1 after two passes: the player totals are rebuilt each time, not added to.
  EXPECT_EQ(game.White.ScoredMoves, 1);
}

}  // namespace
