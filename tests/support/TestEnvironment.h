// Test-process set-up shared by every test executable.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Points HOME at a fresh temporary folder so that no test touches the real
// home folder; answers that folder.
std::string PrepareTestHome();

// A fresh empty folder below the test home.
std::string MakeTempFolder(const std::string& stem);

// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The folder of the running test executable, wherever the build folder was
// copied to.
std::string TestExecutableFolder();

// The names of the folder's entries, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// The id of a process that has ended (a child that exited at once).
int EndedProcessId();

// Writes each named file into the folder, runs Save, and answers the names
// whose presence afterwards is not what their flag (True: left) says.
std::vector<std::string> FilesMisjudgedBySave(const std::string& folder,
                                              const std::vector<std::pair<std::string, bool>>& files,
                                              const std::function<void()>& save);
