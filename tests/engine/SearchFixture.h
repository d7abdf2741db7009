// A detached engine at a FEN position with fresh search tables, for tests of
// the quiescence search and of fixed-depth searches.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "EngineBoardSupport.h"
#include "EngineTestAccess.h"

class SearchFixture : public ::testing::Test {
 protected:
  std::unique_ptr<TEngine> Engine = TEngine::CreateDetached(4);

  void SetPosition(std::string_view fen) {
    SetEnginePosition(*Engine, fen);
    Engine->ClearHash();
    Engine->ClearKillers();
  }
  int Side() const { return Engine->Player; }
  // The stand-pat score of the side to move at the root.
  int StaticEval() { return Engine->Evaluate(Engine->Player); }
  int Quiesce(int alpha = -100000, int beta = 100000) { return Engine->NewQuiesce(0, Engine->Player, alpha, beta); }
  TMove Move(std::string_view text) const { return EngineMove(*Engine, text); }
  // A fixed-depth search without time limit; the score is the side to move's.
  TMove SearchDepth(int depth, int& score) { return Engine->SearchFixedDepthForTest(Side(), depth, score); }
  // The iterative search under the given depth limit and a time limit that a
  // test never reaches.
  int Think(int level) {
    Engine->Level = level;
    Engine->TimePerMove = 600000;
    return Engine->IterativeSearch(0, Side(), -100000, 100000);
  }
};
