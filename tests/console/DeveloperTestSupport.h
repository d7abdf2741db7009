// Files and a stand-in console for the developer command tests.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "NnueTestNetwork.h"
#include "TestEnvironment.h"
#include "U_ConsoleAccess.h"
#include "U_Engine.h"
#include "U_EngineRequest.h"
#include "U_FEN.h"

// Writes text to name in a fresh folder; answers the absolute path.
inline std::string WriteTempFile(const std::string& name, const std::string& text) {
  const std::string path = MakeTempFolder("dev") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A network that evaluates like a chess network (as "nnue" requires) and
// whose output weights the vector kernels can run.
inline std::string SyntheticNetworkFile() { return SaveNetwork(MaterialNetwork(256)); }

// The console's part for a command run directly on an engine: replies are
// collected, positions set up from their FEN with a new game history.
struct TDirectConsole {
  std::vector<std::string> Replies;

  TConsoleAccess Access(TEngine& engine) {
    return {[this](std::string_view line) { Replies.emplace_back(line); },
            [&engine](const std::string& fen) {
              TBoard board{};
              int side = White;
              if (!ParseFEN(fen, board, side)) return false;
              LoadEngineGame(engine, {board}, side);
              return true;
            }};
  }
};
