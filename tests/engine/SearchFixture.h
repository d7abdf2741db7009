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
};
