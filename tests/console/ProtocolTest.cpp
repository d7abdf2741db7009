#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "EngineProcess.h"
#include "GameReferee.h"

namespace {

using TLines = std::vector<std::string>;

constexpr const char* FeatureLine =
    "feature myname=\"The Vessick Tarvel\" setboard=1 usermove=1 ping=1 time=1 reuse=1 colors=0 analyze=0 "
    "sigint=0 sigterm=0 smp=1 memory=1 option=\"AsymmetricSMP -check 1\" option=\"SmpStats -check 0\" "
    "option=\"RootDiversification -check 0\" option=\"AsymmetricTT -combo *shared /// restricted\" done=1";

// White to move in an open middlegame that no book covers.
constexpr const char* MiddlegameFEN = "r1bqk2r/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R w KQkq - 0 6";

// Sends each line and answers what the engine wrote up to a barrier.
TLines Exchange(TXboardEngine& engine, const TLines& lines) {
  for (const std::string& line : lines) engine.Send(line);
  return engine.Barrier().value_or(TLines{"(no pong)"});
}

// Index of the first sync line beginning with prefix; -1 when none.
int SyncIndex(const TLines& sync, std::string_view prefix) {
  for (size_t i = 0; i < sync.size(); ++i) {
    if (sync[i].starts_with(prefix)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

TEST(Protocol, HandshakeAndPingsAreAnsweredInOrder) {
  TXboardEngine engine;
  engine.Send("xboard");
  engine.Send("protover 2");
  const std::optional<std::string> feature = engine.WaitForLine("feature ");
  ASSERT_TRUE(feature);
  EXPECT_EQ(*feature, FeatureLine);
  EXPECT_EQ(Exchange(engine, {"protover 1"}), TLines{FeatureLine});
  // A word the engine does not know is answered as the protocol asks, in
  // the order of the pongs; the words it takes without a reply get none.
  engine.Send("ping a");
  engine.Send("frobnicate now");
  engine.Send("PING b");
  engine.Send("accepted usermove");
  engine.Send("hint");
  engine.Send("Variant  suicide");
  engine.Send("computer");
  engine.Send("ping c d");
  EXPECT_EQ(engine.ReadUntil("pong c"), (TLines{"pong a", "Error (unknown command): frobnicate", "pong b",
                                                "Error (unknown command): Variant", "pong c d"}));
  EXPECT_EQ(engine.Quit(), 0);
}

TEST(Protocol, FaultyCommandsAreAnsweredAndTheEnginePlaysOn) {
  const struct {
    const char* Line;
    const char* Reply;  // empty: no reply
  } cases[] = {
      {"memory abc", "Error (EConvertError: 'abc' is not a valid integer value): memory abc"},
      {"memory 2000", "Error (EArgumentException: Hash must be 1..1024 MB): memory 2000"},
      {"memory 1|2", "Error (EConvertError: '1/2' is not a valid integer value): memory 1/2"},
      {"memory 16", ""},
      {"cores many", ""},
      {"option SmpStats", "Error (invalid experimental option): SmpStats"},
      {"option Unknown=1", "Error (invalid experimental option): Unknown=1"},
      {"option AsymmetricTT = sideways", "Error (invalid experimental option): AsymmetricTT = sideways"},
      {"option AsymmetricTT = restricted", ""},
      {"option SmpStats=0", ""},
      {"setboard nonsense", "Error (invalid FEN): nonsense"},
      {"usermove e2e5", "Illegal move: e2e5"},
      {"E2E5", "Illegal move: e2e5"},
      {"usermove e7e5", "Illegal move: e7e5"},
      {"usermove g1f3n", "Illegal move: g1f3n"},
      {"b1c3N", "Illegal move: b1c3n"},
      {"usermove", "Illegal move: "},
      {"sd x", ""},
      {"level x y z", ""},
      {"st -", ""},
  };
  TXboardEngine engine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(Exchange(engine, {c.Line}), *c.Reply ? TLines{c.Reply} : TLines{});
  }
  EXPECT_EQ(engine.WaitForSync("CECP|COMMAND_EXCEPTION|command=memory 1/2|"),
            "CECP|COMMAND_EXCEPTION|command=memory 1/2|error=EConvertError: '1/2' is not a valid integer value");
  // Still a game: the engine plays its side.
  const TLines reply = Exchange(engine, {"go"});
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_TRUE(reply[0].starts_with("move "));
  EXPECT_EQ(engine.Quit(), 0);
}

// With the engine on move and nothing thinking (after "undo", or a position
// set up for its side) a refused command gets its error line, as in force
// mode: no move, and the position as it was.
TEST(Protocol, ACommandRefusedOnTheEnginesTurnMovesNothing) {
  TXboardEngine engine;
  ASSERT_TRUE(engine.Barrier());
  engine.Send("new");
  engine.Send("sd 2");
  engine.Send("usermove e2e4");
  ASSERT_TRUE(engine.WaitForLine("move "));
  const TLines refused = Exchange(engine, {"undo", "memory 2000", "memory abc"});
  EXPECT_EQ(refused, (TLines{"Error (EArgumentException: Hash must be 1..1024 MB): memory 2000",
                             "Error (EConvertError: 'abc' is not a valid integer value): memory abc"}));
  const TLines set = Exchange(engine, {"setboard 4k3/3q4/8/8/8/8/8/R3K3 b - - 0 1", "memory abc"});
  EXPECT_EQ(set, TLines{"Error (EConvertError: 'abc' is not a valid integer value): memory abc"});
  const TLines sync = engine.Sync();
  EXPECT_EQ(SyncIndex(sync, "CECP|EMERGENCY_MOVE"), -1);
  // Black's queen still stands on d7 with Black to move.
  EXPECT_EQ(Exchange(engine, {"force", "usermove d7d1"}), TLines{});
  EXPECT_EQ(engine.Quit(), 0);
}

TEST(Protocol, CommandsDuringAThinkWaitStopItOrMoveAtOnce) {
  TXboardEngine engine({"--no-book"});
  const std::string position = std::string("setboard ") + MiddlegameFEN;
  ASSERT_TRUE(engine.Barrier());

  // "?" plays the best move so far; the ping waits for it.
  engine.Send("st 3600");
  engine.Send(position);
  engine.Send("go");
  ASSERT_TRUE(engine.WaitForSync("CECP|THINK_BEGIN|side=1"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  engine.Send("ping 7");
  engine.Send("?");
  // An hour's think would outlast the hang limit: the move comes from the "?".
  const std::optional<TLines> moved = engine.ReadUntil("pong 7");
  ASSERT_TRUE(moved);
  ASSERT_EQ(moved->size(), 2u);
  EXPECT_TRUE((*moved)[0].starts_with("move "));
  EXPECT_TRUE(engine.WaitForSync("CECP|MOVE_NOW"));

  // "new", "force" and "undo" stop the think without a move; the lines run
  // after it in their order.
  const char* stoppers[] = {"new", "force", "undo"};
  for (size_t i = 0; i < std::size(stoppers); ++i) {
    SCOPED_TRACE(stoppers[i]);
    engine.Send(position);
    engine.Send("go");
    ASSERT_TRUE(engine.WaitForSync("CECP|THINK_BEGIN|side=1", i + 1));
    EXPECT_EQ(Exchange(engine, {stoppers[i]}), TLines{});
    ASSERT_TRUE(engine.WaitForSync("CECP|THINK_CANCELLED", i));
  }
  const TLines cancelSync = engine.Sync();
  const int cancelled = SyncIndex(cancelSync, "CECP|THINK_CANCELLED");
  ASSERT_GE(cancelled, 0);
  EXPECT_TRUE(cancelSync[cancelled + 1].starts_with("CANCELLED||1|"));
  EXPECT_TRUE(cancelSync[cancelled + 2].starts_with("NEW||1|"));

  // "level" waits for the move and "time" is taken at once: its clock report
  // comes while an hour-long game's think still runs.
  engine.Send(position);
  engine.Send("level 0 60 0");
  engine.Send("go");
  ASSERT_TRUE(engine.WaitForSync("CECP|THINK_BEGIN|side=1", 4));
  const size_t clocksBefore = LinesStartingWith(engine.Sync(), "CLOCK|").size();
  engine.Send("level 40 5 0");
  engine.Send("time 5000");
  const std::optional<std::string> report = engine.WaitForSync("CLOCK|", clocksBefore);
  ASSERT_TRUE(report);
  EXPECT_EQ(LinesStartingWith(engine.Sync(), "CECP|THINK_MOVE_SENT|").size(), 1u) << "no move yet";
  engine.Send("?");
  const TLines afterMove = engine.Barrier().value_or(TLines{});
  ASSERT_EQ(afterMove.size(), 1u);
  EXPECT_TRUE(afterMove[0].starts_with("move "));
  int64_t white = 0;
  ASSERT_EQ(std::sscanf(report->c_str(), "CLOCK|%ld|", &white), 1) << *report;
  EXPECT_GT(white, 48000);
  EXPECT_LE(white, 50000);

  // "quit" ends a think and the process.
  engine.Send("st 3600");
  engine.Send(position);
  engine.Send("go");
  ASSERT_TRUE(engine.WaitForSync("CECP|THINK_BEGIN|side=1", 5));
  EXPECT_EQ(engine.Quit(), 0);
}

TEST(Protocol, PonderingHitsAndMisses) {
  TXboardEngine engine({"--no-book"});
  TGameReferee referee(MiddlegameFEN);
  const TLines first = Exchange(engine, {"st 1", std::string("setboard ") + MiddlegameFEN, "go"});
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(referee.Play(first[0].substr(5)));

  // A hit: the predicted reply makes the running search the real one.
  const std::optional<std::string> assumed = engine.WaitForSync("CECP|PONDER_BEGIN|assumed=");
  ASSERT_TRUE(assumed);
  const std::string predicted = assumed->substr(std::string("CECP|PONDER_BEGIN|assumed=").size());
  // While pondering a ping is answered at once, long before any move.
  EXPECT_EQ(engine.Barrier(), TLines{});
  ASSERT_TRUE(referee.Play(predicted));
  engine.Send("usermove " + predicted);
  const std::optional<std::string> reply = engine.WaitForLine("move ");
  ASSERT_TRUE(reply);
  EXPECT_TRUE(engine.WaitForSync("CECP|PONDER_HIT|move=" + predicted));
  EXPECT_TRUE(engine.WaitForSync("MOVE|" + predicted + "|1|"));
  ASSERT_TRUE(referee.Play(reply->substr(5)));

  // A miss: another reply ends the ponder search, which is taken back, and
  // the reply is played and answered as usual.
  const std::optional<std::string> second = engine.WaitForSync("CECP|PONDER_BEGIN|assumed=", 1);
  ASSERT_TRUE(second);
  const std::string secondPrediction = second->substr(std::string("CECP|PONDER_BEGIN|assumed=").size());
  const std::vector<std::string> legal = referee.LegalMoveTexts();
  const auto other =
      std::find_if(legal.begin(), legal.end(), [&](const std::string& m) { return m != secondPrediction; });
  ASSERT_NE(other, legal.end());
  engine.Send(*other);
  const std::optional<std::string> answer = engine.WaitForLine("move ");
  ASSERT_TRUE(answer);
  EXPECT_TRUE(referee.Play(*other));
  EXPECT_TRUE(referee.Play(answer->substr(5)));
  EXPECT_TRUE(engine.WaitForSync("CECP|PONDER_MISS|assumed=" + secondPrediction));
  ASSERT_TRUE(engine.WaitForSync("MOVE|" + *other + "|"));
  const TLines sync = engine.Sync();
  const int miss = SyncIndex(sync, "CECP|PONDER_MISS|");
  ASSERT_GE(miss, 0);
  EXPECT_TRUE(sync.begin() + miss <
              std::find_if(
                  sync.begin() + miss, sync.end(),
                  [&](const std::string& line) { return line.starts_with("MOVE|" + *other + "|"); }));
  EXPECT_EQ(engine.Quit(), 0);
}

TEST(Protocol, DrawOffersAndResignation) {
  // The offers and the resignation follow the handcrafted evaluation's scores.
  TXboardEngine engine({"--no-book"}, HandcraftedEngine());
  // Early in a game the opponent's offer is refused.
  Exchange(engine, {"draw"});
  EXPECT_TRUE(engine.WaitForSync("CECP|DRAW_OFFERED|accepted=False"));

  // Locked pawns that no king can pass; after forty plies every search is a
  // drawish one.
  Exchange(engine, {"easy", "sd 2", "force", "setboard 4k3/8/8/p1p1p1p1/P1P1P1P1/8/8/4K3 w - - 0 1"});
  const char* shuffle[] = {"e1d1", "e8d8", "d1e1", "d8e8"};
  for (int ply = 0; ply < 40; ++ply) engine.Send(shuffle[ply % 4]);
  TLines replies;
  for (int search = 0; search < 24; ++search) {
    const TLines reply = Exchange(engine, {"go"});
    replies.insert(replies.end(), reply.begin(), reply.end());
  }
  // The eighth and the sixteenth search offer a draw just before their move;
  // two offers are the most a game gets.
  ASSERT_EQ(replies.size(), 26u);
  EXPECT_EQ(replies[7], "offer draw");
  EXPECT_EQ(replies[16], "offer draw");
  EXPECT_EQ(std::count(replies.begin(), replies.end(), "offer draw"), 2);
  // An accepted offer is answered with the next move, and is not one of the
  // engine's own.
  Exchange(engine, {"draw"});
  EXPECT_TRUE(engine.WaitForSync("CECP|DRAW_OFFERED|accepted=True"));
  const TLines accepted = Exchange(engine, {"go"});
  ASSERT_EQ(accepted.size(), 2u);
  EXPECT_EQ(accepted[0], "offer draw");

  // Five searches in a row two pieces down: the fifth move is not played.
  Exchange(engine, {"new", "easy", "sd 2", "setboard rq4k1/6pp/8/8/8/8/8/7K w - - 0 1"});
  TLines lost;
  for (int search = 0; search < 5; ++search) {
    const TLines reply = Exchange(engine, {"go"});
    lost.insert(lost.end(), reply.begin(), reply.end());
    Exchange(engine, {"undo"});
  }
  ASSERT_EQ(lost.size(), 5u);
  EXPECT_TRUE(lost[3].starts_with("move "));
  EXPECT_EQ(lost[4], "resign");
  EXPECT_TRUE(engine.WaitForSync("CECP|THINK_RESIGN|score="));
  // After resigning the engine waits in force mode.
  EXPECT_EQ(Exchange(engine, {"e2e4"}), TLines{"Illegal move: e2e4"});
  EXPECT_EQ(Exchange(engine, {"h1g1"}), TLines{});
  EXPECT_EQ(engine.Quit(), 0);
}

TEST(Protocol, PositionsWithoutALegalMoveAndALowClock) {
  const struct {
    const char* FEN;
    const char* Reply;
  } cases[] = {
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "resign"},
      {"k7/8/1QK5/8/8/8/8/8 b - - 0 1", "1/2-1/2 {stalemate}"},
  };
  TXboardEngine engine({"--no-book"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FEN);
    EXPECT_EQ(Exchange(engine, {std::string("setboard ") + c.FEN, "go"}), TLines{c.Reply});
  }
  EXPECT_TRUE(engine.WaitForSync("CECP|THINK_NO_LEGAL_MOVE", 1));

  // With about a second left in sudden death the engine moves at once: the
  // knight that a pawn attacks gets away.
  const TLines reply = Exchange(engine, {"new", "level 0 0:01 0", "setboard 4k3/8/8/3p4/4N3/8/8/4K3 w - - 0 1", "go"});
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_TRUE(reply[0].starts_with("move e4")) << reply[0];
  EXPECT_TRUE(engine.WaitForSync("CECP|EMERGENCY_MOVE_BEGIN|side=1|reason=low clock: "));
  EXPECT_EQ(engine.Quit(), 0);
}
