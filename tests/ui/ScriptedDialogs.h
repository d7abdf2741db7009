// A dialog seam whose answers a test scripts in advance and which records
// every box it was asked to show. A box with no scripted answer fails the
// test and is answered as cancelled.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "U_DialogSeam.h"

class TScriptedDialogs : public TDialogSeam {
 public:
  struct TInputCall {
    std::string Caption;
    std::string HelpText;
    std::vector<std::string> Prompts;
    std::vector<std::string> Values;  // the fields' texts when it opened
  };

  // Information boxes in the order shown.
  std::vector<std::string> Told;
  // Questions in the order asked, and the results to answer them with.
  std::vector<std::string> Asked;
  std::deque<int> Answers;
  // Input boxes in the order shown, and what to type (nothing: Cancel).
  std::vector<TInputCall> Inputs;
  std::deque<std::optional<std::vector<std::string>>> Typed;
  // File choices asked for, and the paths to answer with ("" cancels).
  std::vector<std::string> FileCaptions;
  // The folders the open-file choices started in, and the names the
  // save-file choices proposed.
  std::vector<std::string> FileFolders;
  std::vector<std::string> ProposedNames;
  std::deque<std::string> Files;

  void Information(const std::string& text) override { Told.push_back(text); }

  int Question(const std::string& text, TMsgDlgButtons) override {
    Asked.push_back(text);
    if (Answers.empty()) {
      ADD_FAILURE() << "unscripted question: " << text;
      return mrCancel;
    }
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
  }

  bool Input(const std::string& caption, const std::string& helpText, const std::vector<std::string>& prompts,
             std::vector<std::string>& values) override {
    Inputs.push_back({caption, helpText, prompts, values});
    if (Typed.empty()) {
      ADD_FAILURE() << "unscripted input box: " << caption;
      return false;
    }
    const auto typed = Typed.front();
    Typed.pop_front();
    if (!typed) return false;
    values = *typed;
    return true;
  }

  std::string OpenFile(const std::string& caption, const std::string&, const std::string& folder = {}) override {
    FileFolders.push_back(folder);
    return NextFile(caption);
  }
  std::string SaveFile(const std::string& caption, const std::string& suggestedName, const std::string&) override {
    ProposedNames.push_back(suggestedName);
    return NextFile(caption);
  }

 private:
  std::string NextFile(const std::string& caption) {
    FileCaptions.push_back(caption);
    if (Files.empty()) {
      ADD_FAILURE() << "unscripted file choice: " << caption;
      return {};
    }
    std::string path = Files.front();
    Files.pop_front();
    return path;
  }
};
