/*
 * Pins the exact English and French text that the wording functions return, so a changed word,
 * rounding or choice of rule shows up as a differing string. Reviewed moves are made by hand: a
 * bare classified move comes first, a FEN adds boards where a rule reads them, and engine lines
 * are attached with chosen scores and expected values. No engine runs, so a move carries just the
 * figures its rule compares. The expected French is plain ASCII, without accents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReviewBoards.h"
#include "U_ReviewLanguage.h"

namespace {

TReviewMove MoveOfClass(TMoveClass moveClass) {
  TReviewMove move;
  move.Classification = moveClass;
  move.Analysed = true;
  return move;
}

// The move Text from the FEN, with its boards, of the given class.
TReviewMove MoveOfBoard(const std::string& fen, const std::string& text, TMoveClass moveClass) {
  TReviewMove move = MoveOfClass(moveClass);
  const TSidedBoard b = FromFen(fen);
  move.Side = static_cast<int8_t>(b.Side);
  move.Before = b.Board;
  move.Move = LegalMove(b.Board, b.Side, text);
  // After starts as a copy because PlayMove changes the board it is given. It also turns the side,
  // so it gets a local copy of the constant b.Side.
  move.After = b.Board;
  int side = b.Side;
  PlayMove(move.After, side, move.Move);
  return move;
}

// The default first move goes from square 12 to 28, which is e2e4 with squares counted from a1 = 0
// along the ranks. Tests below rely on it: a move with the same squares is the engine's choice,
// one from 11 to 27 (d2d4) is not.
TReviewLine Line(int score, float expected, TMove first = TMove{12, 28, Pawn, 0}) {
  TReviewLine line;
  line.Move = first;
  line.Score = score;
  line.Expected = expected;
  line.Valid = true;
  line.PV = {first};
  return line;
}

}  // namespace

TEST(ReviewLanguage, TemplateExpansion) {
  const std::vector<TTemplateValue> values = {SANValue("san", "Nxe5"), PieceValue("piece", -Knight, false),
                                              SquareValue("sq", 36), NumberValue("n", 3)};
  EXPECT_EQ(ExpandTemplate(lgEnglish, "{san} takes {piece:def} on {sq}.", values), "Nxe5 takes the knight on e5.");
  EXPECT_EQ(ExpandTemplate(lgFrench, "{san} prend {piece:def} en {sq}.", values), "Cxe5 prend le cavalier en e5.");
  // A name that is not among the values stays in the text, braces included; known names and forms
  // match in upper case too.
  EXPECT_EQ(ExpandTemplate(lgEnglish, "{foo} and {PIECE:INDEF}", values), "{foo} and a knight");
  // Malformed input is copied, not dropped: an unclosed brace stays as text, and below, {a{b}
  // counts as one unknown name, so {n:square} after it is still expanded.
  EXPECT_EQ(ExpandTemplate(lgEnglish, "then {san", values), "then {san");
  EXPECT_EQ(ExpandTemplate(lgEnglish, "{a{b} {n:square}", values), "{a{b} 3 squares");
  EXPECT_EQ(ExpandTemplate(lgFrench, "{n:square}", values), "3 cases");
  const std::vector<TTemplateValue> rook = {PieceValue("piece", Rook, false), SquareValue("sq", 36)};
  EXPECT_EQ(ExpandTemplate(lgFrench, "{piece:def} en {sq} peut etre pris{piece:e}.", rook),
            "la tour en e5 peut etre prise.");
  EXPECT_EQ(ExpandTemplate(lgFrench, "{piece:es} {piece:plural} {piece:a} {piece:de} {piece:bare}", rook),
            "es tours a la tour de la tour tour");
  EXPECT_EQ(ExpandTemplate(static_cast<TLanguage>(7), "{piece:indef}", rook), "a rook");
}

TEST(ReviewLanguage, PieceNounsAndArticles) {
  struct TCase {
    TLanguage Language;
    int Piece;
    TPieceNounForm Form;
    bool Plural;
    const char* Expected;
  };
  // French joins the preposition to a masculine article, giving au and du, but keeps a la for the
  // feminine. The indefinite plural takes des in French and no article in English. A number that
  // is no piece gives an empty string.
  const TCase cases[] = {
      {lgEnglish, Bishop, pnIndefinite, false, "a bishop"}, {lgEnglish, Bishop, pnIndefinite, true, "bishops"},
      {lgEnglish, -King, pnDefinite, false, "the king"},    {lgEnglish, Queen, pnToDefinite, true, "to the queens"},
      {lgFrench, Rook, pnDefinite, true, "les tours"},      {lgFrench, Queen, pnToDefinite, false, "a la dame"},
      {lgFrench, King, pnOfDefinite, false, "du roi"},      {lgFrench, Pawn, pnIndefinite, false, "un pion"},
      {lgFrench, Rook, pnIndefinite, false, "une tour"},    {lgFrench, Knight, pnToDefinite, false, "au cavalier"},
      {lgFrench, Bishop, pnIndefinite, true, "des fous"},   {lgEnglish, 7, pnDefinite, false, ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Article(c.Language, c.Piece, c.Form, c.Plural), c.Expected) << c.Expected;
  }
  EXPECT_EQ(AgreementSuffix(lgFrench, Queen, true), "es");
  EXPECT_EQ(AgreementSuffix(lgFrench, Knight, true), "s");
  EXPECT_EQ(AgreementSuffix(lgEnglish, Queen, true), "");
  EXPECT_EQ(PieceGender(lgEnglish, Rook), gnMasculine);
  EXPECT_EQ(PieceGender(lgFrench, -Rook), gnFeminine);
}

TEST(ReviewLanguage, WordsAndNumbers) {
  EXPECT_EQ(LocalSAN(lgFrench, "Nxe5"), "Cxe5");
  // The letters have to be replaced in one pass: the king becomes R and the rook becomes T, so
  // replacing them one after another could turn Kxb8 into Txb8.
  EXPECT_EQ(LocalSAN(lgFrench, "Kxb8"), "Rxb8");
  EXPECT_EQ(LocalSAN(lgFrench, "Rxb8+"), "Txb8+");
  EXPECT_EQ(LocalSAN(lgFrench, "e8=Q#"), "e8=D#");
  EXPECT_EQ(LocalSAN(lgFrench, "O-O"), "O-O");
  EXPECT_EQ(LocalSAN(lgEnglish, "Kxb8"), "Kxb8");
  EXPECT_EQ(CountedNoun(lgFrench, "square", 1), "case");
  EXPECT_EQ(CountedNoun(lgFrench, "square", 0), "cases");
  EXPECT_EQ(CountedNoun(lgEnglish, "ply", 2), "plys");
  EXPECT_EQ(CountedNoun(lgFrench, "move", -1), "coup");
  EXPECT_EQ(SquareName(64), "??");
  EXPECT_EQ(SquareName(-1), "??");
  EXPECT_EQ(SquareName(63), "h8");
  EXPECT_EQ(MaterialText(lgEnglish, 4), "material worth 4 pawns");
  EXPECT_EQ(MaterialText(lgEnglish, 0), "material worth 0 pawns");
  EXPECT_EQ(MaterialText(lgFrench, 3), "une piece");
  EXPECT_EQ(ClassName(lgFrench, mcGreat), "Excellent coup");
  EXPECT_EQ(ClassPhrase(lgEnglish, mcBlunder), "changed the game");
  EXPECT_EQ(ClassName(lgEnglish, mcUnclassified), "");
  EXPECT_EQ(KeyMomentNote(lgFrench, kkTurningPoint, -1), "les Noirs prennent l'avantage pour de bon");
  EXPECT_EQ(KeyMomentNote(lgEnglish, kkMissedChance, 1), "a win was there");
  EXPECT_EQ(KeyMomentNote(lgEnglish, kkSwing, 1), "");
  // Halves round to the even number, so 12.5 gives 12 and 13.5 gives 14. The percentages in the
  // class explanations follow the same rule.
  EXPECT_EQ(WinningChancesText(lgEnglish, 12.5f), "about 12 % of the winning chances");
  EXPECT_EQ(WinningChancesText(lgFrench, 13.5f), "environ 14 % des chances de gain");
}

TEST(ReviewLanguage, TradeText) {
  struct TCase {
    const char* From;
    const char* To;
    int Side;
    TLanguage Language;
    const char* Expected;
  };
  // Material is compared from the given side's point of view, with pieces worth 9, 5, 3 and 1:
  // queen and rook for a bishop is 14 - 3 = 11 pawns, two knights for a rook 6 - 5 = 1. A trade
  // with a name, such as the exchange, is named and not counted. Black, whose own knight goes, has
  // gained nothing and gets an empty string.
  const TCase cases[] = {
      {"4k3/8/8/4n3/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3", White, lgEnglish, "a knight"},
      {"4k3/8/8/4r3/8/8/4B3/4K3", "4k3/8/8/8/8/8/8/4K3", White, lgEnglish, "the exchange"},
      {"4k3/8/8/4r3/8/8/PP6/4K3", "4k3/8/8/8/8/8/8/4K3", White, lgEnglish, "a rook for two pawns"},
      {"4k3/8/8/4r3/8/8/PP6/4K3", "4k3/8/8/8/8/8/8/4K3", White, lgFrench, "une tour contre deux pions"},
      {"4k3/8/8/4p1p1/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3", White, lgEnglish, "two pawns"},
      {"4k3/P7/8/8/8/8/8/4K3", "Q3k3/8/8/8/8/8/8/4K3", White, lgEnglish, "a new queen"},
      {"4k3/P7/8/8/8/8/8/4K3", "Q3k3/8/8/8/8/8/8/4K3", White, lgFrench, "une nouvelle dame"},
      {"4k3/8/8/4n3/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3", Black, lgEnglish, ""},
      {"4k3/8/8/4p3/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3", White, lgEnglish, "a pawn"},
      {"4k3/8/8/3qr3/8/8/4B3/4K3", "4k3/8/8/8/8/8/8/4K3", White, lgEnglish, "material worth 11 pawns"},
      {"4k3/8/8/3nn3/8/8/3R4/4K3", "4k3/8/8/8/8/8/8/4K3", White, lgEnglish, "material worth a pawn"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TradeText(c.Language, FromPlacement(c.From), FromPlacement(c.To), c.Side), c.Expected) << c.Expected;
  }
}

TEST(ReviewLanguage, AssessmentsAndGlyphs) {
  struct TCase {
    float WhiteExpected;
    int Level;
    const char* Glyph;
  };
  // The figure is White's expected score out of 100. Both ends of the equal band belong to it: 45
  // and 55 are level 0, while 44.9 and 55.5 already favour a side.
  for (const TCase& c : {TCase{55, 0, "="}, TCase{55.5f, 1, "+="}, TCase{44.9f, -1, "=+"}, TCase{3, -4, "-+"},
                         TCase{90, 3, "+-"}, TCase{30, -2, "-/+"}, TCase{50, 0, "="}, TCase{45, 0, "="}}) {
    EXPECT_EQ(AdvantageLevel(c.WhiteExpected), c.Level) << c.WhiteExpected;
    EXPECT_EQ(EvalGlyph(c.WhiteExpected), c.Glyph) << c.WhiteExpected;
  }
  EXPECT_EQ(AssessmentText(lgEnglish, amShort, 50), "equal");
  EXPECT_EQ(AssessmentText(lgEnglish, amStill, 50), "the position is still equal");
  EXPECT_EQ(AssessmentText(lgFrench, amPlain, 50), "la position est egale");
  EXPECT_EQ(AssessmentText(lgEnglish, amPlain, 60), "White is slightly better");
  EXPECT_EQ(AssessmentText(lgEnglish, amNow, 25), "Black is now clearly better");
  EXPECT_EQ(AssessmentText(lgEnglish, amStill, 99), "White still has a decisive advantage");
  EXPECT_EQ(AssessmentText(lgFrench, amNow, 25), "les Noirs ont maintenant un net avantage");
  EXPECT_EQ(AssessmentText(lgFrench, amShort, 90), "les Blancs sont gagnants");
}

TEST(ReviewLanguage, ClockWording) {
  // Below ten seconds there is one rounded decimal, so 9999 ms reads 10.0 s. From 10000 ms on the
  // fraction is cut off, so 12999 ms reads 12 s.
  EXPECT_EQ(DurationText(lgEnglish, 9999), "10.0 s");
  EXPECT_EQ(DurationText(lgFrench, 9999), "10,0 s");
  EXPECT_EQ(DurationText(lgEnglish, 4200), "4.2 s");
  EXPECT_EQ(DurationText(lgEnglish, 10000), "10 s");
  EXPECT_EQ(DurationText(lgEnglish, 12999), "12 s");
  EXPECT_EQ(ClockText(3599999), "59:59");
  EXPECT_EQ(ClockText(3600000), "1:00:00");
  EXPECT_EQ(ClockText(245000), "4:05");
  // The clock holds whether it is known, the time left and the time used; the used time is written
  // first. A figure of -1 is left out, and an unknown clock gives nothing even when it carries
  // figures.
  EXPECT_EQ(ClockSentence(lgEnglish, TMoveClock{true, 245000, 12000}), "12 s  4:05 left");
  EXPECT_EQ(ClockSentence(lgFrench, TMoveClock{true, 245000, -1}), "4:05 restant");
  EXPECT_EQ(ClockSentence(lgEnglish, TMoveClock{true, -1, 4200}), "4.2 s");
  EXPECT_EQ(ClockSentence(lgEnglish, TMoveClock{false, 245000, 12000}), "");
}

TEST(ReviewLanguage, Variants) {
  // The seed counts modulo the number of variants: 7 mod 3 is 1, the second entry. An empty list
  // gives an empty string.
  EXPECT_EQ(PickVariant({"a", "b", "c"}, 7), "b");
  EXPECT_EQ(PickVariant({}, 7), "");
  TBoard start{};
  int side = White;
  ASSERT_TRUE(ParseFEN(StartPositionFEN, start, side));
  // The seed is pinned because the choice of wording hangs on it: another hash would give the same
  // position a different variant.
  EXPECT_EQ(VariantSeed(start, 1, 0), 0xFDB0E460DD15AE0Eull);
  TBoard moved = start;
  // The halfmove clock and the en passant square stay out of the seed, so positions that differ in
  // these alone share their wording.
  moved[BoardHalfmove] = 9;
  moved[BoardEnPassant] = 20;
  EXPECT_EQ(VariantSeed(moved, 1, 0), VariantSeed(start, 1, 0));
  EXPECT_NE(VariantSeed(start, 255, 0), VariantSeed(start, 1, 0));
  EXPECT_NE(VariantSeed(start, 1, 1), VariantSeed(start, 1, 0));
}

TEST(ReviewLanguage, ClassExplanationRules) {
  struct TCase {
    TReviewMove Move;
    const char* English;
    const char* French;
  };
  std::vector<TCase> cases;
  TReviewMove slower = MoveOfClass(mcGood);
  // With both flags set the slower mate takes precedence, and its sentence can name both lengths,
  // 2 and 5.
  slower.Flags.Include(mfSlowerMate);
  slower.Flags.Include(mfMissedMate);
  slower.BestMateMoves = 2;
  slower.PlayedMateMoves = 5;
  cases.push_back({slower, "a mate in 2 was there; this one takes 5", "le mat en 2 etait la, celui-ci en prend 5"});
  TReviewMove missed = MoveOfClass(mcGood);
  missed.Flags.Include(mfMissedMate);
  missed.BestMateMoves = 3;
  cases.push_back({missed, "a mate in 3 was there; this move delays it or lets it go",
                   "le mat en 3 etait la ; ce coup le retarde ou le laisse passer"});
  TReviewMove allows = MoveOfClass(mcBlunder);
  allows.Flags.Include(mfAllowsMate);
  allows.AllowedMateMoves = 1;
  cases.push_back({allows, "it allows a mate in 1 that the best move prevented",
                   "il permet un mat en 1 que le meilleur coup evitait"});
  // No length is set for the played mate, so the 2 in the sentence comes from the boards: after
  // Rb6 the king can go just to g8, and Rb8 mates.
  TReviewMove stillMates = MoveOfBoard("7k/R7/8/1R6/8/8/8/6K1 w - - 0 1", "b5b6", mcGood);
  stillMates.Flags.Include(mfMissedMate);
  stillMates.BestMateMoves = 1;
  cases.push_back({stillMates, "a mate in 1 was there; this move still mates, but in 2",
                   "le mat en 1 etait la ; ce coup mate encore, mais en 2"});
  // A lost position's card tells that the move costs more by the engine's
  // figures, the played move at the better of its line and the deeper search
  // after it, and gives no number of pawns.
  TReviewMove worse = MoveOfClass(mcMistake);
  worse.Flags.Include(mfWorsensLost);
  worse.WorsenedPawns = 6;
  worse.Best = {Line(-400, 10)};
  worse.Played = Line(-1000, 2, TMove{11, 27, Pawn, 0});
  // This search is milder than the played line, so its figures count: -770 against -400 is still
  // 370 worse, and 4 against 10 is 6 points worse.
  worse.NextSearchExpected = 4;
  worse.NextSearchScore = -770;
  cases.push_back({worse, "the position was already bad, and this makes it worse",
                   "la position etait deja mauvaise, et ce coup l'aggrave encore"});
  TReviewMove book = MoveOfClass(mcBook);
  cases.push_back({book, "still in the opening book", "encore dans le livre d'ouvertures"});
  // The case above holds a copy, so it keeps its unnamed opening. A name replaces the general
  // sentence and is not translated.
  book.OpeningName = "C20 King's Pawn Game";
  cases.push_back({book, "C20 King's Pawn Game", "C20 King's Pawn Game"});
  cases.push_back({MoveOfClass(mcForced), "the only legal move", "le seul coup legal"});
  TReviewMove brilliant = MoveOfClass(mcBrilliant);
  brilliant.ClassDeficit = 3;
  cases.push_back({brilliant, "a sacrifice that works: it gives up a piece and nothing is better",
                   "un sacrifice qui fonctionne : il donne une piece et rien n'est meilleur"});
  TReviewMove great = MoveOfClass(mcGreat);
  great.Move = TMove{12, 28, Pawn, 0};
  // The gap to the second line is 60 - 30.5 = 29.5, which rounds to the 30 in the sentence.
  great.Best = {Line(50, 60), Line(-200, 30.5f)};
  cases.push_back({great, "the only good move: the next best costs about 30 % of the winning chances",
                   "le seul bon coup : le suivant coute environ 30 % des chances de gain"});
  // Only a move that stays clear of the next best by the engine's figures is the only good one.
  TReviewMove nearlyGreat = great;
  // The runner-up is 12 points and 30 in score behind, and in the next case 18 and 80. Neither gap
  // is enough for the claim, though the class stays great.
  nearlyGreat.Best = {Line(30, 56), Line(0, 44)};
  cases.push_back({nearlyGreat, "the engine's own first choice", "le premier choix du moteur"});
  nearlyGreat.Best = {Line(80, 62), Line(0, 44)};
  cases.push_back({nearlyGreat, "the engine's own first choice", "le premier choix du moteur"});
  TReviewMove fallsBack = great;
  // The later search lowers the move from 60 to 35 and from 50 to -180, just 4.5 points and 20 in
  // score above the runner-up, so the claim is dropped.
  fallsBack.NextSearchExpected = 35;
  fallsBack.NextSearchScore = -180;
  cases.push_back({fallsBack, "the engine's own first choice", "le premier choix du moteur"});
  TReviewMove best = MoveOfClass(mcBest);
  // Without engine lines to compare with, a best move is called the first choice. Once a line
  // starting with d2d4 is added, the e2e4 played here is merely as good.
  best.Move = TMove{12, 28, Pawn, 0};
  cases.push_back({best, "the engine's own first choice", "le premier choix du moteur"});
  best.Best = {Line(30, 55, TMove{11, 27, Pawn, 0})};
  cases.push_back({best, "as good as the engine's first choice", "aussi bon que le premier choix du moteur"});
  cases.push_back({MoveOfClass(mcExcellent), "as good as the best move", "aussi bon que le meilleur coup"});
  TReviewMove lost = MoveOfClass(mcGood);
  lost.Loss = 1.5f;
  lost.Best = {Line(-600, 5)};
  lost.Played = Line(-850, 3.5f);
  cases.push_back({lost, "the position was already lost, and this gives away more",
                   "la position etait deja perdue, et ce coup donne encore davantage"});
  TReviewMove lostButBest = lost;
  // The engine's own move cannot give away more than the best, so the ordinary wording returns,
  // with the loss of 1.5 rounded to 2.
  lostButBest.Move = lost.Best[0].Move;
  cases.push_back({lostButBest, "close to the best: it costs about 2 % of the winning chances",
                   "proche du meilleur : il coute environ 2 % des chances de gain"});
  TReviewMove lostLess = lost;
  // By the later search the move stands at -700, just 100 and half a point below the best, too
  // little to say that it gives away more.
  lostLess.NextSearchExpected = 4.5f;
  lostLess.NextSearchScore = -700;
  cases.push_back({lostLess, "close to the best: it costs about 2 % of the winning chances",
                   "proche du meilleur : il coute environ 2 % des chances de gain"});
  TReviewMove close = MoveOfClass(mcGood);
  close.Loss = 3.4f;
  cases.push_back({close, "close to the best: it costs about 3 % of the winning chances",
                   "proche du meilleur : il coute environ 3 % des chances de gain"});
  TReviewMove mistake = MoveOfClass(mcMistake);
  mistake.Loss = 11.5f;
  cases.push_back(
      {mistake, "it costs about 12 % of the winning chances", "ce coup coute environ 12 % des chances de gain"});
  cases.push_back({MoveOfClass(mcUnclassified), "", ""});
  for (const TCase& c : cases) {
    EXPECT_EQ(ClassExplanation(lgEnglish, c.Move), c.English);
    EXPECT_EQ(ClassExplanation(lgFrench, c.Move), c.French);
  }
}
