/*
 * Checks the neural network evaluation from file to score: which files load, which code path runs
 * them, and whether the results are exact. The network, its path, the kernel switch and the output
 * scale are global state, so each test loads what it needs and the fixture resets it afterwards.
 * Evaluation goes in two steps, an accumulator holding the hidden sums for both perspectives and
 * an output computed from it. Most numeric tests repeat these steps with kernels off and on, since
 * both paths must agree to the last unit. The later tests update accumulators move by move and
 * compare them with a full refresh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ChessTestHelpers.h"
#include "NnueTestNetwork.h"
#include "TestEnvironment.h"
#include "U_NNUE.h"
#include "U_Sha256.h"

namespace {

// The set runs from a full board to an empty one, with bare kings and eight queens between.
// Placements[0] must stay the start position, because the move line in the incremental test is
// played from it.
const char* const Placements[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
    "8/2k5/8/3P4/8/8/5K2/8",
    "4k3/8/8/8/8/8/8/4K3",
    "QQQQQQQQ/8/8/8/8/8/8/k6K",
    "8/8/8/8/8/8/8/8",
};

// Compares both perspectives, but just the first NnueHiddenWidth values of each. Beyond the loaded
// width the arrays may hold anything, so comparing the whole struct could fail for equal
// accumulators.
bool SameAccumulator(const TNnueAccumulator& a, const TNnueAccumulator& b) {
  const int w = NnueHiddenWidth;
  return std::equal(a.Vals[0], a.Vals[0] + w, b.Vals[0]) && std::equal(a.Vals[1], a.Vals[1] + w, b.Vals[1]);
}

// The portable path, and the kernels too where this processor runs them.
std::vector<bool> KernelSettings() {
  // With kernels missing, the loops run once on the portable path instead of testing the same path
  // twice.
  return NnueKernelsLoaded ? std::vector<bool>{false, true} : std::vector<bool>{false};
}

class Nnue : public ::testing::Test {
 protected:
  // Both are globals that would otherwise carry over into the next test; 400 is the scale the
  // expected scores are worked out with.
  void TearDown() override {
    LoadNnueNet("");
    NnueOutputScale = 400;
  }
  // A failed ASSERT returns from this helper alone, so the calling test records the failure but
  // goes on.
  void Load(const TTestNetwork& net) { ASSERT_TRUE(LoadNnueNet(SaveNetwork(net))); }
};

TEST_F(Nnue, AcceptsEveryWidthAndUpTo63TrailingBytes) {
  for (int width : {256, 512, 1024, 1536, 2048}) {
    for (int extra : {0, 63}) {
      const std::string path = SaveNetwork(TTestNetwork(width), extra);
      ASSERT_TRUE(LoadNnueNet(path)) << width << " + " << extra;
      EXPECT_EQ(NnueHiddenWidth, width);
      EXPECT_TRUE(NnueNetLoaded);
      EXPECT_EQ(NnueNetPath, path);
      // Each weight takes 2 bytes: 768 features and one bias per hidden unit, two output weights
      // per unit, and one output bias. For width 256 this is 1542 * 256 + 2 = 394754.
      EXPECT_EQ(NnueNetSize, 1542 * width + 2 + extra);
    }
  }
}

TEST_F(Nnue, RejectedFilesLeaveNoNetworkLoaded) {
  const std::string missing = MakeTempFolder("nnue") + "/missing.nnue";
  const std::string rejected[] = {
      SaveNetwork(TTestNetwork(1024), 64),
      SaveBytes(1000),
      SaveBytes(0),
      SaveBytes(NnueFileSize(256) - 1),
      SaveBytes(NnueFileSize(2048) + 64),
      missing,
      MakeTempFolder("nnue-folder"),
  };
  for (const std::string& path : rejected) {
    // A good network is loaded before each attempt, so the checks show that a failed load drops it
    // and does not merely leave an empty state empty.
    ASSERT_TRUE(LoadNnueNet(SaveNetwork(TTestNetwork(512))));
    EXPECT_FALSE(LoadNnueNet(path)) << path;
    EXPECT_FALSE(NnueNetLoaded) << path;
    EXPECT_EQ(NnueNetPath, "") << path;
    EXPECT_EQ(NnueNetSize, 0) << path;
    EXPECT_FALSE(NnueUseKernels) << path;
  }
}

// A file of the right size that holds no chess evaluation is told apart by
// the first fixed position it misjudges.
TEST_F(Nnue, ImplausibleNetworksAreNamedByThePositionTheyMisjudge) {
  EXPECT_EQ(NnueImplausibility(), "") << "no network";
  // Material, plus a term for a pawn on its fifth rank or beyond that adds
  // to the score whichever side has it.
  TTestNetwork advancedPawn = MaterialNetwork(256);
  // Features 0 to 63 are a side's own pawns seen from its own side, so 32 to 55 cover ranks five
  // to seven for White and Black alike.
  for (int square = 32; square < 56; ++square) advancedPawn.Feature(square, 2) = 200;
  advancedPawn.OutputWeight(2) = 128;
  // The second half of the output weights belongs to the side not to move. Giving both halves the
  // same sign is what makes the term add to the score for either owner.
  advancedPawn.OutputWeight(256 + 2) = 128;
  const struct {
    std::string Path;
    std::string Problem;  // its beginning
  } cases[] = {
      {SaveNetwork(MaterialNetwork(256)), ""},
      {SaveRandomBytes(NnueFileSize(256), 3), "the start position scores "},
      {SaveNetwork(advancedPawn), "a position scores "},
      {SaveBytes(NnueFileSize(512)), "a side a queen up scores 0 where 400 or more is expected"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(LoadNnueNet(c.Path));
    for (bool kernels : KernelSettings()) {
      SetNnueUseKernels(kernels);
      const std::string problem = NnueImplausibility();
      // Every text starts with an empty string, so the second condition is needed to make a case
      // without an expected problem demand an empty answer.
      EXPECT_TRUE(problem.starts_with(c.Problem) && (problem.empty() == c.Problem.empty()))
          << c.Problem << " / " << problem;
    }
  }
}

// A digest file beside a network must name the network's SHA-256, as
// sha256sum writes it; a network without one loads on its size alone.
TEST_F(Nnue, ANetworkLoadsOnlyWhenTheDigestBesideItMatches) {
  const std::string network = SaveNetwork(MaterialNetwork(256));
  const std::string digest = Sha256Hex(ReadWholeFile(network));
  const std::string digestFile = network + NnueDigestSuffix;
  const std::string name = std::filesystem::path(digestFile).filename().string();
  const struct {
    const char* Case;
    std::string Listed;  // the digest file's text; empty: none
    std::string Problem;
  } cases[] = {
      {"no digest", "", ""},
      {"the digest", digest + "  " + std::filesystem::path(network).filename().string() + "\n", ""},
      {"the digest alone", digest, ""},
      {"another file's digest", Sha256Hex("other") + "  x.nnue\n", "its bytes do not match the digest in " + name},
      {"no digest in it", "\n", "its bytes do not match the digest in " + name},
  };
  for (const auto& c : cases) {
    // Clears the digest of the previous case, since all cases share one network file.
    std::filesystem::remove(digestFile);
    // The temporary stream closes at the end of this statement, so the digest is on disk before
    // the next line reads it.
    if (!c.Listed.empty()) std::ofstream(digestFile, std::ios::binary) << c.Listed;
    EXPECT_EQ(NnueDigestMismatch(network), c.Problem) << c.Case;
    EXPECT_EQ(LoadNnueNet(network), c.Problem.empty()) << c.Case;
    EXPECT_EQ(NnueNetLoaded, c.Problem.empty()) << c.Case;
  }
  std::filesystem::remove(digestFile);
  // A digest that exists but cannot be read must refuse the network, and not pass as if there were
  // no digest.
  std::filesystem::create_directory(digestFile);
  EXPECT_TRUE(NnueDigestMismatch(network).starts_with(name + " cannot be read: ")) << NnueDigestMismatch(network);
  EXPECT_FALSE(LoadNnueNet(network));
  const std::string folder = MakeTempFolder("nnue-folder");
  // Here the digest is readable and the network is a folder, so the message has to name the
  // network as the unreadable part.
  std::ofstream(folder + NnueDigestSuffix) << digest;
  EXPECT_TRUE(NnueDigestMismatch(folder).starts_with("the network cannot be read: ")) << NnueDigestMismatch(folder);
}

TEST_F(Nnue, SizesTextListsEachWidthWithItsFileSize) {
  EXPECT_EQ(NnueNetSizesText(), "256:394754, 512:789506, 1024:1579010, 1536:2368514, 2048:3158018");
}

TEST_F(Nnue, KernelLibraryLoadsBesideTheExecutableWhereAvx2Runs) {
  __builtin_cpu_init();
  // Equality works in both directions: on a processor with AVX2 a kernel library that fails to
  // load is an error, not a silent fall back to portable code.
  EXPECT_EQ(NnueKernelsLoaded, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(NnueKernelName, NnueKernelsLoaded ? "AVX2" : "");
}

TEST_F(Nnue, LibraryWithoutTheEntryPointsIsRefused) {
  // The maths library loads but lacks the entry points; the path in the next check leads to no
  // file at all.
  EXPECT_FALSE(LoadNnueKernelsFrom("libm.so.6"));
  EXPECT_FALSE(LoadNnueKernelsFrom(MakeTempFolder("nnue") + "/libVessickNnue.so"));
}

TEST_F(Nnue, KernelsRunOnlyNetworksWhoseOutputWeightsFitThem) {
  if (!NnueKernelsLoaded) GTEST_SKIP() << "no AVX2 kernels on this processor";
  TTestNetwork net = RandomNetwork(256, 1, 128);
  // 128 and -128 are the largest weights the kernels take. Index 17 lies in the mover's half and
  // 300 in the other side's half, so both halves are covered.
  net.OutputWeight(17) = 128;
  net.OutputWeight(300) = -128;
  Load(net);
  EXPECT_TRUE(NnueUseKernels);
  SetNnueUseKernels(false);
  EXPECT_FALSE(NnueUseKernels);
  SetNnueUseKernels(true);
  EXPECT_TRUE(NnueUseKernels);

  for (int16_t tooLarge : {129, -129}) {
    net.OutputWeight(300) = tooLarge;
    Load(net);
    EXPECT_TRUE(NnueNetLoaded);
    EXPECT_FALSE(NnueUseKernels) << tooLarge;
    // Asking for kernels after the load must not override the limit: the request is ignored while
    // such a network is loaded.
    SetNnueUseKernels(true);
    EXPECT_FALSE(NnueUseKernels) << tooLarge;
  }
}

// Units 0..127 have bias 10, units 128..255 bias 300. The White pawn on e2
// adds 5 to every unit from White's side and -20 from Black's; the other
// pieces add nothing. Output weights: 2 for the mover's units, 1 for the
// other side's; output bias 100.
TEST_F(Nnue, OutputOfAHandCheckedNetwork) {
  TTestNetwork net(256);
  for (int i = 0; i < 256; ++i) {
    net.HiddenBias(i) = i < 128 ? 10 : 300;
    net.Feature(NnueFeature(0, Pawn, Sq("e2")), i) = 5;
    net.Feature(NnueFeature(1, Pawn, Sq("e2")), i) = -20;
    net.OutputWeight(i) = 2;
    net.OutputWeight(256 + i) = 1;
  }
  net.OutputBias() = 100;
  Load(net);
  const TBoard board = BoardFromPlacement("4k3/8/8/8/8/8/4P3/4K3");
  for (bool kernels : KernelSettings()) {
    // Activations are clipped to 0..255, squared and then weighted. With White to move, 128 * 15 *
    // 15 * 2 + 128 * 255 * 255 * 2 + 128 * 255 * 255 = 25027200. With Black to move the 15s carry
    // weight 1, which gives 24998400. The final division truncates, so 2407.97 becomes 2407.
    SetNnueUseKernels(kernels);
    // White sees 15 and 255 (305 clipped), Black 0 (-10 clipped) and 255.
    // White to move: (25027200 / 255 + 100) * 400 / 16320 = 2407.97.
    EXPECT_EQ(NnueEvaluateBoard(board, White), 2407) << kernels;
    // Black to move: (24998400 / 255 + 100) * 400 / 16320 = 2405.19.
    EXPECT_EQ(NnueEvaluateBoard(board, Black), 2405) << kernels;
  }
}

TEST_F(Nnue, FeaturesSeeOwnPiecesFirstFromTheirOwnSide) {
  EXPECT_EQ(NnueFeature(0, Pawn, Sq("e2")), 12);
  // Black's view flips the rank, so e2 = 12 becomes 52, and a White piece is the opponent's, which
  // adds 384. Each piece kind takes 64 features, from pawn at 0 to king at 5 * 64.
  EXPECT_EQ(NnueFeature(1, Pawn, Sq("e2")), 384 + 52);
  EXPECT_EQ(NnueFeature(0, -King, Sq("e8")), 384 + 5 * 64 + 60);
  EXPECT_EQ(NnueFeature(1, -King, Sq("e8")), 5 * 64 + 4);
  EXPECT_EQ(NnueFeature(1, -Queen, Sq("h1")), 4 * 64 + 63);
}

TEST_F(Nnue, ColourMirroredPositionWithTheOtherSideToMoveScoresTheSame) {
  Load(RandomNetwork(512, 7, 128));
  for (bool kernels : KernelSettings()) {
    SetNnueUseKernels(kernels);
    for (const char* placement : Placements) {
      const TBoard board = BoardFromPlacement(placement);
      // Swapping colours and flipping the board turns one side's view into the other's. A mix-up
      // of perspective, rank flip or output half would break the equality, and random weights keep
      // such errors from cancelling out.
      const TBoard mirrored = ColourMirrored(board);
      EXPECT_EQ(NnueEvaluateBoard(board, White), NnueEvaluateBoard(mirrored, Black)) << placement;
      EXPECT_EQ(NnueEvaluateBoard(board, Black), NnueEvaluateBoard(mirrored, White)) << placement;
    }
  }
}

TEST_F(Nnue, KernelsAndPortableCodeAgreeOnEveryWidth) {
  if (!NnueKernelsLoaded) GTEST_SKIP() << "no AVX2 kernels on this processor";
  for (int width : {256, 512, 1024, 1536, 2048}) {
    // Weights stay within 128, because the kernels would refuse larger ones and both runs would
    // then use portable code.
    Load(RandomNetwork(width, static_cast<uint32_t>(width), 128));
    for (const char* placement : Placements) {
      const TBoard board = BoardFromPlacement(placement);
      TNnueAccumulator portable, vector;
      SetNnueUseKernels(false);
      NnueRefreshAccumulator(board, portable);
      const int portableWhite = NnueOutput(portable, White, 32), portableBlack = NnueOutput(portable, Black, 32);
      SetNnueUseKernels(true);
      NnueRefreshAccumulator(board, vector);
      // The accumulators are compared before the outputs, so a failure tells whether the hidden
      // sums or the output step differ.
      EXPECT_TRUE(SameAccumulator(portable, vector)) << width << " " << placement;
      EXPECT_EQ(NnueOutput(vector, White, 32), portableWhite) << width << " " << placement;
      EXPECT_EQ(NnueOutput(vector, Black, 32), portableBlack) << width << " " << placement;
    }
  }
}

// Every activation at 255 and every output weight equal: the output sum
// leaves the 32-bit range, yet both paths give the exact result, clamped
// only where it leaves the range of a score.
TEST_F(Nnue, OutputSumOfAnExtremeNetworkIsExact) {
  // With 128 the raw sum is 4096 * 255 * 255 * 128, about 34 billion and far beyond 32 bits. The
  // rows with 32767 and -32768 exceed the kernels' weight limit, so they run on portable code in
  // both passes.
  const struct {
    int16_t weight;
    int scale;
    int expected;
  } cases[] = {
      {128, 400, 3276800},                               // 4096 * 255 * 128 * 400 / 16320
      {-128, 400, -3276800},   {32767, 400, 838835200},  // 32767 * 25600
      {32767, 1600, INT_MAX},                            // 32767 * 102400
      {-32768, 1600, INT_MIN},
  };
  for (const auto& c : cases) {
    TTestNetwork net(2048);
    // The board is empty, so no feature adds to a unit and each activation is exactly its bias.
    for (int i = 0; i < 2048; ++i) net.HiddenBias(i) = 255;
    for (int i = 0; i < 4096; ++i) net.OutputWeight(i) = c.weight;
    Load(net);
    NnueOutputScale = c.scale;
    const TBoard board = BoardFromPlacement("8/8/8/8/8/8/8/8");
    for (bool kernels : KernelSettings()) {
      SetNnueUseKernels(kernels);
      EXPECT_EQ(NnueEvaluateBoard(board, White), c.expected) << c.weight << " " << c.scale << " " << kernels;
    }
  }
}

TEST_F(Nnue, PieceCountsBeyondAGameUseTheOneOutputBucket) {
  // A larger network first, so that stale values lie past the small one.
  Load(RandomNetwork(2048, 3, 128));
  Load(RandomNetwork(256, 4, 128));
  const TBoard board = BoardFromPlacement(Placements[0]);
  TNnueAccumulator acc;
  for (bool kernels : KernelSettings()) {
    SetNnueUseKernels(kernels);
    NnueRefreshAccumulator(board, acc);
    // A count of 2 serves as the reference; the others, including 0 and counts no game can have,
    // must give the same output because the count selects nothing.
    const int expected = NnueOutput(acc, White, 2);
    for (int count : {0, 1, 32, 33, 34, 64, 66, 200}) EXPECT_EQ(NnueOutput(acc, White, count), expected) << count;
  }
}

TEST_F(Nnue, KingSquaresOfABoard) {
  const TNnueKingSquares kings = NnueKingSquaresOf(BoardFromPlacement("8/2k5/8/8/8/8/5K2/8"));
  EXPECT_EQ(kings.White, Sq("f2"));
  EXPECT_EQ(kings.Black, Sq("c7"));
  const TNnueKingSquares none = NnueKingSquaresOf(BoardFromPlacement("8/8/8/8/8/8/8/8"));
  // A board without kings reports square 0 for both and no error value. Square 0 is also a1, so
  // the result alone does not tell whether a king is there.
  EXPECT_EQ(none.White, 0);
  EXPECT_EQ(none.Black, 0);
  // Features depend on piece, square and perspective but not on where the king stands, so even
  // castling can be handled by a delta.
  EXPECT_FALSE(NnueKingMoveNeedsRefresh(0, Sq("e1"), Sq("g1")));
}

// A move as the search makes it: the board after it and the features it
// removes and adds.
struct TTestMove {
  const char* from;
  const char* to;
  // Given separately from the moving piece because a promotion puts a different piece on the
  // target square.
  int pieceAfter;
  const char* captured = nullptr;  // square of the captured piece
};

// Changes the board and records the same change as a delta. Pieces are read from the board before
// their squares are overwritten, so the order of the steps matters. The caller must pass a legal
// move; nothing is checked here.
TNnueDelta MakeTestMove(TBoard& board, const TTestMove& move) {
  TNnueDelta delta;
  const int from = Sq(move.from), to = Sq(move.to);
  const int moved = board[from];
  NnueDeltaRemovePiece(delta, from, moved);
  // The captured square is named on its own because in en passant it differs from the target: d5
  // takes c6 while the pawn leaves c5.
  if (move.captured != nullptr) {
    NnueDeltaRemovePiece(delta, Sq(move.captured), board[Sq(move.captured)]);
    board[Sq(move.captured)] = 0;
  }
  NnueDeltaAddPiece(delta, to, move.pieceAfter);
  board[from] = 0;
  board[to] = static_cast<int8_t>(move.pieceAfter);
  // A king moving two squares is castling, so the rook moves too. From e1 = 4 to g1 = 6 the rook
  // goes from 7 to 5; to c1 = 2 it would go from 0 to 3.
  if ((moved == King || moved == -King) && (to - from == 2 || from - to == 2)) {
    const int rookFrom = to > from ? from + 3 : from - 4, rookTo = to > from ? from + 1 : from - 1;
    NnueDeltaRemovePiece(delta, rookFrom, board[rookFrom]);
    NnueDeltaAddPiece(delta, rookTo, board[rookFrom]);
    board[rookTo] = board[rookFrom];
    board[rookFrom] = 0;
  }
  return delta;
}

// Quiet moves, captures, both castlings, en passant and promotions, each
// applied on top of the accumulator of the position before it.
TEST_F(Nnue, IncrementalUpdatesEqualAFullRefresh) {
  const TTestMove line[] = {
      {"e2", "e4", Pawn},         {"d7", "d5", -Pawn},         {"e4", "d5", Pawn, "d5"},  {"c7", "c5", -Pawn},
      {"d5", "c6", Pawn, "c5"},   {"g8", "f6", -Knight},       {"g1", "f3", Knight},      {"d8", "d2", -Queen, "d2"},
      {"f1", "c4", Bishop},       {"e7", "e6", -Pawn},         {"e1", "g1", King},        {"f8", "e7", -Bishop},
      {"c6", "b7", Pawn, "b7"},   {"e8", "g8", -King},         {"b7", "a8", Queen, "a8"}, {"f6", "e4", -Knight},
      {"b1", "d2", Knight, "d2"}, {"e4", "f2", -Knight, "f2"}, {"f1", "f2", Rook, "f2"},  {"c8", "b7", -Bishop},
      {"a8", "b8", Queen, "b8"},  {"h7", "h5", -Pawn},
  };
  for (int width : {256, 1536}) {
    Load(RandomNetwork(width, 11, 128));
    for (bool kernels : KernelSettings()) {
      SetNnueUseKernels(kernels);
      TBoard board = BoardFromPlacement(Placements[0]);
      std::vector<TNnueAccumulator> stack(1);
      // Kept in step with stack: boards[i] is the position that stack[i] describes.
      std::vector<TBoard> boards{board};
      NnueRefreshAccumulator(board, stack[0]);
      for (const TTestMove& move : line) {
        const TNnueDelta delta = MakeTestMove(board, move);
        // The new entry is added before the references are taken, since growing the vector can
        // move its elements and would leave earlier references dangling.
        stack.emplace_back();
        NnueApplyDelta(stack[stack.size() - 2], delta, stack.back());
        boards.push_back(board);
        TNnueAccumulator refreshed;
        NnueRefreshAccumulator(board, refreshed);
        ASSERT_TRUE(SameAccumulator(stack.back(), refreshed)) << width << " " << kernels << " " << move.from << move.to;
      }
      // Taking the moves back leaves each earlier accumulator as it was.
      for (size_t ply = boards.size(); ply-- > 0;) {
        TNnueAccumulator refreshed;
        NnueRefreshAccumulator(boards[ply], refreshed);
        EXPECT_TRUE(SameAccumulator(stack[ply], refreshed)) << ply;
      }
    }
  }
}

TEST_F(Nnue, RefreshedPerspectiveIsLeftToTheRefresh) {
  Load(RandomNetwork(256, 5, 128));
  TBoard board = BoardFromPlacement(Placements[0]);
  TNnueAccumulator parent, child;
  NnueRefreshAccumulator(board, parent);
  TNnueDelta delta = MakeTestMove(board, {"e2", "e4", Pawn});
  // MakeTestMove has already changed the board, so this fills Black's half of child for the
  // position after e2e4, while parent still describes the one before.
  NnueRefreshPerspective(board, 1, NnueKingSquaresOf(board), child);
  // Tells NnueApplyDelta that Black's half is done, which leaves White's half to be derived from
  // parent. The comparison below covers both halves.
  delta.Refreshed[1] = true;
  NnueApplyDelta(parent, delta, child);
  TNnueAccumulator refreshed;
  NnueRefreshAccumulator(board, refreshed);
  EXPECT_TRUE(SameAccumulator(child, refreshed));
}

}  // namespace
