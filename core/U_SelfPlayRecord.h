// The self-play generator's training positions in a fixed 32-byte binary
// record, and the files made of them.
//
// A record: the occupied squares (8 bytes, bit n for square n), one 4-bit
// piece code per occupied square in square order (16 bytes; 1..6 White pawn
// to king, 7..12 Black), a 32-bit word of the game's result for White (bits
// 0-1: 0 lost, 1 drawn, 2 won), the side to move (bit 2 set for Black), the
// end of a game (bit 3 set on a game's last record) and the game's number
// (bits 4-31), then the search score from White's side (16 bits) and the ply
// (16 bits). Every value is little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "U_ChessTypes.h"

constexpr size_t SelfPlayRecordSize = 32;
using TSelfPlayBytes = std::array<uint8_t, SelfPlayRecordSize>;

// The game's result for White.
enum class TGameResult : uint8_t { BlackWins = 0, Drawn = 1, WhiteWins = 2 };

struct TSelfPlayRecord {
  // The pieces only: castling rights, en passant and the clocks are not
  // kept; an unpacked board has its kings' squares, no castling right and no
  // en-passant square.
  TBoard Board{};
  int8_t SideToMove = White;
  int16_t ScoreWhite = 0;
  uint16_t Ply = 0;
  TGameResult Result = TGameResult::Drawn;
  uint32_t Game = 0;  // below 2^28
  bool LastOfGame = false;
};

TSelfPlayBytes PackSelfPlayRecord(const TSelfPlayRecord& record);
// Nullopt when the bytes are no record: more than 32 pieces, a piece code
// outside 1..12, a result of 3.
std::optional<TSelfPlayRecord> UnpackSelfPlayRecord(const TSelfPlayBytes& bytes);

// Makes the file at path end with a whole game: cuts a partly written record
// and the records of a game whose last record is missing. Answers the number
// of the last whole game, 0 when none. Throws std::runtime_error when the
// file cannot be read or cut.
uint32_t TrimToWholeGames(const std::string& path);

// Every record of the file; throws std::runtime_error naming the file and
// the record's index when it cannot be read, its size is no whole number of
// records, or a record is not valid.
std::vector<TSelfPlayRecord> ReadSelfPlayFile(const std::string& path);
