#include <QFile>
#include <QProcess>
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

bool OpenHelp(std::string& error, const std::string& opener) {
  std::string folder;
  if (!WriteHelpFiles(folder, error)) return false;
  const QString program = opener.find('/') == std::string::npos
                              ? QStandardPaths::findExecutable(QString::fromStdString(opener))
                              : QString::fromStdString(opener);
  if (program.isEmpty()) {
    error = opener + " was not found; the page is " + folder + "/index.html";
    return false;
  }
  const QString page = QString::fromStdString((fs::path(folder) / "index.html").string());
  if (!QProcess::startDetached(program, {page})) {
    error = program.toStdString() + " could not be started; the page is " + page.toStdString();
    return false;
  }
  return true;
}
