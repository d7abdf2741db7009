#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "EngineTestAccess.h"
#include "NnueTestNetwork.h"
#include "TestEnvironment.h"
#include "U_EngineRequest.h"
#include "U_FEN.h"
#include "U_NNUE.h"

namespace {

using A = TEngineTestAccess;

const char* const Positions[] = {
    StartPositionFEN,
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkbnr/pppppppp/8/8/3Q1P2/6P1/PPPPP2P/RNB1KBNR w Kq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "2n5/4k3/4P3/8/8/8/8/4RK2 w - - 0 1",
    "6k1/5p2/6p1/8/7P/8/1B3PP1/6K1 w - - 0 1",
};

void SetPosition(TEngine& engine, const std::string& fen) {
  TBoard board{};
  int side = White;
  ASSERT_TRUE(ParseFEN(fen, board, side)) << fen;
  LoadEngineGame(engine, {board}, side);
}

// The first four fields of Fen with the given halfmove clock.
std::string WithHalfmoveClock(const std::string& fen, int halfmove) {
  size_t end = 0;
  for (int field = 0; field < 4; ++field) end = fen.find(' ', end + 1);
  return fen.substr(0, end) + " " + std::to_string(halfmove) + " 1";
}

// The breakdown's "label value" pairs.
std::map<std::string, int> Terms(const std::string& breakdown) {
  std::map<std::string, int> terms;
  std::istringstream in(breakdown);
  std::string label;
  int value = 0;
  while (in >> label >> value) terms[label] = value;
  return terms;
}

class Evaluation : public ::testing::Test {
 protected:
  void TearDown() override { LoadNnueNet(""); }
  std::unique_ptr<TEngine> engine = TEngine::CreateDetached(1);
};

TEST_F(Evaluation, StartPositionScoresTheTempoForEitherSide) {
  SetPosition(*engine, Positions[0]);
  EXPECT_EQ(engine->Evaluate(White), 12);
  EXPECT_EQ(engine->Evaluate(Black), 12);
  const auto terms = Terms(engine->EvaluateBreakdown(White));
  EXPECT_EQ(terms.at("phase"), 256);
  EXPECT_EQ(terms.at("tempo"), 12);
  EXPECT_EQ(terms.at("total"), 12);
}

TEST_F(Evaluation, ColourMirroredTwinScoresOpposite) {
  auto twin = TEngine::CreateDetached(1);
  for (const char* fen : Positions) {
    SetPosition(*engine, fen);
    twin->CurrentBoard = ColourMirrored(engine->CurrentBoard);
    twin->ResetPositionHistory(Black);
    EXPECT_EQ(engine->Evaluate(White), twin->Evaluate(Black)) << fen;
    EXPECT_EQ(engine->Evaluate(Black), twin->Evaluate(White)) << fen;
    const auto terms = Terms(engine->EvaluateBreakdown(White));
    const auto mirrored = Terms(twin->EvaluateBreakdown(White));
    for (const auto& [label, value] : terms) {
      if (label == "phase" || label == "tempo") {
        EXPECT_EQ(mirrored.at(label), value) << fen << " " << label;
      } else if (label == "whitekingpressure") {
        EXPECT_EQ(mirrored.at("blackkingpressure"), value) << fen;
      } else if (label == "total") {
        EXPECT_EQ(mirrored.at(label) - 12, -(value - 12)) << fen;
      } else if (label != "blackkingpressure") {
        EXPECT_EQ(mirrored.at(label), -value) << fen << " " << label;
      }
    }
  }
}

TEST_F(Evaluation, TotalTapersBetweenMiddlegameAndEndgame) {
  for (const char* fen : Positions) {
    SetPosition(*engine, fen);
    const auto t = Terms(engine->EvaluateBreakdown(White));
    const int mg = t.at("material_mg") + t.at("pst_mg") + t.at("pawns_mg") + t.at("activity_mg");
    const int eg = t.at("material_eg") + t.at("pst_eg") + t.at("pawns_eg") + t.at("activity_eg");
    const int tapered = (t.at("phase") * mg + (256 - t.at("phase")) * eg) / 256;
    const int total = tapered + t.at("kingsafety") + t.at("endgameactivity");
    EXPECT_EQ(t.at("total"), total + 12) << fen;
    EXPECT_EQ(engine->Evaluate(White), total + 12) << fen;
    EXPECT_EQ(engine->Evaluate(Black), -total + 12) << fen;
    EXPECT_EQ(Terms(engine->EvaluateBreakdown(Black)).at("total"), -total + 12) << fen;
  }
}

TEST_F(Evaluation, PhaseCountsMinorsRooksAndQueens) {
  const struct {
    const char* fen;
    int phase;
  } cases[] = {
      {StartPositionFEN, 256},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 0},
      {"3qk3/8/8/8/8/8/8/3QK2R w - - 0 1", 106},  // 2 queens and a rook: 10 of 24 units
      {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", 10},
      {"QQQQk3/8/8/8/8/8/8/QQQQK3 w - - 0 1", 256},  // 32 units, capped at 24
  };
  for (const auto& c : cases) {
    SetPosition(*engine, c.fen);
    EXPECT_EQ(Terms(engine->EvaluateBreakdown(White)).at("phase"), c.phase) << c.fen;
  }
}

// Values worked out by hand from the weights' defaults.
TEST_F(Evaluation, HandCheckedTerms) {
  const struct {
    const char* fen;
    const char* term;
    int expected;
  } cases[] = {
      // Doubled (-14/-20) and twice isolated (-12/-10 each) a-pawns; a3 is
      // passed on its third rank (2/5), a2 on its second (0).
      {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", "pawns_mg", -36},
      {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", "pawns_eg", -35},
      // Two connected passed pawns on the fourth rank: 2 * (5 + 6), 2 * (8 + 12).
      {"4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", "pawns_mg", 22},
      {"4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", "pawns_eg", 40},
      // Knight a1 with two safe squares: (2 - 4) * 4, (2 - 4) * 3.
      {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", "activity_mg", -8},
      {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", "activity_eg", -6},
      // Knight a8 without a safe square: -16 - 28 and -12 - 22.
      {"N2k4/2p5/8/8/8/8/8/4K3 w - - 0 1", "activity_mg", -44},
      {"N2k4/2p5/8/8/8/8/8/4K3 w - - 0 1", "activity_eg", -34},
      // Rook a1 reaching 10 squares on an open file: 20 - 14 + 18, 30 - 21 + 24.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "activity_mg", 24},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "activity_eg", 33},
      // Development only (no queens, 640 of non-pawn material): White 47
      // (-16 knight at home, +42 castled, +21 pawns in front), Black -40
      // (-16 knight, -24 no rights); 87 * 25 / 256.
      {"1n2k3/8/8/8/8/8/5PPP/1N4K1 w - - 0 1", "kingsafety", 8},
      // Kings and pawns only: no king safety, and a king 3 files' distance from
      // the centre scores 14 - 9 against the centralised king's 14.
      {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", "kingsafety", 0},
      {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", "endgameactivity", -9},
      // Passed e6 pawn (38) blocked by the king (-25) that the knight c8 guards
      // (-38), with the rook behind it (+20); rook mobility 5, king 2 against
      // knight 0, king 8; (2 - 8) * 223 / 256.
      {"2n5/4k3/4P3/8/8/8/8/4RK2 w - - 0 1", "endgameactivity", -5},
  };
  for (const auto& c : cases) {
    SetPosition(*engine, c.fen);
    EXPECT_EQ(Terms(engine->EvaluateBreakdown(White)).at(c.term), c.expected) << c.fen << " " << c.term;
  }
}

TEST_F(Evaluation, KingSafetyWeighsDevelopmentAndShelterAgainstPressure) {
  const struct {
    const char* fen;
    int development;  // (White's development score - Black's) * w1 / 256
    int shelter;      // White's best shelter - Black's
    int w2;
  } cases[] = {
      // White castled behind three pawns (63), Black at home without rights
      // (-24); shelters 30 and -96 (holes, missing and open files).
      {"3qk3/8/8/8/8/8/5PPP/3Q2K1 w - - 0 1", 87 * 72 / 256, 30 - -96, 128},
      // An early queen (-44) and f- and g-pawns moved (-40, -18) cost White
      // 102; both sides still shelter 30 behind the queenside pawns.
      {"rnbqkbnr/pppppppp/8/8/3Q1P2/6P1/PPPPP2P/RNB1KBNR w KQkq - 0 1", -102, 0, 256},
  };
  for (const auto& c : cases) {
    SetPosition(*engine, c.fen);
    const auto t = Terms(engine->EvaluateBreakdown(White));
    const int danger = c.shelter - t.at("whitekingpressure") + t.at("blackkingpressure");
    EXPECT_EQ(t.at("kingsafety"), c.development + danger * c.w2 / 256) << c.fen;
  }
}

TEST_F(Evaluation, MissingKingsScoreNoKingTerms) {
  engine->CurrentBoard = BoardFromPlacement("8/8/8/8/8/8/PPP5/8");
  engine->ResetPositionHistory(White);
  const auto alone = Terms(engine->EvaluateBreakdown(White));
  EXPECT_EQ(alone.at("kingsafety"), 0);
  EXPECT_EQ(alone.at("whitekingpressure"), 0);
  EXPECT_EQ(alone.at("total"), engine->Evaluate(White));
}

TEST_F(Evaluation, PawnHashHitsRepeatedPawnStructures) {
  SetPosition(*engine, Positions[2]);
  engine->Evaluate(White);
  engine->Evaluate(Black);
  EXPECT_EQ(engine->PawnHashProbes, 2);
  EXPECT_EQ(engine->PawnHashHits, 1);
  engine->ClearHash();
  engine->Evaluate(White);
  EXPECT_EQ(engine->PawnHashProbes, 3);
  EXPECT_EQ(engine->PawnHashHits, 1);
  engine->Init();
  EXPECT_EQ(engine->PawnHashProbes, 0);
  EXPECT_EQ(engine->PawnHashHits, 0);
}

TEST_F(Evaluation, CacheAnswersOnlyWhileASearchHashesItsPosition) {
  SetPosition(*engine, Positions[0]);
  TEngine& e = *engine;
  e.*A::SearchBitboardPosition = TPosition::FromMailboxLinked(e.CurrentBoard, White);
  e.*A::SearchBitboardsActive = true;
  e.*A::HashActive = true;
  e.*A::BoardHash = ComputeZobristKey(e.CurrentBoard);
  ASSERT_EQ(e.Evaluate(White), 12);
  // Without its queen Black is lost, but the key still names the cached score.
  e.CurrentBoard[59] = 0;
  e.*A::SearchBitboardPosition = TPosition::FromMailboxLinked(e.CurrentBoard, White);
  EXPECT_EQ(e.Evaluate(White), 12);
  EXPECT_EQ(e.Evaluate(Black), 12);
  e.*A::HashActive = false;
  EXPECT_GT(e.Evaluate(White), 800);
  e.*A::HashActive = true;
  e.*A::SearchBitboardsActive = false;
  EXPECT_GT(e.Evaluate(White), 800);
  e.*A::SearchBitboardsActive = true;
  e.ClearHash();
  EXPECT_GT(e.Evaluate(White), 800);
}

TEST_F(Evaluation, ImbalanceCautionTempersTheScoreOfTheSideAheadInMaterial) {
  auto e = DetachedEngineWith({"--imb-caution=40"});
  ASSERT_EQ(e.get()->*A::ImbCaution, 40);
  // White is a knight up (3 units); Black is a knight down.
  SetPosition(*e, "4k3/8/8/8/8/8/8/N3K3 w - - 0 1");
  const struct {
    int player, score, expected;
  } cases[] = {
      {White, 50, 10},      // factor 150: 50 - 40
      {White, 300, 300},    // factor max(250 - 300, 0)
      {White, 150, 124},    // factor 100: 150 - 4000 / 150
      {White, -60, -97},    // factor 140: -60 - 5600 / 150
      {White, -300, -300},  // factor max(200 - 300, 0)
      {Black, -50, -10},    // the side behind: the leader's view is +50
      {Black, 200, 200},    // the leader's view -200 has factor 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(A::ImbalanceCaution(*e, c.score, c.player), c.expected) << c.player << " " << c.score;
  }
  SetPosition(*e, "4k3/8/8/8/8/8/P7/4K3 w - - 0 1");  // a pawn up: no caution
  EXPECT_EQ(A::ImbalanceCaution(*e, 50, White), 50);
}

TEST_F(Evaluation, OffsetsFollowTheirSites) {
  const struct {
    std::vector<std::string> switches;
    int eval, q0, q1, rfp, low, null;
  } cases[] = {
      {{}, -5, 0, 0, 0, 0, 0},
      {{"--eval-offset=7"}, 7, 0, 0, 0, 0, 0},
      {{"--eval-offset=7", "--eval-offset-sites=5", "--eval-offset-qeven=3", "--eval-offset-qodd=-2"},
       0,
       10,
       5,
       0,
       7,
       0},
      {{"--eval-offset-sites=10"}, 0, 0, 0, -5, 0, -5},
  };
  for (const auto& c : cases) {
    auto e = DetachedEngineWith(c.switches);
    EXPECT_EQ(e.get()->*A::OffEval, c.eval);
    EXPECT_EQ((e.get()->*A::OffQ)[0], c.q0);
    EXPECT_EQ((e.get()->*A::OffQ)[1], c.q1);
    EXPECT_EQ(e.get()->*A::OffRfp, c.rfp);
    EXPECT_EQ(e.get()->*A::OffLow, c.low);
    EXPECT_EQ(e.get()->*A::OffNull, c.null);
  }
}

TEST_F(Evaluation, NetworkScoreTakesTheSwitchAdjustments) {
  ASSERT_TRUE(LoadNnueNet(SaveNetwork(RandomNetwork(256, 21, 128))));
  auto plain = TEngine::CreateDetached(1);
  auto rule50 = DetachedEngineWith({"--rule50-scale=on"});
  auto scaled = DetachedEngineWith({"--eval-scale=on"});
  auto offset = DetachedEngineWith({"--eval-offset=9"});
  for (const char* fen : Positions) {
    for (int halfmove : {0, 50, 100}) {
      const std::string text = WithHalfmoveClock(fen, halfmove);
      for (TEngine* e : {plain.get(), rule50.get(), scaled.get(), offset.get()}) SetPosition(*e, text);
      for (int player : {White, Black}) {
        const int s = NnueEvaluateBoard(plain->CurrentBoard, player);
        EXPECT_EQ(plain->Evaluate(player), s - 5) << text;
        EXPECT_EQ(rule50->Evaluate(player), (200 - halfmove) * s / 200 - 5) << text;
        EXPECT_EQ(offset->Evaluate(player), s + 9) << text;
        if (std::string(fen) == Positions[0]) {
          // 6400 of non-pawn material and 16 pawns.
          EXPECT_EQ(scaled->Evaluate(player), (18860 * s / 16500) * (200 - halfmove) / 200 - 5) << text;
        }
      }
    }
  }
}

TEST_F(Evaluation, LeafDumpWritesEveryNthQuiescenceEntry) {
  const std::string folder = MakeTempFolder("leaves");
  auto e = DetachedEngineWith({"--dump-leaves=" + folder, "--dump-leaves-every=3"});
  SetPosition(*e, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  for (int i = 1; i <= 7; ++i) A::DumpLeaf(*e, i % 2 == 0 ? White : Black, 10 * i, -100, 100 + i, i);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().size(), std::string("leaves_01234567.txt").size());
  std::ifstream in(files[0]);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b - - 0 1 | 30 | -100 | 103 | 3\n"
            "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1 | 60 | -100 | 106 | 6\n");
}

}  // namespace
