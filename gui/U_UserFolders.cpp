/*
 * Chooses between the usual folder and the settings folder by actually creating a probe file,
 * which reflects permissions and read-only file systems alike. Nothing is cached, so each call
 * tests again.
 */
#include "U_UserFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "U_Settings.h"
#include "U_ProgramFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* MatchFolderName = "CuteChess Matches";

bool CurrentFolderWritable() {
  std::error_code code;
  return CanWriteIn(fs::current_path(code).string());
}

}  // namespace

bool CanWriteIn(const std::string& folder) {
  std::error_code code;
  fs::path existing = fs::absolute(folder, code);
  while (!existing.empty() && !fs::exists(existing, code)) {
    // The root is its own parent; without this test the climb would never end.
    if (existing == existing.parent_path()) return false;
    existing = existing.parent_path();
  }
  if (!fs::is_directory(existing, code)) return false;
  const std::string probe = (existing / (".vessick-write-test-" + std::to_string(getpid()))).string();
  // O_EXCL makes the open fail if the name already exists, so the unlink below removes only a file
  // made here. The process number keeps concurrent programs from colliding.
  const int file = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (file < 0) return false;
  close(file);
  unlink(probe.c_str());
  return true;
}

std::string MatchFilesFolder(const std::string& beside) {
  if (CanWriteIn(beside)) return beside;
  return (fs::path(SettingsFolder()) / MatchFolderName).string();
}

std::string MatchFilesFolder() { return MatchFilesFolder(FindResourcePath(MatchFolderName)); }

std::string ProposedSavePath(const std::string& fileName) {
  if (CurrentFolderWritable()) return fileName;
  return (fs::path(SettingsFolder()) / fileName).string();
}

std::string OpenDialogFolder() { return CurrentFolderWritable() ? std::string() : SettingsFolder(); }
