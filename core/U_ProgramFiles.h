// Where the program's own files are, shared by the console engine and the
// windows: the search for its resource files, the Documents folder with the
// optional trace log, and the network that start-up loaded.
#pragma once

#include <string>
#include <string_view>

// Full path of the network loaded at start-up; empty when none.
extern std::string LoadedNnuePath;

// Where one of the program's resource files or folders is: "../Resources"
// beside the executable's folder first, then the executable's folder and up
// to three folders above it. Without a match, the name in the executable's
// folder.
std::string FindResourcePath(const std::string& name);

// "-trace" or "--trace", in any letter case.
bool IsTraceSwitch(std::string_view argument);

// Appends "hh:nn:ss.zzz Msg" to "trace.log" in the Documents folder when the
// trace switch is on. A log that cannot be written is skipped silently.
void TraceLog(const std::string& msg);

std::string DocumentsFilePath(const std::string& fileName);
