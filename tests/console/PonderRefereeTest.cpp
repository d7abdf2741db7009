// Randomised games against the console engine with pondering on: the
// opponent's replies (the predicted one or another), the commands around them
// and the moment they arrive are drawn from a seeded generator, so that
// replies land before, during and after a ponder search. Whatever the
// timing, every move the engine sends must be legal on the referee's board.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "GameReferee.h"

namespace {

using TLines = std::vector<std::string>;

// The game as the engine must see it: the moves since "new", replayed on a
// fresh referee after a take-back.
class TRefereedGame {
 public:
  bool Play(const std::string& move) {
    if (!FReferee.Play(move)) return false;
    FMoves.push_back(move);
    return true;
  }
  void TakeBack(int plies) {
    for (int i = 0; i < plies && !FMoves.empty(); ++i) FMoves.pop_back();
    FReferee = TGameReferee();
    for (const std::string& move : FMoves) FReferee.Play(move);
  }
  const TGameReferee& Referee() const { return FReferee; }
  int Plies() const { return static_cast<int>(FMoves.size()); }
  bool Over() const { return !ResultText(FReferee.Status(), FReferee.SideToMove()).empty(); }

 private:
  TGameReferee FReferee;
  std::vector<std::string> FMoves;
};

// The reply the engine expects: the second move of its last thinking line.
std::string PredictedReply(const TLines& lines) {
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->empty() || (*line)[0] < '0' || (*line)[0] > '9') continue;
    std::istringstream fields(*line);
    std::string depth, score, time, nodes, first, second;
    fields >> depth >> score >> time >> nodes >> first >> second;
    return second;
  }
  return "";
}

}  // namespace

TEST(PonderReferee, EveryMoveSentAroundPonderSearchesIsLegal) {
  std::mt19937 random(20261215);
  const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
  TXboardEngine engine({"--no-book"});
  ASSERT_TRUE(engine.Send("post"));
  int engineMoves = 0;
  int games = 0;
  for (; games < 300; ++games) {
    SCOPED_TRACE("game " + std::to_string(games));
    TRefereedGame game;
    engine.Send("new");
    engine.Send("sd " + std::to_string(2 + random() % 3));
    engine.Send(chance(80) ? "hard" : "easy");
    TLines lines;
    // The engine plays Black, or White from its first move.
    if (chance(30)) {
      engine.Send("white");
      engine.Send("go");
    }
    for (;;) {
      const std::optional<TLines> answered = engine.Barrier();
      ASSERT_TRUE(answered) << "the engine hung";
      lines.insert(lines.end(), answered->begin(), answered->end());
      for (const std::string& line : *answered) {
        ASSERT_FALSE(line.starts_with("Illegal move") || line.starts_with("Error")) << line;
        if (!line.starts_with("move ")) continue;
        ASSERT_TRUE(game.Play(line.substr(5))) << "illegal " << line << " after ply " << game.Plies();
        ++engineMoves;
      }
      if (game.Over() || game.Plies() >= 30 ||
          std::find(answered->begin(), answered->end(), "resign") != answered->end()) {
        break;
      }
      const TLines legal = game.Referee().LegalMoveTexts();
      const std::string predicted = PredictedReply(lines);
      lines.clear();
      std::string reply = legal[random() % legal.size()];
      if (chance(50) && std::find(legal.begin(), legal.end(), predicted) != legal.end()) reply = predicted;
      // What comes between the engine's move and the reply.
      const int between = static_cast<int>(random() % 100);
      if (between < 10) {
        engine.Send("easy");
        engine.Send("hard");
      } else if (between < 25) {
        ASSERT_TRUE(engine.Barrier()) << "a ping while pondering";
      } else if (between < 32 && game.Plies() >= 2) {
        engine.Send("remove");
        game.TakeBack(2);
        continue;
      } else if (between < 40) {
        // The reply in force mode, then the engine on the move again.
        engine.Send("force");
        engine.Send(reply);
        ASSERT_TRUE(game.Play(reply));
        if (chance(50) && game.Plies() >= 1) {
          engine.Send("undo");
          game.TakeBack(1);
        }
        if (game.Over()) break;
        engine.Send("go");
        continue;
      } else if (between < 43) {
        break;
      }
      engine.Send(chance(50) ? "usermove " + reply : reply);
      ASSERT_TRUE(game.Play(reply));
    }
  }
  EXPECT_EQ(engine.Quit(), 0);
  EXPECT_GT(engineMoves, games * 5) << "the games were too short to ponder";
}
