// The developer commands: evaluation and network inspection, the network and
// its kernels, the evaluation weights, tuning and self-play data.
#include <fmt/format.h>

#include <optional>
#include <string_view>
#include <vector>

#include "U_BenchCommand.h"
#include "U_CECP.h"
#include "U_DataGen.h"
#include "U_DataGenBook.h"
#include "U_Engine.h"
#include "U_EvalParams.h"
#include "U_NNUE.h"
#include "U_TextHelpers.h"
#include "U_Tune.h"

// Gives the long-running commands a way to send lines and to set up positions through this
// controller. Both functions capture it by pointer, so the console must not outlive it.
TConsoleAccess TCECPController::DeveloperConsole() {
  return {[this](std::string_view line) { SendLine(line); },
          [this](const std::string& fen) { return SetBoardFromFEN(fen); }};
}

void TCECPController::CommandEval(const std::string&) {
  TEngine& engine = *GlobalEngine;
  const int score = engine.Evaluate(FSideToMove);
  SendLine(fmt::format("eval {} | {}", score, engine.EvaluateBreakdown(FSideToMove)));
}

void TCECPController::CommandNnue(const std::string& args) {
  if (args.empty()) {
    SendLine(std::string("nnue ") + BoolText(NnueNetLoaded));
  } else {
    // Checked as the network found at start-up is.
    const bool loaded = LoadNnueNet(WithoutEnclosingQuotes(args)) && NnueImplausibility().empty();
    // Runs after a failed load as well as after an implausible network, so an error leaves no
    // network in use, not even the one loaded before.
    if (!loaded) UnloadNnueNet();
    SendLine((loaded ? "nnue loaded " : "nnue error ") + args);
  }
}

void TCECPController::CommandNnueSimd(const std::string& args) {
  // Without an argument the setting is only reported; a word other than "on" turns the kernels
  // off.
  if (!args.empty()) SetNnueUseKernels(args == "on");
  SendLine(fmt::format("nnuesimd {} kernels={}", BoolText(NnueUseKernels), NnueKernelName));
}

void TCECPController::CommandNnueVerify(const std::string& args) {
  // Here an empty argument also means off, so asking for the state changes it.
  GlobalEngine->SetNnueVerify(args == "on");
  SendLine(std::string("nnueverify ") + BoolText(GlobalEngine->NnueVerify()));
}

void TCECPController::CommandNnueEval(const std::string&) {
  if (!NnueNetLoaded) return SendLine("nnueeval error no net loaded");
  SendLine(fmt::format("nnueeval {}", NnueEvaluateBoard(GlobalEngine->CurrentBoard, FSideToMove)));
}

void TCECPController::CommandCutStats(const std::string&) {
  SendLine(
      fmt::format("cutstats cutoffs {} first {}", GlobalEngine->BetaCutoffCount, GlobalEngine->FirstMoveCutoffCount));
}

void TCECPController::CommandEvalParam(const std::string& args) {
  if (args.empty()) {
    // One write of the listing's lines, the last line feed the reply's own.
    const std::string listing = DumpEvalParams();
    return SendProgramText(std::string_view(listing).substr(0, listing.size() - 1));
  }
  const std::vector<std::string_view> words = BlankSeparatedWords(args);
  const std::optional<int> value = words.size() >= 2 ? ParseInteger(words[1]) : std::nullopt;
  // The value exists only if there were at least two words, so words[0] is not read from an empty
  // list.
  if (!value || !SetEvalParam(words[0], *value)) return SendLine("evalparam error");
  // Cached evaluations were computed with the old weights and would be mixed with new ones if they
  // stayed. A refused change returns earlier and keeps the caches.
  GlobalEngine->ClearEvaluationCaches();
  SendLine(fmt::format("evalparam {} = {}", words[0], words[1]));
}

void TCECPController::CommandEvalParams(const std::string& args) {
  if (!LoadEvalParams(args)) return SendLine("evalparams error " + args);
  GlobalEngine->ClearEvaluationCaches();
  SendLine("evalparams loaded " + args);
}

void TCECPController::CommandBench(const std::string& args) {
  RunBenchCommand(*GlobalEngine, args, DeveloperConsole());
  // The bench works on the live engine and may set up positions through the console, so a new game
  // brings board, sides and clock back into agreement.
  NewGame(true);
}

void TCECPController::CommandTune(const std::string& args) { RunTune(*GlobalEngine, args, DeveloperConsole()); }

void TCECPController::CommandDatagenBook(const std::string& args) { SendLine(RunDatagenBookCommand(args)); }

void TCECPController::CommandDatagen(const std::string& args) {
  const std::optional<TDatagenArguments> arguments = ParseDatagenArguments(args, DefaultDatagenSeed());
  // Arguments that do not parse are answered before anything runs, so the current game goes on;
  // only an actual run is followed by a new game.
  if (!arguments) return SendLine(DatagenUsage);
  RunDatagen(*GlobalEngine, *arguments, DeveloperConsole());
  NewGame(true);
}
