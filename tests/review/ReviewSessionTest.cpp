// The review session's passes, pause, statuses and the start position's verdict.
#include <gtest/gtest.h>

#include "ReviewMoveBuilder.h"
#include "ReviewSessionFakes.h"

TEST(ReviewSession, BarePositionHasNoDeepPass) {
  TSessionRig rig;
  rig.Prepare(OpeningFen, {}, rpQuick);
  EXPECT_EQ(rig.View.Status, "looking at the position...");
  // A bare position bypasses the cache; the review with a move in the next test turns it on.
  EXPECT_FALSE(rig.Runner->UseCache);
  EXPECT_FALSE(rig.Runner->Last().Options.Backwards);

  TReviewGame game = rig.CompleteGame();
  game.StartLines = {LineFrom(FromFen(OpeningFen).Board, White, {"e2e4", "e7e5", "g1f3"}, 30, 54)};
  rig.Runner->Finish(rig.Runner->Last(), game);
  EXPECT_FALSE(rig.Timer.Active());
  // The same quick preset schedules a deep pass when there are moves; with none, the first job
  // stays the only one.
  EXPECT_EQ(rig.Runner->Jobs.size(), 1u);
  EXPECT_EQ(rig.View.Status, "0 moves reviewed");
  EXPECT_EQ(rig.View.Commentary, "White to play. The engine would play e4.\n\nBest line: 1.e4 e5 2.Nf3");
  // The 54 given with the start line is what the bar shows, unchanged.
  EXPECT_FLOAT_EQ(rig.View.Bar, 54);
}

TEST(ReviewSession, QuickReviewIsFollowedByOneDeepPassBackwards) {
  TSessionRig rig;
  rig.Prepare(OpeningFen, {"e2e4"}, rpQuick);
  EXPECT_TRUE(rig.Runner->UseCache);
  EXPECT_EQ(rig.View.Status, "reviewing...");
  EXPECT_EQ(rig.Runner->Last().Options.Preset, rpQuick);
  EXPECT_FALSE(rig.Runner->Last().Options.Backwards);

  rig.Runner->Finish(rig.Runner->Last(), rig.CompleteGame());
  // The deep pass is only scheduled at this point. Its job starts when the timer ticks, which the
  // test plays with DeepTick.
  EXPECT_TRUE(rig.Timer.Active());
  EXPECT_EQ(rig.View.Status, "checking the review in depth...");

  rig.Session->DeepTick();
  EXPECT_FALSE(rig.Timer.Active());
  ASSERT_EQ(rig.Runner->Jobs.size(), 2u);
  EXPECT_EQ(rig.Runner->Last().Options.Preset, rpDeep);
  EXPECT_TRUE(rig.Runner->Last().Options.Backwards);

  rig.Runner->Finish(rig.Runner->Last(), rig.CompleteGame());
  EXPECT_EQ(rig.View.Status, "1 move reviewed and checked in depth");
  // A finished deep pass must not arm the timer again, or the review would repeat without end.
  EXPECT_FALSE(rig.Timer.Active());
  EXPECT_FALSE(rig.Session->Deepening());
  EXPECT_EQ(rig.Runner->Jobs.size(), 2u);
}

TEST(ReviewSession, TheReviewsStatusOutlivesARedrawOfTheGame) {
  TSessionRig rig;
  rig.Prepare(OpeningFen, {"e2e4", "e7e5"}, rpQuick);
  rig.Runner->Finish(rig.Runner->Last(), rig.CompleteGame());
  rig.Session->DeepTick();
  // The new pass starts with no analysed moves, so the view wrote "(0 of 2)" when it drew the
  // game. The session's own text has to be set after that.
  EXPECT_EQ(rig.View.Analysed, 0);
  EXPECT_EQ(rig.View.Status, "checking the review in depth...") << "not the count of the pass just started";
  rig.Runner->Finish(rig.Runner->Last(), rig.CompleteGame());
  EXPECT_EQ(rig.View.Status, "2 moves reviewed and checked in depth");
  rig.Session->OptionsChanged();
  EXPECT_EQ(rig.View.Status, "2 moves reviewed and checked in depth") << "a tier change keeps it";
}

TEST(ReviewSession, FinishedStatusWithoutDeepPass) {
  // Every case uses the deep preset, after which no further pass is scheduled. The rows cross one
  // or two moves with a fresh or cached result, which covers the singular and the cache note.
  struct TCase {
    TReviewPreset Preset;
    bool FromCache;
    std::vector<std::string> Moves;
    const char* Status;
  } const cases[] = {
      {rpDeep, false, {"e2e4", "e7e5"}, "2 moves reviewed"},
      {rpDeep, true, {"e2e4", "e7e5"}, "2 moves reviewed (from the cache)"},
      {rpDeep, false, {"e2e4"}, "1 move reviewed"},
      {rpDeep, true, {"e2e4"}, "1 move reviewed (from the cache)"},
  };
  for (const TCase& c : cases) {
    TSessionRig rig;
    rig.Prepare(OpeningFen, c.Moves, c.Preset);
    rig.Runner->Finish(rig.Runner->Last(), rig.CompleteGame(), c.FromCache);
    EXPECT_FALSE(rig.Timer.Active());
    EXPECT_EQ(rig.View.Status, c.Status);
  }
}

TEST(ReviewSession, ProgressStoresMovesAndCountsThem) {
  TSessionRig rig;
  rig.Prepare(OpeningFen, {"e2e4", "e7e5"}, rpQuick);
  // Copied, because DeepTick later adds a second job to the list.
  const TFakeJob first = rig.Runner->Last();
  TReviewGame done = rig.CompleteGame();
  // A made-up SAN tells the delivered move from the skeleton's own, which would read e4.
  done.Moves[0].SAN = "first";
  first.OnMove(first.Id, done.Moves[0], 1, 2);
  EXPECT_EQ(rig.Session->Game().Moves[0].SAN, "first");
  EXPECT_EQ(rig.View.Status, "reviewing move 1 of 2...");

  TReviewMove outside = done.Moves[1];
  // A two-move game has plies 0 and 1, so a move with ply 7 has no place and must be ignored,
  // neither written nor appended.
  outside.Ply = 7;
  first.OnMove(first.Id, outside, 2, 2);
  EXPECT_EQ(rig.Session->Game().Moves.size(), 2u);

  rig.Runner->Finish(first, done);
  rig.Session->DeepTick();
  const TFakeJob deep = rig.Runner->Last();
  // The deep pass works backwards, so the second move is reported first. The status still says 1
  // of 2, because the number counts finished moves and is not a ply.
  deep.OnMove(deep.Id, done.Moves[1], 1, 2);
  EXPECT_EQ(rig.View.Status, "checking move 1 of 2 more deeply...");
}

TEST(ReviewSession, ResultsOfAnOlderJobDoNothing) {
  TSessionRig rig;
  rig.Prepare(OpeningFen, {"e2e4"}, rpQuick);
  const TFakeJob old = rig.Runner->Last();
  TReviewGame oldGame = rig.CompleteGame();
  oldGame.Moves[0].SAN = "old";
  // The new game's job gets id 2, so the callbacks kept from job 1 are out of date from here on.
  rig.Prepare(OpeningFen, {"d2d4", "d7d5"}, rpQuick);

  old.OnMove(old.Id, oldGame.Moves[0], 1, 1);
  rig.Runner->Finish(old, oldGame);
  EXPECT_EQ(rig.View.Status, "reviewing...");
  // The SAN is d4 from the new game's skeleton; "old" here would mean that the late progress call
  // or result had been stored.
  EXPECT_EQ(rig.Session->Game().Moves[0].SAN, "d4");
  EXPECT_FALSE(rig.Timer.Active());
}

TEST(ReviewSession, StoppedReviewKeepsDeliveredMoves) {
  TSessionRig rig;
  rig.Prepare(OpeningFen, {"e2e4", "e7e5"}, rpStandard);
  TReviewGame partial = rig.CompleteGame();
  partial.Moves[0].SAN = "kept";
  rig.Runner->Last().OnMove(rig.Runner->Last().Id, partial.Moves[0], 1, 2);
  partial.Complete = false;
  // The same move now differs between the progress call and the final result, which shows which
  // one the session keeps. An incomplete result must not replace moves already delivered.
  partial.Moves[0].SAN = "from the stopped job";
  rig.Runner->Finish(rig.Runner->Last(), partial);
  EXPECT_EQ(rig.View.Status, "the review was stopped");
  EXPECT_EQ(rig.Session->Game().Moves[0].SAN, "kept");
  EXPECT_FALSE(rig.Timer.Active());
}

TEST(ReviewSession, PauseDuringScheduledDeepPassThenReopenReviewsAgain) {
  TSessionRig rig;
  rig.Prepare(OpeningFen, {"e2e4"}, rpQuick);
  rig.Runner->Finish(rig.Runner->Last(), rig.CompleteGame());
  ASSERT_TRUE(rig.Timer.Active());

  // The quick job is done and only the timer is pending, so this pause has to drop a scheduled
  // pass, not a running job.
  rig.Session->PauseAnalysis();
  EXPECT_FALSE(rig.Timer.Active());
  EXPECT_TRUE(rig.Session->Paused());
  EXPECT_EQ(rig.View.Status, "review paused for the game on the main board");
  // Stands for a tick that arrives after the pause; it must start no job.
  rig.Session->DeepTick();
  EXPECT_EQ(rig.Runner->Jobs.size(), 1u);

  rig.Session->Reopen();
  ASSERT_EQ(rig.Runner->Jobs.size(), 2u);
  EXPECT_EQ(rig.View.Status, "reviewing...");
  // Reopening starts over with the quick pass instead of resuming the deep one, and finishing it
  // schedules the deep pass again.
  EXPECT_EQ(rig.Runner->Last().Options.Preset, rpQuick);
  EXPECT_FALSE(rig.Runner->Last().Options.Backwards);
  rig.Runner->Finish(rig.Runner->Last(), rig.CompleteGame());
  EXPECT_TRUE(rig.Timer.Active());
}

TEST(ReviewSession, PauseOfARunningJobKeepsItsTextWhenTheJobStops) {
  // A bare position and a game with a move set different statuses while they run, so the pause is
  // checked over both.
  for (const bool bare : {false, true}) {
    TSessionRig rig;
    rig.Prepare(OpeningFen, bare ? std::vector<std::string>{} : std::vector<std::string>{"e2e4"}, rpQuick);
    rig.Session->PauseAnalysis();
    EXPECT_EQ(rig.Runner->Cancels, 1);
    TReviewGame stopped = rig.CompleteGame();
    stopped.Complete = false;
    // The fake does not end a job on Cancel, so the test delivers the stop. An incomplete result
    // would otherwise read "the review was stopped", which must not replace the pause text.
    rig.Runner->Finish(rig.Runner->Last(), stopped);
    EXPECT_EQ(rig.View.Status, "review paused for the game on the main board") << bare;
    rig.Session->Reopen();
    EXPECT_EQ(rig.Runner->Jobs.size(), 2u) << bare;
  }
}

TEST(ReviewSession, PauseWithNothingRunningAndReopenOfAFinishedReviewDoNothing) {
  TSessionRig rig;
  // With the deep preset nothing follows the result, so the pause finds neither a job nor a timer
  // to stop and leaves the session unpaused.
  rig.Prepare(OpeningFen, {"e2e4"}, rpDeep);
  rig.Runner->Finish(rig.Runner->Last(), rig.CompleteGame());
  rig.Session->PauseAnalysis();
  EXPECT_FALSE(rig.Session->Paused());
  EXPECT_EQ(rig.View.Status, "1 move reviewed");
  EXPECT_EQ(rig.Runner->Cancels, 0);
  rig.Session->Reopen();
  EXPECT_EQ(rig.Runner->Jobs.size(), 1u);
}

TEST(ReviewSession, StartPositionVerdict) {
  // The bar is seen from White's side: 100 when White has won, 0 when Black has, and 50 for a
  // draw.
  struct TCase {
    const char* Fen;
    float Bar;
    const char* Text;
  } const cases[] = {
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 100, "Checkmate: White has won."},
      {"8/8/8/8/8/5k2/6q1/7K w - - 0 1", 0, "Checkmate: Black has won."},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 50,
       "Stalemate: Black has no legal move and is not in check. The game is drawn."},
      {"8/8/4k3/8/8/4K3/8/8 w - - 0 1", 50, "Neither side has the material to mate. The game is drawn."},
  };
  for (const TCase& c : cases) {
    TSessionRig rig;
    rig.Prepare(c.Fen, {}, rpStandard);
    // No job has finished at this point, so the verdict comes from the position alone, already
    // during Prepare.
    EXPECT_FLOAT_EQ(rig.View.Bar, c.Bar) << c.Fen;
    EXPECT_EQ(rig.View.Commentary, c.Text) << c.Fen;
    EXPECT_FALSE(rig.View.LineEnabled) << c.Fen;
  }
}

TEST(ReviewSession, HoldsThisGameComparesEveryByte) {
  TSessionRig rig;
  EXPECT_FALSE(rig.Session->HoldsGame());
  rig.Prepare(OpeningFen, {"e2e4", "e7e5"}, rpStandard);
  const TFakeJob job = rig.Runner->Last();
  EXPECT_TRUE(rig.Session->HoldsThisGame(job.Input.StartBoard, White, job.Input.Moves));
  EXPECT_FALSE(rig.Session->HoldsThisGame(job.Input.StartBoard, Black, job.Input.Moves));
  std::vector<TMove> longer = job.Input.Moves;
  // The first two moves still match, so a comparison that stopped at the shorter list would
  // wrongly accept this one.
  longer.push_back(longer[0]);
  EXPECT_FALSE(rig.Session->HoldsThisGame(job.Input.StartBoard, White, longer));
  std::vector<TMove> keyed = job.Input.Moves;
  // The squares stay the same and only Key differs, by one, so comparing the squares alone would
  // miss it.
  keyed[1].Key = static_cast<int8_t>(keyed[1].Key + 1);
  EXPECT_FALSE(rig.Session->HoldsThisGame(job.Input.StartBoard, White, keyed));
}

TEST(ReviewSession, LoadedGameTagsAndHolding) {
  TSessionRig rig;
  rig.Prepare(OpeningFen, {"e2e4"}, rpQuick);
  rig.Runner->Finish(rig.Runner->Last(), rig.CompleteGame());
  ASSERT_TRUE(rig.Timer.Active());

  TPGNGame position;
  position.StartBoard = FromFen(OpeningFen).Board;
  // The quick review left a deep pass scheduled. Loading must stop the timer, or the tick meant
  // for the old game would act on the new one.
  rig.Session->LoadGame(position);
  EXPECT_FALSE(rig.Timer.Active());
  EXPECT_EQ(rig.Runner->Last().Options.Preset, rpStandard);
  EXPECT_EQ(rig.Session->Tags().Event, "Vessick review");
  // A loaded position counts as a held game even without moves.
  EXPECT_TRUE(rig.Session->HoldsGame());

  TPGNGame game = position;
  game.Tags.Event = "Club final";
  game.Tags.White = "Clara";
  game.Moves = {LegalMove(position.StartBoard, White, "d2d4")};
  rig.Session->LoadGame(game);
  EXPECT_EQ(rig.Session->Tags().Event, "Club final");
  EXPECT_EQ(rig.Session->Tags().White, "Clara");
  // Ply counts from 0, so the loaded game opens on its only move, not on the start position at -1.
  EXPECT_EQ(rig.Session->ViewPly(), 0);
}
