#include "U_Precompute.h"

#include <mutex>

#include "U_ChessTypes.h"
#include "U_NNUE.h"
#include "U_TimeControl.h"
#include "U_Transposition.h"

void InitEngineUnits() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitChessCore();
    InitZobristKeys();
    InitNnue();
    InitTimeControl();
  });
}
