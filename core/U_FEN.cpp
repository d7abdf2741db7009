/*
 * Turns FEN text into a board and a board back into FEN text. Reading first splits the text into
 * views of at most six fields, then lets one small parser per field write its part of the same
 * board. The placement parser must run first, because it clears the whole board and sets the king
 * and en-passant bytes that the later steps test or leave alone. Writing walks the squares from
 * the eighth rank down and appends the remaining fields from the board's state bytes.
 */
#include "U_FEN.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "U_CoordinateText.h"

namespace {

// Ordered by piece code, so the letter of a kind is at index kind - 1.
constexpr char PieceLetters[] = "PNBRQK";

// Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
// blanks.
bool IsBlank(char ch) { return static_cast<unsigned char>(ch) <= ' '; }

// The first six non-empty runs of the text between blanks (any control
// character or space counts as a blank); a FEN has no more, and whatever
// follows them, however long, is never split.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < text.size() && fields.size() < 6) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    // Trailing blanks leave an empty run, which is not a field. The views point into the caller's
    // text and must not outlive it.
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

// An optionally signed decimal number filling the whole text; magnitudes past
// the int range saturate so that clamping callers still see "very large".
std::optional<int> WholeNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    // Capping at every digit, not just at the end, keeps the product within long long however many
    // digits follow.
    value = std::min<long long>(value * 10 + (ch - '0'), INT_MAX);
  }
  return static_cast<int>(negative ? -value : value);
}

char LowerAscii(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Gives 0 for anything but a single w or b in either case; ParseFEN takes that as failure.
int ParseSide(std::string_view field) {
  if (field.size() != 1) return 0;
  switch (LowerAscii(field[0])) {
    case 'w': return White;
    case 'b': return Black;
    default: return 0;
  }
}

void ParseCastling(std::string_view field, TBoard& board) {
  board[BoardWhiteShort] = field.find('K') != std::string_view::npos;
  board[BoardWhiteLong] = field.find('Q') != std::string_view::npos;
  board[BoardBlackShort] = field.find('k') != std::string_view::npos;
  board[BoardBlackLong] = field.find('q') != std::string_view::npos;
}

// Any square name is taken; whether a pawn could capture there is not checked.
void ParseEnPassant(std::string_view field, TBoard& board) {
  // Returning early keeps the NoSquare that ParsePlacement stored.
  if (field == "-" || field.size() < 2) return;
  const int file = LowerAscii(field[0]) - 'a';
  const int rank = field[1] - '1';
  // "e3" gives file 4 and rank 2, hence square 2 * 8 + 4 = 20.
  if (file >= 0 && file < 8 && rank >= 0 && rank < 8) board[BoardEnPassant] = static_cast<int8_t>(rank * 8 + file);
}

// Needs a code that IsPieceCode accepts: Empty would index the letters at -1.
char PieceLetter(int8_t piece) {
  const char letter = PieceLetters[(piece > 0 ? piece : -piece) - 1];
  return piece > 0 ? letter : LowerAscii(letter);
}

bool IsPieceCode(int8_t piece) { return piece != Empty && piece >= -King && piece <= King; }

void AppendPlacement(const TBoard& board, std::string& out) {
  for (int rank = 7; rank >= 0; --rank) {
    int empties = 0;
    for (int file = 0; file < 8; ++file) {
      const int8_t piece = board[rank * 8 + file];
      if (!IsPieceCode(piece)) {
        ++empties;
        continue;
      }
      // The run of empty squares has to be written before the piece that ends it: a rank with only
      // a pawn on e gives "4P3".
      if (empties > 0) out += static_cast<char>('0' + empties);
      empties = 0;
      out += PieceLetter(piece);
    }
    if (empties > 0) out += static_cast<char>('0' + empties);
    if (rank > 0) out += '/';
  }
}

std::string CastlingText(const TBoard& board) {
  std::string text;
  if (board[BoardWhiteShort]) text += 'K';
  if (board[BoardWhiteLong]) text += 'Q';
  if (board[BoardBlackShort]) text += 'k';
  if (board[BoardBlackLong]) text += 'q';
  return text.empty() ? "-" : text;
}

}  // namespace

int8_t PieceFromLetter(char ch) {
  for (int8_t kind = Pawn; kind <= King; ++kind) {
    if (ch == PieceLetters[kind - 1]) return kind;
    if (ch == LowerAscii(PieceLetters[kind - 1])) return static_cast<int8_t>(-kind);
  }
  return Empty;
}

bool ParsePlacement(std::string_view text, TBoard& board) {
  board.fill(0);
  board[BoardWhiteKing] = NoSquare;
  board[BoardBlackKing] = NoSquare;
  board[BoardEnPassant] = NoSquare;
  if (text.empty()) return false;
  int rank = 7;
  int file = 0;
  for (char ch : text) {
    if (ch == '/') {
      // A rank must be full before the next begins, and a slash after the first rank would open a
      // ninth one.
      if (file != 8 || rank == 0) return false;
      --rank;
      file = 0;
    } else if (ch >= '1' && ch <= '8') {
      file += ch - '0';
      // "4p4" fails here, since 4 + 1 + 4 = 9 squares do not fit a rank.
      if (file > 8) return false;
    } else {
      const int8_t piece = PieceFromLetter(ch);
      // The file is tested before the square is computed; a ninth piece would otherwise land on
      // the a-file of the rank above.
      if (piece == Empty || file >= 8) return false;
      const int square = rank * 8 + file;
      board[square] = piece;
      if (piece == King) board[BoardWhiteKing] = static_cast<int8_t>(square);
      if (piece == -King) board[BoardBlackKing] = static_cast<int8_t>(square);
      ++file;
    }
  }
  return rank == 0 && file == 8;
}

bool ParseFEN(std::string_view fen, TBoard& board, int& side, bool readHalfmove) {
  side = White;
  board.fill(0);
  const std::vector<std::string_view> fields = SplitFields(fen);
  if (fields.size() < 4 || !ParsePlacement(fields[0], board)) return false;
  // ParsePlacement leaves a king square at -1 when it met no such king.
  if (board[BoardWhiteKing] < 0 || board[BoardBlackKing] < 0) return false;
  side = ParseSide(fields[1]);
  if (side == 0) return false;
  ParseCastling(fields[2], board);
  ParseEnPassant(fields[3], board);
  if (readHalfmove && fields.size() >= 5) {
    if (const std::optional<int> halfmove = WholeNumber(fields[4])) {
      // An unreadable clock leaves the 0 of the cleared board. A huge one arrives as INT_MAX and
      // becomes 100, which fits the byte.
      board[BoardHalfmove] = static_cast<int8_t>(std::clamp(*halfmove, 0, 100));
    }
  }
  return true;
}

std::string BoardToFEN(const TBoard& board, int side, int fullmove) {
  std::string placement;
  // 64 squares and 7 slashes make at most 71 characters.
  placement.reserve(72);
  AppendPlacement(board, placement);
  const int ep = board[BoardEnPassant];
  return fmt::format("{} {} {} {} {} {}", placement, side == White ? "w" : "b", CastlingText(board),
                     ep >= 0 && ep < 64 ? SquareToText(ep) : "-", static_cast<int>(board[BoardHalfmove]),
                     std::max(fullmove, 1));
}

int FullmoveFromFEN(std::string_view fen) {
  const std::vector<std::string_view> fields = SplitFields(fen);
  if (fields.size() < 6) return 1;
  const std::optional<int> fullmove = WholeNumber(fields[5]);
  return fullmove && *fullmove > 0 ? *fullmove : 1;
}
