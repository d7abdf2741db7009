// Reading a whole text file as lines.
#pragma once

#include <string>
#include <vector>

// The lines of a text file without their line ends (LF or CR LF); a last line
// without a line end counts, a final line end adds no empty line. False when
// the file cannot be opened or read (a folder, no permission, a read error).
bool ReadTextLines(const std::string& fileName, std::vector<std::string>& lines);
