/*
 * Loads the endgame probe library, asks it about positions and converts its answers to the
 * engine's moves and scores. Load fills the function pointers and the piece limit, on the caller's
 * thread or a background one, and Unload clears them. Public members first wait for a background
 * load, and both probes pass through CanProbe before they build bitboards. The free functions at
 * the end turn results into scores, names and material counts without touching the library.
 */
#include "U_Syzygy.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

// The eight bitboards the probe library takes.
struct TProbeBitboards {
  uint64_t White = 0, Black = 0, Kings = 0, Queens = 0, Rooks = 0, Bishops = 0, Knights = 0, Pawns = 0;
};

TProbeBitboards BitboardsOf(const TBoard& board) {
  TProbeBitboards b;
  // Indexed by piece kind, pawn 1 to king 6. A larger code would index past the array, so callers
  // run CanProbe first.
  uint64_t* byKind[7] = {nullptr, &b.Pawns, &b.Knights, &b.Bishops, &b.Rooks, &b.Queens, &b.Kings};
  for (int square = 0; square < 64; ++square) {
    const int piece = board[square];
    if (piece == 0) continue;
    const uint64_t bit = uint64_t{1} << square;
    (piece > 0 ? b.White : b.Black) |= bit;
    *byKind[piece > 0 ? piece : -piece] |= bit;
  }
  return b;
}

// The en-passant square the library may use: only a real one, on the rank
// the side to move captures onto, empty, with the pawn that just passed over
// it in front. Any other byte is no en-passant square, so a stale or corrupt
// byte can never make the library take a pawn that is not there.
uint32_t EnPassantOf(const TBoard& board, int sideToMove) {
  const int square = board[BoardEnPassant];
  if (square < 0 || square >= 64 || board[square] != 0) return 0;
  const int captureRank = sideToMove > 0 ? 5 : 2;
  if (RankOf(square) != captureRank) return 0;
  // With White to move and square 44, the black pawn must stand on 36. Returning 0 for none is
  // unambiguous, since square 0 is on neither capture rank.
  const int passedPawnSquare = square - 8 * sideToMove;
  return board[passedPawnSquare] == -sideToMove * Pawn ? static_cast<uint32_t>(square) : 0;
}

// bits 16..18 of a root word: 1 queen, 2 rook, 3 bishop, 4 knight.
int PromotedKind(uint32_t word) {
  // Codes 5 to 7 also give 0, which the caller reads as no promotion.
  static constexpr int Kinds[8] = {0, Queen, Rook, Bishop, Knight, 0, 0, 0};
  return Kinds[(word >> 16) & 7];
}

template <typename T>
bool Resolve(TLibraryHandle library, const char* name, T& function) {
  function = reinterpret_cast<T>(LibrarySymbol(library, name));
  return function != nullptr;
}

std::string ExpandedPath(const std::string& path) {
  std::error_code error;
  fs::path expanded = fs::absolute(path, error).lexically_normal();
  std::string text = expanded.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The first existing entry Name near the executable: its ../Resources folder,
// then each of four folders upwards, in its "endgame" subfolder and itself.
template <typename Exists>
std::string FindNearExecutable(const std::string& name, Exists exists) {
  std::error_code error;
  fs::path dir = ExecutableDir();
  const fs::path resources = (dir / ".." / "Resources" / name).lexically_normal();
  if (exists(resources, error)) return resources.string();
  // Level 0 is the executable's own folder, so the walk reaches three parents.
  for (int level = 0; level < 4; ++level) {
    for (const fs::path& candidate : {dir / "endgame" / name, dir / name}) {
      const fs::path normal = candidate.lexically_normal();
      if (exists(normal, error)) return normal.string();
    }
    dir = (dir / "..").lexically_normal();
  }
  return {};
}

}  // namespace

// Shutdown joins the opener thread; destroying a joinable std::thread would end the program.
TSyzygyTablebase::~TSyzygyTablebase() { Shutdown(); }

bool TSyzygyTablebase::Initialize(const std::string& dllPath, const std::string& tablePath) {
  AwaitInitialize();
  return Load(dllPath, tablePath);
}

void TSyzygyTablebase::InitializeInBackground(const std::string& dllPath, const std::string& tablePath) {
  // An earlier background load must end first, or two loads would write the same fields, and
  // assigning over a joinable thread would terminate.
  AwaitInitialize();
  // The paths are captured by value because the caller's strings may be gone before the thread
  // reads them.
  FOpener = std::thread([this, dllPath, tablePath] { Load(dllPath, tablePath); });
  // Set after FOpener is assigned; the release pairs with the acquire in AwaitInitialize, so
  // whoever sees the flag also sees the thread.
  FOpening.store(true, std::memory_order_release);
}

void TSyzygyTablebase::JoinOpener() const {
  // Several threads may arrive together: one joins, the others wait on the lock and then find
  // nothing joinable.
  const std::lock_guard guard(FOpenerLock);
  if (FOpener.joinable()) FOpener.join();
  // Cleared after the join, so a thread that reads false here and skips the lock still sees the
  // loaded fields.
  FOpening.store(false, std::memory_order_release);
}

bool TSyzygyTablebase::Load(const std::string& dllPath, const std::string& tablePath) {
  // Calls Unload, not Shutdown: this may run on the opener thread, and waiting for the opener
  // there would mean joining itself.
  Unload();
  std::error_code error;
  if (!fs::is_regular_file(dllPath, error) || !fs::is_directory(tablePath, error)) return false;
  FModule = OpenLibrary(dllPath);
  if (FModule == nullptr) return false;
  // Resolving stops at the first missing name. If FFree was already found, Unload calls it even
  // though FInit has not run.
  if (!Resolve(FModule, "vessick_tb_init", FInit) || !Resolve(FModule, "vessick_tb_free", FFree) ||
      !Resolve(FModule, "vessick_tb_largest", FLargest) || !Resolve(FModule, "vessick_tb_probe_wdl", FProbeWDL) ||
      !Resolve(FModule, "vessick_tb_probe_root", FProbeRoot)) {
    Unload();
    return false;
  }
  const std::string tables = ExpandedPath(tablePath);
  if (FInit(tables.c_str()) == 0) {
    // Nothing was loaded, so there is nothing to free (another owner's
    // tables must stay).
    FFree = nullptr;
    Unload();
    return false;
  }
  FMaxPieces = static_cast<int>(std::min<uint32_t>(FLargest(), 32));
  // Initialisation succeeded but found no tables, so here Unload does call FFree.
  if (FMaxPieces == 0) {
    Unload();
    return false;
  }
  FTablePath = tables;
  FDllPath = ExpandedPath(dllPath);
  return true;
}

void TSyzygyTablebase::Shutdown() {
  AwaitInitialize();
  Unload();
}

void TSyzygyTablebase::Unload() {
  // Must come before CloseLibrary, since the function lives in the library. Clearing the pointer
  // afterwards makes a second Unload skip the call.
  if (FFree != nullptr) FFree();
  FInit = nullptr;
  FFree = nullptr;
  FLargest = nullptr;
  FProbeWDL = nullptr;
  FProbeRoot = nullptr;
  FMaxPieces = 0;
  FTablePath.clear();
  FDllPath.clear();
  CloseLibrary(FModule);
  FModule = nullptr;
}

bool TSyzygyTablebase::CanProbe(const TBoard& board) const {
  AwaitInitialize();
  if (FProbeWDL == nullptr) return false;
  int pieces = 0;
  int whiteKings = 0;
  int blackKings = 0;
  for (int square = 0; square < 64; ++square) {
    const int piece = board[square];
    if (piece == 0) continue;
    if (piece < -King || piece > King) return false;
    if ((piece == Pawn || piece == -Pawn) && (RankOf(square) == 0 || RankOf(square) == 7)) return false;
    whiteKings += piece == King;
    blackKings += piece == -King;
    ++pieces;
  }
  // Bare kings are refused too, so a caller gets False there rather than a draw.
  if (whiteKings != 1 || blackKings != 1 || pieces < 3 || pieces > FMaxPieces) return false;
  const auto onBoard = [](int square) { return square >= 0 && square < 64; };
  if (!onBoard(board[BoardWhiteKing]) || !onBoard(board[BoardBlackKing])) return false;
  // Relies on the four castling bytes lying next to each other, from BoardWhiteShort to
  // BoardBlackLong. Syzygy tables hold no positions with castling rights.
  return std::all_of(board.begin() + BoardWhiteShort, board.begin() + BoardBlackLong + 1,
                     [](int8_t right) { return right == 0; });
}

bool TSyzygyTablebase::TryProbeWDL(const TBoard& board, int sideToMove, int& wdl) const {
  // Set before any exit, so a failed probe leaves a draw in wdl.
  wdl = WdlDraw;
  if (!CanProbe(board)) return false;
  const TProbeBitboards b = BitboardsOf(board);
  const uint32_t result = FProbeWDL(b.White, b.Black, b.Kings, b.Queens, b.Rooks, b.Bishops, b.Knights, b.Pawns,
                                    EnPassantOf(board, sideToMove), sideToMove > 0 ? 1 : 0);
  // The library answers 0 to 4, shifted to -2 to 2; anything larger counts as a failed probe.
  if (result > 4) return false;
  wdl = static_cast<int>(result) - 2;
  return true;
}

bool TSyzygyTablebase::TryProbeRootDTZ(const TBoard& board, int sideToMove, TSyzygyRootMoves& rootMoves, int& moveCount,
                                       int halfmoveClock) const {
  moveCount = 0;
  rootMoves.fill(TSyzygyRootMove{});
  if (!CanProbe(board) || FProbeRoot == nullptr) return false;
  const TProbeBitboards b = BitboardsOf(board);
  std::array<uint32_t, SyzygyMaxRootMoves> words;
  // Filled with the failure mark so that the decoding loop stops at the first entry the library
  // did not write.
  words.fill(FathomProbeFailed);
  // Clamped before the cast is used, as a negative clock would become a huge unsigned number.
  const uint32_t rule50 = static_cast<uint32_t>(std::clamp(halfmoveClock, 0, 100));
  const uint32_t result = FProbeRoot(b.White, b.Black, b.Kings, b.Queens, b.Rooks, b.Bishops, b.Knights, b.Pawns,
                                     rule50, EnPassantOf(board, sideToMove), sideToMove > 0 ? 1 : 0, words.data());
  if (result == FathomProbeFailed) return false;
  for (const uint32_t word : words) {
    if (word == FathomProbeFailed) break;
    // The word holds the result in bits 0 to 3, the target in 4 to 9, the origin in 10 to 15, the
    // promotion in 16 to 18 and DTZ from bit 20. For example, 12740 is a win from 12 to 28 with
    // DTZ 0.
    const uint32_t wdl = word & 15;
    if (wdl > 4) continue;
    const int from = static_cast<int>((word >> 10) & 63);
    const int to = static_cast<int>((word >> 4) & 63);
    const int promoted = PromotedKind(word);
    // The board is still the one before the move, so the origin square names the moving piece.
    const int kind = promoted != 0 ? promoted : std::abs(board[from]);
    TSyzygyRootMove& entry = rootMoves[moveCount++];
    entry.Move = TMove{static_cast<int8_t>(from), static_cast<int8_t>(to), static_cast<int8_t>(sideToMove * kind), 0};
    entry.WDL = static_cast<int32_t>(wdl) - 2;
    entry.DTZ = static_cast<int32_t>(word >> 20);
  }
  return true;
}

bool TSyzygyTablebase::FindDefaultPaths(std::string& dllPath, std::string& tablePath) {
  dllPath = FindNearExecutable(SyzygyLibraryName,
                               [](const fs::path& p, std::error_code& e) { return fs::is_regular_file(p, e); });
  tablePath = FindNearExecutable(SyzygyTableFolderName,
                                 [](const fs::path& p, std::error_code& e) { return fs::is_directory(p, e); });
  // A library without tables, or the reverse, is of no use, so one miss clears both paths.
  if (!dllPath.empty() && !tablePath.empty()) return true;
  dllPath.clear();
  tablePath.clear();
  return false;
}

std::string SyzygyLoadReport(const TSyzygyTablebase& tables) {
  // MaxPieces waits for a background load, so asking for the report blocks until the tables are
  // open.
  if (tables.MaxPieces() == 0) return "Syzygy tablebases unavailable; search will be used.";
  return fmt::format("Syzygy tablebases loaded: up to {} pieces from {}", tables.MaxPieces(), tables.TablePath());
}

int WdlToScore(int wdl, int ply) {
  switch (wdl) {
    // The ply makes nearer wins score higher and later losses less bad: at ply 5 a win is 89995
    // and a loss -89995.
    case WdlWin: return TablebaseWinScore - ply;
    case WdlCursedWin: return 50;
    case WdlBlessedLoss: return -50;
    case WdlLoss: return ply - TablebaseWinScore;
    default: return 0;
  }
}

const char* WdlName(int wdl) {
  switch (wdl) {
    case WdlLoss: return "loss";
    case WdlBlessedLoss: return "blessed loss";
    case WdlDraw: return "draw";
    case WdlCursedWin: return "cursed win";
    case WdlWin: return "win";
    default: return "unknown";
  }
}

int MaterialBalanceUnits(const TBoard& board, int side) {
  static constexpr int Units[7] = {0, 1, 3, 3, 5, 9, 0};
  int balance = 0;
  for (int square = 0; square < 64; ++square) {
    const int piece = board[square];
    if (piece == 0 || piece < -King || piece > King) continue;
    // The product is positive for the side's own pieces. Rook and pawn against a knight give 5 + 1
    // - 3 = 3 for one side and -3 for the other.
    balance += piece * side > 0 ? Units[std::abs(piece)] : -Units[std::abs(piece)];
  }
  return std::clamp(balance, -30, 30);
}

bool TbConvertApplies(int convertSide, int side, int wdl) {
  if (convertSide == 0) return false;
  // The result is from the side to move's view, so a loss for the opponent is a win for
  // convertSide. Cursed wins do not count.
  return (side == convertSide && wdl == WdlWin) || (side == -convertSide && wdl == WdlLoss);
}
