/*
 * Tests the opening book from position key to drawn move, using small book files built for each
 * case. EntryAt computes the key of a position and pairs it with an encoded move, BookOf encodes
 * such entries, writes them to a temporary file and loads it, and Draws asks the book repeatedly
 * and counts the answers. Later tests check the book embedded in the program and the search for a
 * book file beside it. The key tests compare against fixed values, because the other tests take
 * their keys from the same function the lookup uses and would not notice a wrong one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "U_CoordinateText.h"
#include "U_Engine.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_OpeningBook.h"
#include "U_Platform.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* CastlingFEN = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
constexpr const char* PromotionFEN = "8/4P3/8/8/8/2k5/8/K7 w - - 0 1";

// Parses on construction, so a test can hand over Board and Side together. A bad FEN is reported
// with EXPECT, since the fatal ASSERT macros cannot be used in a constructor, and the test runs
// on.
struct TPositionOf {
  TBoard Board{};
  int Side = White;
  explicit TPositionOf(const char* fen) { EXPECT_TRUE(ParseFEN(fen, Board, Side)) << fen; }
};

// Packs a move as Polyglot does: target square in bits 0 to 5, origin in bits 6 to 11, promotion
// piece from bit 12. With a1 as 0, e2e4 is (12 << 6) | 28 = 796. Parse results are not checked, so
// callers must pass valid square names.
uint16_t Encoded(const char* from, const char* to, int promotion = 0) {
  int f = 0;
  int t = 0;
  TryParseSquare(from, f);
  TryParseSquare(to, t);
  return static_cast<uint16_t>((promotion << 12) | (f << 6) | t);
}

TPolyglotBookEntry EntryAt(const char* fen, uint16_t encoded, uint16_t weight) {
  const TPositionOf p(fen);
  return {TOpeningBook::PositionKey(p.Board, p.Side), encoded, weight, 0};
}

std::string WriteBook(const std::string& bytes) {
  static int serial = 0;
  const std::string path = MakeTempFolder("book") + "/book" + std::to_string(++serial) + ".bin";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before its path is returned. Zero bytes are written too, because the string's length decides
  // how much goes out.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// How often each move comes out of the book in the position.
std::map<std::string, int> Draws(TOpeningBook& book, const char* fen, int count) {
  // The counts add up to count. A failed draw is reported but still counted, under the text of the
  // move it left behind.
  const TPositionOf p(fen);
  std::map<std::string, int> drawn;
  for (int i = 0; i < count; ++i) {
    TMove move;
    EXPECT_TRUE(book.TryGetMove(p.Board, p.Side, move));
    ++drawn[TEngine::MoveToText(move)];
  }
  return drawn;
}

TOpeningBook BookOf(const std::vector<TPolyglotBookEntry>& entries) {
  TOpeningBook book;
  EXPECT_TRUE(book.LoadFromFile(WriteBook(EncodeBookEntries(entries))));
  return book;
}

// The cases cover en-passant squares with and without a pawn able to capture, and castling rights
// lost by a king move and by a rook move. Each of these changes a different part of the key.
TEST(OpeningBookKeys, PublishedKeysOfTheFormat) {
  const std::vector<std::pair<const char*, uint64_t>> cases = {
      {StartPositionFEN, 0x463B96181691FC9Cull},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823C9B50FD114196ull},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756B94461C50FB0ull},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", 0x662FAFB965DB29D4ull},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22A48B5A8E47FF78ull},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652A607CA3F242C1ull},
      {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4", 0x00FDD303C946BDD9ull},
      {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", 0x3C8123EA7B067637ull},
      {"rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4", 0x5C3F9B829B279560ull},
  };
  for (const auto& [fen, key] : cases) {
    const TPositionOf p(fen);
    EXPECT_EQ(TOpeningBook::PositionKey(p.Board, p.Side), key) << fen;
  }
}

TEST(OpeningBookKeys, EnPassantCountsOnlyWhenACaptureIsThere) {
  const std::vector<std::pair<const char*, const char*>> sameKey = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      // A pawn beside the target square, not beside the pawn that passed it.
      {"rnbqkbnr/ppp1pppp/4P3/3p4/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
       "rnbqkbnr/ppp1pppp/4P3/3p4/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
  };
  for (const auto& [with, without] : sameKey) {
    const TPositionOf a(with);
    const TPositionOf b(without);
    EXPECT_EQ(TOpeningBook::PositionKey(a.Board, a.Side), TOpeningBook::PositionKey(b.Board, b.Side)) << with;
  }
  // Here the pawn on e5 stands beside the pawn on d5 and can take it on d6, so the en-passant
  // square must change the key.
  const TPositionOf capture("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2");
  const TPositionOf none("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
  EXPECT_NE(TOpeningBook::PositionKey(capture.Board, capture.Side), TOpeningBook::PositionKey(none.Board, none.Side));
}

TEST(OpeningBookLoad, FilesThatAreNoBookFailCleanly) {
  // An entry takes 16 bytes, so the truncated file below has 16 + 9 = 25 bytes and the partial one
  // 15. Neither is a whole number of entries.
  const std::string oneEntry = EncodeBookEntries({EntryAt(StartPositionFEN, Encoded("e2", "e4"), 1)});
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty name", ""},
      {"missing file", MakeTempFolder("book") + "/absent.bin"},
      {"empty file", WriteBook("")},
      {"truncated entry", WriteBook(oneEntry + oneEntry.substr(0, 9))},
      {"part of an entry", WriteBook(oneEntry.substr(0, 15))},
      {"a folder", MakeTempFolder("book")},
  };
  for (const auto& [name, path] : cases) {
    TOpeningBook book;
    // A good book is loaded first, so the checks below prove that a failed load also drops the
    // entries and the name of the earlier book.
    ASSERT_TRUE(book.LoadFromFile(WriteBook(oneEntry)));
    EXPECT_FALSE(book.LoadFromFile(path)) << name;
    EXPECT_EQ(book.EntryCount(), 0) << name;
    EXPECT_TRUE(book.FileName().empty()) << name;
    const TPositionOf start(StartPositionFEN);
    TMove move;
    EXPECT_FALSE(book.TryGetMove(start.Board, start.Side, move)) << name;
    EXPECT_TRUE(move.IsNone()) << name;
  }
  TOpeningBook book;
  EXPECT_FALSE(book.LoadFromResource("NOSUCHBOOK"));
  EXPECT_TRUE(book.FileName().empty());
}

TEST(OpeningBookLoad, AFileLoadsUnderItsExpandedPath) {
  const std::string path = WriteBook(EncodeBookEntries({EntryAt(StartPositionFEN, Encoded("e2", "e4"), 1)}));
  const fs::path folder = fs::path(path).parent_path();
  TOpeningBook book;
  // The path is given with a "." folder in the middle, and the book must report it without that
  // detour.
  ASSERT_TRUE(book.LoadFromFile((folder / "." / fs::path(path).filename()).string()));
  EXPECT_EQ(book.EntryCount(), 1);
  EXPECT_EQ(book.FileName(), path);
}

TEST(OpeningBookLoad, AnUnsortedBookStillFindsItsMoves) {
  std::vector<TPolyglotBookEntry> entries = {
      EntryAt(StartPositionFEN, Encoded("e2", "e4"), 5), EntryAt(StartPositionFEN, Encoded("d2", "d4"), 5),
      EntryAt("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", Encoded("c7", "c5"), 1),
      EntryAt("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1", Encoded("g8", "f6"), 1),
      EntryAt(CastlingFEN, Encoded("a2", "a3"), 1)};
  // Largest keys first: a search that trusts the file order misses them.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.Key > b.Key; });
  TOpeningBook book = BookOf(entries);
  EXPECT_EQ(book.EntryCount(), 5);
  // Both moves have equal weight, so the chance that 50 draws miss one of them is about 2 in 2^50.
  const auto drawn = Draws(book, StartPositionFEN, 50);
  EXPECT_EQ(drawn.size(), 2u);
  EXPECT_TRUE(drawn.contains("e2e4") && drawn.contains("d2d4"));
  EXPECT_EQ(Draws(book, "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1", 1),
            (std::map<std::string, int>{{"g8f6", 1}}));
}

TEST(OpeningBookPick, MovesAreDrawnByWeight) {
  TOpeningBook book =
      BookOf({EntryAt(StartPositionFEN, Encoded("e2", "e4"), 3), EntryAt(StartPositionFEN, Encoded("d2", "d4"), 1)});
  const auto drawn = Draws(book, StartPositionFEN, 4000);
  // This has to be fatal, because at() below throws when a move was never drawn.
  ASSERT_EQ(drawn.size(), 2u);
  // 3000 expected, standard deviation about 27.
  EXPECT_NEAR(drawn.at("e2e4"), 3000, 200);

  TOpeningBook unweighted =
      BookOf({EntryAt(StartPositionFEN, Encoded("e2", "e4"), 0), EntryAt(StartPositionFEN, Encoded("g1", "f3"), 0)});
  const auto even = Draws(unweighted, StartPositionFEN, 2000);
  ASSERT_EQ(even.size(), 2u);  // a weight of 0 counts as 1
  // With equal shares 1000 are expected and the standard deviation is about 22, so the margin of
  // 150 leaves chance almost no room to fail the test.
  EXPECT_NEAR(even.at("g1f3"), 1000, 150);
}

// Polyglot writes castling as the king moving onto its own rook, so e1h1 must come out as e1g1.
// Promotion codes run from 1 for a knight to 4 for a queen. A pawn reaching the last rank with
// code 0 or 5 matches no legal move and must yield nothing, as must castling without the right.
TEST(OpeningBookPick, EntriesBecomeTheLegalMovesTheyName) {
  struct TCase {
    const char* Name;
    const char* Fen;
    uint16_t Move;
    const char* Expected;  // nullptr: the entry names no legal move
    int Piece;
  };
  const std::vector<TCase> cases = {
      {"White short castling", CastlingFEN, Encoded("e1", "h1"), "e1g1", King},
      {"White long castling", CastlingFEN, Encoded("e1", "a1"), "e1c1", King},
      {"Black short castling", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", Encoded("e8", "h8"), "e8g8",
       -King},
      {"Black long castling", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", Encoded("e8", "a8"), "e8c8", -King},
      {"castling without the right", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w - - 0 1", Encoded("e1", "h1"), nullptr,
       0},
      {"queen promotion", PromotionFEN, Encoded("e7", "e8", 4), "e7e8", Queen},
      {"knight promotion", PromotionFEN, Encoded("e7", "e8", 1), "e7e8", Knight},
      {"promotion without a piece", PromotionFEN, Encoded("e7", "e8"), nullptr, 0},
      {"unknown promotion piece", PromotionFEN, Encoded("e7", "e8", 5), nullptr, 0},
      {"illegal move", StartPositionFEN, Encoded("e2", "e5"), nullptr, 0},
      {"empty square", StartPositionFEN, Encoded("e4", "e5"), nullptr, 0},
  };
  for (const TCase& c : cases) {
    TOpeningBook book = BookOf({EntryAt(c.Fen, c.Move, 1)});
    const TPositionOf p(c.Fen);
    TMove move;
    EXPECT_EQ(book.TryGetMove(p.Board, p.Side, move), c.Expected != nullptr) << c.Name;
    // HasBookMove must agree with TryGetMove: an entry whose move is not legal does not count as a
    // book move.
    EXPECT_EQ(book.HasBookMove(p.Board, p.Side), c.Expected != nullptr) << c.Name;
    if (c.Expected == nullptr) {
      EXPECT_TRUE(move.IsNone()) << c.Name;
      continue;
    }
    EXPECT_EQ(TEngine::MoveToText(move), c.Expected) << c.Name;
    // The move text leaves out the promotion piece, so both promotions read e7e8 and only Piece
    // tells queen from knight. Black's pieces are negative.
    EXPECT_EQ(move.Piece, c.Piece) << c.Name;
  }
}

// Goes the full circle: text to legal move, legal move to book encoding, and back through a loaded
// book. Castling and the rook promotion are included because their encoding differs from a plain
// pair of squares.
TEST(OpeningBookPick, TheBuildersEncodingReadsBack) {
  for (const auto& [fen, text] : std::vector<std::pair<const char*, const char*>>{
           {CastlingFEN, "e1g1"}, {CastlingFEN, "e1c1"}, {PromotionFEN, "e7e8r"}, {StartPositionFEN, "g1f3"}}) {
    const TPositionOf p(fen);
    TCoordMove coord;
    TMove legal;
    // The && matters: FindLegalMove runs only on a coordinate move that was parsed.
    ASSERT_TRUE(TryParseCoordMove(text, coord) && FindLegalMove(p.Board, p.Side, coord, legal)) << text;
    TOpeningBook book = BookOf({{TOpeningBook::PositionKey(p.Board, p.Side), PolyglotMoveOf(p.Board, legal), 1, 0}});
    TMove move;
    ASSERT_TRUE(book.TryGetMove(p.Board, p.Side, move)) << text;
    EXPECT_EQ(move, legal) << text;
  }
}

TEST(OpeningBookEmbedded, StartMovesComeByTheirWeights) {
  const TDefaultOpeningBook loaded = LoadDefaultOpeningBook();
  ASSERT_EQ(loaded.Source, "embedded resource");
  // The book belongs to loaded, which must stay alive as long as this reference is used.
  TOpeningBook& book = *loaded.Book;
  EXPECT_EQ(book.FileName(), "resource:OPENINGBOOK");
  EXPECT_EQ(loaded.Report,
            "Opening book loaded: " + std::to_string(book.EntryCount()) + " entries from embedded resource");

  std::vector<TPolyglotBookEntry> entries;
  // The resource is decoded a second time here, apart from the loaded book, to get the raw weights
  // that the draws are measured against.
  AppendBookEntries(OpeningBookResource(), entries);
  ASSERT_EQ(static_cast<int>(entries.size()), book.EntryCount());
  ASSERT_TRUE(
      std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.Key < b.Key; }));
  const TPositionOf start(StartPositionFEN);
  const uint64_t key = TOpeningBook::PositionKey(start.Board, start.Side);
  std::map<std::string, double> share;
  double total = 0;
  for (const TPolyglotBookEntry& e : entries) {
    if (e.Key != key) continue;
    // Weights are added up because several entries may name the same move. Origin and target are
    // enough to match the drawn text, since the start position has no castling or promotion.
    share[SquareToText((e.EncodedMove >> 6) & 63) + SquareToText(e.EncodedMove & 63)] += e.Weight;
    total += e.Weight;
  }
  ASSERT_GE(share.size(), 5u);
  constexpr int DrawCount = 20000;
  for (const auto& [move, count] : Draws(book, StartPositionFEN, DrawCount)) {
    ASSERT_TRUE(share.contains(move)) << move;
    // The margin is six times the square root of the expected count, a rough standard deviation,
    // plus 3 so that rare moves have room. With 100 expected, 37 to 163 draws pass.
    const double expected = DrawCount * share[move] / total;
    EXPECT_NEAR(count, expected, 6 * std::sqrt(expected) + 3) << move;
  }
}

// Places the same book in both locations, checks that the Assets folder wins, then removes that
// copy to reveal the fallback beside the program.
TEST(OpeningBookDefault, TheBookFileIsFoundBesideTheProgram) {
  const fs::path dir = ExecutableDir();
  const fs::path inAssets = dir / "Assets" / OpeningBookFileName;
  const fs::path beside = dir / OpeningBookFileName;
  // The test writes and deletes these very files, so it skips rather than destroy a book that is
  // already there.
  if (fs::exists(inAssets) || fs::exists(beside)) GTEST_SKIP() << "a book file already lies beside the tests";
  // This must be read before the folder is created, so that the cleanup removes Assets only if the
  // test made it.
  const bool assetsExisted = fs::exists(inAssets.parent_path());
  fs::create_directories(inAssets.parent_path());
  const std::string bytes = EncodeBookEntries({EntryAt(StartPositionFEN, Encoded("c2", "c4"), 1)});
  std::ofstream(inAssets, std::ios::binary) << bytes;
  std::ofstream(beside, std::ios::binary) << bytes;
  EXPECT_EQ(TOpeningBook::FindDefaultBookPath(), inAssets.string());
  fs::remove(inAssets);
  if (!assetsExisted) fs::remove(inAssets.parent_path());
  EXPECT_EQ(TOpeningBook::FindDefaultBookPath(), beside.string());
  TOpeningBook book;
  EXPECT_TRUE(book.LoadFromFile(TOpeningBook::FindDefaultBookPath()));
  EXPECT_EQ(book.FileName(), beside.string());
  // A file left here would make the next run skip this test.
  fs::remove(beside);
}

}  // namespace
