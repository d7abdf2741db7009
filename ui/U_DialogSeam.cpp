/*
 * Turns the seam's UTF-8 strings into Qt's and back, and passes each request on to the modal boxes
 * or the system's file dialogs. The integer helpers of the base class are built on the virtual
 * Input and Information alone, so a scripted seam gets the same parsing and error path as the real
 * one.
 */
#include "U_DialogSeam.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

bool TDialogSeam::ParseIntegerField(const std::string& text, int min, int max, const std::string& errorText,
                                    int& value) {
  if (TryParseInteger(Q(text), min, max, value)) return true;
  Information(errorText);
  return false;
}

// Input leaves one text per prompt, so values[0] is the typed number. Invalid text shows errorText
// once and ends the call; the box is not opened again.
bool TDialogSeam::InputInteger(const std::string& caption, const std::string& prompt, int def, int min, int max,
                               const std::string& errorText, int& value, const std::string& helpText) {
  std::vector<std::string> values{std::to_string(def)};
  if (!Input(caption, helpText, {prompt}, values)) return false;
  return ParseIntegerField(values[0], min, max, errorText, value);
}

void TQtDialogSeam::Information(const std::string& text) { ShowInfo(FMainForm, Q(text)); }

int TQtDialogSeam::Question(const std::string& text, TMsgDlgButtons buttons) {
  return AskUser(FMainForm, Q(text), buttons);
}

// Works on Qt copies, so that a cancelled box leaves the caller's values as they were.
bool TQtDialogSeam::Input(const std::string& caption, const std::string& helpText,
                          const std::vector<std::string>& prompts, std::vector<std::string>& values) {
  QStringList qPrompts, qValues;
  for (const std::string& prompt : prompts) qPrompts << Q(prompt);
  for (const std::string& value : values) qValues << Q(value);
  if (!InputBox(FMainForm, Q(caption), Q(helpText), qPrompts, qValues)) return false;
  values.clear();
  for (const QString& value : qValues) values.push_back(value.toStdString());
  return true;
}

// Qt returns a null string on cancel, which becomes the empty answer callers test for.
std::string TQtDialogSeam::OpenFile(const std::string& caption, const std::string& filter, const std::string& folder) {
  return QFileDialog::getOpenFileName(FMainForm, Q(caption), Q(folder), Q(filter)).toStdString();
}

std::string TQtDialogSeam::SaveFile(const std::string& caption, const std::string& suggestedName,
                                    const std::string& filter) {
  return QFileDialog::getSaveFileName(FMainForm, Q(caption), Q(suggestedName), Q(filter)).toStdString();
}
