/*
 * Receives the protocol's lines, decides when each may act, and carries out the game, option and
 * draw commands. ProcessCommand splits a line into word and arguments, then picks a route by the
 * state of the search: FForegroundActive sends it to TakeLineDuringThink, FPonderActive to
 * TakeLineDuringPonder, and otherwise Dispatch runs it. A line that cannot act during a search is
 * queued whole, and ReplayPendingCommands later sends it through ProcessCommand again. The search
 * flags must therefore match what the engine is doing, or a command would change the board under a
 * running search.
 */
#include <fmt/format.h>

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "U_CECP.h"
#include "U_Engine.h"
#include "U_TextHelpers.h"
#include "U_TimeControl.h"

namespace {

// "done=1" stands last because it ends the feature negotiation.
constexpr std::string_view FeatureLine =
    "feature myname=\"The Vessick Tarvel\" setboard=1 usermove=1 ping=1 time=1 reuse=1 colors=0 analyze=0 "
    "sigint=0 sigterm=0 smp=1 memory=1 option=\"AsymmetricSMP -check 1\" option=\"SmpStats -check 0\" "
    "option=\"RootDiversification -check 0\" option=\"AsymmetricTT -combo *shared /// restricted\" done=1";

// The first word of a trimmed line, in lower case.
std::string CommandWord(std::string_view trimmed) { return LowerAscii(trimmed.substr(0, trimmed.find(' '))); }

// A word of at least four characters that begins with a square.
bool IsBareMove(std::string_view word) {
  // The length is tested first, so the indexing stays in range. The target square is not looked
  // at: "e2zz" passes here and is left to ApplyUserMove to judge.
  return word.size() >= 4 && word[0] >= 'a' && word[0] <= 'h' && word[1] >= '1' && word[1] <= '8';
}

bool IsOneOf(std::string_view word, const std::unordered_set<std::string_view>& words) { return words.contains(word); }

// Carried out at once while the engine thinks about its own move.
const std::unordered_set<std::string_view> TakenDuringThink = {"time", "otim",   "post",     "nopost",   "hard",
                                                               "easy", "draw",   "accepted", "rejected", "computer",
                                                               "name", "rating", "random",   "hint",     "."};

// Lines that make the running think pointless: its move is not played.
const std::unordered_set<std::string_view> StopThink = {"force",  "quit", "new",   "setboard", "undo",    "remove",
                                                        "result", "go",   "white", "black",    "usermove"};

// Known words that ask for nothing: no answer, not even to an unknown command.
const std::unordered_set<std::string_view> Unanswered = {"xboard", "?",      "accepted", "rejected", "computer",
                                                         "name",   "rating", "random",   "hint",     "."};

// Harmless while pondering: neither answered nor ending the ponder search.
const std::unordered_set<std::string_view> IgnoredDuringPonder = {"accepted", "rejected", "computer", "name",
                                                                  "rating",   "random",   ".",        "?"};

}  // namespace

// Returns null for a word without a handler, which Dispatch then tries as a bare move. The table
// is built on the first call, and its keys view string literals, so they stay valid.
TCECPController::TCommandHandler TCECPController::FindCommand(const std::string& word) {
  static const std::unordered_map<std::string_view, TCommandHandler> Commands = {
      {"protover", &TCECPController::CommandProtover},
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
      {"ping", &TCECPController::CommandPing},
      {"post", &TCECPController::CommandPost},
      {"nopost", &TCECPController::CommandNopost},
      {"cores", &TCECPController::CommandCores},
      {"memory", &TCECPController::CommandMemory},
      {"clearhash", &TCECPController::CommandClearhash},
      {"option", &TCECPController::CommandOption},
      {"hard", &TCECPController::CommandHard},
      {"easy", &TCECPController::CommandEasy},
      {"draw", &TCECPController::CommandDraw},
      {"setboard", &TCECPController::CommandSetboard},
      {"undo", &TCECPController::CommandUndo},
      {"remove", &TCECPController::CommandRemove},
      {"usermove", &TCECPController::CommandUsermove},
      {"result", &TCECPController::CommandResult},
      {"quit", &TCECPController::CommandQuit},
      {"eval", &TCECPController::CommandEval},
      {"bench", &TCECPController::CommandBench},
      {"tune", &TCECPController::CommandTune},
      {"datagenbook", &TCECPController::CommandDatagenBook},
      {"datagen", &TCECPController::CommandDatagen},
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

// Answers the first words of the protocol, which can be done before an engine is attached. The
// loop ends as soon as DequeueIf hands over no line, so other commands stay with the reader.
void TCECPController::AnswerHandshake() {
  const auto needsNoEngine = [](const std::string& line) {
    const std::string word = CommandWord(TrimControl(line));
    return word == "xboard" || word == "protover";
  };
  for (std::string line; FReader->DequeueIf(line, needsNoEngine);) ProcessCommand(line);
}

void TCECPController::ProcessCommand(const std::string& line) {
  const std::string_view trimmed = TrimControl(line);
  LogLatency(std::string("cmd-begin ") + std::string(trimmed.substr(0, 8)));
  const size_t blank = trimmed.find(' ');
  const std::string word = CommandWord(trimmed);
  // Only the command word is put in lower case; the arguments keep theirs, because in a FEN the
  // case tells the colours apart.
  const std::string args = blank == std::string_view::npos ? "" : std::string(TrimControl(trimmed.substr(blank + 1)));
  if (FForegroundActive && TakeLineDuringThink(word, line)) return;
  // Clock reports pass on to Dispatch, so they reach the clock without ending the ponder search.
  if (FPonderActive && word != "time" && word != "otim") {
    TakeLineDuringPonder(word, args, line);
    return;
  }
  if (!Dispatch(word, args)) SendLine("Error (unknown command): " + std::string(trimmed.substr(0, blank)));
  // Pondering starts after the command has finished, and not from inside a think or a replay: a
  // request made there stays set for the outer call to find.
  if (word != "xboard" && FPonderRequested && !FThinkActive && !FReplayingCommands) RunPonderLoop();
}

// Returns false for an unknown word only; words that need no answer count as handled.
bool TCECPController::Dispatch(const std::string& word, const std::string& args) {
  if (const TCommandHandler handler = FindCommand(word)) {
    (this->*handler)(args);
  } else if (IsBareMove(word)) {
    PlayOpponentMove(word, word);
  } else {
    return IsOneOf(word, Unanswered);
  }
  return true;
}

// Returns true when the line has been dealt with or queued, and false when the caller should carry
// it out at once. A word in neither list, such as "ping" or "level", is queued without stopping
// the think, so its answer comes after the move.
bool TCECPController::TakeLineDuringThink(const std::string& word, const std::string& line) {
  if (word == "?") {
    // The result is not suppressed here, unlike below: "?" ends the search early, but its move is
    // still wanted.
    FForegroundActive = false;
    GlobalEngine->AbortSearch();
    WriteSyncLine("CECP|MOVE_NOW");
    return true;
  }
  if (IsOneOf(word, TakenDuringThink)) return false;
  FPendingCommands.push_back(line);
  if (IsOneOf(word, StopThink) || IsBareMove(word)) {
    // Set before the abort, so that the search is already marked as unwanted when it returns.
    FSuppressSearchResult = true;
    FForegroundActive = false;
    GlobalEngine->AbortSearch();
  }
  return true;
}

// The predicted reply is on the board while this runs, so a command that depends on the position
// must not act yet. It either leaves the search alone, confirms the prediction, or ends the search
// and waits in the queue.
void TCECPController::TakeLineDuringPonder(const std::string& word, const std::string& args, const std::string& line) {
  if (word == "ping" || word == "post" || word == "nopost" || word == "hard") {
    Dispatch(word, args);
    return;
  }
  if (IsOneOf(word, IgnoredDuringPonder)) return;
  // Both forms of a move are compared in lower case. If "e7e5" was predicted, "usermove E7E5" and
  // "e7e5" are hits, while "usermove c7c5" is queued and played after the prediction has been
  // taken back.
  const std::string reply = word == "usermove" ? LowerAscii(args) : IsBareMove(word) ? word : "";
  if (!reply.empty() && reply == FPonderMoveText) {
    TakePonderHit();
    return;
  }
  FPonderActive = false;
  FPendingCommands.push_back(line);
  GlobalEngine->AbortSearch();
}

void TCECPController::ReplayPendingCommands() {
  // A nested call returns at once and leaves the rest to the outer loop, which keeps the lines in
  // order.
  if (FReplayingCommands) return;
  FReplayingCommands = true;
  // Clears the flag on leaving by an exception too; otherwise no queued line would be replayed
  // again.
  struct TReplayGuard {
    bool& Flag;
    ~TReplayGuard() { Flag = false; }
  } guard{FReplayingCommands};
  while (!FPendingCommands.empty()) {
    // Taken out of the queue before it runs, since a command may itself change the queue.
    const std::string line = std::move(FPendingCommands.front());
    FPendingCommands.pop_front();
    // Caught for each line, so that one failing command does not keep the later ones from running.
    try {
      ProcessCommand(line);
    } catch (const std::exception& e) {
      HandleCommandException(line, e);
    }
  }
}

void TCECPController::HandleCommandException(const std::string& line, const std::exception& e) {
  const std::string command = WithoutFieldSeparators(line);
  const std::string error = ErrorText(e);
  DropSearchDebug();
  WriteSyncLine(fmt::format("CECP|COMMAND_EXCEPTION|command={}|error={}", command, error));
  // A refused command changes nothing, whoever is to move: a move owed by a
  // think is that think's to answer, and an engine on move without one (after
  // "undo", "setboard") waits for "go" or the opponent's move.
  SendLine(fmt::format("Error ({}): {}", error, command));
}

void TCECPController::CancelThink() {
  FThinkActive = false;
  FPonderRequested = false;
  // The score of an abandoned think must not decide a draw offer, which CommandDraw judges by the
  // last valid score.
  FSearchScoreValid = false;
  DropSearchDebug();
  WriteSyncLine("CECP|THINK_CANCELLED");
  WriteSyncRecord("CANCELLED", "");
}

// Sets the state of a fresh game: White to move, the engine playing Black, and one second per move
// until a clock command says otherwise. The side to move and the time control must be set before
// RestartClock, which starts the clock with both. It also works without an engine.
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
  FDrawOfferPending = false;
  FResignCandidateMoves = FDrawCandidateMoves = FDrawOffersMade = 0;
  FPonderActive = FPonderHit = FPonderRequested = false;
  FPonderMoveText.clear();
  FPendingCommands.clear();
  if (sendSync) WriteSyncRecord("NEW", "");
}

void TCECPController::CommandProtover(const std::string&) {
  SendLine(FeatureLine);
  if (GlobalEngine) {
    GlobalEngine->TouchTablePagesInBackground();
  } else {
    // Without an engine yet, the work on the table is noted for when one is attached.
    FTouchTableOnAttach = true;
  }
}

void TCECPController::CommandNew(const std::string&) { NewGame(true); }

// Side 0 means that the engine plays neither colour; clock reports then go to the side to move.
void TCECPController::CommandForce(const std::string&) {
  FForceMode = true;
  FEngineSide = 0;
}

void TCECPController::CommandGo(const std::string&) {
  // Comes before Think, so that reported times are bound to the engine's colour when the search
  // begins.
  TakeEngineSide(FSideToMove);
  Think();
}

// Puts White on move and gives the engine the other colour, so no think is started.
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

void TCECPController::CommandPing(const std::string& args) { SendLine("pong " + args); }

void TCECPController::CommandPost(const std::string&) { FPostMode = true; }

void TCECPController::CommandNopost(const std::string&) { FPostMode = false; }

void TCECPController::CommandCores(const std::string& args) {
  GlobalEngine->SetThreadCount(ParseInteger(args).value_or(1));
}

void TCECPController::CommandMemory(const std::string& args) { GlobalEngine->SetHashSize(RequireInteger(args)); }

void TCECPController::CommandClearhash(const std::string&) { GlobalEngine->ClearHash(); }

void TCECPController::CommandOption(const std::string& args) {
  // Splits at the first "=", so the value may contain more of them. Without one, the engine is not
  // asked at all.
  const size_t equals = args.find('=');
  if (equals == std::string::npos ||
      !GlobalEngine->SetSmpOption(std::string(TrimControl(std::string_view(args).substr(0, equals))),
                                  std::string(TrimControl(std::string_view(args).substr(equals + 1))))) {
    SendLine("Error (invalid experimental option): " + args);
  }
}

void TCECPController::CommandHard(const std::string&) { FPonderEnabled = true; }

void TCECPController::CommandEasy(const std::string&) {
  // Forced pondering outranks the command. Otherwise a request that has not started yet is
  // withdrawn as well.
  if (FPonderForced) return;
  FPonderEnabled = false;
  FPonderRequested = false;
}

// The opponent's offer is taken late in a game that the last search saw as
// level or lost; the answer comes with the engine's next move.
void TCECPController::CommandDraw(const std::string&) {
  // FHistoryCount counts stored positions, one for each move by either side, so 40 means twenty
  // moves each. A score of 25 still accepts, and 26 does not.
  if (FSearchScoreValid && FSearchScore < 26 && FHistoryCount >= 40) FDrawOfferPending = true;
  WriteSyncLine(std::string("CECP|DRAW_OFFERED|accepted=") + BoolText(FDrawOfferPending));
}
