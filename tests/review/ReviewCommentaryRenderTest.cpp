/*
 * Checks the wording of move comments in English and French, from the facts about a move to
 * finished sentences and extra lines. Most tests build a move from a FEN and a coordinate move,
 * attach a best and a played line with Analyse, and then either collect real facts with FactsOf or
 * write single facts by hand. Compose turns these into two lists, the sentences of the comment and
 * the extras such as lines and scores; other tests call the renderer, template or notation
 * functions directly. Tier, language and spoiler setting come from Options and decide what may be
 * said.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ReviewMoveBuilder.h"
#include "U_Motifs.h"
#include "U_ReviewCommentary.h"

namespace {

// The knight on b3 guards the rook on a1, which stands on the long diagonal of the bishop on g7.
// Once the knight leaves, the bishop can take the rook.
constexpr const char* LooseRookFen = "4k3/6b1/8/8/8/1N6/8/R3K3 w - - 0 1";

TCommentaryOptions Options(TCommentTier tier, TLanguage language = lgEnglish) {
  TCommentaryOptions options = DefaultCommentaryOptions();
  options.Tier = tier;
  options.Language = language;
  return options;
}

// Nc5 gives up the guard of a1 and loses the rook to Bxa1, while Ra2 steps off the diagonal first.
// The expectation falls from 50 to 38, a loss of 12 points. Several tests change fields of the
// returned move to try one condition at a time.
TReviewMove LooseRookBlunder() {
  TReviewMove m = ReviewMoveFrom(LooseRookFen, "b3c5");
  Analyse(m, {"a1a2", "g7b2"}, 0, 50, {"b3c5", "g7a1", "c5d3"}, -300, 38, mcMistake);
  return m;
}

// The features before the move are taken for the mover and those after it for the opponent, who is
// then to move, hence the changed sign.
std::vector<TFact> FactsOf(const TReviewMove& m) {
  return CollectFacts(m, ComputePositionFeatures(m.Before, m.Side), ComputePositionFeatures(m.After, -m.Side),
                      MotifsForMove(m));
}

void Compose(const TReviewMove& m, const std::vector<TFact>& facts, const TCommentaryOptions& options,
             std::vector<std::string>& sentences, std::vector<std::string>& extras) {
  // The tests pass the same two vectors to several calls in a row and expect only the latest
  // result in them, so the lists are replaced, not appended to.
  ComposeComment(m, facts, options, sentences, extras);
}

bool AnyStartsWith(const std::vector<std::string>& texts, const std::string& start) {
  for (const std::string& t : texts) {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test that does not scan the rest of the text.
    if (t.rfind(start, 0) == 0) return true;
  }
  return false;
}

}  // namespace

TEST(CommentaryRender, TiersAndSpoilers) {
  const TReviewMove m = LooseRookBlunder();
  const std::vector<TFact> facts = FactsOf(m);
  std::vector<std::string> sentences, extras;
  // A novice gets at most two sentences and no lines of moves, even for a move with this much to
  // say about it.
  Compose(m, facts, Options(ctNovice), sentences, extras);
  EXPECT_LE(sentences.size(), 2u);
  EXPECT_FALSE(sentences.empty());
  EXPECT_TRUE(extras.empty());

  Compose(m, facts, Options(ctIntermediate), sentences, extras);
  EXPECT_TRUE(AnyStartsWith(sentences, "Better was Ra2."));
  EXPECT_TRUE(AnyStartsWith(extras, "Best line: 1.Ra2 Bb2"));
  EXPECT_TRUE(AnyStartsWith(extras, "As played: 1.Nc5 Bxa1 2.Nd3"));

  // Both the sentence naming the better move and the best line would give the solution away, so
  // both go. The line as played stays, since it shows only what follows the move already made.
  TCommentaryOptions spoilerFree = Options(ctIntermediate);
  spoilerFree.SpoilerFree = true;
  Compose(m, facts, spoilerFree, sentences, extras);
  EXPECT_FALSE(AnyStartsWith(sentences, "Better was"));
  EXPECT_FALSE(AnyStartsWith(extras, "Best line"));
  EXPECT_TRUE(AnyStartsWith(extras, "As played: "));

  // At the advanced tier each score stands beside what it scores: the best
  // line's at its end, the played move's after the move.
  Compose(m, facts, Options(ctAdvanced), sentences, extras);
  // Must stop the test on failure, because the checks below index up to extras[2].
  ASSERT_EQ(extras.size(), 3u);
  EXPECT_EQ(extras[0].rfind("Best line: 1.Ra2 Bb2", 0), 0u) << extras[0];
  EXPECT_EQ(extras[0].substr(extras[0].size() - 6), "  0.00") << extras[0];
  EXPECT_EQ(extras[2].rfind("1.Nc5  -3.00  W ", 0), 0u) << extras[2];
  EXPECT_NE(extras[2].find("depth 0"), std::string::npos);
}

TEST(CommentaryRender, TheBestLineCarriesAScoreOnlyWhereItStandsApartFromThePlayedMove) {
  // Ra2 scores 0.00 and Nc5 -3.00 by its own line; the search of the position
  // after Nc5 finds either the same or less than a pawn below 0.00.
  TReviewMove m = LooseRookBlunder();
  struct TCase {
    float NextExpected;
    int NextScore;
    bool Scored;
  };
  // An expectation of -1 marks the next search as absent, so the first case falls back on the
  // played line's -3.00 and its score of 0 is ignored; read as a real score it would put the two
  // lines level. At -290 the gap is 2.90 pawns, at -80 only 0.80, and the best line loses its
  // score.
  for (const TCase& c : {TCase{-1, 0, true}, TCase{38, -290, true}, TCase{45, -80, false}}) {
    m.NextSearchExpected = c.NextExpected;
    m.NextSearchScore = c.NextScore;
    std::vector<std::string> sentences, extras;
    Compose(m, FactsOf(m), Options(ctAdvanced), sentences, extras);
    ASSERT_FALSE(extras.empty());
    // The length is tested first because size() - 6 is unsigned and would wrap on a shorter text,
    // making substr throw.
    const bool scored = extras[0].size() >= 6 && extras[0].substr(extras[0].size() - 6) == "  0.00";
    EXPECT_EQ(scored, c.Scored) << extras[0];
  }
  // The played line itself within the lead: no score for the best line either.
  m.NextSearchExpected = -1;
  m.Played.Score = -90;
  std::vector<std::string> sentences, extras;
  Compose(m, FactsOf(m), Options(ctAdvanced), sentences, extras);
  ASSERT_FALSE(extras.empty());
  EXPECT_EQ(extras[0].find("0.00"), std::string::npos) << extras[0];
  // The played move keeps its own score in the last extra even when the best line shows none.
  EXPECT_NE(extras.back().find("-0.90"), std::string::npos) << extras.back();

  // Both lines lost, more than a pawn apart, the move giving away next to no
  // winning chances: the best line's score is not told apart either.
  TReviewMove lost = ReviewMoveFrom(LooseRookFen, "b3c5");
  // The scores are 1.40 pawns apart, but the expectations differ by just one point, 1.5 against
  // 0.5. The gap in pawns alone is therefore not enough to print the best line's score.
  Analyse(lost, {"a1a2", "g7b2"}, -1000, 1.5f, {"b3c5", "g7a1", "c5d3"}, -1140, 0.5f, mcGood);
  Compose(lost, FactsOf(lost), Options(ctAdvanced), sentences, extras);
  ASSERT_FALSE(extras.empty());
  EXPECT_EQ(extras[0].find("-10.00"), std::string::npos) << extras[0];
  EXPECT_NE(extras.back().find("-11.40"), std::string::npos) << extras.back();
}

TEST(CommentaryRender, AMateThreatSaysHowFarTheMateIs) {
  // Doubling the rooks threatens Rd8+ Rxd8 Rxd8#: a mate in two, not in one.
  TReviewMove m = ReviewMoveFrom("1r4k1/5ppp/8/n7/8/8/2R2PPP/3R2K1 w - - 0 1", "c2d2");
  // Best and played are the same move, so there is no better move to mention and the threat has
  // room in the comment.
  Analyse(m, {"c2d2"}, 30, 55, {"c2d2"}, 30, 55, mcBest);
  const std::string english = CommentaryForMove(m, {}, Options(ctIntermediate));
  EXPECT_NE(english.find("It threatens mate in 2."), std::string::npos) << english;
  const std::string french = CommentaryForMove(m, {}, Options(ctIntermediate, lgFrench));
  EXPECT_NE(french.find("Cela menace mat en 2."), std::string::npos) << french;
}

TEST(CommentaryRender, EachSentenceComesWithTheFactItWords) {
  const TReviewMove m = LooseRookBlunder();
  const std::vector<TFact> facts = FactsOf(m);
  std::vector<std::string> sentences, extras;
  Compose(m, facts, Options(ctIntermediate), sentences, extras);
  const std::vector<TSpokenFact> spoken = SpokenFacts(m, facts, Options(ctIntermediate));
  // The loop below indexes both lists with one counter, so unequal lengths must end the test here.
  ASSERT_EQ(spoken.size(), sentences.size());
  for (size_t i = 0; i < spoken.size(); ++i) EXPECT_EQ(spoken[i].Sentence, sentences[i]);
  const auto better =
      std::find_if(spoken.begin(), spoken.end(), [](const TSpokenFact& s) { return s.Sentence == "Better was Ra2."; });
  // The iterator is dereferenced next, which would be undefined at end().
  ASSERT_NE(better, spoken.end());
  EXPECT_EQ(better->Fact.Kind, fkBetterMove);
}

TEST(CommentaryRender, ALineStopsWhereItsOwnSearchStopped) {
  // The last move of each line was appended by a smaller search to reach a quiet position.
  TReviewMove m = LooseRookBlunder();
  // One ply is cut from the end of each line: Ra2 Bb2 keeps only Ra2, and Nc5 Bxa1 Nd3 keeps its
  // first two moves. Each line is checked both for what stays and for what goes, since the shorter
  // prefix would also match an uncut line.
  m.Best[0].QuietPlies = 1;
  m.Played.QuietPlies = 1;
  std::vector<std::string> sentences, extras;
  Compose(m, FactsOf(m), Options(ctIntermediate), sentences, extras);
  EXPECT_TRUE(AnyStartsWith(extras, "Best line: 1.Ra2"));
  EXPECT_FALSE(AnyStartsWith(extras, "Best line: 1.Ra2 Bb2"));
  EXPECT_TRUE(AnyStartsWith(extras, "As played: 1.Nc5 Bxa1"));
  EXPECT_FALSE(AnyStartsWith(extras, "As played: 1.Nc5 Bxa1 2.Nd3"));
}

TEST(CommentaryRender, ChoosingAndWording) {
  TReviewMove m = ReviewMoveFrom(StartPositionFEN, "e2e4");
  m.Analysed = true;
  m.Classification = mcGood;
  m.Played.Valid = true;
  m.Played.Expected = 52;
  // Three facts without any set impact, so nothing but their order in the list sets them apart. At
  // the intermediate tier all three fit.
  const std::vector<TFact> three = {NewFact(fkCentrePawn, White), NewFact(fkBishopPairGiven, White),
                                    NewFact(fkPassedPawnRace, White)};
  std::vector<std::string> sentences, extras;
  Compose(m, three, Options(ctIntermediate), sentences, extras);
  EXPECT_EQ(sentences.size(), 3u);
  EXPECT_TRUE(extras.empty());

  // Equal salience: the first collected wins the one novice place.
  Compose(m, three, Options(ctNovice), sentences, extras);
  ASSERT_EQ(sentences.size(), 1u);
  EXPECT_EQ(sentences[0], "The pawn takes space in the centre.");

  // Variant 1 picks the wording with "still"; the equality itself comes from the expectation of 52
  // set above.
  TFact still = NewFact(fkAssessment, White);
  still.Variant = 1;
  Compose(m, {still}, Options(ctIntermediate), sentences, extras);
  ASSERT_EQ(sentences.size(), 1u);
  EXPECT_EQ(sentences[0], "The position is still equal.");
  // Two facts go in and one sentence comes out, so the assessment and this fact of impact 20 do
  // not both get spoken. The check leaves open which one is kept.
  TFact quiet = NewFact(fkCentrePawn, White);
  quiet.Impact = 20;
  Compose(m, {quiet, still}, Options(ctIntermediate), sentences, extras);
  EXPECT_EQ(sentences.size(), 1u);
  // With no facts the result is an empty string, not a stock phrase.
  EXPECT_EQ(RenderCommentary(m, {}, Options(ctNovice)), "");
}

TEST(CommentaryRender, TheAssessmentSpeaksFromTheNextMovesSearchOfThePosition) {
  // ...Rd8 of an engine game: its own line put Black 201 cp ahead, the next
  // move's search of the same position White 146 cp ahead; an outside engine
  // has White 121 cp ahead.
  TReviewMove m = ReviewMoveFrom("2r2k2/4bPp1/2n4p/p1p4Q/N1Pq1B2/Pr1p2pP/6R1/5R1K b - - 1 1", "c8d8");
  m.Analysed = true;
  m.Classification = mcExcellent;
  // Score and expectation belong to the mover, so 201 here means that Black is ahead.
  m.Played = LineFrom(m.Before, Black, {"c8d8"}, 201, ScoreExpectedPercent(201, m.Before));
  TFact plain = NewFact(fkAssessment, Black);
  plain.Variant = 2;
  EXPECT_EQ(RenderCommentary(m, {plain}, Options(ctIntermediate)), "Black is clearly better.");
  // The 146 is White's score, as White is to move after the move. Subtracting from 100 turns it
  // into Black's view, the one in which NextSearchExpected is kept. The same fact then names the
  // other side as better, although its own Variant and side are unchanged.
  m.NextSearchExpected = 100 - ScoreExpectedPercent(146, m.After);
  EXPECT_EQ(RenderCommentary(m, {plain}, Options(ctIntermediate)), "White is clearly better.");
  // The first 27 characters end just after "(+/", so the check shows that the advanced tier adds a
  // symbol without fixing the whole text that follows.
  EXPECT_EQ(RenderCommentary(m, {plain}, Options(ctAdvanced)).substr(0, 27), "White is clearly better (+/");

  // A mate or a tablebase result of the move's own line still speaks for itself.
  m.Played.Score = MateInOneScore - 2;
  // Two points below a mate in one is one move of each side later, thus mate in 2. The mate is
  // announced even though NextSearchExpected still favours White.
  EXPECT_EQ(RenderCommentary(m, {plain}, Options(ctIntermediate)), "Black has a forced mate in 2.");
  // A score of 0 rules out the mate, so the tablebase flag alone decides between the line's own
  // 100 and the value of the next search.
  m.Played = LineFrom(m.Before, Black, {"c8d8"}, 0, 100);
  m.Played.FromTablebase = true;
  EXPECT_FLOAT_EQ(AssessedExpected(m), 100);
  m.Played.FromTablebase = false;
  EXPECT_FLOAT_EQ(AssessedExpected(m), m.NextSearchExpected);
}

TEST(CommentaryRender, PawnCaptureKeepsItsSANAndForkBesideMaterialHasNoGainClause) {
  TReviewMove m = ReviewMoveFrom("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5");
  TFact capture = NewFact(fkCapture, White);
  // Square 35 is 3 + 4 * 8, which is d5.
  capture.Squares = {35};
  capture.Piece = Pawn;
  capture.SAN = m.SAN;
  // The sentence opens with a pawn move, whose first letter names a file and must stay small; an
  // ordinary capital at the start would spoil the notation.
  EXPECT_EQ(RenderCommentary(m, {capture}, Options(ctIntermediate)), "exd5 takes the pawn on d5.");

  TReviewMove fork = ReviewMoveFrom("r3k3/8/8/3N4/8/8/8/4K3 w - - 0 1", "d5c7");
  TMotif motif;
  ASSERT_TRUE(BestVerifiedMotif(DetectMotifs(fork.Before, White, fork.Move, DefaultMotifOptions()), motif));
  TFact created = NewFact(fkMotifCreated, White);
  created.Motif = motif;
  created.HasMotif = true;
  // With a motif alone in the comment, the fork sentence has to say itself what it wins.
  created.Impact = 20;
  EXPECT_EQ(RenderCommentary(fork, {created}, Options(ctIntermediate)),
            "The knight on c7 forks the rook on a8 and the king on e8. It wins a rook.");
  TFact won = NewFact(fkWinsMaterial, White);
  won.Number = 5;
  // The material fact already names the rook, so the clause about the gain is dropped to avoid
  // saying it twice. The material sentence comes first although its fact was passed second.
  EXPECT_EQ(RenderCommentary(fork, {created, won}, Options(ctIntermediate)),
            "Nc7+ wins a rook. The knight on c7 forks the rook on a8 and the king on e8.");
}

TEST(CommentaryRender, LineSANAndEvalText) {
  // LineFrom serves here only to turn coordinate texts into moves; its score and expectation play
  // no part. The limit of 6 counts plies, so ten moves are cut after Black's third. French changes
  // the piece letters but not the numbering.
  const TSidedBoard start = FromFen(StartPositionFEN);
  const std::vector<TMove> ten =
      LineFrom(start.Board, White, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7"}, 0,
               50)
          .PV;
  EXPECT_EQ(LineSAN(start.Board, White, ten, 6, lgEnglish, 1), "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6");
  EXPECT_EQ(LineSAN(start.Board, White, ten, 6, lgFrench, 1), "1.e4 e5 2.Cf3 Cc6 3.Fb5 a6");
  // The third ply is damaged in two ways, once with an empty move and once with a move that cannot
  // be played there. Both times the text ends after the last good move instead of failing or
  // skipping ahead.
  std::vector<TMove> broken = ten;
  broken[2] = NoMove;
  EXPECT_EQ(LineSAN(start.Board, White, broken, 6, lgEnglish, 1), "1.e4 e5");
  broken[2] = TMove{12, 28, Pawn, 0};  // e2-e4 again: not a move there
  EXPECT_EQ(LineSAN(start.Board, White, broken, 6, lgEnglish, 1), "1.e4 e5");
  // A line that starts with Black needs the three dots after its number, and the count goes up
  // with White's next move, from 12 to 13.
  EXPECT_EQ(LineSAN(FromFen("rnbqkbnr/pppppppp/8/8/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 12").Board, Black,
                    LineFrom(FromFen("rnbqkbnr/pppppppp/8/8/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 12").Board, Black,
                             {"b8c6", "f1b5", "a7a6"}, 0, 50)
                        .PV,
                    6, lgEnglish, 12),
            "12...Nc6 13.Bb5 a6");
  struct TCase {
    int Score;
    const char* Text;
  };
  // Ordinary scores are shown in pawns with a sign, except zero. Mates count moves, (100000 -
  // 99994) / 2 = 3, and scores of 90000 either way are decisive without a distance to mate.
  for (const TCase& c : {TCase{35, "+0.35"}, TCase{-120, "-1.20"}, TCase{0, "0.00"}, TCase{99994, "#3"},
                         TCase{-99994, "#-3"}, TCase{90000, "+win"}, TCase{-90000, "-loss"}}) {
    EXPECT_EQ(EvalText(c.Score), c.Text);
  }
}

TEST(CommentaryRender, EveryProducedFactHasAWordingInBothLanguages) {
  const TReviewMove m = LooseRookBlunder();
  // A knight on c7 (50) attacking a8 (56) and e8 (60). The targets carry negative piece codes
  // because they are Black's.
  TMotif fork;
  fork.Kind = mkFork;
  fork.Participants = {{50, Knight, mrAttacker}, {56, -Rook, mrTarget}, {60, -King, mrTarget}};
  fork.Squares = {50, 56, 60};
  for (int k = 0; k < FactKindCount; ++k) {
    const TFactKind kind = static_cast<TFactKind>(k);
    // These two kinds are left out of the search for wordings; the rest must have one for both
    // languages, both reader levels and variants 0 to 2.
    if (kind == fkRefutationMotif || kind == fkSamePieceTwice) continue;
    for (const TLanguage language : {lgEnglish, lgFrench}) {
      for (const bool novice : {true, false}) {
        for (int variant = 0; variant <= 2; ++variant) {
          std::vector<std::string> rows = LookupTemplates(kind, language, novice, variant);
          // A kind need not have its own text for each variant; where it has none, the rows of
          // variant 0 must exist.
          if (rows.empty()) rows = LookupTemplates(kind, language, novice, 0);
          ASSERT_FALSE(rows.empty()) << k << " " << int(language) << " " << novice << " " << variant;
          // Squares, pieces, number, motif and notation are all filled, so a placeholder cannot
          // stay open merely because the sample fact lacked the value.
          TFact fact = NewFact(kind, White);
          fact.Variant = variant;
          fact.Squares = {12, 28};
          fact.Piece = Knight;
          fact.Piece2 = Rook;
          fact.Number = 2;
          fact.Motif = fork;
          fact.HasMotif = true;
          fact.SAN = "Nf3";
          const std::vector<TTemplateValue> values = RenderFact(m, fact, Options(ctIntermediate, language));
          for (const std::string& row : rows) {
            // A brace left after expansion means that the row uses a name for which RenderFact
            // gave no value, which would reach the reader as raw text.
            EXPECT_EQ(ExpandTemplate(language, row, values).find('{'), std::string::npos) << row;
          }
        }
      }
    }
  }
  // Here the novice lookup gives the same rows as the ordinary one, so a missing novice wording
  // does not leave the reader without text.
  EXPECT_EQ(LookupTemplates(fkSlowerMate, lgFrench, true, 0), LookupTemplates(fkSlowerMate, lgFrench, false, 0));
}

TEST(CommentaryRender, TheFrenchSaysWhatTheEnglishSays) {
  TReviewMove m = LooseRookBlunder();
  // The played line belongs to White, so the negative score is a mate for Black: (100000 - 99996)
  // / 2 = 2 moves, as the assessment case expects.
  m.Played.Score = -99996;  // Black mates in two
  TMotif fork;
  fork.Kind = mkFork;
  fork.Participants = {{50, Knight, mrAttacker}, {56, -Rook, mrTarget}, {60, -King, mrTarget}};
  TMotif trapped;
  trapped.Kind = mkTrappedPiece;
  // Square 17 is b3 and 24 is a4, from where the knight attacks the queen.
  trapped.Participants = {{17, Knight, mrAttacker}, {24, -Queen, mrTarget}};
  struct TCase {
    TFactKind Kind;
    const TMotif* Motif;
    const char* English;
    const char* French;
  };
  const TCase cases[] = {
      {fkOppositionHeld, nullptr, "Black holds the opposition.", "Les Noirs tiennent l'opposition."},
      {fkMateThreatAllowed, nullptr, "After Qh5, Black threatens mate.", "Les Noirs menacent mat apres Dh5."},
      {fkAssessment, nullptr, "Black has a forced mate in 2.", "Les Noirs ont un mat force en 2."},
      {fkMotifCreated, &fork, "The knight on c7 forks the rook on a8 and the king on e8.",
       "Le cavalier en c7 fait une fourchette sur la tour en a8 et le roi en e8."},
      {fkMotifAllowed, &trapped, "After Qh5, the queen on a4 is attacked and has no safe square.",
       "Apres Dh5, la dame en a4 est attaquee et n'a aucune case sure."},
  };
  for (const TCase& c : cases) {
    TFact fact = NewFact(c.Kind, Black);
    // Notation is stored with English letters and translated when worded, which is why the French
    // texts show Dh5.
    fact.SAN = "Qh5";
    fact.Variant = 2;
    if (c.Motif) {
      fact.Motif = *c.Motif;
      fact.HasMotif = true;
    }
    std::vector<std::string> sentences, extras;
    Compose(m, {fact}, Options(ctIntermediate, lgEnglish), sentences, extras);
    // Comparing the whole list also proves that just one sentence was made; a second or missing
    // one would fail even if the text were right.
    EXPECT_EQ(sentences, std::vector<std::string>{c.English});
    Compose(m, {fact}, Options(ctIntermediate, lgFrench), sentences, extras);
    EXPECT_EQ(sentences, std::vector<std::string>{c.French});
  }
}

TEST(CommentaryRender, FrenchCommentsOfAGame) {
  const std::vector<std::string> moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "f3g5",
                                          "d7d5", "e4d5", "f6d5", "g5f7", "e8f7", "d1f3", "f7e6"};
  TSidedBoard b = FromFen(StartPositionFEN);
  int ply = 0;
  for (const std::string& text : moves) {
    // The position is written to FEN and read back for each ply, so every comment starts from a
    // freshly built move. Two plies share a number, hence ply / 2 + 1: plies 0 and 1 are both move
    // 1.
    TReviewMove m = ReviewMoveFrom(BoardToFEN(b.Board, b.Side, ply / 2 + 1), text);
    m.Ply = ply;
    // Plies 4 and 9 are marked as mistakes, one for White and one for Black, so the run meets that
    // class from both sides among the best moves.
    Analyse(m, {text}, 20, 53, {text}, 20, 53, ply % 5 == 4 ? mcMistake : mcBest);
    const std::string comment = CommentaryForMove(m, {}, Options(ctAdvanced, lgFrench));
    EXPECT_FALSE(comment.empty()) << text;
    EXPECT_EQ(comment.find('{'), std::string::npos) << comment;
    // The letter shown before the winning chances in French, where the English advanced line has
    // W.
    EXPECT_NE(comment.find("G "), std::string::npos) << comment;
    // Carry the game on from the position just commented; without this the next coordinate move
    // would be looked up on the wrong board or for the wrong side.
    b.Board = m.After;
    b.Side = -b.Side;
    ++ply;
  }
}
