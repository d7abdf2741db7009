// Test-process set-up shared by every test executable.
#pragma once

#include <string>

// Points HOME at a fresh temporary folder so that no test touches the real
// home folder; answers that folder.
std::string PrepareTestHome();

// A fresh empty folder below the test home.
std::string MakeTempFolder(const std::string& stem);

// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
