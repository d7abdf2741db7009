// Files for the developer command tests.
#pragma once

#include <fstream>
#include <string>

#include "NnueTestNetwork.h"
#include "TestEnvironment.h"

// Writes text to name in a fresh folder; answers the absolute path.
inline std::string WriteTempFile(const std::string& name, const std::string& text) {
  const std::string path = MakeTempFolder("dev") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A network whose output weights the vector kernels can run.
inline std::string SyntheticNetworkFile() { return SaveNetwork(RandomNetwork(256, 7, 100)); }
