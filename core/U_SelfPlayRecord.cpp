/*
 * Packs self-play positions into fixed-size binary records and reads files of them back. Packing
 * and unpacking walk the squares in the same order, which is what ties each piece code to its
 * square. ReadSelfPlayFile throws on an invalid or partial record, while TrimToWholeGames cuts a
 * file back to the last record that closes a game and returns that game's number.
 */
#include "U_SelfPlayRecord.h"

#include <fmt/format.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace {

// The fields follow one another without gaps: the offsets come to 24, 28 and 30, and the ply ends
// at byte 32.
constexpr int OccupancyBytes = 8;
constexpr int PieceBytes = 16;
constexpr int WordOffset = OccupancyBytes + PieceBytes;
constexpr int ScoreOffset = WordOffset + 4;
constexpr int PlyOffset = ScoreOffset + 2;
constexpr uint32_t BlackToMoveBit = 1u << 2;
constexpr uint32_t LastOfGameBit = 1u << 3;
// Bits 0 and 1 of the word hold the result, so the game number has the 28 bits from bit 4 up.
constexpr int GameShift = 4;

void Put(TSelfPlayBytes& bytes, int offset, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t Get(const TSelfPlayBytes& bytes, int offset, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value |= static_cast<uint64_t>(bytes[offset + i]) << (8 * i);
  return value;
}

// White keeps 1 to 6 and Black takes 7 to 12: a black king, -6, becomes 12, and 6 - 12 gives -6
// again.
int PieceCode(int piece) { return piece > 0 ? piece : King - piece; }
int PieceOfCode(int code) { return code <= King ? code : King - code; }

std::runtime_error FileError(const std::string& path, const std::string& what) {
  return std::runtime_error(fmt::format("{}: {}", path, what));
}

}  // namespace

TSelfPlayBytes PackSelfPlayRecord(const TSelfPlayRecord& record) {
  TSelfPlayBytes bytes{};
  uint64_t occupied = 0;
  int count = 0;
  for (int square = 0; square < 64; ++square) {
    const int piece = record.Board[square];
    if (piece == Empty) continue;
    occupied |= uint64_t{1} << square;
    // Two codes share a byte, the earlier one in the low half: the third piece, with count 2, goes
    // into the low half of byte 9.
    bytes[OccupancyBytes + count / 2] |= static_cast<uint8_t>(PieceCode(piece) << (4 * (count % 2)));
    ++count;
  }
  Put(bytes, 0, occupied, OccupancyBytes);
  uint32_t word = static_cast<uint32_t>(record.Result) | (record.Game << GameShift);
  if (record.SideToMove == Black) word |= BlackToMoveBit;
  if (record.LastOfGame) word |= LastOfGameBit;
  Put(bytes, WordOffset, word, 4);
  Put(bytes, ScoreOffset, static_cast<uint16_t>(record.ScoreWhite), 2);
  Put(bytes, PlyOffset, record.Ply, 2);
  return bytes;
}

std::optional<TSelfPlayRecord> UnpackSelfPlayRecord(const TSelfPlayBytes& bytes) {
  TSelfPlayRecord record;
  // -1 means no such square. The loop fills in the kings it meets; en passant is not stored and
  // stays -1.
  record.Board[BoardWhiteKing] = record.Board[BoardBlackKing] = record.Board[BoardEnPassant] = -1;
  const uint64_t occupied = Get(bytes, 0, OccupancyBytes);
  // More than 32 pieces would make the loop read past the piece bytes into the word.
  if (std::popcount(occupied) > 2 * PieceBytes) return std::nullopt;
  int count = 0;
  for (int square = 0; square < 64; ++square) {
    if ((occupied >> square & 1) == 0) continue;
    const int code = bytes[OccupancyBytes + count / 2] >> (4 * (count % 2)) & 15;
    if (code < 1 || code > 2 * King) return std::nullopt;
    const int piece = PieceOfCode(code);
    record.Board[square] = static_cast<int8_t>(piece);
    if (std::abs(piece) == King)
      record.Board[piece > 0 ? BoardWhiteKing : BoardBlackKing] = static_cast<int8_t>(square);
    ++count;
  }
  const auto word = static_cast<uint32_t>(Get(bytes, WordOffset, 4));
  if ((word & 3) > static_cast<uint32_t>(TGameResult::WhiteWins)) return std::nullopt;
  record.Result = static_cast<TGameResult>(word & 3);
  record.SideToMove = (word & BlackToMoveBit) != 0 ? Black : White;
  record.LastOfGame = (word & LastOfGameBit) != 0;
  record.Game = word >> GameShift;
  record.ScoreWhite = static_cast<int16_t>(Get(bytes, ScoreOffset, 2));
  record.Ply = static_cast<uint16_t>(Get(bytes, PlyOffset, 2));
  return record;
}

uint32_t TrimToWholeGames(const std::string& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) throw FileError(path, error.message());
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(path, "cannot be read");
  // Back from the end to the last record that ends a game.
  uintmax_t records = size / SelfPlayRecordSize;
  uint32_t game = 0;
  TSelfPlayBytes bytes{};
  // An invalid record is passed over like one that ends no game. If none ends a game, the file is
  // cut to nothing and the answer is 0.
  for (; records > 0; --records) {
    in.seekg(static_cast<std::streamoff>((records - 1) * SelfPlayRecordSize));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), SelfPlayRecordSize)) throw FileError(path, "cannot be read");
    const std::optional<TSelfPlayRecord> record = UnpackSelfPlayRecord(bytes);
    if (record && record->LastOfGame) {
      game = record->Game;
      break;
    }
  }
  in.close();
  if (records * SelfPlayRecordSize != size) {
    std::filesystem::resize_file(path, records * SelfPlayRecordSize, error);
    if (error) throw FileError(path, error.message());
  }
  return game;
}

std::vector<TSelfPlayRecord> ReadSelfPlayFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(path, "cannot be read");
  std::vector<TSelfPlayRecord> records;
  TSelfPlayBytes bytes{};
  while (in.read(reinterpret_cast<char*>(bytes.data()), SelfPlayRecordSize)) {
    const std::optional<TSelfPlayRecord> record = UnpackSelfPlayRecord(bytes);
    if (!record) throw FileError(path, fmt::format("record {} is not valid", records.size()));
    records.push_back(*record);
  }
  // A failed read leaves its byte count: 0 is a clean end, anything else a record cut short.
  if (in.gcount() != 0) throw FileError(path, fmt::format("ends inside record {}", records.size()));
  return records;
}
