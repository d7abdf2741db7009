// A static evaluation never reaches the tablebase or mate scores, whatever
// the network file or the weights hold, so that a search's result stays a
// search's result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "NnueTestNetwork.h"
#include "SearchFixture.h"
#include "U_NNUE.h"
#include "U_SearchDecisions.h"

namespace {

const char* const Positions[] = {
    StartPositionFEN,
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k6K b - - 0 1",
};

std::vector<bool> KernelSettings() {
  return NnueKernelsLoaded ? std::vector<bool>{false, true} : std::vector<bool>{false};
}

class StaticEvaluation : public SearchFixture {
 protected:
  void TearDown() override { LoadNnueNet(""); }
};

}  // namespace

// The file format has no header, so random bytes of an accepted size load as
// a network; its raw outputs run into the millions.
TEST_F(StaticEvaluation, ARandomNetworkFileStaysAnEvaluation) {
  for (const int64_t size : {int64_t{394754}, int64_t{789506}}) {
    ASSERT_TRUE(LoadNnueNet(SaveRandomBytes(size, static_cast<uint32_t>(size))));
    for (const bool kernels : KernelSettings()) {
      SCOPED_TRACE(testing::Message() << size << " bytes, kernels " << kernels);
      SetNnueUseKernels(kernels);
      bool rawBeyondTheLimit = false;
      for (const char* fen : Positions) {
        SetPosition(fen);
        rawBeyondTheLimit |= std::abs(NnueEvaluateBoard(Engine->CurrentBoard, Side())) > EvaluationLimit;
        EXPECT_LE(std::abs(StaticEval()), EvaluationLimit) << fen;
      }
      EXPECT_TRUE(rawBeyondTheLimit) << "the file must try the limit";

      // The search is not cut short by a mate score from nowhere, and plays
      // the first move of its own line.
      SetPosition(Positions[1]);
      const int score = Think(4);
      EXPECT_EQ(Engine->CompletedDepth, 4);
      EXPECT_LT(std::abs(score), DecisiveScore);
      EXPECT_EQ(Engine->BestMove[0], Engine->PV[0][0]);
    }
  }
}
