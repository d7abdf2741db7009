#include "U_Startup.h"

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <new>
#include <string_view>

#include "U_CECP.h"
#include "U_CommandLine.h"
#include "U_Engine.h"
#include "U_EvalParams.h"
#include "U_NNUE.h"
#include "U_Platform.h"
#include "U_Precompute.h"
#include "U_TextHelpers.h"
#include "U_TimeControl.h"

namespace fs = std::filesystem;

std::string NnueLoadFailure;

namespace {

constexpr std::string_view DefaultNetworkName = "vessick.nnue";

// The value of "--name=value" or of "--name value" at index i; false when the
// argument is neither.
bool ReadValueSwitch(const std::vector<std::string>& arguments, size_t i, std::string_view name, std::string& value) {
  const std::string& argument = arguments[i];
  if (StartsWithTextAscii(argument, name) && argument.size() > name.size() && argument[name.size()] == '=') {
    value = argument.substr(name.size() + 1);
    return true;
  }
  if (SameTextAscii(argument, name) && i + 1 < arguments.size()) {
    value = arguments[i + 1];
    return true;
  }
  return false;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// The defaults stay in force when the file is missing or cannot be read.
void LoadEvalParamsIgnoringFailure(const std::string& fileName) {
  try {
    LoadEvalParams(fileName);
  } catch (const std::exception&) {}
}

std::string RejectionReason(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return "not found: " + path;
  if (fs::is_directory(status)) return path + " is a folder";
  if (!fs::is_regular_file(status)) return path + " is not a regular file";
  if (std::string mismatch = NnueDigestMismatch(path); !mismatch.empty()) return mismatch;
  const uintmax_t size = fs::file_size(path, error);
  return fmt::format("{} is {} bytes, which is no width this build reads ({})", fs::path(path).filename().string(),
                     error ? 0 : size, NnueNetSizesText());
}

// The engine lives to the end of the process. Over 100 KB of it is written as
// it is made: in a large page, where the kernel offers one, that faults in
// once instead of once for every 4 KB.
TEngine* MakeGlobalEngine() {
  constexpr size_t LargePage = size_t{2} << 20;
  constexpr size_t bytes = (sizeof(TEngine) + LargePage - 1) / LargePage * LargePage;
  void* memory = AllocLargePages(bytes);
  if (memory == nullptr) return new TEngine(false);
  return new (memory) TEngine(false);
}

}  // namespace

TStartupSwitches ReadStartupSwitches(const std::vector<std::string>& arguments) {
  TStartupSwitches switches;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string value;
    if (ReadValueSwitch(arguments, i, "--evalparams", value)) {
      switches.EvalParamsFile = value;
    } else if (ReadValueSwitch(arguments, i, "--nnue", value)) {
      switches.NnuePath = value;
      switches.NnueGiven = true;
    } else if (IsTraceSwitch(arguments[i])) {
      switches.Trace = true;
    }
  }
  return switches;
}

namespace {

// Relative paths are the executable's folder's from here on.
void EnterExecutableDir() {
  std::error_code ignored;
  fs::current_path(ExecutableDir(), ignored);
}

}  // namespace

void StartProgram(const std::vector<std::string>& arguments) {
  InitEngineUnits();
  InitTimeControl();
  EnterExecutableDir();
  StartupLoadEvalFiles(ReadStartupSwitches(arguments));
}

void RunConsoleEngine(const std::vector<std::string>& arguments) {
  try {
    SetStartupStage("RunCECPEngine");
    // The opening lines need only the clock; the chess units, the network,
    // the vector kernels, the engine and the input's thread wait until they
    // are answered. The network is checked without the kernels.
    InitTimeControl();
    EnterExecutableDir();
    std::unique_ptr<TCECPReader> input = OpenCECPInput();
    RunCECPEngine(arguments, input, [&arguments] {
      InitEngineUnits(TKernelOpening::Later);
      StartupLoadEvalFiles(ReadStartupSwitches(arguments));
      OpenNnueKernels();
      return MakeGlobalEngine();
    });
  } catch (const std::exception& e) {
    ReportStartupException(e);
    ExitProgram(1);
  }
}

void StartupLoadEvalFiles(const TStartupSwitches& switches) {
  if (!switches.EvalParamsFile.empty()) LoadEvalParamsIgnoringFailure(switches.EvalParamsFile);
  std::string path = switches.NnuePath;
  if (!switches.NnueGiven) {
    path = FindResourcePath(std::string(DefaultNetworkName));
    if (!Exists(path)) return;
  }
  path = WithoutEnclosingQuotes(path);
  if (LoadNnueNet(path)) {
    const std::string implausible = NnueImplausibility();
    if (implausible.empty()) {
      LoadedNnuePath = path;
      return;
    }
    UnloadNnueNet();
    NnueLoadFailure = fs::path(path).filename().string() + " does not evaluate like a chess network: " + implausible;
  } else {
    NnueLoadFailure = RejectionReason(path);
  }
  std::string line =
      fmt::format("# Vessick: failed to load NNUE \"{}\" - {} - continuing with the handcrafted evaluation.", path,
                  NnueLoadFailure);
  if (switches.NnueGiven && fs::path(path).is_relative()) line += " --nnue needs an absolute path.";
  WriteStdout(EscapedText(line) + "\n");
}

std::string StartupStatusMessage(int tablebaseMaxPieces) {
  if (!NnueLoadFailure.empty()) return "vessick.nnue rejected: " + NnueLoadFailure;
  const bool tablebases = tablebaseMaxPieces > 0;
  if (NnueNetLoaded) {
    if (!NnueUseKernels) return "NNUE vector kernels not loaded: searching several times slower.";
    return tablebases ? "" : "No endgame tablebases: endings are searched, not looked up.";
  }
  if (tablebases) return "No vessick.nnue found: playing several hundred Elo below strength.";
  return "No vessick.nnue and no endgame tablebases: playing well below strength.";
}
