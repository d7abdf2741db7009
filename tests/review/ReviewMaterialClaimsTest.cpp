// Positions from reviewed engine games where the commentary once said that a
// move or a reply wins material that the game's line did not keep.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ReviewMoveBuilder.h"
#include "U_ReviewCommentary.h"

namespace {

// Splits at white space, so an empty text gives no words. Reviewed reads the first word unchecked,
// so a case's played line needs at least one move.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// What labels a failure message. English and French are words that must not occur in the comment;
// the tests that expect a claim leave them empty and search for their own text.
struct TClaimCase {
  const char* What;
  const char* Fen;
  const char* Played;  // the played line, the move first
  int Score;           // of the played line, for the mover
  float Loss;          // in expected-score points
  const char* English;
  const char* French;
};

std::string Comment(const TReviewMove& m, TLanguage language) {
  TCommentaryOptions options = DefaultCommentaryOptions();
  options.Language = language;
  return CommentaryForMove(m, {}, options);
}

TReviewMove Reviewed(const TClaimCase& c) {
  const std::vector<std::string> played = Words(c.Played);
  TReviewMove m = ReviewMoveFrom(c.Fen, played[0]);
  // Expected score is a straight line through 50 at 40 score units a point, and the best score is
  // found by the same rate. For -142 with a loss of 15 this gives 46.45, and a best line at -142 +
  // 600 = 458 with 61.45.
  const float expected = 50.0f + static_cast<float>(c.Score) / 40.0f;
  const int bestScore = c.Score + static_cast<int>(c.Loss * 40.0f);
  // The best line is just the played move itself, even when a loss is given, so the material story
  // can come from the played line alone. A loss of 10 points or more makes the move a mistake.
  Analyse(m, {played[0]}, bestScore, expected + c.Loss, played, c.Score, expected,
          c.Loss >= 10.0f ? mcMistake : mcBest);
  return m;
}

}  // namespace

TEST(MaterialClaims, NoGainIsClaimedThatTheLineGivesBackOrTheSearchDoesNotBearOut) {
  // In these lines an early capture looks like a gain, but later moves or the score speak against
  // it. In the fork, the knight takes the rook on a8 and the king then walks to b7 and takes the
  // knight.
  const TClaimCase cases[] = {
      {"the pawn won on a2 is given back with interest in the exchanges that follow",
       "r1b2r2/pp4kp/2pp1p2/q1b1n3/5Q2/1PB3P1/P3PPBP/2RR2K1 b - - 5 1",
       "a5a2 b3b4 c5b6 d1d6 a2e2 c1e1 e2c2 c3e5 b6f2 f4f2 c2f2 g1f2 f6e5 f2g1", 8, 0, "wins", "gagne"},
      {"the rook that takes the queen is taken by a pawn that promotes",
       "5rk1/2p2ppp/2p1p3/2b5/8/5P1P/3p2P1/1R2q2K w - - 2 1", "b1e1 d2e1q h1h2 c5g1 h2h1 g1f2 h1h2", -1500, 0, "wins",
       "gagne"},
      {"the two pawns the reply wins cost it a rook for a knight and a pawn",
       "2r2k2/4bPp1/2n4p/p1p4Q/N1Pq4/Pr1p2pP/6R1/2B2R1K w - - 0 1",
       "c1f4 d4c4 h5f5 c8d8 f5h7 f8f7 f4c7 e7f6 c7d8 c6d8 g2g3 c4d5 h1h2 f7e8", -142, 15, "wins", "gagne"},
      {"a pawn up, but the search scores the side that took it as worse",
       "rnq1kb1r/pp4pp/1n1p2b1/4p3/2PN2B1/2N5/PP3PPP/R1BQ1RK1 b kq - 1 1",
       "c8c4 f1e1 c4d3 d4e6 d3d1 e1d1 b8a6 c3b5 h7h5 g4e2 e8f7 e6f8 h8f8 d1d6", -234, 0, "wins", "gagne"},
      {"the forked rook is taken, but the knight that took it is trapped and lost", "r3k3/8/8/3N4/8/8/8/4K3 w - - 0 1",
       "d5c7 e8d7 c7a8 d7c8 e1f2 c8b7 f2f3 b7a8", 150, 0, "wins", "gagne"},
      {"the queen that took the knight is left where a pawn attacks it, and the pawn takes it",
       "7k/4p3/8/3n4/8/8/8/3Q2K1 w - - 0 1", "d1d5 h8g7 g1f2 g7h6 f2g3 h6g7 g3f3 e7e6 f3g4 e6d5 g4f5 g7f7", 1200, 0,
       "wins", "gagne"},
      {"the knight can take the pawn back at once; the line's reply gives up a second pawn instead",
       "rnbqkb1r/pp1ppppp/5n2/2p5/2PP4/5N2/PP2PPPP/RNBQKB1R b KQkq d3 0 1",
       "c5d4 e2e3 d4e3 c1e3 e7e5 b1c3 b8c6 a2a3 d7d6 f1d3", 30, 0, "wins", "gagne"},
      {"the knight and the queen can take the pawn back; the line's reply goes for another one",
       "rn1qkb1r/ppp1pppp/5n2/3p1b2/2PP4/5N2/PP2PPPP/RNBQKB1R w KQkq - 1 1",
       "c4d5 c7c6 d1b3 c6d5 b3b7 b8d7 c1f4 e7e5 f4e5 f8e7", 60, 0, "wins", "gagne"},
  };
  for (const TClaimCase& c : cases) {
    const TReviewMove m = Reviewed(c);
    const std::string english = Comment(m, lgEnglish);
    // The search covers the whole comment, so the word fails the case wherever it stands, whether
    // said of the move or of the reply.
    EXPECT_EQ(english.find(c.English), std::string::npos) << c.What << ": " << english;
    const std::string french = Comment(m, lgFrench);
    EXPECT_EQ(french.find(c.French), std::string::npos) << c.What << ": " << french;
  }
}

TEST(MaterialClaims, AGainTheLineKeepsIsStillSaid) {
  // The same fork, with the king going the other way.
  const TClaimCase kept{"", "r3k3/8/8/3N4/8/8/8/4K3 w - - 0 1", "d5c7 e8f7 c7a8 f7e6 e1d2 e6d5 d2d3 d5c5", 150, 0, "",
                        ""};
  EXPECT_NE(Comment(Reviewed(kept), lgEnglish).find("It wins a rook"), std::string::npos);
  // The queen that took the knight is attacked where the counted plies end
  // and steps away on the next.
  const TClaimCase attacked{
      "", "7k/4p3/8/3n4/8/8/8/3Q2K1 w - - 0 1", "d1d5 h8g7 g1f2 g7h6 f2g3 h6g7 g3f3 e7e6 d5d3 g7f6", 1200, 0, "", ""};
  // This line and the refused one above are the same up to e7e6, the eighth ply. There the king
  // moves and the pawn takes the queen; here Qd3 saves it. The verdict therefore has to look past
  // that ply.
  EXPECT_NE(Comment(Reviewed(attacked), lgEnglish).find("Qxd5 wins a knight"), std::string::npos);
  // A capture of a piece that nothing can take back.
  const TClaimCase clean{"", "4k3/8/8/3n4/8/8/8/3Q2K1 w - - 0 1", "d1d5 e8e7 g1f2 e7f6", 1200, 0, "", ""};
  EXPECT_NE(Comment(Reviewed(clean), lgEnglish).find("Qxd5 wins a knight"), std::string::npos);
  // A reply that takes a queen for nothing and keeps it.
  const TClaimCase reply{"", "4k3/8/8/8/3q4/8/8/Q5K1 w - - 0 1", "g1h2 d4a1 h2g3 e8d7", -900, 40, "", ""};
  // The gain belongs to the opponent here: White's king move leaves the queen on a1 to be taken,
  // and the comment credits the reply.
  EXPECT_NE(Comment(Reviewed(reply), lgEnglish).find("Qxa1 wins a queen"), std::string::npos);
  EXPECT_NE(Comment(Reviewed(reply), lgFrench).find("Dxa1 gagne une dame"), std::string::npos);
}

TEST(MaterialClaims, TheClaimantIsTheSideSaidToWinMaterial) {
  // The expected value is the colour that gains, not its relation to the mover: White moves in the
  // second case, yet the claimant is Black. A line without a claim gives 0.
  const std::pair<TClaimCase, int> cases[] = {
      {{"the move's capture", "4k3/8/8/3n4/8/8/8/3Q2K1 w - - 0 1", "d1d5 e8e7 g1f2 e7f6", 1200, 0, "", ""}, White},
      {{"the reply's capture", "4k3/8/8/8/3q4/8/8/Q5K1 w - - 0 1", "g1h2 d4a1 h2g3 e8d7", -900, 40, "", ""}, Black},
      {{"a quiet line", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d2 e8e7 e1f2 e7f6", 1000, 0, "", ""}, 0},
  };
  for (const auto& [c, claimant] : cases) EXPECT_EQ(MaterialClaimant(Reviewed(c)), claimant) << c.What;
}
