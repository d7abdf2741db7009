/*
 * Holds an opening book as a list of entries sorted by position key and draws moves from it.
 * Loading decodes the bytes of a resource or file and passes them through Accept, which sorts them
 * for the binary search in Candidates. A lookup hashes the position, matches the entries of that
 * key against the legal moves, and TryGetMove picks one by weight using the book's own random
 * generator. PolyglotMoveOf and EncodeBookEntries go the other way, from moves and entries to book
 * bytes.
 */
#include "U_OpeningBook.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "U_BitboardPosition.h"
#include "U_Platform.h"
#include "U_PolyglotKeys.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t EntrySize = 16;
// 2 to the 35th bytes is 2 to the 31st entries of 16 bytes. A size strictly below that keeps the
// entry count within the int that EntryCount returns.
constexpr uint64_t LargestBookSize = uint64_t{1} << 35;

bool IsBookSize(uint64_t size) { return size > 0 && size % EntrySize == 0 && size < LargestBookSize; }

// Takes the most significant byte first, so the bytes 1 and 2 give 258. Count must be at most 8,
// the width of the result.
uint64_t ReadBigEndian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

void WriteBigEndian(uint64_t value, int count, std::string& out) {
  for (int i = count - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An unknown name gives an empty view, which IsBookSize then rejects.
std::string_view ResourceBytes(const std::string& name) {
  if (name == OpeningBookResourceName) return OpeningBookResource();
  return {};
}

// The pawn that could take en passant stands beside the pawn that has just
// passed over the target square.
bool CanTakeEnPassant(const TBoard& board, int sideToMove) {
  // The target must be on the rank just behind a double pawn step by the opponent: rank index 5
  // with White to move, 2 with Black. Anything else counts as no en passant.
  const int target = board[BoardEnPassant];
  if (target < 0 || target >= 64 || RankOf(target) != (sideToMove > 0 ? 5 : 2)) return false;
  // For White with target 44 the passed pawn is on 36, and a white pawn on 35 or 37 could take.
  // The file tests keep the neighbour from wrapping round to another rank: beside square 32,
  // square 31 is on the far edge of the rank below.
  const int passed = target - 8 * sideToMove;
  const int ownPawn = sideToMove * Pawn;
  return (FileOf(passed) > 0 && board[passed - 1] == ownPawn) || (FileOf(passed) < 7 && board[passed + 1] == ownPawn);
}

// The king's real target for castling written as the king taking its rook.
int CastlingTarget(const TBoard& board, int from, int to) {
  // The king must really stand on its home square, since a rook or queen moving from 4 to 7 is an
  // ordinary move. A king move already written as 4 to 6 passes through unchanged.
  if (from == 4 && board[4] == King) {
    if (to == 7) return 6;
    if (to == 0) return 2;
  }
  if (from == 60 && board[60] == -King) {
    if (to == 63) return 62;
    if (to == 56) return 58;
  }
  return to;
}

// The board must be the one before the move, with the pawn still on its from square.
bool IsPromotionMove(const TBoard& board, const TMove& move) {
  return std::abs(board[move.From]) == Pawn && (RankOf(move.To) == 0 || RankOf(move.To) == 7);
}

// The first legal move the entry names, or NoMove.
TMove MatchEntry(const TBoard& board, int sideToMove, uint16_t encoded, const TListMoves& legal) {
  // The low six bits are the target, the next six the origin and the next three the promotion. The
  // value 796 is 12 * 64 + 28, so it goes from square 12 to 28 without promotion.
  const int promotion = (encoded >> 12) & 7;
  if (promotion > 4) return NoMove;
  const int from = (encoded >> 6) & 63;
  const int to = CastlingTarget(board, from, encoded & 63);
  for (const TMove& move : legal) {
    // An empty move marks the end of the filled part of the list.
    if (move.IsNone()) break;
    if (move.From != from || move.To != to) continue;
    // Without a promotion code the entry must not match a promoting move, or an arbitrary piece
    // would be chosen. Codes 1 to 4 stand for piece kinds 2 to 5, so code 4 for Black needs a move
    // whose Piece is -5.
    const bool fits = promotion == 0 ? !IsPromotionMove(board, move) : move.Piece == sideToMove * (promotion + 1);
    if (fits) return move;
  }
  return NoMove;
}

}  // namespace

TOpeningBook::TOpeningBook()
    : FRandom(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

bool TOpeningBook::Accept(std::vector<TPolyglotBookEntry> entries, const std::string& name) {
  // Lookups search by key, so the entries are put in key order whatever the
  // file's order; entries of one key keep their order from the file.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TPolyglotBookEntry& a, const TPolyglotBookEntry& b) { return a.Key < b.Key; });
  FEntries = std::move(entries);
  FFileName = name;
  return true;
}

bool TOpeningBook::LoadFromResource(const std::string& resourceName) {
  // Clearing first means a failed load leaves an empty book, not the previous one.
  FEntries.clear();
  FFileName.clear();
  const std::string_view bytes = ResourceBytes(resourceName);
  if (!IsBookSize(bytes.size())) return false;
  std::vector<TPolyglotBookEntry> entries;
  AppendBookEntries(bytes, entries);
  return Accept(std::move(entries), "resource:" + resourceName);
}

bool TOpeningBook::LoadFromFile(const std::string& fileName) {
  FEntries.clear();
  FFileName.clear();
  if (fileName.empty()) return false;
  std::error_code error;
  if (!fs::is_regular_file(fileName, error)) return false;
  const uint64_t size = fs::file_size(fileName, error);
  if (error || !IsBookSize(size)) return false;
  std::ifstream in(fileName, std::ios::binary);
  std::vector<TPolyglotBookEntry> entries;
  entries.reserve(size / EntrySize);
  // The buffer holds 4096 whole entries, so a full read never splits an entry between two chunks.
  std::string chunk(4096 * EntrySize, '\0');
  uint64_t read = 0;
  while (in && read < size) {
    // Asks for no more than the size measured earlier, so bytes added to the file meanwhile are
    // ignored. A short read puts the stream in a failed state and ends the loop.
    in.read(chunk.data(), static_cast<std::streamsize>(std::min<uint64_t>(chunk.size(), size - read)));
    const auto got = static_cast<size_t>(in.gcount());
    AppendBookEntries(std::string_view(chunk.data(), got), entries);
    read += got;
  }
  // A file that shrank or failed while being read is no book.
  if (read != size || entries.size() != size / EntrySize) return false;
  return Accept(std::move(entries), fs::absolute(fileName, error).lexically_normal().string());
}

std::string TOpeningBook::FindDefaultBookPath() {
  fs::path dir = ExecutableDir();
  for (int level = 0; level < 4; ++level) {
    // The Assets folder is tried first at each level, so its book wins over one lying directly in
    // the same folder.
    for (const fs::path& candidate : {dir / "Assets" / OpeningBookFileName, dir / OpeningBookFileName}) {
      const fs::path normal = candidate.lexically_normal();
      std::error_code error;
      if (fs::is_regular_file(normal, error)) return normal.string();
    }
    dir = (dir / "..").lexically_normal();
  }
  return {};
}

// XORs one table number for each feature of the position, so the order of the steps does not
// matter. Each kind has 64 numbers for Black followed by 64 for White: a white piece of kind 1 on
// square 12 uses index 64 + 12 = 76. The layout must agree with the one the book was built with,
// or no key will match.
uint64_t TOpeningBook::PositionKey(const TBoard& board, int sideToMove) {
  uint64_t key = 0;
  for (int square = 0; square < 64; ++square) {
    const int piece = board[square];
    if (piece == 0 || piece < -King || piece > King) continue;
    const int kind = std::abs(piece);
    key ^= PolyglotRandom64[64 * (2 * (kind - 1) + (piece > 0 ? 1 : 0)) + square];
  }
  // Relies on the four castling flags lying side by side in the board from BoardWhiteShort, in the
  // same order as their keys.
  for (int right = 0; right < 4; ++right) {
    if (board[BoardWhiteShort + right] != 0) key ^= PolyglotRandom64[PolyglotCastlingKeys + right];
  }
  if (CanTakeEnPassant(board, sideToMove)) {
    key ^= PolyglotRandom64[PolyglotEnPassantKeys + FileOf(board[BoardEnPassant])];
  }
  if (sideToMove > 0) key ^= PolyglotRandom64[PolyglotWhiteToMoveKey];
  return key;
}

std::vector<TBookCandidate> TOpeningBook::Candidates(const TBoard& board, int sideToMove) const {
  std::vector<TBookCandidate> candidates;
  const uint64_t key = PositionKey(board, sideToMove);
  // Finds the first entry of the key; the others of that key follow directly because Accept sorted
  // the list.
  auto entry = std::lower_bound(FEntries.begin(), FEntries.end(), key,
                                [](const TPolyglotBookEntry& e, uint64_t k) { return e.Key < k; });
  if (entry == FEntries.end() || entry->Key != key) return candidates;
  TListMoves legal;
  int tacticalCount = 0;
  // Legal moves are generated only once the key is found, so positions outside the book cost
  // little more than a hash and a search.
  TPosition::FromMailbox(board, sideToMove).GenerateSearchLegalMoves(legal, tacticalCount);
  for (; entry != FEntries.end() && entry->Key == key; ++entry) {
    const TMove move = MatchEntry(board, sideToMove, entry->EncodedMove, legal);
    // A weight of 0 counts as 1, so such a move can still be drawn and the total is above 0
    // whenever there is a candidate.
    if (!move.IsNone()) candidates.push_back({move, entry->Weight == 0 ? 1u : entry->Weight});
  }
  return candidates;
}

// Draws a number below the total weight and walks the candidates, taking off each weight in turn.
// With weights 3 and 1, draws of 0 to 2 pick the first move and 3 picks the second. Each draw
// changes FRandom, so threads must not call this on one book at the same time.
bool TOpeningBook::TryGetMove(const TBoard& board, int sideToMove, TMove& bookMove) {
  bookMove = NoMove;
  if (FEntries.empty()) return false;
  const std::vector<TBookCandidate> candidates = Candidates(board, sideToMove);
  if (candidates.empty()) return false;
  uint64_t total = 0;
  for (const TBookCandidate& c : candidates) total += c.Weight;
  auto r =
      static_cast<uint64_t>(std::uniform_real_distribution<double>(0.0, 1.0)(FRandom) * static_cast<double>(total));
  // The default covers rounding that makes the drawn number equal to the total, in which case the
  // loop would pick nothing.
  bookMove = candidates.back().Move;
  for (const TBookCandidate& c : candidates) {
    if (r < c.Weight) {
      bookMove = c.Move;
      break;
    }
    r -= c.Weight;
  }
  return true;
}

bool TOpeningBook::HasBookMove(const TBoard& board, int sideToMove) const {
  return !FEntries.empty() && !Candidates(board, sideToMove).empty();
}

void AppendBookEntries(std::string_view bytes, std::vector<TPolyglotBookEntry>& entries) {
  // Unsigned bytes keep values of 128 and above from being sign-extended when they are combined.
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t offset = 0; offset + EntrySize <= bytes.size(); offset += EntrySize) {
    const unsigned char* e = data + offset;
    entries.push_back({ReadBigEndian(e, 8), static_cast<uint16_t>(ReadBigEndian(e + 8, 2)),
                       static_cast<uint16_t>(ReadBigEndian(e + 10, 2)),
                       static_cast<uint32_t>(ReadBigEndian(e + 12, 4))});
  }
}

// The inverse of MatchEntry's decoding, taking the board before the move. White's short castling
// from 4 to 6 is stored with target 7, giving 4 * 64 + 7 = 263, and CastlingTarget turns it back
// into 6.
uint16_t PolyglotMoveOf(const TBoard& board, const TMove& move) {
  int to = move.To;
  if (std::abs(board[move.From]) == King && IsCastlingStep(move.From, move.To)) {
    to = CastlingRookFrom(move.From, move.To);
  }
  int promotion = 0;
  // Piece holds the new piece, so kind 5 is stored as code 4.
  if (IsPromotionMove(board, move)) promotion = std::abs(move.Piece) - 1;
  return static_cast<uint16_t>((promotion << 12) | (move.From << 6) | to);
}

// The field order and widths, 8 + 2 + 2 + 4 bytes, must stay in step with AppendBookEntries.
// Entries are written in the order given, without sorting.
std::string EncodeBookEntries(const std::vector<TPolyglotBookEntry>& entries) {
  std::string bytes;
  bytes.reserve(entries.size() * EntrySize);
  for (const TPolyglotBookEntry& e : entries) {
    WriteBigEndian(e.Key, 8, bytes);
    WriteBigEndian(e.EncodedMove, 2, bytes);
    WriteBigEndian(e.Weight, 2, bytes);
    WriteBigEndian(e.Learn, 4, bytes);
  }
  return bytes;
}

TDefaultOpeningBook LoadDefaultOpeningBook() {
  // The book object exists even when nothing loads, so callers get an empty book and not a null
  // pointer. Moving the result keeps the object at the same address.
  TDefaultOpeningBook result{std::make_unique<TOpeningBook>(), "", ""};
  TOpeningBook& book = *result.Book;
  if (book.LoadFromResource(OpeningBookResourceName)) {
    result.Source = "embedded resource";
    result.Report = fmt::format("Opening book loaded: {} entries from embedded resource", book.EntryCount());
    return result;
  }
  const std::string path = TOpeningBook::FindDefaultBookPath();
  // A failed attempt leaves the book empty, so falling through to the report below is consistent
  // with its state.
  if (!path.empty() && book.LoadFromFile(path)) {
    result.Source = book.FileName();
    result.Report = fmt::format("Opening book loaded: {} entries from {}", book.EntryCount(), book.FileName());
    return result;
  }
  result.Report = "Opening book unavailable; search will be used.";
  return result;
}
