/*
 * Plays the engine against itself and appends sampled positions, each with its search score and
 * the game's result, to a file. Run goes through the game numbers still missing from the file;
 * PlayGame sets up a random opening, searches and plays move by move and collects samples in
 * memory, and WriteGame packs them once the result is known. Each game reseeds the random
 * generator and clears the engine's hash and killers, so games do not lean on one another. The
 * engine's own board carries the game, and FSide and FPlies must be kept in step with it through
 * PlayMove.
 */
#include "U_DataGen.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "U_DataGenBook.h"
#include "U_Engine.h"
#include "U_EngineRequest.h"
#include "U_FEN.h"
#include "U_Openings.h"
#include "U_Platform.h"
#include "U_SelfPlayRecord.h"
#include "U_TextHelpers.h"

namespace {

// Counts searched moves only, after the opening and its random plies; a game that reaches the
// limit is a draw.
constexpr int MaxGamePlies = 400;
// Positions this close to the opening are not sampled.
constexpr int OpeningPlies = 15;
constexpr int SampleScoreLimit = 2000;
// Searches beyond an adjudication score that end the game.
constexpr int AdjudicationStreak = 5;
constexpr int ProgressEvery = 100;
// The search of a move goes as deep as its node budget allows.
constexpr int UnlimitedDepth = 63;
// Random plies after an opening-table line: at least the first, fewer than
// the first and the range.
constexpr int TableRandomPlies = 2;
constexpr int TableRandomPlyRange = 5;
// Random plies after a listed position.
constexpr int ListRandomPlyRange = 3;
// The largest number that fits in 28 bits, 268435455; Run plays no game beyond it.
constexpr uint32_t MaxGame = (1u << 28) - 1;

// The move lists of the opening table, in its order.
const std::vector<std::string>& TableLines() {
  // Built on the first call and kept, so the text is split only once.
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> found;
    const std::string_view text = EcoOpeningsResource();
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      if (line.ends_with('\r')) line.remove_suffix(1);
      const size_t tab = line.find('\t');
      // What stands before the first tab is dropped; a line without a tab, or with nothing after
      // it, is skipped.
      if (tab != std::string_view::npos && tab + 1 < line.size()) found.emplace_back(line.substr(tab + 1));
      start = end + 1;
    }
    return found;
  }();
  return lines;
}

// Word index clamped to low..high; the fallback when it is missing or no number.
int ClampedWord(const std::vector<std::string_view>& words, size_t index, int fallback, int low, int high) {
  // A number out of range is pulled to the nearest limit and not refused: a node count of 0
  // becomes 1.
  if (index >= words.size()) return fallback;
  const std::optional<int> value = ParseInteger(words[index]);
  return value ? std::clamp(*value, low, high) : fallback;
}

// Filters the engine's generated moves down to the legal ones. An empty result means mate or
// stalemate.
std::vector<TMove> LegalMoves(TEngine& engine, int side) {
  const TBoard before = engine.CurrentBoard;
  const TListMoves moves = engine.GenMoves(before, side, 0, false);
  std::vector<TMove> legal;
  for (const TMove& move : moves) {
    // A negative From marks the end of the filled part of the list.
    if (move.From < 0) break;
    if (IsEngineMoveLegal(engine, before, side, move)) legal.push_back(move);
  }
  return legal;
}

// A capture (en passant included) or a promotion on board.
bool ChangesMaterial(const TBoard& board, TMove move) {
  if (board[move.To] != Empty) return true;
  if (std::abs(board[move.From]) != Pawn) return false;
  // An en passant capture lands on an empty square, so it needs its own test; a pawn move whose
  // Piece is no longer a pawn is a promotion.
  return move.To == board[BoardEnPassant] || std::abs(move.Piece) != Pawn;
}

// Zero would count as a win for Black, so it is called only once a score or streak has passed its
// limit.
TGameResult Winner(int scoreWhite) { return scoreWhite > 0 ? TGameResult::WhiteWins : TGameResult::BlackWins; }

// The generator of a game's opening: the same seed and game give the same
// opening, whichever games were played before.
TXorShift64 DatagenGameRandom(uint64_t seed, uint32_t game) {
  // One step of splitmix64 over seed and game, so neighbouring games start far apart.
  uint64_t z = seed + 0x9E3779B97F4A7C15ULL * (uint64_t{game} + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return TXorShift64(z ^ (z >> 31));
}

// Holds the state of one run. The engine, arguments and console are kept by reference and must
// outlive it.
class TDatagenRun {
 public:
  TDatagenRun(TEngine& engine, const TDatagenArguments& arguments, const TConsoleAccess& console)
      : FEngine(engine), FArguments(arguments), FConsole(console), FRandom(arguments.Seed) {}

  void Run();

 private:
  // The result of game, or nullopt when nothing of it is written.
  std::optional<TGameResult> PlayGame(uint32_t game);
  // Sets up the opening; False when it does not parse.
  bool SetUpOpening(int& randomPlies);
  // Plays the table line's moves; False when one of them is not legal here.
  bool PlayTableLine(const std::string& line);
  // Plays move for FSide; True when the game is now drawn by repetition or
  // the fifty-move rule.
  bool PlayMove(TMove move);
  // The streak of scores beyond the adjudication limit; a winner once it is
  // long enough.
  std::optional<TGameResult> Adjudicated(int scoreWhite);
  std::optional<TGameResult> NoMoveResult(uint32_t game, int ply, bool inCheck);
  void WriteGame(uint32_t game, TGameResult result);
  void ReportProgress(uint32_t game) const;
  // At least 1, because ReportProgress divides by it.
  int64_t ElapsedMs() const { return std::max<int64_t>(NowMs() - FStartMs, 1); }

  TEngine& FEngine;
  const TDatagenArguments& FArguments;
  const TConsoleAccess& FConsole;
  TXorShift64 FRandom;
  // Closes the file on every way out, an exception included.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> FOut{nullptr, &std::fclose};
  std::vector<TSelfPlayRecord> FSamples;
  int FSide = White;
  int FPlies = 0;   // played since the opening position was set up
  int FStreak = 0;  // positive for White's searches, negative for Black's
  // Games with a result, even those that gave no sample.
  int FGames = 0;
  int64_t FPositions = 0;
  // Counts only searches that failed to give a move, not openings that were turned down.
  int FDiscarded = 0;
  int64_t FStartMs = 0;
};

void TDatagenRun::Run() {
  // Append mode keeps earlier games and puts each write at the end of the file as it then is, also
  // after the trimming below.
  FOut.reset(std::fopen(FArguments.OutFile.c_str(), "ab"));
  if (!FOut) {
    throw std::runtime_error(fmt::format("Cannot open file \"{}\". {}", FArguments.OutFile, std::strerror(errno)));
  }
  const uint32_t done = TrimToWholeGames(FArguments.OutFile);
  if (done > 0) FConsole.Reply(fmt::format("datagen goes on after game {}", done));
  // Gives the engine its former node limit back however Run ends.
  struct TNodeLimitGuard {
    TEngine& Engine;
    int64_t Saved;
    ~TNodeLimitGuard() { Engine.SetSearchNodeLimit(Saved); }
  } guard{FEngine, FEngine.SearchNodeLimit()};
  FEngine.SetSearchNodeLimit(FArguments.Nodes);
  FSamples.reserve(MaxGamePlies);
  FStartMs = NowMs();
  // Games is the number of the last game, not how many to add: with 40 in the file and Games at
  // 100, games 41 to 100 are played.
  const auto last = static_cast<uint32_t>(std::min<int64_t>(FArguments.Games, MaxGame));
  for (uint32_t game = done + 1; game <= last; ++game) {
    const std::optional<TGameResult> result = PlayGame(game);
    // A game without a result leaves its number unused, and no other opening is tried in its
    // place.
    if (!result) continue;
    WriteGame(game, *result);
    if (game % ProgressEvery == 0) ReportProgress(game);
  }
  FOut.reset();
  FConsole.Reply(fmt::format("datagen done games {} positions {} discarded {} time {} s", FGames, FPositions,
                             FDiscarded, (NowMs() - FStartMs) / 1000));
  if (FDiscarded > 0) {
    FConsole.Reply(
        fmt::format("datagen WARNING {} game(s) discarded on a search that returned no move while legal "
                    "moves existed - the data is short, not wrong, but find out why",
                    FDiscarded));
  }
}

std::optional<TGameResult> TDatagenRun::PlayGame(uint32_t game) {
  // Must come before SetUpOpening, which already draws from the generator.
  FRandom = DatagenGameRandom(FArguments.Seed, game);
  int randomPlies = 0;
  if (!SetUpOpening(randomPlies)) return std::nullopt;
  FEngine.ClearHash();
  FEngine.ClearKillers();
  FSamples.clear();
  FStreak = 0;
  for (int i = 0; i < randomPlies; ++i) {
    const std::vector<TMove> legal = LegalMoves(FEngine, FSide);
    // The random moves ran into mate or stalemate, so there is nothing to search.
    if (legal.empty()) return std::nullopt;
    PlayMove(legal[FRandom.Below(legal.size())]);
  }
  for (int ply = 1; ply <= MaxGamePlies; ++ply) {
    const bool inCheck = FEngine.IsCheck(FSide);
    int score = 0;
    const TMove move = FEngine.SearchFixedDepthForTest(FSide, UnlimitedDepth, score);
    if (move.IsNone()) return NoMoveResult(game, ply, inCheck);
    // The search scores from the side to move: +120 for Black is -120 for White.
    const int scoreWhite = FSide == White ? score : -score;
    // Only the first search is held to the window; it drops openings that already favour one side
    // too much.
    if (ply == 1 && std::abs(scoreWhite) > FArguments.Window) return std::nullopt;
    // Returns before sampling, so a position with a decisive score is not recorded.
    if (std::abs(score) >= DecisiveScore) return Winner(scoreWhite);
    if (const std::optional<TGameResult> winner = Adjudicated(scoreWhite)) return winner;
    // Only quiet positions are kept: not in check, no capture or promotion as the best move, and a
    // moderate score. FPlies includes the opening's moves, so the first sample can come after 16
    // plies.
    if (!inCheck && !ChangesMaterial(FEngine.CurrentBoard, move) && std::abs(scoreWhite) <= SampleScoreLimit &&
        FPlies > OpeningPlies) {
      TSelfPlayRecord& sample = FSamples.emplace_back();
      std::copy_n(FEngine.CurrentBoard.begin(), 64, sample.Board.begin());
      sample.SideToMove = static_cast<int8_t>(FSide);
      sample.ScoreWhite = static_cast<int16_t>(scoreWhite);
      sample.Ply = static_cast<uint16_t>(FPlies);
    }
    if (PlayMove(move)) return TGameResult::Drawn;
  }
  return TGameResult::Drawn;
}

bool TDatagenRun::SetUpOpening(int& randomPlies) {
  // Reset before the table line is played, since its moves count as plies; a listed position
  // starts at zero.
  FPlies = 0;
  const std::vector<std::string>* openings = DatagenBookOpenings.get();
  if (openings == nullptr || openings->empty()) {
    FConsole.SetUpPosition(std::string(StartPositionFEN));
    FSide = FEngine.Player;
    const std::vector<std::string>& lines = TableLines();
    if (!PlayTableLine(lines[FRandom.Below(lines.size())])) return false;
    // 2 plus 0 to 4 gives 2 to 6 random plies.
    randomPlies = TableRandomPlies + static_cast<int>(FRandom.Below(TableRandomPlyRange));
    return true;
  }
  if (!FConsole.SetUpPosition((*openings)[FRandom.Below(openings->size())])) return false;
  FSide = FEngine.Player;
  randomPlies = static_cast<int>(FRandom.Below(ListRandomPlyRange));
  return true;
}

bool TDatagenRun::PlayTableLine(const std::string& line) {
  for (const std::string_view text : BlankSeparatedWords(line)) {
    const std::vector<TMove> legal = LegalMoves(FEngine, FSide);
    const auto found = std::find_if(legal.begin(), legal.end(), [&](TMove move) {
      // The piece must also be the one that moves, so a promotion does not match and a line
      // holding one is given up.
      return TEngine::MoveToText(move) == text && std::abs(move.Piece) == std::abs(FEngine.CurrentBoard[move.From]);
    });
    if (found == legal.end()) return false;
    PlayMove(*found);
  }
  return true;
}

bool TDatagenRun::PlayMove(TMove move) {
  const bool threefold = PlayEngineMove(FEngine, move, FSide);
  ++FPlies;
  FSide = -FSide;
  // More than 99 half-moves without a capture or pawn move is fifty moves by each side.
  return threefold || FEngine.HalfmoveClock() > 99;
}

// The streak runs over both sides' searches, as scores are seen from White. With a limit of 1000,
// six scores of 1200 in a row give White the win, five do not; a score of -1200 after them
// restarts the streak at -1. A limit of 0 turns adjudication off.
std::optional<TGameResult> TDatagenRun::Adjudicated(int scoreWhite) {
  const int limit = FArguments.Adjudicate;
  if (limit < 1) return std::nullopt;
  if (scoreWhite >= limit) {
    FStreak = FStreak > 0 ? FStreak + 1 : 1;
  } else if (scoreWhite <= -limit) {
    FStreak = FStreak < 0 ? FStreak - 1 : -1;
  } else {
    FStreak = 0;
  }
  if (std::abs(FStreak) <= AdjudicationStreak) return std::nullopt;
  return Winner(FStreak);
}

// Without legal moves it is mate when in check and stalemate otherwise. A search that gave no move
// although some exist proves no result, so the game is reported and dropped.
std::optional<TGameResult> TDatagenRun::NoMoveResult(uint32_t game, int ply, bool inCheck) {
  const size_t legal = LegalMoves(FEngine, FSide).size();
  if (legal == 0) {
    if (!inCheck) return TGameResult::Drawn;
    return FSide == White ? TGameResult::BlackWins : TGameResult::WhiteWins;
  }
  FConsole.Reply(
      fmt::format("datagen ERROR game {} ply {}: search returned no move with {} legal moves available - "
                  "game discarded (fen {})",
                  game, ply, legal, BoardToFEN(FEngine.CurrentBoard, FSide, 1)));
  ++FDiscarded;
  return std::nullopt;
}

void TDatagenRun::WriteGame(uint32_t game, TGameResult result) {
  std::vector<uint8_t> bytes;
  bytes.reserve(FSamples.size() * SelfPlayRecordSize);
  for (TSelfPlayRecord& sample : FSamples) {
    sample.Result = result;
    sample.Game = game;
    // Compares addresses, so the loop must go over references and not copies.
    sample.LastOfGame = &sample == &FSamples.back();
    const TSelfPlayBytes packed = PackSelfPlayRecord(sample);
    bytes.insert(bytes.end(), packed.begin(), packed.end());
  }
  // A game adjudicated before its first sample has no bytes to write.
  if (!bytes.empty()) {
    std::fwrite(bytes.data(), 1, bytes.size(), FOut.get());
    // Flushed after each game, so finished games do not wait in the buffer while the next is
    // played.
    std::fflush(FOut.get());
  }
  ++FGames;
  FPositions += static_cast<int64_t>(FSamples.size());
}

void TDatagenRun::ReportProgress(uint32_t game) const {
  FConsole.Reply(fmt::format("datagen {}/{} games {} positions {} pos/s", game, FArguments.Games, FPositions,
                             FPositions * 1000 / ElapsedMs()));
}

}  // namespace

// Reads the file name, the game count and then the optional nodes, seed, window and adjudication
// score by position. A name with blanks must be quoted, as in "my games.bin" 500 20000 7. Without
// a name or a count of at least 1 there is no result; other missing or unreadable words take their
// defaults.
std::optional<TDatagenArguments> ParseDatagenArguments(std::string_view args, uint64_t defaultSeed) {
  args = TrimControl(args);
  TDatagenArguments parsed;
  std::string_view rest;
  if (args.starts_with('"')) {
    const size_t close = args.find('"', 1);
    // The text starts at 1, after the opening quote, so its length is close - 1. Without a closing
    // quote everything is taken as the name, and the missing count then refuses the arguments.
    parsed.OutFile = args.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    rest = close == std::string_view::npos ? std::string_view() : args.substr(close + 1);
  } else {
    const size_t blank = args.find(' ');
    parsed.OutFile = args.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : args.substr(blank + 1);
  }
  const std::vector<std::string_view> words = BlankSeparatedWords(rest);
  const std::optional<int> games = words.empty() ? std::nullopt : ParseInteger(words[0]);
  if (parsed.OutFile.empty() || !games || *games < 1) return std::nullopt;
  parsed.Games = *games;
  parsed.Nodes = ClampedWord(words, 1, parsed.Nodes, 1, 100000000);
  const std::optional<int64_t> seed = words.size() > 2 ? ParseInteger64(words[2]) : std::nullopt;
  // A negative seed is accepted and wraps round to a large unsigned value.
  parsed.Seed = seed ? static_cast<uint64_t>(*seed) : defaultSeed;
  parsed.Window = ClampedWord(words, 3, parsed.Window, 1, 100000);
  parsed.Adjudicate = ClampedWord(words, 4, parsed.Adjudicate, 0, 100000);
  return parsed;
}

uint64_t DefaultDatagenSeed() {
  // The process id fills the high 32 bits and the millisecond clock the low ones. Going through
  // uint32_t first keeps a signed id from spreading its sign.
  return (static_cast<uint64_t>(static_cast<uint32_t>(CurrentProcessId())) << 32) | NowMs32();
}

void RunDatagen(TEngine& engine, const TDatagenArguments& arguments, const TConsoleAccess& console) {
  TDatagenRun(engine, arguments, console).Run();
}
