// Whole games against another engine over the same protocol, refereed here:
// every move must be legal and the games end by the rules. The referee keeps
// both clocks and reports them to the engines, but only a hang fails a game:
// how much time a move takes depends on how busy the machine is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "EngineProcess.h"
#include "GameReferee.h"

namespace {

constexpr const char* PeerEngine = "/usr/games/fairymax";
constexpr int64_t GameTimeMs = 10000;  // sudden death for each side
constexpr int MaxPlies = 120;          // a longer game is stopped unfinished

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsResultLine(const std::string& line) {
  return line.starts_with("1-0") || line.starts_with("0-1") || line.starts_with("1/2-1/2") || line == "resign";
}

struct TPlayer {
  std::string Name;
  std::unique_ptr<TEngineProcess> Process;
  bool UsesUsermove = false;
  int64_t RemainingMs = GameTimeMs;
};

// Starts an engine and waits for the end of its feature lines.
void Handshake(TPlayer& player) {
  player.Process->SendLine("xboard");
  player.Process->SendLine("protover 2");
  for (;;) {
    const std::optional<std::string> line = player.Process->ReadLine();
    ASSERT_TRUE(line) << player.Name << " sent no features";
    if (line->find("usermove=1") != std::string::npos) player.UsesUsermove = true;
    if (line->find("done=1") != std::string::npos) return;
  }
}

// The player's answer on its turn: a move, or a result or "resign"; lines
// such as thinking output and draw offers are skipped. An "Illegal move"
// reply fails the game, and so does an error line of the console engine.
std::string AwaitAnswer(TPlayer& player) {
  const int64_t deadline = NowMs() + std::max<int64_t>(player.RemainingMs, 0) + HangLimitMs;
  while (NowMs() < deadline) {
    const std::optional<std::string> line = player.Process->ReadLine(static_cast<int>(deadline - NowMs()));
    if (!line) break;
    EXPECT_FALSE(line->starts_with("Illegal move")) << player.Name << ": " << *line;
    // The peer answers "result" with an error of its own; ours must not.
    if (player.Name == "Vessick") {
      EXPECT_FALSE(line->starts_with("Error")) << *line;
    }
    if (line->starts_with("move ")) return line->substr(5);
    if (IsResultLine(*line)) return *line;
  }
  return "";
}

struct TGameOutcome {
  std::string Result;  // empty when stopped unfinished
  int Plies = 0;
  std::string Reason;
};

TGameOutcome PlayGame(TPlayer& white, TPlayer& black) {
  TPlayer* const players[2] = {&white, &black};
  TGameReferee referee;
  for (TPlayer* player : players) {
    player->RemainingMs = GameTimeMs;
    player->Process->SendLine("new");
    player->Process->SendLine("easy");
    player->Process->SendLine("level 0 0:10 0");
  }
  white.Process->SendLine("time 1000");
  white.Process->SendLine("otim 1000");
  white.Process->SendLine("go");
  TGameOutcome outcome;
  std::string lastMove;
  for (;;) {
    const int moverIndex = referee.SideToMove() == White ? 0 : 1;
    TPlayer& mover = *players[moverIndex];
    TPlayer& waiting = *players[1 - moverIndex];
    if (!lastMove.empty()) {
      mover.Process->SendLine("time " + std::to_string(std::max<int64_t>(mover.RemainingMs, 0) / 10));
      mover.Process->SendLine("otim " + std::to_string(std::max<int64_t>(waiting.RemainingMs, 0) / 10));
      mover.Process->SendLine(mover.UsesUsermove ? "usermove " + lastMove : lastMove);
    }
    const int64_t started = NowMs();
    const std::string answer = AwaitAnswer(mover);
    mover.RemainingMs -= NowMs() - started;
    if (answer.empty()) {
      outcome.Reason = mover.Name + " hung";
      break;
    }
    if (IsResultLine(answer)) {
      outcome.Result = answer == "resign" ? (moverIndex == 0 ? "0-1" : "1-0") : answer.substr(0, answer.find(' '));
      outcome.Reason = mover.Name + ": " + answer;
      break;
    }
    if (!referee.Play(answer)) {
      ADD_FAILURE() << mover.Name << " played the illegal move " << answer << " after " << referee.Plies() << " plies";
      break;
    }
    lastMove = answer;
    outcome.Plies = referee.Plies();
    outcome.Result = ResultText(referee.Status(), referee.SideToMove());
    if (!outcome.Result.empty()) {
      outcome.Reason = "by the rules";
      break;
    }
    if (outcome.Plies >= MaxPlies) {
      outcome.Reason = "stopped after the ply limit";
      break;
    }
  }
  for (TPlayer* player : players) {
    player->Process->SendLine("result " + (outcome.Result.empty() ? std::string("*") : outcome.Result));
  }
  return outcome;
}

}  // namespace

TEST(PeerGames, TwoGamesAgainstAnotherEngineFollowTheRules) {
  if (access(PeerEngine, X_OK) != 0) GTEST_SKIP() << PeerEngine << " is not installed";
  TPlayer vessick{"Vessick",
                  std::make_unique<TEngineProcess>(BuiltExecutable("VessickEngine"), std::vector<std::string>{})};
  TPlayer peer{"peer", std::make_unique<TEngineProcess>(PeerEngine, std::vector<std::string>{})};
  Handshake(vessick);
  Handshake(peer);
  ASSERT_TRUE(vessick.UsesUsermove);
  for (int game = 0; game < 2; ++game) {
    SCOPED_TRACE(game == 0 ? "Vessick has White" : "Vessick has Black");
    const TGameOutcome outcome = game == 0 ? PlayGame(vessick, peer) : PlayGame(peer, vessick);
    EXPECT_GT(outcome.Plies, 10) << outcome.Reason;
    EXPECT_NE(outcome.Reason, vessick.Name + " hung");
    // Both engines are still there after the game, and whatever they said
    // after its end (a peer may announce the mate it was just given) is read
    // here, not taken for the first answer of the next game.
    for (TPlayer* player : {&vessick, &peer}) {
      player->Process->SendLine("ping 9");
      EXPECT_TRUE(player->Process->WaitForLine("pong 9")) << player->Name;
    }
    std::printf("game %d: %s after %d plies (%s), clock left %lld ms\n", game + 1,
                outcome.Result.empty() ? "*" : outcome.Result.c_str(), outcome.Plies, outcome.Reason.c_str(),
                static_cast<long long>(vessick.RemainingMs));
  }
  vessick.Process->SendLine("quit");
  EXPECT_EQ(vessick.Process->WaitExit(), 0);
  peer.Process->SendLine("quit");
}
