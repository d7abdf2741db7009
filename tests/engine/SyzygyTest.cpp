/*
 * Tests the tablebase wrapper from loading to probing, plus the helpers that turn its results into
 * scores. Tests on the fake library script an answer, probe through the wrapper and read back what
 * the library received, which pins down the encoding and the filtering of positions. Tests on the
 * real tables check known endings and are skipped when the table folder is absent. Others probe
 * from several threads or load repeatedly, since loads of one library file share its state. WDL
 * values are seen from the side to move.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SyzygyTestSupport.h"
#include "TestEnvironment.h"

namespace {

// Root result word: WDL field, squares, promotion code and DTZ.
uint32_t RootWord(uint32_t wdl, const char* from, const char* to, uint32_t promotion, uint32_t dtz) {
  // The to-square starts at bit 4, the from-square at bit 10, the promotion at bit 16 and DTZ at
  // bit 20. With c3 as 18 and b3 as 17, a win by c3b3 with DTZ 7 is 4 + 272 + 18432 + 7340032.
  // Nothing is masked, so callers must keep each value within its field; DTZ has 12 bits, up to
  // 4095.
  return wdl | (uint32_t(Sq(to)) << 4) | (uint32_t(Sq(from)) << 10) | (promotion << 16) | (dtz << 20);
}

TEST_F(FakeProbeTest, InitializeFailsWithoutLibraryEntryPointsOrTables) {
  struct TCase {
    const char* Name;
    std::string Library;
    std::string Tables;
    int Frees;  // a refused load frees nothing; a load without tables is freed
  };
  // Folder creates its folders empty, so for the fake library only the folder's name sets the last
  // two cases apart from a normal load.
  const std::vector<TCase> cases = {
      {"missing library", VESSICK_BIN_DIR "/libNoSuchProbe.so", Folder("tables"), 0},
      {"missing folder", FakeLibrary, Folder("tables") + "/absent", 0},
      {"library without the entry points", VESSICK_BIN_DIR "/libVessickNnue.so", Folder("tables"), 0},
      {"refused load", FakeLibrary, Folder("refuse"), 0},
      {"no table found", FakeLibrary, Folder("empty"), 1},
  };
  for (const TCase& c : cases) {
    // The counters live in the library and would otherwise carry over from the previous case.
    Fake.Reset();
    TSyzygyTablebase tables;
    EXPECT_FALSE(tables.Initialize(c.Library, c.Tables)) << c.Name;
    EXPECT_EQ(tables.MaxPieces(), 0) << c.Name;
    EXPECT_TRUE(tables.TablePath().empty()) << c.Name;
    EXPECT_FALSE(tables.CanProbe(BoardOf("8/8/8/8/8/2k5/8/KQ6"))) << c.Name;
    // The object is still alive here, so the one expected free comes from the failed Initialize
    // itself and not from the destructor.
    EXPECT_EQ(Fake.Count("fake_tb_frees"), c.Frees) << c.Name;
  }
}

TEST_F(FakeProbeTest, LoadsAreFreedOnceEach) {
  const std::string folder = Folder("tables");
  {
    TSyzygyTablebase tables;
    // The trailing /./ must be normalized away, since TablePath is compared with the plain folder
    // below.
    ASSERT_TRUE(tables.Initialize(FakeLibrary, folder + "/./"));
    EXPECT_EQ(tables.MaxPieces(), 4);
    EXPECT_EQ(tables.TablePath(), folder);
    EXPECT_EQ(tables.DllPath(), FakeLibrary);
    // Loading the same folder again is a real second load: inits rise to 2 and the first load is
    // freed, which makes 1 free.
    ASSERT_TRUE(tables.Initialize(FakeLibrary, folder));
    EXPECT_EQ(Fake.Count("fake_tb_inits"), 2);
    EXPECT_EQ(Fake.Count("fake_tb_frees"), 1);
    tables.Shutdown();
    EXPECT_EQ(Fake.Count("fake_tb_frees"), 2);
    EXPECT_FALSE(tables.CanProbe(BoardOf("8/8/8/8/8/2k5/8/KQ6")));
  }
  // After an explicit Shutdown the destructor has nothing left to free, so the count stays at 2.
  EXPECT_EQ(Fake.Count("fake_tb_frees"), 2);
}

TEST_F(FakeProbeTest, PositionsTheTablesCannotHoldNeverReachTheLibrary) {
  TSyzygyTablebase tables;
  ASSERT_TRUE(tables.Initialize(FakeLibrary, Folder("tables")));
  const TBoard base = BoardOf("8/8/8/8/8/2k5/8/KQ6");
  struct TCase {
    const char* Name;
    std::function<void(TBoard&)> Change;
  };
  // Each change spoils an otherwise valid king and queen ending. The base has 3 pieces, so adding
  // two rooks makes 5, above the fake's limit of 4, while removing the queen leaves bare kings,
  // which are refused as well.
  const std::vector<TCase> cases = {
      {"two White kings", [](TBoard& b) { b[Sq("h8")] = King; }},
      {"two Black kings", [](TBoard& b) { b[Sq("h8")] = -King; }},
      {"no Black king", [](TBoard& b) { b[Sq("c3")] = Rook; }},
      {"White pawn on the last rank", [](TBoard& b) { b[Sq("e8")] = Pawn; }},
      {"Black pawn on the first rank", [](TBoard& b) { b[Sq("e1")] = -Pawn; }},
      {"more pieces than the largest table", [](TBoard& b) { b[Sq("e4")] = Rook, b[Sq("f4")] = -Rook; }},
      {"kings alone", [](TBoard& b) { b[Sq("b1")] = Empty; }},
      {"unknown piece code", [](TBoard& b) { b[Sq("b1")] = 7; }},
      {"castling right", [](TBoard& b) { b[BoardBlackShort] = 1; }},
      {"king byte off the board", [](TBoard& b) { b[BoardBlackKing] = -1; }},
  };
  TSyzygyRootMoves moves;
  // Preset so that a refused root probe has to write the 0 that is checked below.
  int count = -1;
  int wdl = 7;
  for (const TCase& c : cases) {
    TBoard board = base;
    c.Change(board);
    EXPECT_FALSE(tables.CanProbe(board)) << c.Name;
    EXPECT_FALSE(tables.TryProbeWDL(board, White, wdl)) << c.Name;
    EXPECT_FALSE(tables.TryProbeRootDTZ(board, Black, moves, count, 0)) << c.Name;
    EXPECT_EQ(count, 0) << c.Name;
  }
  EXPECT_EQ(Fake.Count("fake_tb_probes"), 0);
  // The unchanged base position does get through, which shows that the zero above comes from the
  // refusals and not from a counter that never moves.
  EXPECT_TRUE(tables.TryProbeWDL(base, White, wdl));
  EXPECT_EQ(Fake.Count("fake_tb_probes"), 1);
}

TEST_F(FakeProbeTest, WdlProbePassesThePositionAndMapsTheAnswer) {
  TSyzygyTablebase tables;
  ASSERT_TRUE(tables.Initialize(FakeLibrary, Folder("tables")));
  const TBoard board = BoardOf("8/8/8/8/8/2k5/3p4/KQ6");
  // The library answers 0 to 4 and the expected result is the answer minus 2, so 0 becomes a loss
  // and 4 a win for the side to move.
  const std::vector<std::pair<uint32_t, int>> answers = {{0, -2}, {1, -1}, {2, 0}, {3, 1}, {4, 2}};
  for (const auto& [answer, expected] : answers) {
    Fake.SetWdl(answer);
    int wdl = 7;
    EXPECT_TRUE(tables.TryProbeWDL(board, Black, wdl));
    EXPECT_EQ(wdl, expected) << answer;
  }
  // These values come from the last probe in the loop. The sets are bitboards with one bit per
  // square, and the pawn on d2 appears both in Black's set and in the pawn set.
  EXPECT_EQ(Fake.Last("fake_tb_last_white_to_move"), 0u);
  EXPECT_EQ(Fake.LastSet("fake_tb_last_white"), (1ull << Sq("a1")) | (1ull << Sq("b1")));
  EXPECT_EQ(Fake.LastSet("fake_tb_last_black"), (1ull << Sq("c3")) | (1ull << Sq("d2")));
  EXPECT_EQ(Fake.LastSet("fake_tb_last_pawns"), 1ull << Sq("d2"));
  // One past the valid range and the library's failure value both count as errors, and the result
  // is then reset from 7 to 0.
  for (const uint32_t answer : {5u, FathomProbeFailed}) {
    Fake.SetWdl(answer);
    int wdl = 7;
    EXPECT_FALSE(tables.TryProbeWDL(board, White, wdl)) << answer;
    EXPECT_EQ(wdl, 0);
  }
}

TEST_F(FakeProbeTest, OnlyARealEnPassantSquareIsPassedOn) {
  TSyzygyTablebase tables;
  ASSERT_TRUE(tables.Initialize(FakeLibrary, Folder("tables")));
  struct TCase {
    const char* Placement;
    int Side;
    const char* EnPassant;
    uint32_t Passed;
  };
  // The square is passed on if it is empty, lies on the sixth rank for White or the third for
  // Black, and an enemy pawn could just have jumped over it (a pawn on d5 for d6). Otherwise 0 is
  // sent, which can mean none because a1 is never an en passant square. No placement has more than
  // four pieces, so the probes themselves go through.
  const std::vector<TCase> cases = {
      {"8/8/8/3pP3/8/2k5/8/K7", White, "d6", uint32_t(Sq("d6"))},
      {"8/8/8/8/3Pp3/2k5/8/K7", Black, "d3", uint32_t(Sq("d3"))},
      {"8/8/8/3pP3/8/2k5/8/K7", Black, "d6", 0},   // not the mover's capture rank
      {"8/8/8/4P3/8/2k5/8/K7", White, "d6", 0},    // no pawn passed over it
      {"8/8/3n4/3p4/8/2k5/8/K7", White, "d6", 0},  // square occupied
      {"8/8/8/3pP3/8/2k5/8/K7", White, "d5", 0},   // wrong rank
  };
  for (const TCase& c : cases) {
    TBoard board = BoardOf(c.Placement);
    board[BoardEnPassant] = static_cast<int8_t>(Sq(c.EnPassant));
    int wdl = 0;
    ASSERT_TRUE(tables.TryProbeWDL(board, c.Side, wdl)) << c.Placement;
    EXPECT_EQ(Fake.Last("fake_tb_last_en_passant"), c.Passed) << c.Placement << " " << c.EnPassant;
  }
}

TEST_F(FakeProbeTest, RootWordsBecomeMovesWithResults) {
  TSyzygyTablebase tables;
  ASSERT_TRUE(tables.Initialize(FakeLibrary, Folder("tables")));
  const TBoard board = BoardOf("8/8/8/8/8/2k5/4p3/K7");
  // Promotion codes 1 to 4 become queen, rook, bishop and knight, negative because Black moves.
  // The second word carries result 9, outside 0 to 4, and is dropped without stopping the words
  // after it.
  Fake.SetRoot(0, {RootWord(4, "c3", "b3", 0, 7), RootWord(9, "c3", "d3", 0, 1), RootWord(3, "e2", "e1", 1, 1),
                   RootWord(2, "e2", "e1", 2, 0), RootWord(0, "e2", "e1", 3, 2), RootWord(1, "e2", "e1", 4, 4095)});
  TSyzygyRootMoves moves;
  int count = 0;
  // A halfmove count of 130 is clamped to 100 before it reaches the library; the later call with
  // -4 is raised to 0.
  ASSERT_TRUE(tables.TryProbeRootDTZ(board, Black, moves, count, 130));
  EXPECT_EQ(Fake.Last("fake_tb_last_rule50"), 100u);
  // Has to be fatal, because the loop below uses count to index expected.
  ASSERT_EQ(count, 5);  // the word with an unknown result is left out
  const std::vector<std::tuple<std::string, int, int, int>> expected = {{"c3b3", -King, 2, 7},
                                                                        {"e2e1", -Queen, 1, 1},
                                                                        {"e2e1", -Rook, 0, 0},
                                                                        {"e2e1", -Bishop, -2, 2},
                                                                        {"e2e1", -Knight, -1, 4095}};
  for (int i = 0; i < count; ++i) {
    const auto& [text, piece, wdl, dtz] = expected[i];
    EXPECT_EQ(MoveText(moves[i].Move), text) << i;
    EXPECT_EQ(moves[i].Move.Piece, piece) << i;
    EXPECT_EQ(moves[i].Move.Key, 0) << i;
    EXPECT_EQ(moves[i].WDL, wdl) << i;
    EXPECT_EQ(moves[i].DTZ, dtz) << i;
  }
  ASSERT_TRUE(tables.TryProbeRootDTZ(board, Black, moves, count, -4));
  EXPECT_EQ(Fake.Last("fake_tb_last_rule50"), 0u);

  // A valid word is supplied along with the failure code, so it is the code that decides, and the
  // count left by the earlier call is cleared.
  Fake.SetRoot(FathomProbeFailed, {RootWord(4, "c3", "b3", 0, 7)});
  EXPECT_FALSE(tables.TryProbeRootDTZ(board, Black, moves, count, 0));
  EXPECT_EQ(count, 0);
  Fake.SetRoot(0, {});
  EXPECT_TRUE(tables.TryProbeRootDTZ(board, Black, moves, count, 0));  // mate or stalemate
  EXPECT_EQ(count, 0);
}

TEST(SyzygyDefaults, NoPathsUnlessBothAreFound) {
  // Filled in beforehand, so that a lookup finding only the library has to clear both strings.
  std::string library = "x";
  std::string tables = "y";
  // The library sits beside the test executable, but no table folder does.
  EXPECT_FALSE(TSyzygyTablebase::FindDefaultPaths(library, tables));
  EXPECT_TRUE(library.empty());
  EXPECT_TRUE(tables.empty());
}

TEST(SyzygyScores, TableResultsBecomeSearchScores) {
  // A win loses one point per ply, 90000 - 7 = 89993, so that a quicker win ranks higher; a loss
  // mirrors this with -90000 + 3. Cursed wins and blessed losses are draws under the fifty-move
  // rule and get just 50 points either way. An unknown result scores 0.
  const std::vector<std::tuple<int, int, int, const char*>> cases = {{WdlWin, 0, 90000, "win"},
                                                                     {WdlWin, 7, 89993, "win"},
                                                                     {WdlCursedWin, 7, 50, "cursed win"},
                                                                     {WdlDraw, 7, 0, "draw"},
                                                                     {WdlBlessedLoss, 7, -50, "blessed loss"},
                                                                     {WdlLoss, 3, -89997, "loss"},
                                                                     {5, 3, 0, "unknown"}};
  for (const auto& [wdl, ply, score, name] : cases) {
    EXPECT_EQ(WdlToScore(wdl, ply), score) << wdl << " " << ply;
    EXPECT_STREQ(WdlName(wdl), name);
  }
}

TEST(SyzygyScores, MaterialBalanceIsClampedPawnUnits) {
  // Queen and rook make 9 + 5 = 14, pawn and knight 1 + 3 = 4, and the sign follows the side asked
  // for. Four queens against a bare king would be -36 and are held at -30.
  EXPECT_EQ(MaterialBalanceUnits(BoardOf("4k3/8/8/8/8/8/3pn3/KQR5"), White), 14 - 4);
  EXPECT_EQ(MaterialBalanceUnits(BoardOf("4k3/8/8/8/8/8/3pn3/KQR5"), Black), 4 - 14);
  EXPECT_EQ(MaterialBalanceUnits(BoardOf("qqqq1k2/8/8/8/8/8/8/K7"), White), -30);
}

TEST(SyzygyScores, ConversionAppliesOnlyToTheConvertingSidesWin) {
  // A win for the converting side reads as a loss when the other side is to move, so both forms
  // apply. A convert side of 0 matches neither colour, and a cursed win does not count.
  const std::vector<std::tuple<int, int, int, bool>> cases = {
      {0, White, WdlWin, false},           {White, White, WdlWin, true},  {White, Black, WdlLoss, true},
      {White, White, WdlCursedWin, false}, {White, Black, WdlWin, false}, {Black, Black, WdlWin, true},
      {Black, White, WdlLoss, true},       {Black, White, WdlWin, false}};
  for (const auto& [convertSide, side, wdl, applies] : cases) {
    EXPECT_EQ(TbConvertApplies(convertSide, side, wdl), applies) << convertSide << " " << side << " " << wdl;
  }
}

TEST_F(SyzygyTablesTest, WdlOfPositions) {
  // The first two entries show one pawn ending from both sides. In the last, White's king on b1
  // has no move and is not in check, so the stalemate must come back as a draw.
  const std::vector<std::tuple<const char*, int, int>> cases = {
      {"4k3/8/4K3/4P3/8/8/8/8", White, WdlWin},  {"4k3/8/4K3/4P3/8/8/8/8", Black, WdlLoss},
      {"8/8/8/4k3/8/8/4P3/4K3", White, WdlDraw}, {"8/8/8/8/8/2k5/8/K6Q", Black, WdlLoss},
      {"8/8/8/8/8/2k5/3r4/KQ6", White, WdlWin},  {"8/8/4k3/8/3r4/8/2R5/K7", White, WdlDraw},
      {"8/8/8/8/8/1k6/1p6/1K6", White, WdlDraw}};
  for (const auto& [placement, side, expected] : cases) {
    int wdl = 7;
    EXPECT_TRUE(Tables.TryProbeWDL(BoardOf(placement), side, wdl)) << placement;
    EXPECT_EQ(wdl, expected) << placement << " side " << side;
  }
}

TEST_F(SyzygyTablesTest, RootMovesOfAWonPawnEnding) {
  // The Black king covers d7, e7 and f7, and the pawn is blocked by its own king, which leaves
  // four king moves. Only d6 and f6 keep the win.
  const auto moves = RootMoves("4k3/8/4K3/4P3/8/8/8/8", White);
  std::vector<std::tuple<std::string, int, int>> got;
  for (const auto& m : moves) got.emplace_back(MoveText(m.Move), m.WDL, m.DTZ);
  // Sorted so that the comparison does not depend on the order in which the moves are listed.
  std::sort(got.begin(), got.end());
  const std::vector<std::tuple<std::string, int, int>> expected = {
      {"e6d5", WdlDraw, 0}, {"e6d6", WdlWin, 3}, {"e6f5", WdlDraw, 0}, {"e6f6", WdlWin, 3}};
  EXPECT_EQ(got, expected);
  for (const auto& m : moves) EXPECT_EQ(m.Move.Piece, King);
}

TEST_F(SyzygyTablesTest, RootMovesOfADrawnRookEnding) {
  const auto moves = RootMoves("8/8/4k3/8/3r4/8/2R5/K7", White);
  // Three king moves and fourteen rook moves.
  ASSERT_EQ(moves.size(), 17u);
  std::vector<std::string> losing;
  for (const auto& m : moves) {
    EXPECT_LE(m.WDL, WdlDraw);
    if (m.WDL == WdlLoss) losing.push_back(MoveText(m.Move));
  }
  // Nothing is sorted here, so the comparison also depends on the order in which the moves arrive.
  EXPECT_EQ(losing, (std::vector<std::string>{"c2d2", "c2c4"}));  // the rook is lost
}

TEST_F(SyzygyTablesTest, PromotionsCarryTheNewPiece) {
  std::vector<std::pair<int, int>> promotions;
  // The four promotions share the text e7e8 and differ in the piece, so each is recorded by piece.
  // The sorted comparison relies on piece codes rising from knight to queen.
  for (const auto& m : RootMoves("8/4P3/8/8/8/8/k7/2K5", White)) {
    if (MoveText(m.Move) == "e7e8") promotions.emplace_back(m.Move.Piece, m.WDL);
  }
  std::sort(promotions.begin(), promotions.end());
  const std::vector<std::pair<int, int>> expected = {
      {Knight, WdlDraw}, {Bishop, WdlDraw}, {Rook, WdlWin}, {Queen, WdlWin}};
  EXPECT_EQ(promotions, expected);
}

TEST_F(SyzygyTablesTest, IllegalPositionsFailInsteadOfEndingTheProcess) {
  // The side not to move is in check: the prober would abort on these.
  TSyzygyRootMoves moves;
  int count = 0;
  int wdl = 0;
  // The Black king is attacked in turn by the queen along the first rank, by the knight on b1 and
  // by the White king beside it.
  for (const char* placement : {"K7/8/8/8/8/8/8/k6Q", "8/8/8/8/8/2k5/8/KN6", "8/8/8/8/8/8/1kK5/8"}) {
    EXPECT_FALSE(Tables.TryProbeWDL(BoardOf(placement), White, wdl)) << placement;
    EXPECT_FALSE(Tables.TryProbeRootDTZ(BoardOf(placement), White, moves, count, 0)) << placement;
  }
  // Straight to the library, past the engine's own checks.
  const TLibraryHandle library = OpenLibrary(ProbeLibrary);
  const auto probe = reinterpret_cast<TTBProbeWDL>(LibrarySymbol(library, "vessick_tb_probe_wdl"));
  // Bit 0 is a1 and the squares count along each rank, so c3 is 2 x 8 + 2 = 18 and d6 is 43.
  const uint64_t a1 = 1, c3 = 1ull << 18, h8 = 1ull << 63, e8 = 1ull << 60, e5 = 1ull << 36;
  EXPECT_EQ(probe(a1 | h8, c3, a1 | c3 | h8, 0, 0, 0, 0, 0, 0, 1), FathomProbeFailed);  // two White kings
  EXPECT_EQ(probe(a1 | e8, c3, a1 | c3, 0, 0, 0, 0, e8, 0, 1), FathomProbeFailed);      // pawn on the last rank
  EXPECT_EQ(probe(a1 | e5, c3, a1 | c3, 0, 0, 0, 0, e5, 43, 1), FathomProbeFailed);     // no pawn passed d6
  // The same position without the en passant square answers 4, a win, which shows that the other
  // arguments are well formed.
  EXPECT_EQ(probe(a1 | e5, c3, a1 | c3, 0, 0, 0, 0, e5, 0, 1), 4u);
  // probe points into the library, so closing has to wait until after the last call.
  CloseLibrary(library);
}

// Threads that probe while the tables are still being opened wait for them
// and get the tables' answers; tables that cannot be opened answer nothing.
TEST(SyzygyBackground, FirstProbesFromSeveralThreadsWaitForTheTables) {
  if (!std::filesystem::is_directory(TableFolder)) GTEST_SKIP() << "no tables in " << TableFolder;
  const struct {
    std::string Folder;
    int MaxPieces;
    bool Probed;
  } cases[] = {{TableFolder, 4, true}, {TableFolder + "/missing", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder);
    TSyzygyTablebase tables;
    tables.InitializeInBackground(ProbeLibrary, c.Folder);
    // The threads only count mismatches; the assertion is made once, after the join.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // t is copied because the loop changes it. The rest is captured by reference, and the join
      // ends the threads before those locals go away.
      threads.emplace_back([&, t] {
        int wdl = 9;
        const bool probed = t % 2 ? tables.TryProbeWDL(BoardOf("8/8/8/8/8/2k5/3r4/KQ6"), White, wdl)
                                  : tables.TryProbeWDL(BoardOf("8/8/4k3/8/3r4/8/2R5/K7"), White, wdl);
        // Odd threads probe a won position and even ones a drawn one, so mixed-up answers would
        // show. A refused probe must replace the 9 with WdlDraw.
        const int expected = !c.Probed ? WdlDraw : t % 2 ? WdlWin : WdlDraw;
        if (probed != c.Probed || wdl != expected || tables.MaxPieces() != c.MaxPieces) ++wrong;
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
  }
}

// The prober cannot free its tables and set them up again, so the probe
// library stays loaded once opened: every later load shares the tables of
// the first (an unload would lose them, a reload would set up new ones), and
// a probe library from another file is still the one a load asks for.
TEST(SyzygyLibrary, StaysLoadedAndSharesItsTablesAcrossLoads) {
  if (!std::filesystem::is_directory(TableFolder)) GTEST_SKIP() << "no tables in " << TableFolder;
  // The wrapper is destroyed at the end of each pass, so the second pass loads after a complete
  // teardown.
  for (int load = 1; load <= 2; ++load) {
    SCOPED_TRACE(load);
    TSyzygyTablebase tables;
    ASSERT_TRUE(tables.Initialize(ProbeLibrary, TableFolder));
    int wdl = 9;
    EXPECT_TRUE(tables.TryProbeWDL(BoardOf("8/8/8/8/8/2k5/3r4/KQ6"), White, wdl));
    EXPECT_EQ(wdl, WdlWin);
  }
  // RTLD_NOLOAD loads nothing: it yields a handle only if the library is still in memory. That
  // handle holds a reference of its own, hence the dlclose.
  void* const stillLoaded = dlopen(ProbeLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(stillLoaded, nullptr);
  if (stillLoaded) dlclose(stillLoaded);
  TFake fake;
  fake.Reset();
  TSyzygyTablebase tables;
  ASSERT_TRUE(tables.Initialize(FakeLibrary, MakeTempFolder("tables")));
  // One init in the fake shows that the new path was honoured and the loaded real prober was not
  // used in its place.
  EXPECT_EQ(fake.Count("fake_tb_inits"), 1);
}

TEST_F(SyzygyTablesTest, ConcurrentProbesAgree) {
  const std::vector<std::pair<TBoard, int>> positions = {{BoardOf("4k3/8/4K3/4P3/8/8/8/8"), WdlWin},
                                                         {BoardOf("8/8/4k3/8/3r4/8/2R5/K7"), WdlDraw},
                                                         {BoardOf("8/8/8/8/8/2k5/3r4/KQ6"), WdlWin}};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // The offset by t spreads the threads over different positions at the same step; with
        // three positions, thread 3 starts on the same one as thread 0.
        const auto& [board, expected] = positions[(i + t) % positions.size()];
        int wdl = 9;
        if (!Tables.TryProbeWDL(board, White, wdl) || wdl != expected) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
