#include <string_view>
#include <unordered_map>

#include "U_CECP.h"
#include "U_CECP_Text.h"
#include "U_Engine.h"
#include "U_TimeControl.h"

namespace {

// A word of at least four characters that begins with a square.
bool IsBareMove(std::string_view word) {
  return word.size() >= 4 && word[0] >= 'a' && word[0] <= 'h' && word[1] >= '1' && word[1] <= '8';
}

}  // namespace

TCECPController::TCommandHandler TCECPController::FindCommand(const std::string& word) {
  static const std::unordered_map<std::string_view, TCommandHandler> Commands = {
      {"xboard", &TCECPController::CommandIgnored},
      {"new", &TCECPController::CommandNew},
      {"force", &TCECPController::CommandForce},
      {"go", &TCECPController::CommandGo},
      {"white", &TCECPController::CommandWhite},
      {"black", &TCECPController::CommandBlack},
      {"level", &TCECPController::CommandLevel},
      {"st", &TCECPController::CommandSt},
      {"sd", &TCECPController::CommandSd},
      {"time", &TCECPController::CommandTime},
      {"otim", &TCECPController::CommandOtim},
      {"setboard", &TCECPController::CommandSetboard},
      {"undo", &TCECPController::CommandUndo},
      {"remove", &TCECPController::CommandRemove},
      {"usermove", &TCECPController::CommandUsermove},
      {"result", &TCECPController::CommandResult},
      {"quit", &TCECPController::CommandQuit},
      {"eval", &TCECPController::CommandEval},
      {"tune", &TCECPController::CommandTune},
      {"datagenbook", &TCECPController::CommandDatagenBook},
      {"nnue", &TCECPController::CommandNnue},
      {"nnuesimd", &TCECPController::CommandNnueSimd},
      {"nnueverify", &TCECPController::CommandNnueVerify},
      {"cutstats", &TCECPController::CommandCutStats},
      {"nnueeval", &TCECPController::CommandNnueEval},
      {"evalparam", &TCECPController::CommandEvalParam},
      {"evalparams", &TCECPController::CommandEvalParams},
  };
  const auto found = Commands.find(word);
  return found == Commands.end() ? nullptr : found->second;
}

void TCECPController::ProcessCommand(const std::string& line) {
  const std::string_view trimmed = TrimControl(line);
  LogLatency(std::string("cmd-begin ") + std::string(trimmed.substr(0, 8)));
  const size_t blank = trimmed.find(' ');
  const std::string word = LowerAscii(trimmed.substr(0, blank));
  const std::string args = blank == std::string_view::npos ? "" : std::string(TrimControl(trimmed.substr(blank + 1)));
  if (const TCommandHandler handler = FindCommand(word)) {
    (this->*handler)(args);
  } else if (IsBareMove(word)) {
    PlayOpponentMove(word, word);
  }
}

void TCECPController::CommandIgnored(const std::string&) {}

void TCECPController::CommandNew(const std::string&) { NewGame(true); }

void TCECPController::CommandForce(const std::string&) {
  FForceMode = true;
  FEngineSide = 0;
}

void TCECPController::CommandGo(const std::string&) { TakeEngineSide(FSideToMove); }

void TCECPController::CommandWhite(const std::string&) {
  FSideToMove = White;
  TakeEngineSide(Black);
}

void TCECPController::CommandBlack(const std::string&) {
  FSideToMove = Black;
  TakeEngineSide(White);
}

void TCECPController::CommandResult(const std::string& args) {
  FForceMode = true;
  FEngineSide = 0;
  WriteSyncLine("RESULT|" + args);
}

void TCECPController::CommandQuit(const std::string&) { Quit(); }

void TCECPController::NewGame(bool sendSync) {
  if (GlobalEngine) {
    GlobalEngine->Init();
    GlobalEngine->ClearKillers();
    GlobalEngine->ClearHash();
    GlobalEngine->Player = White;
  }
  FForceMode = false;
  FEngineSide = Black;
  FSideToMove = White;
  GlobalTimeControl().ConfigureFixedPerMove(1000);
  RestartClock();
  FHistoryCount = 0;
  FPendingCommands.clear();
  if (sendSync) WriteSyncRecord("NEW", "");
}
