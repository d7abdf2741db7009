/*
 * Unpacks the help page and its pictures from the program's resources into a Help folder under the
 * settings folder, then starts a program on the page. OpenHelp runs WriteHelpFiles first, so the
 * files are written again on each call. Failures come back as false with a text in error, while
 * the exit code of an opener that did start goes through HelpOpenerFailure.
 */
#include <QFile>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

#include "U_ReviewEntries.h"
#include "U_Settings.h"
#include "U_WelcomeTour.h"

namespace fs = std::filesystem;

namespace {

struct THelpFile {
  const char* Resource;
  const char* FileName;
};

constexpr THelpFile HelpFiles[] = {
    {"HELP_PAGE", "index.html"},       {"HELP_CREST", "crest.jpg"},       {"HELP_MAIN", "main.jpg"},
    {"HELP_NEWGAME", "newgame.jpg"},   {"HELP_FOCUS", "focus.jpg"},       {"HELP_REVIEW", "review.jpg"},
    {"HELP_ANALYSIS", "analysis.jpg"}, {"HELP_TUTORIAL", "tutorial.jpg"}, {"HELP_PANEL", "panel.jpg"},
    {"HELP_BOARDS", "boards.jpg"},
};

}  // namespace

bool WriteHelpFiles(std::string& folder, std::string& error) {
  folder = (fs::path(SettingsFolder()) / "Help").string();
  std::error_code code;
  fs::create_directories(folder, code);
  // The code is tested, not the return value, because create_directories also returns false when
  // the folder already exists.
  if (code) {
    error = "cannot make the folder " + folder + ": " + code.message();
    return false;
  }
  for (const THelpFile& file : HelpFiles) {
    QFile resource(QStringLiteral(":/") + QString::fromLatin1(file.Resource));
    if (!resource.open(QIODevice::ReadOnly)) {
      error = std::string("the program carries no ") + file.FileName;
      return false;
    }
    const QByteArray bytes = resource.readAll();
    const std::string path = (fs::path(folder) / file.FileName).string();
    std::string reason;
    if (!WriteFileWhole(path, bytes.toStdString(), reason)) {
      error = "cannot write " + path + ": " + reason;
      return false;
    }
  }
  return true;
}

bool OpenHelp(std::string& error, TProcessHandle& opener, std::string& page, const std::string& program) {
  // Cleared before the first step that can fail, so a false return from the writing or the lookup
  // leaves no stale handle.
  opener = 0;
  std::string folder;
  if (!WriteHelpFiles(folder, error)) return false;
  // A bare name is looked up in the search path and comes back empty when not found; a name with a
  // slash is taken as it is.
  const std::string path = program.find('/') == std::string::npos
                               ? QStandardPaths::findExecutable(QString::fromStdString(program)).toStdString()
                               : program;
  // Set before the lookup is judged, so both messages below can tell the user where the page lies.
  page = (fs::path(folder) / "index.html").string();
  if (path.empty()) {
    error = program + " was not found; the page is " + page;
    return false;
  }
  int pid = 0;
  if (!SpawnProcess(path, {page}, {}, "/dev/null", pid, opener)) {
    error = path + " could not be started; the page is " + page;
    return false;
  }
  return true;
}

std::string HelpOpenerFailure(int exitCode, const std::string& page) {
  if (exitCode == 0) return {};
  return "The help could not be opened: the system found no program to show it (exit code " + std::to_string(exitCode) +
         ").\nThe help page was written to " + page + "; open it in a web browser.";
}
