#include <gtest/gtest.h>

#include <vector>

#include "ReviewBoards.h"
#include "U_ReviewFeatures.h"

using Squares = std::vector<int>;

namespace {}  // namespace

TEST(ReviewFeatures, StartPositionForBothSides) {
  const TSidedBoard start = FromFen(StartPositionFEN);
  const TPositionFeatures features = ComputePositionFeatures(start.Board, White);
  for (const TSideFeatures* f : {&features.White, &features.Black}) {
    EXPECT_TRUE(f->PassedPawns.empty() && f->IsolatedPawns.empty() && f->DoubledPawns.empty());
    EXPECT_TRUE(f->BackwardPawns.empty() && f->OpenFiles.empty() && f->HalfOpenFiles.empty());
    EXPECT_EQ(f->UndevelopedPieces, 4);
    EXPECT_TRUE(f->CanStillCastle);
    EXPECT_FALSE(f->Castled);
    EXPECT_TRUE(f->KingOnHomeFile);
    EXPECT_FALSE(f->QueenHasMoved);
    EXPECT_EQ(f->ShelterPawns, 3);
    EXPECT_EQ(f->ShelterHoles, 0);
    EXPECT_EQ(f->AttackersNearKing, 0);
    EXPECT_EQ(f->KingDistanceToCentre, 3);
    EXPECT_EQ(f->Mobility, 20);
    EXPECT_EQ(f->SafeMobility, 20);
    EXPECT_EQ(f->MaterialPawns, 39);
    EXPECT_TRUE(f->TrappedPieces.empty());
  }
  EXPECT_EQ(features.White.KingSquare, Sq("e1"));
  EXPECT_EQ(features.Black.KingSquare, Sq("e8"));
  EXPECT_EQ(features.EngineMaterial, 7360);
  EXPECT_EQ(features.HasOpposition, 0);
  EXPECT_FALSE(features.IsEndgame);
  EXPECT_FALSE(features.IsPawnEndgame);
}

TEST(ReviewFeatures, PawnStructure) {
  const TSidedBoard doubled = FromFen("4k3/8/8/8/8/2P5/P1P5/4K3 w - - 0 1");
  const TSideFeatures d = ComputeSideFeatures(doubled.Board, White, White);
  EXPECT_EQ(d.DoubledPawns, (Squares{Sq("c2"), Sq("c3")}));
  EXPECT_EQ(d.IsolatedPawns, (Squares{Sq("a2"), Sq("c2"), Sq("c3")}));
  EXPECT_TRUE(d.BackwardPawns.empty());
  // d3 cannot advance past c5 and its neighbour e4 is already ahead of it.
  const TSidedBoard backward = FromFen("4k3/8/8/2p5/4P3/3P4/8/4K3 w - - 0 1");
  const TSideFeatures b = ComputeSideFeatures(backward.Board, White, White);
  EXPECT_EQ(b.BackwardPawns, (Squares{Sq("d3")}));
  EXPECT_EQ(b.PassedPawns, (Squares{Sq("e4")}));
  EXPECT_TRUE(b.IsolatedPawns.empty());
  EXPECT_TRUE(ComputeSideFeatures(backward.Board, Black, White).PassedPawns.empty());
}

TEST(ReviewFeatures, FilesAndRooks) {
  const TSidedBoard b = FromFen("4k3/R7/8/2p5/4P3/3P4/8/2R1K3 w - - 0 1");
  const TSideFeatures white = ComputeSideFeatures(b.Board, White, White);
  EXPECT_EQ(white.OpenFiles, (Squares{0, 1, 5, 6, 7}));
  EXPECT_EQ(white.HalfOpenFiles, (Squares{2}));
  EXPECT_EQ(white.RooksOnOpenFiles, (Squares{Sq("a7")}));
  EXPECT_EQ(white.RooksOnHalfOpenFiles, (Squares{Sq("c1")}));
  EXPECT_EQ(white.RooksOnSeventh, (Squares{Sq("a7")}));
  EXPECT_EQ(ComputeSideFeatures(b.Board, Black, White).HalfOpenFiles, (Squares{3, 4}));
}

TEST(ReviewFeatures, BoardWithoutKingLeavesKingFieldsEmpty) {
  const TSideFeatures f = ComputeSideFeatures(FromPlacement("4k3/8/8/8/8/8/PPP5/R7"), White, White);
  EXPECT_EQ(f.KingSquare, -1);
  EXPECT_EQ(f.ShelterPawns, 0);
  EXPECT_EQ(f.ShelterHoles, 0);
  EXPECT_EQ(f.KingDistanceToCentre, 0);
  EXPECT_TRUE(f.OpenFilesTowardKing.empty());
  EXPECT_FALSE(f.KingOnHomeFile);
}

TEST(ReviewFeatures, KingSafetyNearACastledKing) {
  // Castled king g1 with f2 g3 pawns and the h-file open; the black queen
  // looks at h2 and the bishop at f2.
  const TSidedBoard c = FromFen("4k3/8/8/8/2b5/6Pq/5P2/6K1 w - - 0 1");
  const TSideFeatures f = ComputeSideFeatures(c.Board, White, White);
  EXPECT_TRUE(f.Castled);
  EXPECT_EQ(f.ShelterPawns, 2);
  EXPECT_EQ(f.ShelterHoles, 1);
  EXPECT_EQ(f.OpenFilesTowardKing, (Squares{7}));
  EXPECT_EQ(f.AttackersNearKing, 2);
  EXPECT_EQ(f.KingDistanceToCentre, 3);
}

TEST(ReviewFeatures, Opposition) {
  struct TCase {
    const char* Fen;
    int Expected;
  };
  for (const TCase& c : {TCase{"8/8/4k3/8/4K3/8/8/8 w - - 0 1", -1}, TCase{"8/8/8/8/4K1k1/8/8/8 b - - 0 1", 1},
                         TCase{"8/8/5k2/8/4K3/8/8/8 w - - 0 1", 0}}) {
    const TSidedBoard b = FromFen(c.Fen);
    EXPECT_EQ(ComputePositionFeatures(b.Board, b.Side).HasOpposition, c.Expected) << c.Fen;
  }
}

TEST(ReviewFeatures, UnstoppablePawnInAPawnEnding) {
  struct TCase {
    const char* Fen;
    bool Listed;
  };
  for (const TCase& c :
       {TCase{"8/8/7k/8/8/8/P7/7K w - - 0 1", true}, TCase{"8/8/7k/8/8/8/P7/7K b - - 0 1", true},
        TCase{"8/8/3k4/8/8/8/P7/7K w - - 0 1", false}, TCase{"7n/8/7k/8/8/8/P7/7K w - - 0 1", false}}) {
    const TSidedBoard b = FromFen(c.Fen);
    const TPositionFeatures f = ComputePositionFeatures(b.Board, b.Side);
    EXPECT_EQ(f.White.UnstoppablePawns, c.Listed ? Squares{Sq("a2")} : Squares{}) << c.Fen;
  }
  const TSidedBoard ending = FromFen("8/8/7k/8/8/8/P7/7K w - - 0 1");
  EXPECT_TRUE(ComputePositionFeatures(ending.Board, White).IsPawnEndgame);
}

TEST(ReviewFeatures, KnightOutposts) {
  struct TCase {
    const char* Fen;
    Squares Expected;
  };
  for (const TCase& c :
       {TCase{"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", {Sq("e5")}}, TCase{"4k3/8/8/8/8/4N3/3P4/4K3 w - - 0 1", {}},
        TCase{"4k3/5p2/8/4N3/3P4/8/8/4K3 w - - 0 1", {}}, TCase{"4k3/8/8/4N3/8/8/8/4K3 w - - 0 1", {}}}) {
    const TSidedBoard b = FromFen(c.Fen);
    EXPECT_EQ(ComputeSideFeatures(b.Board, White, White).KnightOutposts, c.Expected) << c.Fen;
  }
}

TEST(ReviewFeatures, TrappedBishopUnlessTheKingIsInCheck) {
  // The h4 bishop is attacked by g5 and its one move, Bxg5, loses it to h6.
  const TSidedBoard trapped = FromFen("4k3/8/7p/6p1/7B/6P1/8/4K3 w - - 0 1");
  EXPECT_EQ(ComputeSideFeatures(trapped.Board, White, White).TrappedPieces, (Squares{Sq("h4")}));
  const TSidedBoard check = FromFen("4k3/8/7p/6p1/7B/6P1/8/r3K3 w - - 0 1");
  EXPECT_TRUE(ComputeSideFeatures(check.Board, White, White).TrappedPieces.empty());
  // A bishop that still has a safe square is not trapped.
  const TSidedBoard free = FromFen("4k3/8/7p/6p1/7B/8/8/4K3 w - - 0 1");
  EXPECT_TRUE(ComputeSideFeatures(free.Board, White, White).TrappedPieces.empty());
  // The e4 bishop, attacked by the c3 knight and defended by the f6 knight, can
  // trade itself for the f3 knight: bishop for knight is no loss.
  const TSidedBoard trade = FromFen("rn1q1rk1/1p3pbp/p2p1np1/2pP4/P3bBP1/2N1PN1P/1P3P2/R2QKB1R w KQ - 1 2");
  EXPECT_TRUE(ComputeSideFeatures(trade.Board, Black, White).TrappedPieces.empty());
  // The b5 knight is taken wherever it goes, but leaving b5 uncovers the b3
  // queen on the b6 queen: Black has no time to take it. With the queen on e2
  // nothing is uncovered and the knight is trapped.
  const TSidedBoard uncovering = FromFen("3r2r1/4p3/pqp1k1p1/1Np1p1bp/2P5/PQB3P1/1P3P1P/3R2K1 w - - 2 2");
  EXPECT_TRUE(ComputeSideFeatures(uncovering.Board, White, White).TrappedPieces.empty());
  const TSidedBoard nothingBehind = FromFen("3r2r1/4p3/pqp1k1p1/1Np1p1bp/2P5/P1B3P1/1P2QP1P/3R2K1 w - - 2 2");
  EXPECT_EQ(ComputeSideFeatures(nothingBehind.Board, White, White).TrappedPieces, (Squares{Sq("b5")}));
}
