/*
 * Checks how reviews are stored in a folder of entries and read back. An entry is text: a byte
 * order mark, five header lines, one line for each move and a last line with the SHA-256 of the
 * lines before it. The helpers build such files from chosen lines, with a digest worked out here
 * and not by the cache, and the tests load them into a skeleton of the same two-move game. That
 * skeleton has to come first, since an entry is checked against its moves. Keys, leftover
 * temporaries, replacing, deleting and clearing are tested as well.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "TestEnvironment.h"
#include "U_CoordinateText.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_ReviewAnalysis.h"
#include "U_ReviewCache.h"

namespace {

namespace fs = std::filesystem;

// Bars separate the move's index, a 1, the played line and then the best lines. Within a line,
// slashes separate the two squares, the expected result, the score, two more numbers and the PV,
// whose items are from, to and piece. So 12/28 is e2e4, counting from a1 as 0, and 52.36.-1 is the
// black pawn's reply e7e5.
constexpr const char* FirstLine = "0|1|12/28/51.6613/12/18/0/12.28.1 52.36.-1|12/28/51.6613/12/18/0/12.28.1 52.36.-1";
constexpr const char* ExampleLine =
    "1|1|52/36/48.3387/-12/18/0/52.36.-1 6.21.2|51/35/50.6924/5/18/0/51.35.-1 28.35.1|52/36/48.3387/-12/18/0/52.36.-1 "
    "6.21.2";

std::string Sha256(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    const char* digits = "0123456789abcdef";
    // The upper four bits come first, so a byte of 0xAF becomes af and the 32 bytes of a digest
    // become 64 characters.
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

// A key is the first half of the digest, 32 of its 64 characters.
std::string Sha256Prefix(const std::string& text) { return Sha256(text).substr(0, 32); }

// Board and Side keep the start position while the constructor plays the moves on copies. Moves
// holds what the lookup returned, so each text must be legal after the ones before it.
struct TGameOf {
  TBoard Board{};
  int Side = White;
  std::vector<TMove> Moves;
  TGameOf(const char* fen, const std::vector<const char*>& moves) {
    EXPECT_TRUE(ParseFEN(fen, Board, Side));
    TBoard board = Board;
    int side = Side;
    for (const char* text : moves) {
      TCoordMove coord;
      TMove move;
      EXPECT_TRUE(TryParseCoordMove(text, coord));
      EXPECT_TRUE(FindLegalMove(board, side, coord, move)) << text;
      PlayMove(board, side, move);
      Moves.push_back(move);
    }
  }
  TReviewGameInput Input() const {
    TReviewGameInput input;
    input.StartBoard = Board;
    input.StartSide = static_cast<int8_t>(Side);
    input.Moves = Moves;
    return input;
  }
};

// The analyser is shared because it only makes skeletons here, while Cache and Game are ordinary
// members and so are built anew for every test.
class ReviewCache : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Analyser = new TReviewAnalyser(1); }
  static void TearDownTestSuite() {
    delete Analyser;
    Analyser = nullptr;
  }
  static TReviewAnalyser* Analyser;

  TReviewCache Cache{MakeTempFolder("cache")};
  const TGameOf Game{StartPositionFEN, {"e2e4", "e7e5"}};

  TReviewGame Skeleton() const { return Analyser->Skeleton(Game.Input()); }

  void WriteEntry(const std::string& key, const std::string& bytes) const {
    fs::create_directories(Cache.Folder());
    // Binary mode keeps the line endings exactly as given, which the byte comparison depends on.
    // The stream is a temporary and closes at the end of the statement, before a test loads the
    // file.
    std::ofstream(Cache.EntryPath(key), std::ios::binary) << bytes;
  }

  // An entry of these lines ended by the digest of them, each line ended by a line feed.
  static std::string Entry(const std::vector<std::string>& lines, const std::string& eol = "\n") {
    std::string text = "\xEF\xBB\xBF";
    std::string covered;
    for (const std::string& line : lines) {
      text += line + eol;
      // The digest takes each line with a plain line feed whatever ending the file has, so an
      // entry with carriage returns carries the same digest as one without. The byte order mark is
      // not covered.
      covered += line + "\n";
    }
    return text + "sha256:" + Sha256(covered) + eol;
  }

  static std::vector<std::string> LinesOf(const std::vector<std::string>& moveLines, const std::string& count = "2",
                                          const std::string& tag = "vessick-review-1") {
    // The header is the format tag, the signature, the start position, the number of moves and a
    // 1. Tag and count are parameters so that a refused file can differ in one of them and still
    // get a fitting digest.
    std::vector<std::string> lines = {tag, "sig", StartPositionFEN, count, "1"};
    lines.insert(lines.end(), moveLines.begin(), moveLines.end());
    return lines;
  }

  static std::string FileOf(const std::vector<std::string>& moveLines, const std::string& eol = "\n",
                            const std::string& count = "2", const std::string& tag = "vessick-review-1") {
    return Entry(LinesOf(moveLines, count, tag), eol);
  }
};
TReviewAnalyser* ReviewCache::Analyser = nullptr;

TEST_F(ReviewCache, KeyText) {
  const TGameOf promotion{"8/P6k/8/8/8/8/p6K/8 w - - 0 1", {"a7a8q", "a2a1n"}};
  struct Case {
    const TGameOf& Game;
    const char* Moves;
  };
  // A move enters the key as its two squares and the piece it ends up as: a7a8q gives 48,56,5 and
  // a2a1n gives 8,0,-2, negative for Black.
  for (const Case& c : {Case{Game, "12,28,1;52,36,-1;"}, Case{promotion, "48,56,5;8,0,-2;"}}) {
    const std::string text = "vessick-review-1|" + BoardToFEN(c.Game.Board, c.Game.Side, 1) + "|" + c.Moves + "|sig";
    EXPECT_EQ(TReviewCache::KeyOf(c.Game.Board, c.Game.Side, c.Game.Moves, "sig"), Sha256Prefix(text)) << c.Moves;
  }
  const std::string empty = TReviewCache::KeyOf(Game.Board, Game.Side, {}, "sig");
  EXPECT_EQ(empty, Sha256Prefix("vessick-review-1|" + BoardToFEN(Game.Board, Game.Side, 1) + "||sig"));

  TBoard later = Game.Board;
  later[BoardHalfmove] = 3;
  const TGameOf other{"rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1", {"e2e4", "e7e5"}};
  TReviewOptions morePV = DefaultReviewOptions(rpQuick);
  morePV.MultiPV = 4;
  // The first key is the base; the others change the halfmove clock, the board, the signature or
  // the moves. Six entries in the set mean that no two of them share a key.
  const std::set<std::string> keys = {
      TReviewCache::KeyOf(Game.Board, Game.Side, Game.Moves, "sig"),
      TReviewCache::KeyOf(later, Game.Side, Game.Moves, "sig"),
      TReviewCache::KeyOf(other.Board, other.Side, Game.Moves, "sig"),
      TReviewCache::KeyOf(Game.Board, Game.Side, Game.Moves, TReviewAnalyser::Signature(morePV)),
      TReviewCache::KeyOf(Game.Board, Game.Side, Game.Moves, TReviewAnalyser::Signature(DefaultReviewOptions(rpQuick))),
      empty};
  EXPECT_EQ(keys.size(), 6u);
}

TEST_F(ReviewCache, TheExampleFileRoundTripsByteForByte) {
  const std::string original = FileOf({FirstLine, ExampleLine});
  WriteEntry("original", original);
  TReviewGame game = Skeleton();
  ASSERT_TRUE(Cache.TryLoad("original", game));
  EXPECT_EQ(game.Signature, "sig");
  EXPECT_TRUE(game.Complete);
  const TReviewMove& reply = game.Moves[1];
  EXPECT_TRUE(reply.Analysed);
  ASSERT_EQ(reply.Best.size(), 2u);
  EXPECT_FLOAT_EQ(reply.Best[0].Expected, 50.6924f);
  EXPECT_EQ(reply.Played.Move.Piece, -Pawn);
  EXPECT_EQ(reply.Played.PV.size(), 2u);
  EXPECT_TRUE(reply.Played.Valid);
  ASSERT_TRUE(Cache.Save("copy", game));
  // Saving what was loaded must give back the same bytes, so no field may be lost, reordered or
  // rounded further on the way through.
  EXPECT_EQ(ReadWholeFile(Cache.EntryPath("copy")), original);
  EXPECT_EQ(Cache.Entries().size(), 2u);  // no temporary file is left behind

  TReviewGame windows = Skeleton();
  // Carriage returns are accepted, and so are lines after the last move as long as the digest
  // covers them.
  WriteEntry("windows", FileOf({FirstLine, ExampleLine, "trailing", ""}, "\r\n"));
  EXPECT_TRUE(Cache.TryLoad("windows", windows));
}

TEST_F(ReviewCache, ExpectedKeepsFourDecimalsAndAForeignPVKeepsTheNoMoveBytes) {
  TReviewLine line;
  line.Move = TMove{12, 28, 1, 0};
  line.Expected = 12.34567f;
  line.PV = {line.Move};
  // The fifth decimal is rounded away, so the value read back is 12.3457 and not the one first
  // set.
  EXPECT_EQ(LineToText(line), "12/28/12.3457/0/0/0/12.28.1");
  TReviewLine read;
  ASSERT_TRUE(ParseLineText(LineToText(line), read));
  EXPECT_FLOAT_EQ(read.Expected, 12.3457f);

  // The squares come from the line's own fields, 51 and 35, although its PV starts with the move
  // from 52 to 36.
  ASSERT_TRUE(ParseLineText("51/35/50.6924/5/18/0/52.36.-1", read));
  EXPECT_EQ(read.Move.From, 51);
  EXPECT_EQ(read.Move.Piece, -1);
  EXPECT_EQ(read.Move.Key, -1);
  // The object still holds the PV of the parse before, so an empty list shows that parsing
  // replaces it. The 1 before the last slash is the tablebase flag.
  ASSERT_TRUE(ParseLineText("51/35/50.6924/5/18/1/", read));
  EXPECT_TRUE(read.PV.empty());
  EXPECT_TRUE(read.FromTablebase);
}

TEST_F(ReviewCache, RefusedFiles) {
  const std::string played = "1|1|52/36/48.3387/-12/18/0/52.36.-1 6.21.2|";
  // Each file written from this table has a digest that fits its lines, so the content itself must
  // lead to the refusal. Squares run from 0 to 63, and 28.37.1 is a white pawn going from e4 to
  // the empty f5, which is illegal.
  const std::pair<const char*, std::string> cases[] = {
      {"another version", FileOf({FirstLine, ExampleLine}, "\n", "2", "vessick-review-2")},
      {"other letter case", FileOf({FirstLine, ExampleLine}, "\n", "2", "Vessick-review-1")},
      {"wrong move count", FileOf({FirstLine, ExampleLine, ExampleLine}, "\n", "3")},
      {"too few lines", FileOf({FirstLine})},
      {"wrong index", FileOf({FirstLine, std::string(ExampleLine).replace(0, 1, "2")})},
      {"PV item of two numbers", FileOf({FirstLine, played + "51/35/50.6924/5/18/0/51.35 28.35.1"})},
      {"PV item with a letter", FileOf({FirstLine, played + "51/35/50.6924/5/18/0/51.35.x"})},
      {"illegal PV", FileOf({FirstLine, played + "51/35/50.6924/5/18/0/51.35.-1 28.37.1"})},
      {"square off the board", FileOf({FirstLine, played + "51/35/50.6924/5/18/0/51.64.-1"})},
      {"piece out of range", FileOf({FirstLine, played + "51/35/50.6924/5/18/0/51.35.-7"})},
      {"expected out of range", FileOf({FirstLine, played + "51/35/150.0000/5/18/0/51.35.-1"})},
      {"expected not finite", FileOf({FirstLine, played + "51/35/nan/5/18/0/51.35.-1"})},
      {"score out of range", FileOf({FirstLine, played + "51/35/50.0000/300000/18/0/51.35.-1"})},
      {"played line of another move",
       FileOf({FirstLine, "1|1|51/35/50.6924/5/18/0/51.35.-1|51/35/50.6924/5/18/0/51.35.-1"})},
      {"cut after the played line", FileOf({FirstLine, "1|1|52/36/48.3387/-12/18/0/52.36.-1 6.21.2"})},
      {"best move a1-h8 without a PV", FileOf({FirstLine, played + "0/63/50.6924/5/18/0/"})},
      {"best move a1-h8 before a legal PV", FileOf({FirstLine, played + "0/63/50.6924/5/18/0/51.35.-1"})},
      {"played line from an empty square", FileOf({"0|0|20/28/51.6613/12/18/0/", ExampleLine})},
      {"no file at all", ""},
  };
  int serial = 0;
  const std::string good = FileOf({FirstLine, ExampleLine});
  // These are the lines the digest covers: everything before the digest line, without the three
  // bytes of the byte order mark.
  const std::string covered = std::string(good).erase(good.rfind("sha256:")).substr(3);
  std::string flipped = good;
  // The 48.3387 becomes 58.3387, still a number within range, so only the digest can give the
  // change away.
  flipped[good.find("48.3387")] = '5';
  const std::pair<const char*, std::string> damaged[] = {
      {"written before entries carried a digest", "\xEF\xBB\xBF" + covered},
      {"one digit changed", flipped},
      {"digest cut short", good.substr(0, good.size() - 3)},
      {"digest line cut off", good.substr(0, good.rfind("sha256:"))},
      {"digest of other lines", covered + "sha256:" + Sha256("x\n") + "\n"},
      {"digest in capitals", covered + "SHA256:" + Sha256(covered) + "\n"},
      {"bytes cut inside a move line", good.substr(0, good.find("48.3387")) + good.substr(good.find("48.3387") + 2)},
  };
  for (const auto& [name, bytes] : damaged) {
    const std::string key = "damaged" + std::to_string(serial++);
    WriteEntry(key, bytes);
    TReviewGame game = Skeleton();
    EXPECT_FALSE(Cache.TryLoad(key, game)) << name;
  }
  for (const auto& [name, bytes] : cases) {
    const std::string key = "refused" + std::to_string(serial++);
    // Empty bytes stand for an absent file: nothing is written, and the load still has to return
    // false.
    if (!bytes.empty()) WriteEntry(key, bytes);
    TReviewGame game = Skeleton();
    EXPECT_FALSE(Cache.TryLoad(key, game)) << name;
  }
}

TEST_F(ReviewCache, ASaveRemovesOnlyTheTemporariesKilledSavesLeft) {
  const std::string ended = std::to_string(EndedProcessId());
  const std::string running = std::to_string(getpid());
  // The flag says whether the file must survive a save. A name has to contain .review, a process
  // number, a serial number and .tmp, and its process must have ended, before it may go; a running
  // process, here the test itself, could still be writing.
  const std::vector<std::pair<std::string, bool>> files = {
      {"0123abcd.review." + ended + ".0.tmp", false},
      {"other.review." + ended + ".17.tmp", false},
      {"0123abcd.review." + running + ".1.tmp", true},
      {"notes.txt." + ended + ".0.tmp", true},
      {"0123abcd.review.tmp", true},
      {"0123abcd.review", true},
  };
  const TReviewGame game = Skeleton();
  EXPECT_EQ(FilesMisjudgedBySave(Cache.Folder(), files, [&] { EXPECT_TRUE(Cache.Save("fresh", game)); }),
            std::vector<std::string>{});
}

TEST_F(ReviewCache, SaveReplacesEntriesAndFailsCleanly) {
  TReviewGame game = Skeleton();
  WriteEntry("example", FileOf({FirstLine, ExampleLine}));
  ASSERT_TRUE(Cache.TryLoad("example", game));
  // An unfinished review can be saved too, and it replaces the finished one under the same key.
  game.Complete = false;
  ASSERT_TRUE(Cache.Save("example", game));
  TReviewGame again = Skeleton();
  ASSERT_TRUE(Cache.TryLoad("example", again));
  EXPECT_FALSE(again.Complete);

  const std::string blocked = MakeTempFolder("blocked") + "/file";
  // A plain file stands where the parent folder would be, so the cache folder cannot be made and
  // Save has to report false.
  std::ofstream(blocked) << "x";
  EXPECT_FALSE(TReviewCache(blocked + "/review").Save("k", game));

  Cache.Delete("example");
  EXPECT_TRUE(Cache.Entries().empty());
  // An entry need not be readable to be listed or cleared, as these two hold a single letter. The
  // text file is no entry, so it is neither counted nor removed.
  WriteEntry("a", "x");
  WriteEntry("b", "x");
  std::ofstream(Cache.Folder() + "/other.txt") << "kept";
  EXPECT_EQ(Cache.Entries().size(), 2u);
  Cache.Clear();
  EXPECT_TRUE(Cache.Entries().empty());
  EXPECT_TRUE(fs::exists(Cache.Folder() + "/other.txt"));
  EXPECT_TRUE(TReviewCache(Cache.Folder() + "/missing").Entries().empty());
  EXPECT_EQ(fs::path(TReviewCache().Folder()).filename(), "review");
}

}  // namespace
