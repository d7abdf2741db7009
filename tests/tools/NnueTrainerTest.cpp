/*
 * Trains small networks on ten fixed positions and checks the path from self-play records to a
 * network file the engine can load. A text line becomes a record, then either a training position
 * directly or packed bytes in a file that the reader turns into positions. Scores and results are
 * stored from White's side and turned to the side to move on the way. The engine tests compare
 * whole numbers exactly, and the trainer tests compare complete weight files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "NnueTrainData.h"
#include "NnueTrainer.h"
#include "TestEnvironment.h"
#include "U_FEN.h"
#include "U_NNUE.h"

namespace {

// Openings, middlegames and endings with either side to move: FEN, the score
// from White's side, the result for White and the ply.
const char* const Lines[] = {
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 | 30 | 0.5 | 16",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 1 | 35 | 1.0 | 20",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 | -20 | 0.5 | 40",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 b - - 0 1 | 10 | 0.0 | 30",
    "2r3k1/pp3ppp/4p3/3pP3/3P4/P4N2/1P3PPP/2R3K1 b - - 1 1 | -45 | 0.5 | 50",
    "8/5pk1/6p1/8/3R4/6P1/5PK1/2r5 w - - 0 1 | 60 | 0.5 | 70",
    "8/2k5/8/3P4/8/8/5K2/8 w - - 0 1 | 450 | 1.0 | 90",
    "8/8/4k3/8/8/3QK3/8/8 b - - 0 1 | -1200 | 1.0 | 80",
    "6k1/5ppp/8/8/8/8/q4PPP/6K1 w - - 0 1 | -900 | 0.0 | 60",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 1 | -300 | 0.0 | 18",
};

// Splits the line at " | " and fills a record from the four fields. A missing field throws through
// at(), while a bad FEN only records a failure and lets the function go on.
TSelfPlayRecord RecordOf(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t bar = line.find(" | ", start);
    // For the last field bar is npos, and the resulting huge length is cut by substr to the end of
    // the line.
    fields.push_back(line.substr(start, bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 3;
  }
  TSelfPlayRecord record;
  int side = White;
  EXPECT_TRUE(ParseFEN(fields.at(0), record.Board, side)) << line;
  record.SideToMove = static_cast<int8_t>(side);
  record.ScoreWhite = static_cast<int16_t>(std::stoi(std::string(fields.at(1))));
  // Any text other than 1.0 and 0.0 counts as a draw, so a mistyped result in the table would not
  // be noticed here.
  record.Result = fields.at(2) == "1.0"   ? TGameResult::WhiteWins
                  : fields.at(2) == "0.0" ? TGameResult::BlackWins
                                          : TGameResult::Drawn;
  record.Ply = static_cast<uint16_t>(std::stoi(std::string(fields.at(3))));
  return record;
}

TTrainPosition PositionOf(std::string_view line) { return TrainPositionOfRecord(RecordOf(line)); }

// The stream is closed when the function returns, so the caller can read the file at once. Since
// each call makes a new folder, equal names do not collide.
std::string WriteRecords(const std::string& name, const std::vector<std::string_view>& lines) {
  const std::string path = MakeTempFolder("train") + "/" + name;
  std::ofstream out(path, std::ios::binary);
  for (const std::string_view line : lines) {
    const TSelfPlayBytes bytes = PackSelfPlayRecord(RecordOf(line));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return path;
}

std::vector<TTrainPosition> FixturePositions() {
  std::vector<TTrainPosition> positions;
  for (const char* line : Lines) positions.push_back(PositionOf(line));
  return positions;
}

// Width 256 is repeated as a plain number in the tests that evaluate or load the network, so the
// two have to change together.
TTrainSettings SmallSettings(uint64_t seed, int threads) {
  TTrainSettings settings;
  settings.Width = 256;
  settings.Epochs = 3;
  settings.Seed = seed;
  settings.Threads = threads;
  settings.BatchSize = 4;
  settings.LearningRate = 0.002f;
  return settings;
}

TEST(NnueTrainData, ReadsScoreAndResultForTheSideToMove) {
  const TTrainPosition white = PositionOf(Lines[6]);
  EXPECT_EQ(white.SideToMove, White);
  EXPECT_EQ(white.Score, 450);
  EXPECT_EQ(white.Result, 1.0f);
  EXPECT_EQ(white.Count, 3);
  // White is winning here, at -1200 in the table seen from White's side, so the expectations
  // follow the record's fields alone: the score changes sign for Black and White's win becomes 0.
  const TTrainPosition black = PositionOf(Lines[7]);
  EXPECT_EQ(black.SideToMove, Black);
  EXPECT_EQ(black.Score, 1200);
  EXPECT_EQ(black.Result, 0.0f);
  const TTrainPosition drawn = PositionOf(Lines[0]);
  EXPECT_EQ(drawn.Result, 0.5f);
  EXPECT_EQ(drawn.Count, 32);
}

// The split is made file by file: 20 records give 18 and 2, and 10 give 9 and 1. Splitting the
// joined 30 would also hold out three, but all from the second file.
TEST(NnueTrainData, HoldsOutTheLastTenthOfEveryFile) {
  std::vector<std::string_view> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(Lines[i % 10]);
  const std::string first = WriteRecords("a.bin", twenty);
  const std::string second = WriteRecords("b.bin", std::vector<std::string_view>(std::begin(Lines), std::end(Lines)));
  const TTrainData data = ReadTrainFiles({first, second});
  EXPECT_EQ(data.Train.size(), 18u + 9u);
  ASSERT_EQ(data.HeldOut.size(), 2u + 1u);
  EXPECT_EQ(data.HeldOut[0].Score, PositionOf(Lines[8]).Score);
  EXPECT_EQ(data.HeldOut[2].Score, PositionOf(Lines[9]).Score);
  EXPECT_THROW(ReadTrainFiles({first, MakeTempFolder("train") + "/missing.bin"}), std::runtime_error);
}

// A score averaged ahead takes the next records of its own game only.
TEST(NnueTrainData, AveragesScoresAheadWithinEachGame) {
  std::vector<TSelfPlayRecord> records;
  const int games[] = {1, 1, 1, 1, 2, 2};
  const int scores[] = {10, 20, 30, 41, 100, -200};
  for (size_t i = 0; i < std::size(games); ++i) {
    TSelfPlayRecord record = RecordOf(Lines[i]);
    record.Game = static_cast<uint32_t>(games[i]);
    record.ScoreWhite = static_cast<int16_t>(scores[i]);
    records.push_back(record);
  }
  AverageScoresAhead(records, 2);
  std::vector<int> averaged;
  for (const TSelfPlayRecord& record : records) averaged.push_back(record.ScoreWhite);
  // Each score becomes the mean of itself and up to two later ones: (10 + 20 + 30) / 3 = 20, then
  // 91 / 3 gives 30 and 71 / 2 = 35.5 gives 36. The fourth keeps 41 because the next record
  // belongs to game 2. Later scores must enter unaveraged, or the first would come out
  // differently.
  EXPECT_EQ(averaged, (std::vector<int>{20, 30, 36, 41, -50, -200}));

  const std::string path = WriteRecords("ahead.bin", std::vector<std::string_view>(std::begin(Lines), std::end(Lines)));
  const TTrainData plain = ReadTrainFiles({path});
  const TTrainData ahead = ReadTrainFiles({path}, {}, 1);
  ASSERT_EQ(ahead.Train.size(), plain.Train.size());
  // The fixture's records are all of one game; the first two are scored 30 and 35 for White, Black to move first.
  EXPECT_EQ(plain.Train[0].Score, -30);
  // (30 + 35) / 2 = 32.5 rounds away from zero to 33, which is -33 for Black.
  EXPECT_EQ(ahead.Train[0].Score, -33);
}

class NnueTrainedFile : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so a test that stops early does not skip this call.
  void TearDown() override { LoadNnueNet(""); }
};

// The engine, on either path, computes from the written file exactly what
// the trainer predicts for it, and that is the float network but for the
// rounding to 16-bit values (a wrong scale would miss by far more).
TEST_F(NnueTrainedFile, EngineEvaluatesWhatTheTrainerPredicts) {
  const std::vector<TTrainPosition> positions = FixturePositions();
  const TTrainNet net = TrainNetwork(positions, SmallSettings(7, 2));
  // Prediction and engine both work from these 16-bit values; the float network is compared only
  // within a tolerance further down.
  const std::vector<int16_t> file = net.Quantised();
  const std::string path = MakeTempFolder("train") + "/net.nnue";
  WriteNetworkFile(path, file);
  ASSERT_TRUE(LoadNnueNet(path));
  EXPECT_EQ(NnueHiddenWidth, 256);
  // Loading decides whether the kernels may be used, so this has to be checked before the loop
  // below sets the switch itself.
  EXPECT_EQ(NnueUseKernels, NnueKernelsLoaded) << "output weights beyond the kernels' range";

  // Forward receives bare pointers without a length, so both buffers need the network's full
  // width.
  std::vector<float> us(256), them(256);
  for (bool kernels : {false, true}) {
    SetNnueUseKernels(kernels);
    for (const char* line : Lines) {
      const TTrainPosition position = PositionOf(line);
      TBoard board{};
      int side = White;
      ASSERT_TRUE(ParseFEN(std::string_view(line).substr(0, std::string_view(line).find('|')), board, side));
      const int predicted = QuantisedEvaluation(file, 256, position);
      EXPECT_EQ(NnueEvaluateBoard(board, side), predicted) << line << " kernels " << NnueUseKernels;
      // The float output is scaled to centipawns first. The tolerance grows with the value: for a
      // prediction of 1200 it is 15 + 60 = 75, for one near 0 it is 15.
      EXPECT_NEAR(net.Forward(position, us.data(), them.data()) * CentipawnsPerUnit, predicted,
                  15 + std::abs(predicted) / 20.0)
          << line;
    }
  }
}

// Floating-point sums depend on their order, so equal files require the trainer to combine the
// threads' work in an order that does not depend on how many there are. The run with another seed
// shows that the seed has an effect at all.
TEST(NnueTrainer, SameDataAndSeedGiveTheSameFileOnAnyThreadCount) {
  const std::vector<TTrainPosition> positions = FixturePositions();
  const std::vector<int16_t> one = TrainNetwork(positions, SmallSettings(11, 1)).Quantised();
  EXPECT_EQ(TrainNetwork(positions, SmallSettings(11, 3)).Quantised(), one);
  EXPECT_NE(TrainNetwork(positions, SmallSettings(12, 1)).Quantised(), one);
}

TEST(NnueTrainer, StartsFromTheWeightsOfANetworkFile) {
  const std::vector<TTrainPosition> positions = FixturePositions();
  const std::vector<int16_t> file = TrainNetwork(positions, SmallSettings(5, 2)).Quantised();
  const std::string folder = MakeTempFolder("train");
  WriteNetworkFile(folder + "/start.nnue", file);
  const std::vector<int16_t> read = ReadNetworkFile(folder + "/start.nnue");
  EXPECT_EQ(read, file);
  EXPECT_EQ(NetworkFileWidth(read.size()), 256);
  // One value too many fits no network width, and the answer is 0 instead of a rounded width.
  EXPECT_EQ(NetworkFileWidth(read.size() + 1), 0);
  TTrainNet loaded(256);
  loaded.Load(read);
  // Loading and quantising again must give back the same integers, or a network would drift each
  // time training is resumed from its file.
  EXPECT_EQ(loaded.Quantised(), file);
  // The file holds weights for width 256, so a network of width 512 has to refuse it.
  EXPECT_THROW(TTrainNet(512).Load(read), std::invalid_argument);

  // A start of another seed trains to another file than the random start.
  TTrainSettings settings = SmallSettings(9, 2);
  const std::vector<int16_t> fromRandom = TrainNetwork(positions, settings).Quantised();
  settings.Start = read;
  EXPECT_NE(TrainNetwork(positions, settings).Quantised(), fromRandom);

  // Three bytes cannot be a sequence of 16-bit values. The temporary stream has closed by the end
  // of this statement, so the read below sees all three.
  std::ofstream(folder + "/odd.nnue", std::ios::binary) << "abc";
  EXPECT_THROW(ReadNetworkFile(folder + "/odd.nnue"), std::runtime_error);
  EXPECT_THROW(ReadNetworkFile(folder + "/missing.nnue"), std::runtime_error);
}

TEST(NnueTrainer, LearnsTheFixture) {
  const std::vector<TTrainPosition> positions = FixturePositions();
  TTrainSettings settings = SmallSettings(3, 2);
  std::vector<double> losses;
  settings.Epochs = 20;
  TrainNetwork(positions, settings, [&](int, double loss, const TTrainNet& net) {
    losses.push_back(loss);
    // The network is judged inside the last callback, where it is at hand by reference. Counting
    // the calls avoids relying on how epochs are numbered, and the ASSERT after training catches
    // the case where this branch was never reached.
    if (losses.size() == 20) {
      EXPECT_LT(ObjectiveLoss(positions, net, settings), losses.front() / 4);
    }
  });
  ASSERT_EQ(losses.size(), 20u);
  EXPECT_LT(losses.back(), losses.front() / 4);
}

}  // namespace
