// Every question, message and file choice of the windows goes through one
// seam: the program answers it with its own modal boxes and the system's file
// dialogs, and tests answer it from a script. Texts are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "U_Dialogs.h"

class QWidget;

class TDialogSeam {
 public:
  virtual ~TDialogSeam() = default;

  // A message with the single button OK.
  virtual void Information(const std::string& text) = 0;
  // A question with the buttons of the set; answers the pressed button's
  // modal result, mrCancel when the box was closed otherwise.
  virtual int Question(const std::string& text, TMsgDlgButtons buttons) = 0;
  // One edit field per prompt, started with the texts of values. True when
  // OK was pressed; values then holds the fields' texts, else it is untouched.
  virtual bool Input(const std::string& caption, const std::string& helpText, const std::vector<std::string>& prompts,
                     std::vector<std::string>& values) = 0;
  // A file to read or to write; empty when the choice was cancelled. Filter
  // is in the form "PGN files (*.pgn)", several separated by ";;". Folder,
  // when not empty, is where the choice starts.
  virtual std::string OpenFile(const std::string& caption, const std::string& filter,
                               const std::string& folder = {}) = 0;
  virtual std::string SaveFile(const std::string& caption, const std::string& suggestedName,
                               const std::string& filter) = 0;

  // True for a Yes answer to a Yes/No question.
  bool Confirm(const std::string& text) { return Question(text, mbYesNo) == mrYes; }
  // The text, trimmed, as a whole number within min..max; otherwise shows
  // errorText and answers false.
  bool ParseIntegerField(const std::string& text, int min, int max, const std::string& errorText, int& value);
  // Asks for a whole number in min..max, starting from def. Cancelled: false,
  // with no message; otherwise as ParseIntegerField on the typed text.
  bool InputInteger(const std::string& caption, const std::string& prompt, int def, int min, int max,
                    const std::string& errorText, int& value, const std::string& helpText = {});
};

// The program's side: the boxes of U_Dialogs centred on the main form, and
// the system's file dialogs.
class TQtDialogSeam : public TDialogSeam {
 public:
  explicit TQtDialogSeam(QWidget* mainForm) : FMainForm(mainForm) {}

  void Information(const std::string& text) override;
  int Question(const std::string& text, TMsgDlgButtons buttons) override;
  bool Input(const std::string& caption, const std::string& helpText, const std::vector<std::string>& prompts,
             std::vector<std::string>& values) override;
  std::string OpenFile(const std::string& caption, const std::string& filter, const std::string& folder = {}) override;
  std::string SaveFile(const std::string& caption, const std::string& suggestedName,
                       const std::string& filter) override;

 private:
  QWidget* FMainForm;
};
