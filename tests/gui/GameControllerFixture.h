// A game controller over a real engine and the global clock, with a main
// thread queue that runs queued calls when the test serves it and a computer
// player whose moves each test scripts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChessTestHelpers.h"
#include "FakeMainThreadQueue.h"
#include "U_Engine.h"
#include "U_EngineRequest.h"
#include "U_FEN.h"
#include "U_GameController.h"
#include "U_TimeControl.h"

class TFakeComputer : public TComputerPlayer {
 public:
  // Runs on the worker thread with the game's side to move.
  std::function<TComputerMoveResult(int side)> Find;
  std::thread::id WorkerThread;
  // The last game the controller sent.
  TEngineRequest Game;
  int PonderCalls = 0;
  int PonderSide = 0;

  TComputerMoveResult FindMove(const TEngineRequest& game) override {
    WorkerThread = std::this_thread::get_id();
    Game = game;
    return Find(game.Side);
  }
  void StartPondering(int side) override {
    ++PonderCalls;
    PonderSide = side;
  }
};

// The one engine of the global kind that the window's tests share: each
// holds a full transposition table.
inline TEngine& SharedTestEngine() {
  static TEngine engine(false);
  return engine;
}

// Puts the position on the engine's and the controller's board as the start
// of a game.
inline void StartGameAt(TEngine& engine, TGameController& game, const std::string& fen) {
  TBoard board;
  int side = 0;
  ASSERT_TRUE(ParseFEN(fen, board, side)) << fen;
  LoadEngineGame(engine, {board}, side);
  game.Board = board;
  game.History[0] = board;
}

class GameControllerTest : public ::testing::Test {
 protected:
  static TEngine& Engine() { return SharedTestEngine(); }

  TEngine& engine = Engine();
  TChessTimeControl& clock = GlobalTimeControl();
  TFakeQueue queue;
  TFakeComputer computer;
  std::unique_ptr<TGameController> game;
  std::mutex logMutex;
  std::vector<std::string> log;
  int finishedCount = 0;
  std::thread::id errorThread;

  void SetUp() override {
    clock.ConfigureSuddenDeath(600000);
    game = std::make_unique<TGameController>(engine, clock, queue, computer);
    Bind();
    game->NewGame();
    Clear();
  }

  void TearDown() override { game.reset(); }

  void Record(const std::string& line) {
    std::lock_guard lock(logMutex);
    log.push_back(line);
  }
  void Clear() {
    std::lock_guard lock(logMutex);
    log.clear();
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(logMutex);
    return log;
  }
  bool Logged(const std::string& line) {
    const std::vector<std::string> lines = Log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  void Bind() {
    TGameController& g = *game;
    g.OnSquareChanged = [this](int s) { Record("square " + SquareToText(s)); };
    g.OnMovePresented = [this] { Record("presented"); };
    g.OnPositionChanged = [this] { Record("position"); };
    g.OnMoveRecorded = [this](int ply, int from, int to) {
      Record("recorded " + std::to_string(ply) + " " + std::to_string(from) + " " + std::to_string(to));
    };
    g.OnScore = [this](int ply, int score) { Record("score " + std::to_string(ply) + " " + std::to_string(score)); };
    g.OnBookMove = [this](int ply) { Record("book " + std::to_string(ply)); };
    g.OnNavigationChanged = [this] { Record("nav"); };
    g.OnGameFinished = [this](const std::string& text) {
      ++finishedCount;
      Record("finished " + text);
    };
    g.OnMessage = [this](const std::string& text) { Record("message " + text); };
    g.OnBeforeSearch = [this] { Record("before"); };
    g.OnEngineError = [this](const std::string& text) {
      errorThread = std::this_thread::get_id();
      Record("error " + text);
    };
    g.OnTurnChanged = [this] { Record("turn"); };
    g.OnAnimationCancelled = [this] { Record("cancelled"); };
  }

  // Puts the position on the board as the start of a game.
  void SetPosition(const std::string& fen) {
    StartGameAt(engine, *game, fen);
    Clear();
  }

  void Sides(bool whiteComputer, bool blackComputer) {
    game->WhiteIsComputer = whiteComputer;
    game->BlackIsComputer = blackComputer;
    game->ApplyClockRoles();
  }

  // The computer answers with the coordinate move (promotions as the first
  // generated piece), the score and the book flag.
  void Answer(const std::string& move, int score = 0, bool fromBook = false) {
    computer.Find = [this, move, score, fromBook](int side) {
      return TComputerMoveResult{MoveOn(computer.Game.Positions.back(), side, move), score, fromBook};
    };
  }

  TMove MoveOn(const TBoard& board, int side, const std::string& text) {
    if (text.empty()) return NoMove;
    const int from = Sq(text.substr(0, 2).c_str());
    const int to = Sq(text.substr(2, 2).c_str());
    for (const TMove& m : engine.GenMoves(board, side, 0, true)) {
      if (m.From == -1) break;
      if (m.From == from && m.To == to) return m;
    }
    // Not generated here: a move no legal list holds.
    const int8_t piece = board[from] != 0 ? board[from] : static_cast<int8_t>(side);
    return TMove{static_cast<int8_t>(from), static_cast<int8_t>(to), piece, 0};
  }

  bool Play(const char* from, const char* to, int promotion = 0) {
    return game->TryHumanMove(Sq(from), Sq(to), promotion);
  }

  bool WaitIdle(int timeoutMs = 20000) {
    return queue.ServeUntil([this] { return !game->Busy() && !game->Animating(); }, timeoutMs);
  }

  // Serves the queue and ticks the game's clock, as the window does, until
  // the worker of a game that is over has returned.
  bool SettleStoppedGame() {
    return queue.ServeUntil([this] {
      game->ClockTick();
      return !game->Busy();
    });
  }
};
