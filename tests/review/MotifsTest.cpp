#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ReviewBoards.h"
#include "U_Motifs.h"

using Squares = std::vector<int>;

namespace {

const TMotif* FindKind(const std::vector<TMotif>& motifs, TMotifKind kind) {
  const auto it = std::find_if(motifs.begin(), motifs.end(), [&](const TMotif& m) { return m.Kind == kind; });
  return it == motifs.end() ? nullptr : &*it;
}

TMotif MotifWith(TMotifKind kind, Squares squares, int gain = 0, int ply = 0, bool verified = true) {
  TMotif motif = NewMotif(kind, White, ply);
  motif.Squares = std::move(squares);
  motif.GainPawns = gain;
  motif.Verified = verified;
  return motif;
}

// A move as a caller may pass it, not looked up among the legal moves.
TMove RawMove(const char* from, const char* to, int piece) {
  return TMove{static_cast<int8_t>(Sq(from)), static_cast<int8_t>(Sq(to)), static_cast<int8_t>(piece), 0};
}

TMotifOptions WithoutPositional() {
  TMotifOptions options = DefaultMotifOptions();
  options.IncludePositional = false;
  return options;
}

}  // namespace

TEST(MotifEntry, PromotionWithoutPieceMatchesTheQueen) {
  // b8=Q checks along the eighth rank and hits the h2 rook on the diagonal.
  const TSidedBoard b = FromFen("4k3/1P6/8/8/8/8/7r/K7 w - - 0 1");
  const std::vector<TMotif> motifs = DetectMotifs(b.Board, White, RawMove("b7", "b8", 0), DefaultMotifOptions());
  const TMotif* fork = FindKind(motifs, mkFork);
  ASSERT_NE(fork, nullptr);
  EXPECT_EQ(fork->Squares, (Squares{Sq("b8"), Sq("h2"), Sq("e8")}));
  EXPECT_EQ(fork->Participants[0].Piece, Queen);
  EXPECT_EQ(fork->Participants[0].Role, mrAttacker);
  EXPECT_TRUE(fork->Verified);
  EXPECT_EQ(fork->Side, White);
}

TEST(MotifEntry, IllegalOrWrongSideMoveGivesNothing) {
  const TSidedBoard b = FromFen("4k3/1P6/8/8/8/8/7r/K7 w - - 0 1");
  EXPECT_TRUE(DetectMotifs(b.Board, White, RawMove("b7", "b6", Pawn), DefaultMotifOptions()).empty());
  EXPECT_TRUE(DetectMotifs(b.Board, White, RawMove("h2", "h1", -Rook), DefaultMotifOptions()).empty());
  EXPECT_TRUE(DetectMotifs(b.Board, Black, RawMove("b7", "b8", Queen), DefaultMotifOptions()).empty());
}

TEST(MotifEntry, StandingPinIsNotReportedAgainButTheForkIs) {
  // Bb5 already pins Nc6 to Ke8; Nc7+ forks the king and the a8 rook.
  const TSidedBoard b = FromFen("r3k3/8/2n5/1B1N4/8/8/8/4K3 w - - 0 1");
  const std::vector<TMotif> standing = StandingMotifs(b.Board, White, DefaultMotifOptions());
  const TMotif* pin = FindKind(standing, mkPin);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->Squares, (Squares{Sq("b5"), Sq("c6"), Sq("e8")}));
  EXPECT_EQ(pin->Ray, (Squares{Sq("c6"), Sq("d7"), Sq("e8")}));
  EXPECT_EQ(pin->Participants[1].Role, mrPinned);
  EXPECT_EQ(pin->Participants[1].Piece, -Knight);
  EXPECT_EQ(pin->GainPawns, 3);

  const std::vector<TMotif> motifs =
      DetectMotifs(b.Board, White, LegalMove(b.Board, White, "d5c7"), DefaultMotifOptions());
  const TMotif* fork = FindKind(motifs, mkFork);
  ASSERT_NE(fork, nullptr);
  EXPECT_EQ(fork->Squares, (Squares{Sq("c7"), Sq("a8"), Sq("e8")}));
  EXPECT_GE(fork->GainPawns, 1);
  EXPECT_EQ(FindKind(motifs, mkPin), nullptr);
}

TEST(MotifEntry, SameMotif) {
  EXPECT_TRUE(SameMotif(MotifWith(mkBackRank, {Sq("a1"), Sq("g8")}), MotifWith(mkBackRank, {Sq("e1"), Sq("g8")})));
  EXPECT_TRUE(SameMotif(MotifWith(mkMateThreat, {Sq("g8")}), MotifWith(mkMateThreat, {Sq("g8")})));
  EXPECT_FALSE(
      SameMotif(MotifWith(mkFork, {Sq("c7"), Sq("a8"), Sq("e8")}), MotifWith(mkFork, {Sq("c7"), Sq("e8"), Sq("a8")})));
  EXPECT_FALSE(SameMotif(MotifWith(mkPin, {1, 2, 3}), MotifWith(mkSkewer, {1, 2, 3})));
  EXPECT_FALSE(SameMotif(MotifWith(mkPin, {}), MotifWith(mkPin, {})));
}

TEST(MotifEntry, BestVerifiedMotif) {
  TMotif best;
  EXPECT_FALSE(BestVerifiedMotif({}, best));
  EXPECT_EQ(best.Kind, mkFork);
  EXPECT_TRUE(best.Squares.empty());
  EXPECT_EQ(best.Side, 0);
  EXPECT_FALSE(BestVerifiedMotif({MotifWith(mkPin, {1}, 5, 0, false)}, best));

  const std::vector<TMotif> motifs = {MotifWith(mkPin, {1}, 9, 0, false), MotifWith(mkFork, {2}, 3, 1),
                                      MotifWith(mkSkewer, {3}, 3, 0), MotifWith(mkBackRank, {4}, 3, 0)};
  ASSERT_TRUE(BestVerifiedMotif(motifs, best));
  EXPECT_EQ(best.Kind, mkSkewer);  // equal gain: the smaller ply, then the first
  ASSERT_TRUE(BestVerifiedMotif({MotifWith(mkPin, {1}, 2), MotifWith(mkFork, {2}, 4)}, best));
  EXPECT_EQ(best.Kind, mkFork);
}

TEST(MotifVerification, CaptureSearchDepth) {
  // Qxd5 wins the queen, exd5 wins it back.
  const TSidedBoard b = FromFen("4k3/8/4p3/3q4/8/8/8/3QK3 w - - 0 1");
  TPosition position = TPosition::FromMailbox(b.Board, White);
  EXPECT_EQ(SearchCaptureGain(position, 0, -1000, 1000), 0);
  EXPECT_EQ(SearchCaptureGain(position, 3, -1000, 0), 0);
  EXPECT_EQ(CaptureGain(b.Board, White, 0), 9);
  EXPECT_EQ(CaptureGain(b.Board, White, 1), 9);
  EXPECT_EQ(CaptureGain(b.Board, White, 2), 0);
  EXPECT_EQ(CaptureGain(FromFen(StartPositionFEN).Board, White, 6), 0);
}

TEST(MotifVerification, MoveGainOfMatesAndStalemate) {
  struct TCase {
    const char* Fen;
    const char* Move;
    int Expected;
  };
  const TCase cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 100},                               // mate
      {"rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR w KQkq e6 0 2", "g2g4", -100},  // lets Qh4 mate
      {"k7/8/8/1Q6/8/8/8/K7 w - - 0 1", "b5b6", 0},                                     // stalemate
      {"4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", 3},                                  // a free knight
  };
  for (const TCase& c : cases) {
    const TSidedBoard b = FromFen(c.Fen);
    EXPECT_EQ(MoveGain(b.Board, White, LegalMove(b.Board, White, c.Move), DefaultMotifOptions()), c.Expected) << c.Fen;
  }
}

TEST(MotifVerification, MateInByChecksOnly) {
  // Qg8+ Rxg8 Nf7#: a mate in two by checks.
  const TSidedBoard smothered = FromFen("5r1k/6pp/7N/8/2Q5/8/8/6K1 w - - 0 1");
  EXPECT_EQ(MateIn(smothered.Board, White, 3), 3);
  EXPECT_EQ(MateIn(smothered.Board, White, 2), -1);
  EXPECT_EQ(MateIn(smothered.Board, White, 0), -1);
  EXPECT_EQ(MateIn(FromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1").Board, White, 1), 1);
  // Kf7 Kh7 Rh1# needs the quiet king move first.
  EXPECT_EQ(MateIn(FromFen("7k/8/5K2/8/8/8/8/R7 w - - 0 1").Board, White, 3), -1);
}

TEST(MotifVerification, IsRealThreat) {
  struct TCase {
    const char* Fen;
    const char* Attacker;
    const char* Target;
    bool Expected;
  };
  const TCase cases[] = {
      {"4k3/8/8/4n3/3P4/8/8/4K3 w - - 0 1", "d4", "e5", true},    // cheaper attacker
      {"4k3/8/3p4/4n3/8/8/8/4RK2 w - - 0 1", "e1", "e5", false},  // the exchange loses
      {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1", "d2", true},      // king on a loose pawn
      {"4k3/8/8/8/8/2p5/3p4/4K3 w - - 0 1", "e1", "d2", false},   // defended pawn
      {"4k3/8/8/8/8/8/8/4QK2 w - - 0 1", "e1", "e8", true},       // any attack on a king
      {"4k3/8/8/4n3/8/8/8/4RK2 w - - 0 1", "e1", "e5", true},     // a loose knight
  };
  for (const TCase& c : cases) {
    const TSidedBoard b = FromFen(c.Fen);
    EXPECT_EQ(IsRealThreat(b.Board, Sq(c.Attacker), Sq(c.Target)), c.Expected) << c.Fen;
  }
}

TEST(MotifBoard, GuardsRaysAndCaptures) {
  const TSidedBoard b = FromFen("4k3/8/3p4/4n3/8/8/8/4RK2 w - - 0 1");
  EXPECT_EQ(GuardsOf(b.Board, Black, Sq("e5")), (Squares{Sq("d6")}));
  EXPECT_EQ(GuardsOf(b.Board, White, Sq("e5")), (Squares{Sq("e1")}));
  std::vector<int> ray;
  int blocker = 0;
  RayFrom(b.Board, Sq("e1"), DirNorth, ray, blocker);
  EXPECT_EQ(ray, (Squares{Sq("e2"), Sq("e3"), Sq("e4"), Sq("e5")}));
  EXPECT_EQ(blocker, Sq("e5"));
  RayFrom(b.Board, Sq("e1"), DirSouth, ray, blocker);
  EXPECT_TRUE(ray.empty());
  EXPECT_EQ(blocker, -1);
  EXPECT_EQ(BestCaptureOn(b.Board, White, Sq("e5")), 0);
  EXPECT_FALSE(CanBeTakenSafely(b.Board, Sq("e5")));
  EXPECT_EQ(ExchangeGainWithout(b.Board, White, Sq("e1"), Sq("d6"), Sq("e5")), 3);
  EXPECT_EQ(CentipawnsToPawns(250), 2);
  EXPECT_EQ(CentipawnsToPawns(-90), 0);
  EXPECT_EQ(HangingPiecesOf(FromFen("4k3/8/8/4n3/8/8/8/4RK2 w - - 0 1").Board, White), (Squares{Sq("e5")}));
}

TEST(MotifDetectors, Forks) {
  struct TCase {
    const char* Fen;
    const char* Move;
    Squares Expected;  // empty: no fork
  };
  const TCase cases[] = {
      {"r3k3/8/8/3N4/8/8/8/4K3 w - - 0 1", "d5c7", {Sq("c7"), Sq("a8"), Sq("e8")}},
      {"4k3/p3p3/8/8/1N6/8/8/4K3 w - - 0 1", "b4c6", {}},  // two pawns
      {"r2qk3/8/8/3N4/8/8/8/4K3 w - - 0 1", "d5c7", {}},   // Qxc7 takes the knight
  };
  for (const TCase& c : cases) {
    const TSidedBoard b = FromFen(c.Fen);
    const TMove move = LegalMove(b.Board, White, c.Move);
    std::vector<TMotif> motifs;
    DetectFork(b.Board, AfterMove(b.Board, White, move), White, move, DefaultMotifOptions(), motifs);
    const TMotif* fork = FindKind(motifs, mkFork);
    EXPECT_EQ(fork == nullptr ? Squares{} : fork->Squares, c.Expected) << c.Fen;
  }
}

TEST(MotifDetectors, PinsAndSkewers) {
  struct TCase {
    const char* Fen;
    TMotifOptions Options;
    int Count;
    TMotifKind Kind;
    Squares Expected;
    int Gain;
  };
  const TMotifOptions all = DefaultMotifOptions();
  const TCase cases[] = {
      // The a1 rook (guarded by the knight) skewers the queen to the a8 rook;
      // equal pieces on the line give nothing.
      {"q6k/8/8/q7/8/8/1K6/R7 w - - 0 1", all, 0, mkSkewer, {}, 0},
      {"r6k/8/8/q7/8/1N6/1K6/R7 w - - 0 1", all, 1, mkSkewer, {Sq("a1"), Sq("a5"), Sq("a8")}, 5},
      // A check along the file: every king move leaves the a8 rook behind.
      {"r7/8/8/k7/8/8/8/R3K3 w - - 0 1", all, 1, mkSkewer, {Sq("a1"), Sq("a5"), Sq("a8")}, 5},
      // A defended bishop pins a knight to the queen; Bxe5 would lose to Qxe5.
      {"7k/6q1/8/4n3/8/2B5/1K6/8 w - - 0 1", all, 1, mkPin, {Sq("c3"), Sq("e5"), Sq("g7")}, 0},
      {"7k/6q1/8/4n3/8/2B5/1K6/8 w - - 0 1", WithoutPositional(), 0, mkPin, {}, 0},
      // Equal values, and a pinned rook that takes its loose pinner.
      {"7k/6b1/8/4n3/8/2B5/1K6/8 w - - 0 1", all, 0, mkPin, {}, 0},
      {"4k3/8/8/4r3/8/8/8/K3R3 w - - 0 1", all, 0, mkPin, {}, 0},
  };
  for (const TCase& c : cases) {
    const TSidedBoard b = FromFen(c.Fen);
    std::vector<TMotif> motifs;
    DetectPinsAndSkewers(b.Board, White, c.Options, 2, motifs);
    ASSERT_EQ(static_cast<int>(motifs.size()), c.Count) << c.Fen;
    if (c.Count == 0) continue;
    EXPECT_EQ(motifs[0].Kind, c.Kind) << c.Fen;
    EXPECT_EQ(motifs[0].Squares, c.Expected) << c.Fen;
    EXPECT_EQ(motifs[0].GainPawns, c.Gain) << c.Fen;
    EXPECT_EQ(motifs[0].Ply, 2);
  }
}

TEST(MotifDetectors, DiscoveredAttackAndDoubleCheck) {
  struct TCase {
    const char* Fen;
    const char* Move;
    int Count;
    TMotifKind Kind;
    Squares Expected;
  };
  const TCase cases[] = {
      // Nf6+ with the e1 rook behind it: a double check, whatever it wins.
      {"4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1", "e4f6", 1, mkDoubleCheck, {Sq("e1"), Sq("e8"), Sq("f6")}},
      // Bc6+ uncovers the rook on the pinned queen.
      {"4k3/4q3/8/8/4B3/8/8/4RK2 w - - 0 1", "e4c6", 1, mkDiscoveredAttack, {Sq("e1"), Sq("e7"), Sq("c6")}},
      // A quiet bishop move lets the queen walk away: nothing won.
      {"3k4/4q3/8/8/4B3/8/8/4RK2 w - - 0 1", "e4b1", 0, mkDiscoveredAttack, {}},
  };
  for (const TCase& c : cases) {
    const TSidedBoard b = FromFen(c.Fen);
    const TMove move = LegalMove(b.Board, White, c.Move);
    std::vector<TMotif> motifs;
    DetectDiscoveredAttack(b.Board, AfterMove(b.Board, White, move), White, move, DefaultMotifOptions(), motifs);
    ASSERT_EQ(static_cast<int>(motifs.size()), c.Count) << c.Fen << " " << c.Move;
    if (c.Count == 0) continue;
    EXPECT_EQ(motifs[0].Kind, c.Kind);
    EXPECT_EQ(motifs[0].Squares, c.Expected);
    EXPECT_EQ(motifs[0].Participants[2].Role, mrRevealer);
    EXPECT_EQ(motifs[0].Ray.back(), c.Expected[1]);
    EXPECT_GE(motifs[0].GainPawns, 0);
  }
}

TEST(MotifDetectors, BackRank) {
  struct TCase {
    const char* Fen;
    TMotifOptions Options;
    int Count;
    int Gain;
  };
  const TCase cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", WithoutPositional(), 1, 100},  // Ra8#
      {"3r2k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", DefaultMotifOptions(), 1, 0},
      {"3r2k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", WithoutPositional(), 0, 0},
      {"6k1/5pp1/7p/8/8/8/5PPP/R5K1 w - - 0 1", DefaultMotifOptions(), 0, 0},  // h7 is free
  };
  for (const TCase& c : cases) {
    const TSidedBoard b = FromFen(c.Fen);
    std::vector<TMotif> motifs;
    DetectBackRank(b.Board, White, c.Options, 0, motifs);
    ASSERT_EQ(static_cast<int>(motifs.size()), c.Count) << c.Fen;
    if (c.Count == 0) continue;
    EXPECT_EQ(motifs[0].Squares, (Squares{Sq("a1"), Sq("g8")}));
    EXPECT_EQ(motifs[0].GainPawns, c.Gain);
  }
}

TEST(MotifDetectors, RemovingTheDefender) {
  // Bxf6 takes the only guard of the d5 rook, which the g2 bishop pins to a8.
  const TSidedBoard pinned = FromFen("k7/6p1/5n2/3r2B1/8/8/6B1/3Q2K1 w - - 0 1");
  const TMove capture = LegalMove(pinned.Board, White, "g5f6");
  std::vector<TMotif> motifs;
  DetectRemovingTheDefender(pinned.Board, AfterMove(pinned.Board, White, capture), White, capture,
                            DefaultMotifOptions(), motifs);
  ASSERT_EQ(motifs.size(), 1u);
  EXPECT_EQ(motifs[0].Squares, (Squares{Sq("g5"), Sq("f6"), Sq("d5")}));
  EXPECT_EQ(motifs[0].Participants[1].Role, mrDefender);
  EXPECT_GE(motifs[0].GainPawns, 1);

  // With the king on h8 the rook can leave d5.
  const TSidedBoard loose = FromFen("7k/6p1/5n2/3r2B1/8/8/6B1/3Q2K1 w - - 0 1");
  const TMove same = LegalMove(loose.Board, White, "g5f6");
  motifs.clear();
  DetectRemovingTheDefender(loose.Board, AfterMove(loose.Board, White, same), White, same, DefaultMotifOptions(),
                            motifs);
  EXPECT_TRUE(motifs.empty());
}

TEST(MotifDetectors, OverloadedQueen) {
  // The e6 queen alone guards the e4 rook and the c8 bishop.
  const TSidedBoard b = FromFen("2b4k/8/4q3/8/4r3/8/5N2/2R3K1 w - - 0 1");
  std::vector<TMotif> motifs;
  DetectOverloadedDefender(b.Board, White, DefaultMotifOptions(), 0, motifs);
  ASSERT_EQ(motifs.size(), 1u);
  EXPECT_EQ(motifs[0].Squares, (Squares{Sq("e6"), Sq("e4"), Sq("c8")}));
  EXPECT_EQ(motifs[0].GainPawns, 0);
  motifs.clear();
  DetectOverloadedDefender(b.Board, White, WithoutPositional(), 0, motifs);
  EXPECT_TRUE(motifs.empty());
}

TEST(MotifDetectors, TrappedPieceAndPromotionThreat) {
  const TSidedBoard trapped = FromFen("4k3/8/7p/6p1/7B/6P1/8/4K3 b - - 0 1");
  std::vector<TMotif> motifs;
  DetectTrappedPieces(trapped.Board, Black, DefaultMotifOptions(), 0, motifs);
  ASSERT_EQ(motifs.size(), 1u);
  EXPECT_EQ(motifs[0].Squares, (Squares{Sq("g5"), Sq("h4")}));
  EXPECT_EQ(motifs[0].GainPawns, 3);

  // b8 is guarded by the a6 knight; the b1 rook makes the queen promotion sound.
  motifs.clear();
  DetectPromotionThreat(FromFen("7k/1P6/n7/8/8/8/8/1R4K1 w - - 0 1").Board, White, DefaultMotifOptions(), 0, motifs);
  ASSERT_EQ(motifs.size(), 1u);
  EXPECT_EQ(motifs[0].Squares, (Squares{Sq("b7"), Sq("b8")}));
  EXPECT_EQ(motifs[0].GainPawns, 8);
  motifs.clear();
  DetectPromotionThreat(FromFen("7k/1P6/n7/8/8/8/8/6K1 w - - 0 1").Board, White, DefaultMotifOptions(), 0, motifs);
  EXPECT_TRUE(motifs.empty());
}

TEST(MotifDetectors, DetectorObjectUsesItsOptions) {
  const TSidedBoard b = FromFen("3r2k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
  const TMove quiet = LegalMove(b.Board, White, "h2h3");
  TMotifDetector positional;
  TMotifDetector material(WithoutPositional());
  EXPECT_EQ(positional.Detect(b.Board, White, quiet).size(),
            DetectMotifs(b.Board, White, quiet, DefaultMotifOptions()).size());
  EXPECT_TRUE(material.Detect(b.Board, White, quiet).empty());
}

TEST(MotifEntry, APinMadeByTheMoveWinsOnlyWhatTheLineWins) {
  struct Case {
    const char* Fen;
    int Gain;
  };
  // Bb5 pins the knight to the king; the king defends it from d7, unless the
  // b6 knight covers d7 and the pinned piece falls.
  for (const Case c : {Case{"4k3/7p/2n5/8/8/8/P7/4KB2 w - - 0 1", 0}, Case{"4k3/7p/1Nn5/8/8/8/P7/4KB2 w - - 0 1", 3}}) {
    const TSidedBoard b = FromFen(c.Fen);
    const std::vector<TMotif> motifs = DetectMotifs(b.Board, White, RawMove("f1", "b5", Bishop), DefaultMotifOptions());
    const TMotif* pin = FindKind(motifs, mkPin);
    ASSERT_NE(pin, nullptr) << c.Fen;
    EXPECT_EQ(pin->GainPawns, c.Gain) << c.Fen;
    EXPECT_EQ(
        FindKind(DetectMotifs(b.Board, White, RawMove("f1", "b5", Bishop), WithoutPositional()), mkPin) != nullptr,
        c.Gain > 0)
        << c.Fen;
  }
}

TEST(MotifEntry, APromotionIsThreatenedOnlyWhenSomeReplyLetsItStand) {
  // f2+ leaves White the one reply Kxf2; with the king on d1 the pawn cannot be stopped.
  for (const auto& [fen, threat] :
       {std::pair{"k7/8/8/1b6/8/5p2/6PP/6KB b - - 0 1", false}, std::pair{"k7/8/8/1b6/8/5p2/8/3K4 b - - 0 1", true}}) {
    const TSidedBoard b = FromFen(fen);
    const std::vector<TMotif> motifs = DetectMotifs(b.Board, Black, RawMove("f3", "f2", -Pawn), DefaultMotifOptions());
    EXPECT_EQ(FindKind(motifs, mkPromotionThreat) != nullptr, threat) << fen;
  }
}
