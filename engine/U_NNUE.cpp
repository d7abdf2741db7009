/*
 * Scores chess positions with a network read from a file into one shared block of 16-bit weights.
 * SetWidth points the weight pointers into that block, so InitNnue or a successful load has to
 * come before any evaluation. A position becomes an accumulator, either rebuilt from the board or
 * derived from its parent through a delta, and NnueOutput folds the two halves into a score.
 * Refresh, delta and output each choose between the scalar loops and the loaded kernels by
 * NnueUseKernels. A final set of checks scores fixed positions to reject a network that cannot be
 * playing chess.
 */
#include "U_NNUE.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <bit>
#include <filesystem>
#include <limits>
#include <mutex>

#include "U_FEN.h"
#include "U_Platform.h"
#include "U_Sha256.h"
#include "U_TextFiles.h"
#include "VessickNnue/VessickNnue.h"

static_assert(std::endian::native == std::endian::little, "the network file is read in place as little-endian");

bool NnueKernelsLoaded = false;
std::string NnueKernelName;
bool NnueNetLoaded = false;
std::string NnueNetPath;
int64_t NnueNetSize = 0;
bool NnueUseKernels = false;
int NnueHiddenWidth = 1024;
int NnueOutputScale = 400;

namespace {

constexpr std::array<int, 5> AcceptedWidths = {256, 512, 1024, 1536, 2048};
// Accepted file sizes are therefore small ranges: 394754 to 394817 bytes for width 256.
// Neighbouring widths differ by hundreds of thousands of bytes, so the ranges cannot overlap.
constexpr int64_t IgnoredTrailingBytes = 63;
constexpr char KernelLibraryName[] = "libVessickNnue.so";
constexpr char KernelInstructionSet[] = "AVX2";
// The kernels multiply a clipped activation (at most 255) by an output weight
// in 16 bits, which is exact only for weights of at most this magnitude.
constexpr int KernelMaxOutputWeight = 128;
// The file holds one output bucket; larger piece counts than a game can
// reach must not index past it.
constexpr int NnueOutputBuckets = 1;

// One block sized for the largest network, laid out as the file: feature
// weights (768 rows of W), hidden biases (W), output weights (2W: the side to
// move's perspective, then the other), output bias (1). Made at the first
// load, in a large page where the kernel offers one, so that reading a
// network faults in one page instead of one for every 4 KB.
int16_t* WeightBlock() {
  // The static initialiser runs once even when threads race for it. Each later network overwrites
  // the same block, so the address stays fixed while the contents change.
  static int16_t* const block = [] {
    constexpr size_t bytes = NnueFileSize(NnueMaxWidth);
    void* memory = AllocLargePages(bytes);
    return static_cast<int16_t*>(memory != nullptr ? memory : AllocZeroedPages(bytes));
  }();
  return block;
}

// These four point into the block and are null until SetWidth runs. They depend on the width, so
// they must move together with NnueHiddenWidth.
const int16_t* FeatureWeights = nullptr;
const int16_t* HiddenBiases = nullptr;
const int16_t* OutputWeights = nullptr;
const int16_t* OutputBias = nullptr;

// The types are taken from the library's header, so a changed signature there shows up as a
// compile error at the calls here.
struct TKernels {
  decltype(&vessick_acc_add) AccAdd = nullptr;
  decltype(&vessick_acc_sub_add) AccSubAdd = nullptr;
  decltype(&vessick_acc_sub_sub_add) AccSubSubAdd = nullptr;
  decltype(&vessick_output) Output = nullptr;
};
TKernels Kernels;
TLibraryHandle KernelLibrary = nullptr;

// Offsets count 16-bit values, not bytes. For width 256 the biases start at 768 * 256 = 196608,
// the output weights at 196864 and the output bias at 197376, which makes 197377 values or 394754
// bytes, the size NnueFileSize gives.
void SetWidth(int width) {
  NnueHiddenWidth = width;
  FeatureWeights = WeightBlock();
  HiddenBiases = FeatureWeights + NnueInputs * width;
  OutputWeights = HiddenBiases + width;
  OutputBias = OutputWeights + 2 * width;
}

// Returns 0 when no accepted width fits, which LoadNnueNet treats as not a network.
int WidthForFileSize(int64_t size) {
  for (int width : AcceptedWidths) {
    if (size >= NnueFileSize(width) && size <= NnueFileSize(width) + IgnoredTrailingBytes) return width;
  }
  return 0;
}

// Scans the weights now in the block at the current width, so it means something only after
// SetWidth and a completed read.
bool OutputWeightsFitKernels() {
  return std::all_of(OutputWeights, OutputWeights + 2 * NnueHiddenWidth,
                     [](int16_t w) { return w >= -KernelMaxOutputWeight && w <= KernelMaxOutputWeight; });
}

const int16_t* FeatureRow(int feature) { return FeatureWeights + feature * NnueHiddenWidth; }

// F is deduced from the variable passed in, so the cast yields the type declared for that entry. A
// missing symbol leaves the entry null and returns false.
template <typename F>
bool Resolve(TLibraryHandle library, const char* name, F& entry) {
  entry = reinterpret_cast<F>(LibrarySymbol(library, name));
  return entry != nullptr;
}

// Accumulator arithmetic wraps around in 16 bits, as the kernels do.
void ScalarAdd(int16_t* acc, const int16_t* row, int w) {
  // The sum is formed in int and then cut to 16 bits, so 32767 + 1 becomes -32768. Because of the
  // wrap, subtracting a row undoes adding it exactly, whatever the values between.
  for (int i = 0; i < w; ++i) acc[i] = static_cast<int16_t>(acc[i] + row[i]);
}

void ScalarSub(int16_t* acc, const int16_t* row, int w) {
  for (int i = 0; i < w; ++i) acc[i] = static_cast<int16_t>(acc[i] - row[i]);
}

// Each activation is clamped to 0..255 and squared, so 300 counts as 255 * 255 = 65025 and a
// negative value as 0. The first w weights belong to us and the next w to them. With 4096 terms of
// up to about 2.1 billion each, the sum needs 64 bits.
int64_t ScalarOutputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int w) {
  int64_t sum = 0;
  for (int i = 0; i < w; ++i) {
    const int64_t u = std::clamp<int>(us[i], 0, 255);
    const int64_t t = std::clamp<int>(them[i], 0, 255);
    sum += u * u * weights[i] + t * t * weights[w + i];
  }
  return sum;
}

// Copies the parent half first and then edits the copy, so the parent stays intact for its other
// children. The order of rows does not matter, since the arithmetic wraps.
void ApplyDeltaScalar(const int16_t* parent, const TNnueDelta& delta, int p, int16_t* child) {
  const int w = NnueHiddenWidth;
  std::copy_n(parent, w, child);
  for (int i = 0; i < delta.NumSub; ++i) ScalarSub(child, FeatureRow(delta.Sub[p][i]), w);
  for (int i = 0; i < delta.NumAdd; ++i) ScalarAdd(child, FeatureRow(delta.Add[p][i]), w);
}

void ApplyDeltaKernels(const int16_t* parent, const TNnueDelta& delta, int p, int16_t* child) {
  const int w = NnueHiddenWidth;
  // The branches cover one removal with one addition, two with one, and two with two. They read
  // the slots without checking the counts, so the delta must have one of these shapes.
  if (delta.NumSub == 1) {
    Kernels.AccSubAdd(child, parent, FeatureRow(delta.Sub[p][0]), FeatureRow(delta.Add[p][0]), w);
  } else if (delta.NumAdd == 1) {
    const int16_t* rows[3] = {FeatureRow(delta.Sub[p][0]), FeatureRow(delta.Sub[p][1]), FeatureRow(delta.Add[p][0])};
    Kernels.AccSubSubAdd(child, parent, rows, w);
  } else {
    // Two removals and two additions take two steps. The second reads and writes child, because it
    // has to build on the first step's result.
    Kernels.AccSubAdd(child, parent, FeatureRow(delta.Sub[p][0]), FeatureRow(delta.Add[p][0]), w);
    Kernels.AccSubAdd(child, child, FeatureRow(delta.Sub[p][1]), FeatureRow(delta.Add[p][1]), w);
  }
}

int PieceCountOf(const TBoard& board) {
  // Counts the first 64 entries alone, because the board array also holds state such as king
  // squares and castling rights.
  return static_cast<int>(std::count_if(board.begin(), board.begin() + 64, [](int8_t piece) { return piece != 0; }));
}

}  // namespace

// Swaps in a new library only after it has passed each check, so a failure leaves the previous
// library and its entry points in place. It does not set NnueKernelsLoaded; OpenNnueKernels does
// that from the result.
bool LoadNnueKernelsFrom(const std::string& path) {
  TLibraryHandle library = OpenLibrary(path);
  if (library == nullptr) return false;
  decltype(&vessick_nnue_abi) abi = nullptr;
  // Looked up to check that the library is complete; the address is not kept, as the code here
  // never calls it.
  decltype(&vessick_acc_sub) accSub = nullptr;
  TKernels found;
  const bool complete =
      Resolve(library, "vessick_nnue_abi", abi) && Resolve(library, "vessick_acc_add", found.AccAdd) &&
      Resolve(library, "vessick_acc_sub", accSub) && Resolve(library, "vessick_acc_sub_add", found.AccSubAdd) &&
      Resolve(library, "vessick_acc_sub_sub_add", found.AccSubSubAdd) &&
      Resolve(library, "vessick_output", found.Output);
  // The order matters: abi is called only when all symbols were found, so it cannot be null here.
  if (!complete || abi() != VessickNnueAbiVersion) {
    CloseLibrary(library);
    return false;
  }
  CloseLibrary(KernelLibrary);
  KernelLibrary = library;
  Kernels = found;
  return true;
}

bool LoadNnueKernels() {
  const std::string path = FindUpwards(KernelLibraryName);
  return !path.empty() && LoadNnueKernelsFrom(path);
}

void InitNnue(bool openKernels) {
  // Gives the weight pointers a valid target before any network exists. It resets the width
  // whatever is loaded, so it belongs ahead of the first LoadNnueNet; after a 512-wide load the
  // pointers would no longer match the data.
  SetWidth(1024);
  if (openKernels) OpenNnueKernels();
}

void OpenNnueKernels() {
  static std::once_flag once;
  // A second caller waits until the first has finished, and a failed attempt is not repeated.
  std::call_once(once, [] {
    NnueKernelsLoaded = LoadNnueKernels();
    NnueKernelName = NnueKernelsLoaded ? KernelInstructionSet : "";
    // A network loaded earlier could not turn the kernels on, so its weights are checked now.
    if (NnueNetLoaded) NnueUseKernels = NnueKernelsLoaded && OutputWeightsFitKernels();
  });
}

// Clears the flags and names but leaves the width and the weight block alone. NnueNetLoaded is
// what marks the old weights as no longer in use.
void UnloadNnueNet() {
  NnueNetLoaded = false;
  NnueNetPath.clear();
  NnueNetSize = 0;
  NnueUseKernels = false;
}

bool LoadNnueNet(const std::string& fileName) {
  // Runs first because the read below overwrites the weights in place. Each early return then
  // leaves no network marked as loaded.
  UnloadNnueNet();
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) return false;
  const auto size = static_cast<int64_t>(std::filesystem::file_size(fileName, error));
  const int width = error ? 0 : WidthForFileSize(size);
  if (width == 0) return false;
  SetWidth(width);
  const auto bytes = static_cast<size_t>(NnueFileSize(width));
  // Only the network's own bytes go into the block, while the digest covers the whole file with
  // any trailing bytes. The digest check reads the file a second time and is skipped when the
  // first read came up short.
  if (ReadFileStart(fileName, WeightBlock(), bytes) != bytes || !NnueDigestMismatch(fileName).empty()) return false;
  // Must follow the read, since it scans the new output weights.
  NnueUseKernels = NnueKernelsLoaded && OutputWeightsFitKernels();
  NnueNetLoaded = true;
  NnueNetPath = fileName;
  NnueNetSize = size;
  return true;
}

std::string NnueDigestMismatch(const std::string& fileName) {
  const std::string digestFile = fileName + NnueDigestSuffix;
  std::error_code error;
  if (!std::filesystem::exists(digestFile, error)) return "";
  const std::string digestName = std::filesystem::path(digestFile).filename().string();
  std::string listed;
  std::string bytes;
  std::string reason;
  if (!ReadFileWhole(digestFile, listed, reason)) return fmt::format("{} cannot be read: {}", digestName, reason);
  if (!ReadFileWhole(fileName, bytes, reason)) return "the network cannot be read: " + reason;
  // Takes the text up to the first blank or line end, or the whole text if there is none. The
  // comparison is exact, so the digest must be in the same letter case as Sha256Hex produces.
  if (listed.substr(0, listed.find_first_of(" \t\r\n")) == Sha256Hex(bytes)) return "";
  return fmt::format("its bytes do not match the digest in {}", digestName);
}

void SetNnueUseKernels(bool wanted) { NnueUseKernels = wanted && NnueKernelsLoaded && OutputWeightsFitKernels(); }

std::string NnueNetSizesText() {
  std::string text;
  for (int width : AcceptedWidths) {
    if (!text.empty()) text += ", ";
    text += fmt::format("{}:{}", width, NnueFileSize(width));
  }
  return text;
}

// Each perspective sees its own pieces in features 0 to 383 and the opponent's in 384 to 767, with
// the ranks flipped for Black. A white piece of kind 1 on square 12 is feature 12 for White, and
// 52 + 384 = 436 for Black, as 12 ^ 56 is 52. The piece must not be 0, which would give a wrong
// and possibly negative index.
int NnueFeature(int perspective, int piece, int square) {
  const int kind = piece < 0 ? -piece : piece;
  const bool own = (piece > 0) == (perspective == 0);
  const int seen = perspective == 0 ? square : square ^ 56;
  return (kind - 1) * 64 + seen + (own ? 0 : 384);
}

TNnueKingSquares NnueKingSquaresOf(const TBoard& board) {
  // A square outside the board becomes 0, which is also a real square, so the result cannot tell a
  // missing king from one standing there.
  auto onBoard = [](int square) { return square >= 0 && square < 64 ? square : 0; };
  return {onBoard(board[BoardWhiteKing]), onBoard(board[BoardBlackKing])};
}

bool NnueKingMoveNeedsRefresh(int, int, int) { return false; }

// Both perspectives are written at the same index, so one count serves both. The arrays hold two
// removals and two additions, and the caller must not exceed that.
void NnueDeltaRemovePiece(TNnueDelta& delta, int square, int piece) {
  delta.Sub[0][delta.NumSub] = NnueFeature(0, piece, square);
  delta.Sub[1][delta.NumSub] = NnueFeature(1, piece, square);
  ++delta.NumSub;
}

void NnueDeltaAddPiece(TNnueDelta& delta, int square, int piece) {
  delta.Add[0][delta.NumAdd] = NnueFeature(0, piece, square);
  delta.Add[1][delta.NumAdd] = NnueFeature(1, piece, square);
  ++delta.NumAdd;
}

void NnueApplyDelta(const TNnueAccumulator& parent, const TNnueDelta& delta, TNnueAccumulator& child) {
  for (int p = 0; p < 2; ++p) {
    // The child's half has already been rebuilt from the board, and applying the delta would
    // overwrite it.
    if (delta.Refreshed[p]) continue;
    if (NnueUseKernels) {
      ApplyDeltaKernels(parent.Vals[p], delta, p, child.Vals[p]);
    } else {
      ApplyDeltaScalar(parent.Vals[p], delta, p, child.Vals[p]);
    }
  }
}

// Starts from the biases, so whatever the half held before does not matter, then adds one row for
// each occupied square. The other half is not touched.
void NnueRefreshPerspective(const TBoard& board, int perspective, const TNnueKingSquares&, TNnueAccumulator& acc) {
  const int w = NnueHiddenWidth;
  int16_t* half = acc.Vals[perspective];
  std::copy_n(HiddenBiases, w, half);
  for (int square = 0; square < 64; ++square) {
    if (board[square] == 0) continue;
    const int16_t* row = FeatureRow(NnueFeature(perspective, board[square], square));
    if (NnueUseKernels) {
      Kernels.AccAdd(half, row, w);
    } else {
      ScalarAdd(half, row, w);
    }
  }
}

void NnueRefreshAccumulator(const TBoard& board, TNnueAccumulator& acc) {
  const TNnueKingSquares kings = NnueKingSquaresOf(board);
  NnueRefreshPerspective(board, 0, kings, acc);
  NnueRefreshPerspective(board, 1, kings, acc);
}

int NnueOutput(const TNnueAccumulator& acc, int sideToMove, int pieceCount) {
  const int w = NnueHiddenWidth;
  const int16_t* us = acc.Vals[sideToMove == White ? 0 : 1];
  const int16_t* them = acc.Vals[sideToMove == White ? 1 : 0];
  // With a single bucket the upper limit is 0, so the index is 0 for any piece count.
  const int bucket = std::clamp((pieceCount - 2) / 32, 0, NnueOutputBuckets - 1);
  const int16_t* weights = OutputWeights + bucket * 2 * w;
  const int64_t sum = NnueUseKernels ? Kernels.Output(us, them, weights, w) : ScalarOutputSum(us, them, weights, w);
  // One activation at 255 with weight 64 gives a sum of 4161600; divided by 255 that is 16320, and
  // with a bias of 0 and the scale at 400 the result is 400. The bias is added after the first
  // division, so it is on the scale of the divided sum. Both divisions round towards zero.
  const int64_t result = (sum / 255 + OutputBias[bucket]) * NnueOutputScale / 16320;
  return static_cast<int>(
      std::clamp<int64_t>(result, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int NnueEvaluateBoard(const TBoard& board, int sideToMove) {
  TNnueAccumulator acc;
  NnueRefreshAccumulator(board, acc);
  return NnueOutput(acc, sideToMove, PieceCountOf(board));
}

namespace {

// Score limits of a trained network on the fixed positions, wide enough for
// a weak one: the start position within this of 0, a position and its mirror
// summing to within this of 0 (twice the tempo and the network's error)...
constexpr int PlausibleLevelScore = 200;
// ... and a side a queen up at least this far ahead.
constexpr int PlausibleQueenUpScore = 400;

TBoard PlacementBoard(const std::string& placement) {
  TBoard board{};
  ParsePlacement(placement, board);
  return board;
}

// The board turned over with the colours swapped.
TBoard ColourMirror(const TBoard& board) {
  // Only the 64 squares are filled; the other entries stay 0, which is enough because the
  // evaluation takes its features from the squares alone. A white piece on square 0 becomes a
  // black one on square 56.
  TBoard mirrored{};
  for (int square = 0; square < 64; ++square) mirrored[square] = static_cast<int8_t>(-board[square ^ 56]);
  return mirrored;
}

}  // namespace

// Runs three tests in turn and returns the first failure as text.
std::string NnueImplausibility() {
  if (!NnueNetLoaded) return "";
  const int start = NnueEvaluateBoard(PlacementBoard("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"), White);
  if (std::abs(start) > PlausibleLevelScore) {
    return fmt::format("the start position scores {} where about 0 is expected", start);
  }
  // White a knight and a pawn up.
  const TBoard unbalanced = PlacementBoard("r1bqkb1r/pppp1ppp/5n2/4P3/8/5N2/PPPP1PPP/RNBQKB1R");
  // Catches a network that ignores who owns the pieces. A constant score of 150 passes the start
  // position but sums to 300 here, over the limit of 200.
  const int original = NnueEvaluateBoard(unbalanced, White);
  const int mirrored = NnueEvaluateBoard(ColourMirror(unbalanced), White);
  if (std::abs(original + mirrored) > PlausibleLevelScore) {
    return fmt::format("a position scores {} and its colour mirror {} where opposite scores are expected", original,
                       mirrored);
  }
  // Catches a network that is merely flat: one scoring 0 everywhere passes both tests above but
  // falls short of 400 here.
  const int queenUp = NnueEvaluateBoard(PlacementBoard("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"), White);
  if (queenUp < PlausibleQueenUpScore) {
    return fmt::format("a side a queen up scores {} where {} or more is expected", queenUp, PlausibleQueenUpScore);
  }
  return "";
}
