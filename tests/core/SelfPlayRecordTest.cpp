/*
 * Checks how self-play records are packed into bytes, refused when malformed, and trimmed or read
 * back from files. RecordOf builds a record from a FEN, Append packs records onto the end of a
 * file, and ExpectSame compares a record with its unpacked copy. The file tests then damage what
 * Append wrote, by resizing the file or patching a byte, so their offsets rest on the fixed
 * SelfPlayRecordSize.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "U_FEN.h"
#include "U_SelfPlayRecord.h"

namespace {

TSelfPlayRecord RecordOf(const char* fen, int16_t score, TGameResult result, uint32_t game, bool last) {
  TSelfPlayRecord record;
  int side = White;
  EXPECT_TRUE(ParseFEN(fen, record.Board, side)) << fen;
  // The fill stops just before BoardEnPassant, which takes -1 for no square. Castling rights and
  // an en passant square in the FEN are thus dropped, as with "KQkq e3" in the first round-trip
  // case.
  std::fill(record.Board.begin() + BoardWhiteShort, record.Board.begin() + BoardEnPassant, 0);
  record.Board[BoardEnPassant] = -1;
  record.Board[BoardHalfmove] = 0;
  record.SideToMove = static_cast<int8_t>(side);
  record.ScoreWhite = score;
  record.Ply = 123;
  record.Result = result;
  record.Game = game;
  record.LastOfGame = last;
  return record;
}

// Append mode lets successive calls extend one file. An empty list still creates the file, which
// the trim test needs for its first check.
void Append(const std::string& path, const std::vector<TSelfPlayRecord>& records) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  for (const TSelfPlayRecord& record : records) {
    const TSelfPlayBytes bytes = PackSelfPlayRecord(record);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

void ExpectSame(const TSelfPlayRecord& a, const TSelfPlayRecord& b) {
  EXPECT_EQ(a.Board, b.Board);
  EXPECT_EQ(a.SideToMove, b.SideToMove);
  EXPECT_EQ(a.ScoreWhite, b.ScoreWhite);
  EXPECT_EQ(a.Ply, b.Ply);
  EXPECT_EQ(a.Result, b.Result);
  EXPECT_EQ(a.Game, b.Game);
  EXPECT_EQ(a.LastOfGame, b.LastOfGame);
}

}  // namespace

TEST(SelfPlayRecord, PacksAndUnpacksEveryField) {
  // The cases take both ends of the 16-bit score, the largest 28-bit game number (268435455), the
  // three results, and both values of the side and last-of-game flag.
  const TSelfPlayRecord cases[] = {
      RecordOf("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -32768, TGameResult::BlackWins, 1, false),
      RecordOf("8/8/4k3/8/8/3QK3/8/8 w - - 0 1", 32767, TGameResult::WhiteWins, (1u << 28) - 1, true),
      RecordOf("7k/8/8/8/8/8/8/K7 b - - 0 1", 0, TGameResult::Drawn, 77, true),
  };
  for (const TSelfPlayRecord& record : cases) {
    const std::optional<TSelfPlayRecord> back = UnpackSelfPlayRecord(PackSelfPlayRecord(record));
    ASSERT_TRUE(back);
    ExpectSame(*back, record);
  }
}

TEST(SelfPlayRecord, RefusesBytesThatAreNoRecord) {
  const TSelfPlayBytes good =
      PackSelfPlayRecord(RecordOf("7k/8/8/8/8/8/8/K7 w - - 0 1", 5, TGameResult::Drawn, 1, true));
  // The first 8 bytes mark occupied squares and the next 16 hold two piece codes each. Here 64
  // squares are occupied but there is room for only 32 codes; filling with code 1 leaves the count
  // as the fault.
  TSelfPlayBytes tooMany = good;
  for (int i = 0; i < 8; ++i) tooMany[i] = 0xFF;
  for (int i = 8; i < 24; ++i) tooMany[i] = 0x11;
  TSelfPlayBytes noPiece = good;
  noPiece[8] = 0x10;  // the first occupied square holds code 0
  TSelfPlayBytes beyondKing = good;
  // The low nibble belongs to the first occupied square, so its code becomes 13, past the 12
  // combinations of piece and colour.
  beyondKing[8] = 0x1D;
  TSelfPlayBytes badResult = good;
  // Setting both low bits gives result 3, whatever the drawn result was stored as.
  badResult[24] |= 3;
  for (const TSelfPlayBytes& bytes : {tooMany, noPiece, beyondKing, badResult}) {
    EXPECT_FALSE(UnpackSelfPlayRecord(bytes));
  }
}

TEST(SelfPlayRecord, TrimKeepsWholeGamesOnly) {
  const std::string folder = MakeTempFolder("records");
  const std::string path = folder + "/games.bin";
  const char* fen = "7k/8/8/8/8/8/8/K7 w - - 0 1";
  Append(path, {});
  // 0 stands for no whole game; otherwise the call returns the number of the last whole game, so 6
  // below is a game number and not a count.
  EXPECT_EQ(TrimToWholeGames(path), 0u);
  Append(path, {RecordOf(fen, 1, TGameResult::Drawn, 4, false), RecordOf(fen, 2, TGameResult::Drawn, 4, true),
                RecordOf(fen, 3, TGameResult::WhiteWins, 6, true)});
  const uintmax_t whole = std::filesystem::file_size(path);
  // A game cut short, then half a record.
  Append(path,
         {RecordOf(fen, 4, TGameResult::BlackWins, 7, false), RecordOf(fen, 5, TGameResult::BlackWins, 7, false)});
  // The file now holds five records and a half. The trim must drop the half and both records of
  // game 7, whose last-of-game flag never came.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) + SelfPlayRecordSize / 2);
  EXPECT_EQ(TrimToWholeGames(path), 6u);
  EXPECT_EQ(std::filesystem::file_size(path), whole);
  EXPECT_EQ(TrimToWholeGames(path), 6u);
  const std::vector<TSelfPlayRecord> records = ReadSelfPlayFile(path);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].ScoreWhite, 3);

  const std::string unfinished = folder + "/unfinished.bin";
  Append(unfinished, {RecordOf(fen, 1, TGameResult::Drawn, 1, false)});
  EXPECT_EQ(TrimToWholeGames(unfinished), 0u);
  EXPECT_EQ(std::filesystem::file_size(unfinished), 0u);
  EXPECT_THROW(TrimToWholeGames(folder + "/missing.bin"), std::runtime_error);
}

TEST(SelfPlayRecord, ReadingNamesTheFaultyRecord) {
  const std::string folder = MakeTempFolder("records");
  const TSelfPlayRecord record = RecordOf("7k/8/8/8/8/8/8/K7 w - - 0 1", 1, TGameResult::Drawn, 1, true);
  const std::string partial = folder + "/partial.bin";
  Append(partial, {record});
  // Growing the file adds three bytes after the single whole record. Records are counted from 0,
  // so the message names record 1.
  std::filesystem::resize_file(partial, SelfPlayRecordSize + 3);
  const std::string invalid = folder + "/invalid.bin";
  Append(invalid, {record, record});
  {
    // Opening for both input and output keeps the existing bytes. The patch puts result 3 into
    // byte 24 of the second record, and the block's end closes the stream before the file is read.
    std::fstream patch(invalid, std::ios::binary | std::ios::in | std::ios::out);
    patch.seekp(SelfPlayRecordSize + 24);
    patch.put(3);
  }
  const struct {
    std::string Path, Message;
  } cases[] = {
      {partial, partial + ": ends inside record 1"},
      {invalid, invalid + ": record 1 is not valid"},
      {folder + "/missing.bin", folder + "/missing.bin: cannot be read"},
  };
  for (const auto& c : cases) {
    try {
      ReadSelfPlayFile(c.Path);
      ADD_FAILURE() << "read " << c.Path;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), c.Message);
    }
  }
}
