// Whole text files: reading one with its encoding worked out, and writing one
// whole or not at all. Every failure comes back as a reason, never as an
// exception.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// A text file's bytes as UTF-8: by its byte-order mark (UTF-8, UTF-16 LE or
// BE), else as UTF-8 when they are valid UTF-8, else as Windows-1252.
std::string DecodeGameFile(const std::string& bytes);

// The file's bytes; False with the reason when it cannot be read.
bool ReadFileWhole(const std::string& fileName, std::string& bytes, std::string& error);
// Writes the bytes to the file whole or not at all: a temporary file in the
// same folder replaces it only once everything is on disk, and a failed
// write leaves the old file as it was and no temporary file behind. False
// with the reason otherwise.
bool WriteFileWhole(const std::string& fileName, const std::string& bytes, std::string& error);
// Creates the new file that WriteFileWhole writes to before it renames: beside
// the file, named with this process's id and a counter, so that no two
// writers share one (a name left by an earlier process of the same id is
// passed over). The descriptor, or -1 with errno set.
int CreateTemporaryFor(const std::string& fileName, int mode, std::string& temporaryName);
// Removes from the folder the temporary files (names as CreateTemporaryFor
// gives them) that a save into a file Ours accepts left behind because its
// process was killed. Temporaries of running processes, this one included,
// and every other file stay; failures are ignored.
void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view fileName)>& ours);
// A UTF-8 byte-order mark, then the text.
inline std::string WithByteOrderMark(const std::string& text) { return "\xEF\xBB\xBF" + text; }
