// Syzygy endgame tables through the probe library loaded at run time, and the
// score helpers the search applies to table results.
//
// The library is optional: without it, or without tables, every probe
// answers False and the engine searches. Probes of one loaded object may run
// from several search threads at once; loading and shutting down happen
// between searches.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "FathomProbe/FathomProbe.h"
#include "U_ChessTypes.h"
#include "U_Platform.h"

// Results from the side to move's point of view.
enum : int {
  WdlLoss = -2,
  WdlBlessedLoss = -1,  // lost, but drawn by the fifty-move rule
  WdlDraw = 0,
  WdlCursedWin = 1,  // won, but drawn by the fifty-move rule
  WdlWin = 2,
};

// A legal root move with the result it leads to: Move holds from, to and the
// moved or promoted piece signed by the side to move, byte 3 zero.
struct TSyzygyRootMove {
  TMove Move{0, 0, 0, 0};
  int32_t WDL = 0;
  int32_t DTZ = 0;
};

constexpr int SyzygyMaxRootMoves = FathomProbeMaxResults;
using TSyzygyRootMoves = std::array<TSyzygyRootMove, SyzygyMaxRootMoves>;

using TTBInit = decltype(&vessick_tb_init);
using TTBFree = decltype(&vessick_tb_free);
using TTBLargest = decltype(&vessick_tb_largest);
using TTBProbeWDL = decltype(&vessick_tb_probe_wdl);
using TTBProbeRoot = decltype(&vessick_tb_probe_root);

inline constexpr const char* SyzygyLibraryName = "libFathomProbe.so";
inline constexpr const char* SyzygyTableFolderName = "Syzygy345";

class TSyzygyTablebase {
 public:
  TSyzygyTablebase() = default;
  ~TSyzygyTablebase();
  TSyzygyTablebase(const TSyzygyTablebase&) = delete;
  TSyzygyTablebase& operator=(const TSyzygyTablebase&) = delete;

  // Loads the library and the tables of the folder; False (and nothing
  // loaded) when a file, an entry point or the tables are missing.
  bool Initialize(const std::string& dllPath, const std::string& tablePath);
  // The same on a thread of its own, so that the caller goes on while the
  // tables are opened. Every other member, from any thread, first waits for
  // it to end.
  void InitializeInBackground(const std::string& dllPath, const std::string& tablePath);
  void Shutdown();

  // True only for a position the tables can hold: the library is loaded; one
  // king of each colour; no pawn on the first or last rank; no unknown piece
  // code; 3 to MaxPieces pieces; no castling right.
  bool CanProbe(const TBoard& board) const;
  bool TryProbeWDL(const TBoard& board, int sideToMove, int& wdl) const;
  // The legal moves with their results; True when the library answered, even
  // with no move (mate or stalemate).
  bool TryProbeRootDTZ(const TBoard& board, int sideToMove, TSyzygyRootMoves& rootMoves, int& moveCount,
                       int halfmoveClock) const;

  // The library and the table folder near the executable; both outputs empty
  // unless both were found.
  static bool FindDefaultPaths(std::string& dllPath, std::string& tablePath);

  int MaxPieces() const {
    AwaitInitialize();
    return FMaxPieces;
  }
  const std::string& TablePath() const {
    AwaitInitialize();
    return FTablePath;
  }
  const std::string& DllPath() const {
    AwaitInitialize();
    return FDllPath;
  }

 private:
  bool Load(const std::string& dllPath, const std::string& tablePath);
  void Unload();
  // Joins a background initialisation once; later calls cost one load.
  void AwaitInitialize() const {
    if (FOpening.load(std::memory_order_acquire)) JoinOpener();
  }
  void JoinOpener() const;

  mutable std::mutex FOpenerLock;
  mutable std::thread FOpener;
  mutable std::atomic<bool> FOpening{false};
  TLibraryHandle FModule = nullptr;
  TTBInit FInit = nullptr;
  TTBFree FFree = nullptr;
  TTBLargest FLargest = nullptr;
  TTBProbeWDL FProbeWDL = nullptr;
  TTBProbeRoot FProbeRoot = nullptr;
  int FMaxPieces = 0;
  std::string FTablePath;
  std::string FDllPath;
};

// Search score of a table result at Ply from the root: a win 90000 - Ply, a
// loss Ply - 90000, cursed win 50, blessed loss -50, anything else 0.
int WdlToScore(int wdl, int ply);

// "loss", "blessed loss", "draw", "cursed win", "win" or "unknown".
const char* WdlName(int wdl);

// Material of Side less the opponent's in pawn units (pawn 1, minor 3, rook
// 5, queen 9), clamped to -30..30.
int MaterialBalanceUnits(const TBoard& board, int side);

// True when the position is won for ConvertSide (0: no converting side), so
// that the search plays on instead of stopping at the table score.
bool TbConvertApplies(int convertSide, int side, int wdl);

// The engine's start-up line for its debug channel: where the tables came
// from, or that the search plays without them.
std::string SyzygyLoadReport(const TSyzygyTablebase& tables);

// --- Root decisions (U_Syzygy_Root.cpp) ---

// What the root decisions ask of the engine and its game.
struct TTablebaseRootContext {
  // How often the position (board, side to move) occurred in the game.
  std::function<int(const TBoard& board, int sideToMove)> Occurrences;
  // The static evaluation of the board for side.
  std::function<int(const TBoard& board, int side)> Evaluate;
};

// A move the tables decide at the root, with its table score (from the
// mover's side), the probes it took and the line for the debug channel.
struct TTablebaseRootDecision {
  TMove Move = NoMove;
  int WDL = 0;
  int Score = 0;
  int64_t Probes = 0;
  std::string Report;
};

// The move to play by the tables: among the root moves of the best result,
// a win by the smallest DTZ, a loss by the largest, a draw by evaluation,
// avoiding a third repetition while another win exists; without a DTZ
// answer, the legal move whose WDL is best for the mover. False when the
// tables cannot decide (Probes still counts what was asked).
bool DecideTablebaseRootMove(const TSyzygyTablebase& tables, const TBoard& board, int side, int halfmoveClock,
                             const TTablebaseRootContext& context, TTablebaseRootDecision& decision);

// A short search's move checked against the tables: whether it may replace
// the tables' move. SearchScore is the search's score from the mover's side.
struct TSearchedMoveCheck {
  TMove TablebaseMove = NoMove;
  TMove SearchedMove = NoMove;
  int SearchScore = 0;
  int HalfmoveClock = 0;
};

// True (with the searched move, the plies to mate or 0, and the debug line)
// when the search mates in time for the fifty-move rule, or wins material
// the tables' move would lose, and the tables agree the searched move wins
// without repeating. Report may be set on a False answer too.
bool AcceptSearchedMove(const TSyzygyTablebase& tables, const TBoard& board, int side, const TSearchedMoveCheck& check,
                        const TTablebaseRootContext& context, TMove& move, int& matePlies, std::string& report);
