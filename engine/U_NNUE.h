// The optional network evaluation: one process-wide network of a single
// hidden layer seen from two perspectives (768 piece-square inputs, W hidden
// units each, squared clipped ReLU, one output), the accumulators the search
// keeps per ply, and the output. The arithmetic runs in portable code or in
// the vector-kernel library loaded at start-up.
//
// The network, the width and the flags are read by every engine thread
// without a lock; they change only from the console's main thread between
// searches.
#pragma once

#include <cstdint>
#include <string>

#include "U_ChessTypes.h"

constexpr int NnueMaxWidth = 2048;
constexpr int NnueInputs = 768;

// The kernel library and all its entry points were loaded at start-up.
extern bool NnueKernelsLoaded;
// The instruction set of the loaded kernels, empty when none.
extern std::string NnueKernelName;
extern bool NnueNetLoaded;
extern std::string NnueNetPath;
extern int64_t NnueNetSize;
// The kernels run the current network: they are loaded and every output
// weight lies within -128..128.
extern bool NnueUseKernels;
// W: 256, 512, 1024, 1536 or 2048; 1024 before any network is loaded.
extern int NnueHiddenWidth;
// Set by the engine switch "--nnue-scale=", 50..1600.
extern int NnueOutputScale;

// Half 0 is White's perspective, half 1 Black's; the first W values of each
// half are used.
struct alignas(64) TNnueAccumulator {
  int16_t Vals[2][NnueMaxWidth];
};

// White's and Black's king squares, 0 for a missing king.
struct TNnueKingSquares {
  int32_t White = 0;
  int32_t Black = 0;
};

// The features one move removes and adds for each perspective: a quiet move
// or promotion removes one and adds one, a capture removes two and adds one,
// castling removes two and adds two.
struct TNnueDelta {
  int32_t Sub[2][2];
  int32_t Add[2][2];
  int32_t NumSub = 0;
  int32_t NumAdd = 0;
  TNnueKingSquares KingSq;
  // That perspective was rebuilt from the board and needs no delta.
  bool Refreshed[2] = {false, false};
};

struct alignas(64) TNnueStackEntry {
  TNnueAccumulator Acc;
  TNnueDelta Delta;
  bool Computed = false;
};

// Loads the kernel library found beside the executable or up to three folders
// above it; run once by the engine's initialisation.
bool LoadNnueKernels();
// Loads the kernel library at Path; False, with the kernels off, when it is
// missing, lacks an entry point or cannot run on this processor.
bool LoadNnueKernelsFrom(const std::string& path);

// Beside a network file, the file of its SHA-256 digest as sha256sum writes
// it ("<digest>  <name>"), under the network's name followed by this.
inline constexpr char NnueDigestSuffix[] = ".sha256";

// Reads a network file; a failed load leaves no network loaded. A network
// with a digest file beside it must match it.
bool LoadNnueNet(const std::string& fileName);
// Why the network does not match the digest file beside it; empty when it
// does or there is none.
std::string NnueDigestMismatch(const std::string& fileName);
// Drops the network: the handcrafted evaluation takes over.
void UnloadNnueNet();
// Why the loaded network cannot be a chess evaluation, judged on fixed
// positions: the start position must score near 0, a position and its colour
// mirror (the same side to move) near opposite, and a side a queen up clearly
// ahead. Empty when it passes or no network is loaded.
std::string NnueImplausibility();

// Turns the kernels on or off for the current network; they go on only when
// loaded and every output weight is within their range.
void SetNnueUseKernels(bool wanted);

// The exact file size of a network of hidden width W.
constexpr int64_t NnueFileSize(int width) { return 1542LL * width + 2; }
// "256:394754, 512:789506, ...": each accepted width and its file size.
std::string NnueNetSizesText();

// The input feature of Piece on Square seen from Perspective (0 White, 1 Black).
int NnueFeature(int perspective, int piece, int square);

TNnueKingSquares NnueKingSquaresOf(const TBoard& board);
// Always False: the features do not depend on the king squares.
bool NnueKingMoveNeedsRefresh(int perspective, int fromSquare, int toSquare);

void NnueDeltaRemovePiece(TNnueDelta& delta, int square, int piece);
void NnueDeltaAddPiece(TNnueDelta& delta, int square, int piece);
void NnueApplyDelta(const TNnueAccumulator& parent, const TNnueDelta& delta, TNnueAccumulator& child);

void NnueRefreshPerspective(const TBoard& board, int perspective, const TNnueKingSquares& kings, TNnueAccumulator& acc);
void NnueRefreshAccumulator(const TBoard& board, TNnueAccumulator& acc);

// Centipawns for the side to move (+1 White, -1 Black).
int NnueOutput(const TNnueAccumulator& acc, int sideToMove, int pieceCount);
// A full refresh of Board into a local accumulator, then the output.
int NnueEvaluateBoard(const TBoard& board, int sideToMove);

// Makes the default width current and, with openKernels, opens the kernels
// (OpenNnueKernels); part of the engine's initialisation.
void InitNnue(bool openKernels);
// Loads the kernel library once (LoadNnueKernels); later calls find it
// loaded. A network loaded before takes the kernels on, as loading it after
// would have.
void OpenNnueKernels();
