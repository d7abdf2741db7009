/*
 * Checks the evaluation weights that can be tuned by index, by name or from a text file. The
 * weights are global variables, so the fixture records them before each test and writes them back
 * afterwards, which keeps the tests independent of their order. DumpEvalParams serves as the
 * yardstick: comparing its text shows at once whether any weight moved. The file helpers work on
 * raw bytes, because line endings and a byte order mark are part of what is tested.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "TestEnvironment.h"
#include "U_EvalParams.h"

namespace {

// One name=value line per weight, in registration order. A new weight needs its line here at the
// right place, and it shifts the indices and the count of 37 used below.
constexpr const char* DefaultDump =
    "undeveloped_minor=16\nearly_queen_base=14\nearly_queen_per_minor=6\nearly_queen_advanced=6\n"
    "castled_king_bonus=42\ncastling_right_bonus=6\nno_castling_rights_penalty=24\n"
    "central_king_penalty=30\nattack_weight_pawn=6\nattack_weight_knight=10\nattack_weight_bishop=10\n"
    "attack_weight_rook=14\nattack_weight_queen=22\nattack_outer_ring=3\nbishop_pair_mg=24\n"
    "bishop_pair_eg=36\nrook_pair_mg=8\nrook_pair_eg=12\ndoubled_pawn_mg=14\ndoubled_pawn_eg=20\n"
    "isolated_pawn_mg=12\nisolated_pawn_eg=10\nshelter_front_pawn=10\nshelter_second_pawn=1\n"
    "shelter_hole_penalty=12\nshelter_missing_file=12\nshelter_missing_king_file=8\n"
    "shelter_missing_open_file=6\nshelter_missing_open_king_file=4\nstorm_near=12\nstorm_far=7\n"
    "storm_far2=0\nknight_mobility_mg=4\nknight_mobility_eg=3\ntrapped_knight_mg=28\n"
    "trapped_knight_eg=22\nminor_pawn_attacked_mg=22\n";

std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = MakeTempFolder("evalparams") + "/" + name;
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before its path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Every test starts from the defaults and puts them back afterwards.
class EvalParams : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < EvalParamCount(); ++i) FSaved.push_back(*GetEvalParam(i).Value);
  }
  void TearDown() override {
    // Writes through the pointer and so bypasses the clamping of SetEvalParam; the values go back
    // exactly as they were.
    for (int i = 0; i < EvalParamCount(); ++i) *GetEvalParam(i).Value = FSaved[static_cast<size_t>(i)];
  }
  std::vector<int32_t> FSaved;
};

}  // namespace

TEST_F(EvalParams, DefaultsInRegistrationOrder) {
  EXPECT_EQ(EvalParamCount(), 37);
  EXPECT_EQ(DumpEvalParams(), DefaultDump);
  const TEvalParam pawn = GetEvalParam(8);
  EXPECT_EQ(pawn.Name, "attack_weight_pawn");
  // Compares addresses: the entry must refer to the live global that the evaluation uses, not to a
  // copy.
  EXPECT_EQ(pawn.Value, &EvalKingPressure.Pawn);
  EXPECT_EQ(GetEvalParam(13).Value, &EvalKingPressure.OuterRing);
  const TEvalParam rookPair = GetEvalParam(16);
  EXPECT_EQ(rookPair.Minimum, -30);
  EXPECT_EQ(rookPair.Maximum, 40);
  EXPECT_EQ(rookPair.Step, 2);
}

// With 37 entries the valid indices are 0 to 36, so both neighbours of that range are tried.
TEST_F(EvalParams, GetChecksItsIndex) {
  EXPECT_THROW(GetEvalParam(-1), std::out_of_range);
  EXPECT_THROW(GetEvalParam(37), std::out_of_range);
  EXPECT_EQ(GetEvalParam(36).Name, "minor_pawn_attacked_mg");
}

// An out-of-range value still counts as set: 2 is raised to the minimum 6 and 500 lowered to the
// maximum 70. Unknown names, including the mere prefix bishop_pair, return false and change
// nothing.
TEST_F(EvalParams, SetIgnoresCaseAndClamps) {
  EXPECT_TRUE(SetEvalParam("Bishop_Pair_MG", 30));
  EXPECT_EQ(EvalBishopPairMG, 30);
  EXPECT_TRUE(SetEvalParam("isolated_pawn_mg", 2));
  EXPECT_EQ(EvalIsolatedPawnMG, 6);
  EXPECT_TRUE(SetEvalParam("attack_weight_queen", 500));
  EXPECT_EQ(EvalKingPressure.Queen, 70);
  const std::string before = DumpEvalParams();
  EXPECT_FALSE(SetEvalParam("nosuchparam", 3));
  EXPECT_FALSE(SetEvalParam("bishop_pair", 3));
  EXPECT_EQ(DumpEvalParams(), before);
}

TEST_F(EvalParams, LoadSkipsWhatItCannotUse) {
  // Mixes line endings on purpose. The lone \r after +33 must end its line, otherwise the
  // storm_far text would become part of the value; the last line has no ending at all.
  const std::string path = WriteFile("params.txt",
                                     "\xEF\xBB\xBF# tuned weights\r\n"
                                     "\r\n"
                                     "=5\r\n"
                                     "bishop_pair_mg=abc\r\n"
                                     "bishop_pair_eg=3x\r\n"
                                     "nosuchparam=3\r\n"
                                     "   storm_near = 14  \r\n"
                                     "isolated_pawn_mg=2\n"
                                     "rook_pair_mg=-99\n"
                                     "Doubled_Pawn_EG=+33\r"
                                     "storm_far=99999999999\n"
                                     "storm_far2=+-4\n"
                                     "\tknight_mobility_eg=5");
  // True means the file was read, even though several of its lines were skipped.
  EXPECT_TRUE(LoadEvalParams(path));
  // Rejected values (abc, 3x, +-4 and a number too large for 32 bits) leave the defaults, while 2
  // and -99 are clamped to 6 and -30.
  EXPECT_EQ(EvalBishopPairMG, 24);
  EXPECT_EQ(EvalBishopPairEG, 36);
  EXPECT_EQ(EvalStormNear, 14);
  EXPECT_EQ(EvalIsolatedPawnMG, 6);
  EXPECT_EQ(EvalRookPairMG, -30);
  EXPECT_EQ(EvalDoubledPawnEG, 33);
  EXPECT_EQ(EvalStormFar, 7);
  EXPECT_EQ(EvalStormFar2, 0);
  EXPECT_EQ(EvalKnightMobilityEG, 5);

  EXPECT_TRUE(LoadEvalParams(WriteFile("empty.txt", "")));
}

TEST_F(EvalParams, MissingFileChangesNothing) {
  const std::string folder = MakeTempFolder("evalparams");
  EXPECT_FALSE(LoadEvalParams(folder + "/absent.txt"));
  // A folder in place of a file is reported like a missing file.
  EXPECT_FALSE(LoadEvalParams(folder));
  EXPECT_EQ(DumpEvalParams(), DefaultDump);
}

TEST_F(EvalParams, SaveAndLoadRoundTrip) {
  const std::string path = MakeTempFolder("evalparams") + "/out.tuned.txt";
  SetEvalParam("storm_far2", 9);
  SetEvalParam("attack_outer_ring", 11);
  EXPECT_TRUE(SaveEvalParams(path));
  std::string expected = DumpEvalParams();
  // The saved file uses bare \n, so the \r of each \r\n pair is taken out of the expected text.
  // Where the dump has none, the loop does nothing.
  for (size_t at = expected.find("\r\n"); at != std::string::npos; at = expected.find("\r\n", at)) {
    expected.erase(at, 1);
  }
  EXPECT_EQ(ReadFile(path), expected);

  // Dumped afresh, since expected may have lost its \r characters.
  const std::string saved = DumpEvalParams();
  // Moves both weights away from the saved values, so that only the load can bring 9 and 11 back.
  SetEvalParam("storm_far2", 1);
  SetEvalParam("attack_outer_ring", 0);
  EXPECT_TRUE(LoadEvalParams(path));
  EXPECT_EQ(DumpEvalParams(), saved);
  EXPECT_EQ(EvalKingPressure.OuterRing, 11);

  // Saving reports failure by throwing, where loading returns false.
  EXPECT_THROW(SaveEvalParams(MakeTempFolder("evalparams") + "/no/such/folder/p.txt"), std::runtime_error);
}
