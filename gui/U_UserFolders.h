// Where the window writes files of its own and where its save dialogs start.
// The program's folder is used while files can be made there; an installed
// program's folder cannot be written, and then the user's settings folder in
// the home folder (where the help page goes too) takes its place.
#pragma once

#include <string>

// True when a file can be made in the folder or, while it does not exist, in
// its nearest existing parent folder; found by making and removing one.
bool CanWriteIn(const std::string& folder);

// The engine matches' files: Beside (the "CuteChess Matches" folder found
// beside the program) when it can be written, else "CuteChess Matches" in the
// settings folder.
std::string MatchFilesFolder(const std::string& beside);
// The same for the folder the program finds beside itself.
std::string MatchFilesFolder();

// The name a save dialog proposes: as it is while the current folder, where
// the dialog starts, can be written; else in the settings folder.
std::string ProposedSavePath(const std::string& fileName);
// The folder an open dialog starts in: empty (the current folder) while that
// can be written, else the settings folder.
std::string OpenDialogFolder();
