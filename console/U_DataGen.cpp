#include "U_DataGen.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "U_CECP_Text.h"
#include "U_DataGenBook.h"
#include "U_Engine.h"
#include "U_FEN.h"
#include "U_Platform.h"

namespace {

constexpr int MaxGamePlies = 400;
// Positions this close to the opening are not sampled.
constexpr int OpeningPlies = 15;
constexpr int SampleScoreLimit = 2000;
// Searches beyond an adjudication score that end the game.
constexpr int AdjudicationStreak = 5;
constexpr int ProgressEvery = 100;

constexpr std::string_view WhiteWins = "1.0";
constexpr std::string_view BlackWins = "0.0";
constexpr std::string_view Drawn = "0.5";

// Word index clamped to low..high; the fallback when it is missing or no number.
int ClampedWord(const std::vector<std::string_view>& words, size_t index, int fallback, int low, int high) {
  if (index >= words.size()) return fallback;
  const std::optional<int> value = ParseInteger(words[index]);
  return value ? std::clamp(*value, low, high) : fallback;
}

std::vector<TMove> LegalMoves(TEngine& engine, int side) {
  const TBoard before = engine.CurrentBoard;
  const TListMoves moves = engine.GenMoves(before, side, 0, false);
  std::vector<TMove> legal;
  for (const TMove& move : moves) {
    if (move.From < 0) break;
    engine.MakeMove(move);
    if (engine.IsMoveLegal(side, move)) legal.push_back(move);
    engine.CurrentBoard = before;
  }
  return legal;
}

// A capture (en passant included) or a promotion on board.
bool ChangesMaterial(const TBoard& board, TMove move) {
  if (board[move.To] != Empty) return true;
  if (std::abs(board[move.From]) != Pawn) return false;
  return move.To == board[BoardEnPassant] || std::abs(move.Piece) != Pawn;
}

std::string_view Winner(int scoreWhite) { return scoreWhite > 0 ? WhiteWins : BlackWins; }

class TDatagenRun {
 public:
  TDatagenRun(TEngine& engine, const TDatagenArguments& arguments, const TConsoleAccess& console)
      : FEngine(engine), FArguments(arguments), FConsole(console), FRandom(arguments.Seed) {}

  void Run();

 private:
  // The result of game, or nullopt when nothing of it is written.
  std::optional<std::string_view> PlayGame(int game);
  // Sets up the opening; False when it does not parse.
  bool SetUpOpening(int game, int& randomPlies);
  // Plays move for FSide; True when the game is now drawn by repetition or
  // the fifty-move rule.
  bool PlayMove(TMove move);
  // The streak of scores beyond the adjudication limit; a winner once it is
  // long enough.
  std::optional<std::string_view> Adjudicated(int scoreWhite);
  std::optional<std::string_view> NoMoveResult(int game, int ply, bool inCheck);
  void WriteGame(std::string_view result);
  void ReportProgress(int game) const;
  int64_t ElapsedMs() const { return std::max<int64_t>(NowMs() - FStartMs, 1); }

  TEngine& FEngine;
  const TDatagenArguments& FArguments;
  const TConsoleAccess& FConsole;
  TXorShift64 FRandom;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> FOut{nullptr, &std::fclose};
  std::vector<TDatagenSample> FSamples;
  int FSide = White;
  int FStreak = 0;  // positive for White's searches, negative for Black's
  int FGames = 0;
  int64_t FPositions = 0;
  int FDiscarded = 0;
  int64_t FStartMs = 0;
};

void TDatagenRun::Run() {
  FOut.reset(std::fopen(FArguments.OutFile.c_str(), "ab"));
  if (!FOut) {
    throw std::runtime_error(fmt::format("Cannot open file \"{}\". {}", FArguments.OutFile, std::strerror(errno)));
  }
  FSamples.reserve(MaxGamePlies);
  FStartMs = NowMs();
  for (int game = 1; game <= FArguments.Games; ++game) {
    const std::optional<std::string_view> result = PlayGame(game);
    if (!result) continue;
    WriteGame(*result);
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

std::optional<std::string_view> TDatagenRun::PlayGame(int game) {
  int randomPlies = 0;
  if (!SetUpOpening(game, randomPlies)) return std::nullopt;
  FEngine.ClearHash();
  FSamples.clear();
  FStreak = 0;
  for (int i = 0; i < randomPlies; ++i) {
    const std::vector<TMove> legal = LegalMoves(FEngine, FSide);
    if (legal.empty()) return std::nullopt;
    PlayMove(legal[FRandom.Below(legal.size())]);
  }
  for (int ply = 1; ply <= MaxGamePlies; ++ply) {
    const bool inCheck = FEngine.IsCheck(FSide);
    int score = 0;
    const TMove move = FEngine.SearchFixedDepthForTest(FSide, FArguments.Depth, score);
    if (move.IsNone()) return NoMoveResult(game, ply, inCheck);
    const int scoreWhite = FSide == White ? score : -score;
    if (ply == 1 && std::abs(scoreWhite) > FArguments.Window) return std::nullopt;
    if (std::abs(score) >= DecisiveScore) return Winner(scoreWhite);
    if (const std::optional<std::string_view> winner = Adjudicated(scoreWhite)) return winner;
    if (!inCheck && !ChangesMaterial(FEngine.CurrentBoard, move) && std::abs(scoreWhite) <= SampleScoreLimit &&
        randomPlies + ply > OpeningPlies) {
      FSamples.push_back({FEngine.CurrentBoard, static_cast<int8_t>(FSide), scoreWhite, randomPlies + ply});
    }
    if (PlayMove(move)) return Drawn;
  }
  return Drawn;
}

bool TDatagenRun::SetUpOpening(int game, int& randomPlies) {
  const std::vector<std::string>* openings = DatagenBookOpenings.get();
  if (openings == nullptr || openings->empty()) {
    FConsole.SetUpPosition(std::string(StartPositionFEN));
    randomPlies = game % 2 == 1 ? 9 : 8;
  } else {
    if (!FConsole.SetUpPosition((*openings)[FRandom.Below(openings->size())])) return false;
    randomPlies = static_cast<int>(FRandom.Below(3));
  }
  FSide = FEngine.Player;
  return true;
}

bool TDatagenRun::PlayMove(TMove move) {
  FEngine.MakeMove(move);
  FSide = -FSide;
  FEngine.Player = FSide;
  const bool threefold = FEngine.RecordCurrentPosition(FSide);
  return threefold || FEngine.HalfmoveClock() > 99;
}

std::optional<std::string_view> TDatagenRun::Adjudicated(int scoreWhite) {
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

std::optional<std::string_view> TDatagenRun::NoMoveResult(int game, int ply, bool inCheck) {
  const size_t legal = LegalMoves(FEngine, FSide).size();
  if (legal == 0) {
    if (!inCheck) return Drawn;
    return FSide == White ? BlackWins : WhiteWins;
  }
  FConsole.Reply(
      fmt::format("datagen ERROR game {} ply {}: search returned no move with {} legal moves available - "
                  "game discarded (fen {})",
                  game, ply, legal, BoardToFEN(FEngine.CurrentBoard, FSide, 1)));
  ++FDiscarded;
  return std::nullopt;
}

void TDatagenRun::WriteGame(std::string_view result) {
  for (const TDatagenSample& sample : FSamples) {
    const std::string line = DatagenSampleLine(sample, result) + "\n";
    std::fwrite(line.data(), 1, line.size(), FOut.get());
  }
  std::fflush(FOut.get());
  ++FGames;
  FPositions += static_cast<int64_t>(FSamples.size());
}

void TDatagenRun::ReportProgress(int game) const {
  FConsole.Reply(fmt::format("datagen {}/{} games {} positions {} pos/s", game, FArguments.Games, FPositions,
                             FPositions * 1000 / ElapsedMs()));
}

}  // namespace

std::optional<TDatagenArguments> ParseDatagenArguments(std::string_view args, uint64_t defaultSeed) {
  args = TrimControl(args);
  TDatagenArguments parsed;
  std::string_view rest;
  if (args.starts_with('"')) {
    const size_t close = args.find('"', 1);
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
  parsed.Depth = ClampedWord(words, 1, parsed.Depth, 1, 20);
  const std::optional<int64_t> seed = words.size() > 2 ? ParseInteger64(words[2]) : std::nullopt;
  parsed.Seed = seed ? static_cast<uint64_t>(*seed) : defaultSeed;
  parsed.Window = ClampedWord(words, 3, parsed.Window, 1, 100000);
  parsed.Adjudicate = ClampedWord(words, 4, parsed.Adjudicate, 0, 100000);
  return parsed;
}

uint64_t DefaultDatagenSeed() {
  return (static_cast<uint64_t>(static_cast<uint32_t>(CurrentProcessId())) << 32) | NowMs32();
}

std::string DatagenSampleLine(const TDatagenSample& sample, std::string_view result) {
  return fmt::format("{} | {} | {} | {}", BoardToFEN(sample.Board, sample.SideToMove, 1), sample.ScoreWhite, result,
                     sample.Ply);
}

void RunDatagen(TEngine& engine, const TDatagenArguments& arguments, const TConsoleAccess& console) {
  TDatagenRun(engine, arguments, console).Run();
}
