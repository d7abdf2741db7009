// An opening book in the Polyglot format: 16-byte big-endian entries of a
// position key, a move and a weight. A move is picked at random among the
// book moves of a position that are legal there, in proportion to their
// weights.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "U_ChessTypes.h"

// One entry as stored: bytes 0..7 key, 8..9 move, 10..11 weight, 12..15 learn
// (read and ignored).
struct TPolyglotBookEntry {
  uint64_t Key = 0;
  uint16_t EncodedMove = 0;
  uint16_t Weight = 0;
  uint32_t Learn = 0;
};

// A book move matched to a legal move.
struct TBookCandidate {
  TMove Move = NoMove;
  uint32_t Weight = 0;
};

inline constexpr const char* OpeningBookResourceName = "OPENINGBOOK";
inline constexpr const char* OpeningBookFileName = "LichessBook.bin";

class TOpeningBook {
 public:
  // An empty book whose random generator is seeded from the clock.
  TOpeningBook();

  // False for an unknown resource or one that is no book.
  bool LoadFromResource(const std::string& resourceName);
  // False for an empty name, a missing or unreadable file, or one that is no
  // book: empty, or a size that is not a whole number of entries.
  bool LoadFromFile(const std::string& fileName);

  // The book file near the executable: in each of four folders upwards, its
  // "Assets" subfolder and then the folder itself; empty when none exists.
  static std::string FindDefaultBookPath();

  // The Polyglot key of the position. The en-passant file counts only when a
  // pawn of the side to move could take en passant.
  static uint64_t PositionKey(const TBoard& board, int sideToMove);

  // A legal book move drawn by weight; False (and NoMove) when the position
  // has none.
  bool TryGetMove(const TBoard& board, int sideToMove, TMove& bookMove);
  // Whether TryGetMove would find a move, without drawing one: it leaves the
  // random generator alone, so threads may ask at once.
  bool HasBookMove(const TBoard& board, int sideToMove) const;

  int EntryCount() const { return static_cast<int>(FEntries.size()); }
  // "resource:" and the name, the expanded path, or empty.
  const std::string& FileName() const { return FFileName; }

 private:
  // Entries sorted by key; entries of one key keep their order in the book.
  std::vector<TPolyglotBookEntry> FEntries;
  std::string FFileName;
  std::mt19937_64 FRandom;

  bool Accept(std::vector<TPolyglotBookEntry> entries, const std::string& name);
  std::vector<TBookCandidate> Candidates(const TBoard& board, int sideToMove) const;
};

// The embedded book's bytes.
std::string_view OpeningBookResource();

// Decodes whole 16-byte entries from bytes; a trailing part entry is ignored.
void AppendBookEntries(std::string_view bytes, std::vector<TPolyglotBookEntry>& entries);

// The book builder's side: a legal move of the board in the book's move
// encoding (castling as the king taking its own rook), and entries as bytes.
uint16_t PolyglotMoveOf(const TBoard& board, const TMove& move);
std::string EncodeBookEntries(const std::vector<TPolyglotBookEntry>& entries);

// The book the main engine and the game review use: the embedded one, else
// the book file near the executable. Source is "embedded resource", the
// file's name, or empty when neither loads; Report is the line for the
// engine's debug channel.
struct TDefaultOpeningBook {
  std::unique_ptr<TOpeningBook> Book;
  std::string Source;
  std::string Report;
};
TDefaultOpeningBook LoadDefaultOpeningBook();
