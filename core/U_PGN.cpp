/*
 * Writes a played game as PGN text, deriving each move's notation from the boards before and after
 * it. BuildPGN walks the plies, MoveToSAN turns each into a token, and AppendPGNToken wraps the
 * tokens into lines. For pieces other than pawns, the legal moves of the earlier board decide how
 * much of the from square is needed; the later board supplies promotions, checks and mates.
 */
#include "U_PGN.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "U_BitboardPosition.h"
#include "U_CoordinateText.h"

namespace {

constexpr char PieceLetters[] = "??NBRQK";
constexpr size_t MaxPGNLineLength = 80;

std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:04}.{:02}.{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string TagLine(std::string_view name, std::string_view value) {
  return fmt::format("[{} \"{}\"]\n", name, EscapePGNTagValue(value));
}

}  // namespace

std::string SANDisambiguation(const TBoard& before, int side, int kind, int from, int to) {
  if (kind == Pawn) return {};
  bool any = false;
  bool sameFile = false;
  bool sameRank = false;
  const TListMoves moves = TPosition::FromMailbox(before, side).GenerateLegalMoves();
  for (const TMove& move : moves) {
    if (move.IsNone()) break;
    // Legal moves all belong to the side to move, so comparing the kind without its sign is
    // enough.
    if (move.To != to || move.From == from || std::abs(before[move.From]) != kind) continue;
    any = true;
    sameFile = sameFile || FileOf(move.From) == FileOf(from);
    sameRank = sameRank || RankOf(move.From) == RankOf(from);
  }
  if (!any) return {};
  // The file is preferred: knights on b1 and f3 that both reach d2 give "Nbd2". Rooks on a1 and a5
  // share a file, so the rank tells them apart, as in "R1a3".
  if (!sameFile) return std::string(1, static_cast<char>('a' + FileOf(from)));
  if (!sameRank) return std::string(1, static_cast<char>('1' + RankOf(from)));
  return SquareToText(from);
}

std::string CheckSuffix(const TBoard& after, int sideToMove) {
  const int king = after[sideToMove == White ? BoardWhiteKing : BoardBlackKing];
  if (king < 0 || king > 63) return {};
  const TPosition position = TPosition::FromMailbox(after, sideToMove);
  if (!position.IsSquareAttacked(sideToMove, king)) return {};
  return position.HasAtMostLegalMoves(0) ? "#" : "+";
}

std::string MoveToSAN(const TBoard& before, const TBoard& after, int side, std::string_view coordMove) {
  int from = NoSquare;
  int to = NoSquare;
  if (coordMove.size() < 4 || !TryParseSquare(coordMove.substr(0, 2), from) ||
      !TryParseSquare(coordMove.substr(2, 2), to) || before[from] == Empty) {
    return std::string(coordMove);
  }
  const int kind = std::abs(before[from]);
  std::string san;
  // A king moves two files only when castling: e1 to g1 is +2 and e1 to c1 is -2.
  if (kind == King && std::abs(FileOf(to) - FileOf(from)) == 2) {
    san = FileOf(to) > FileOf(from) ? "O-O" : "O-O-O";
  } else if (kind == Pawn) {
    // Judged by the change of file, since an en passant capture lands on an empty square.
    const bool capture = FileOf(to) != FileOf(from);
    if (capture) san = {static_cast<char>('a' + FileOf(from)), 'x'};
    san += SquareToText(to);
    const int placed = std::abs(after[to]);
    if (placed >= Knight && placed <= Queen) san += {'=', PieceLetters[placed]};
  } else {
    san = PieceLetters[kind];
    san += SANDisambiguation(before, side, kind, from, to);
    if (before[to] != Empty) san += 'x';
    san += SquareToText(to);
  }
  return san + CheckSuffix(after, -side);
}

std::string EscapePGNTagValue(std::string_view value) {
  std::string escaped;
  for (const char c : value) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

void AppendPGNToken(std::string& text, std::string_view token) {
  if (token.empty()) return;
  const size_t newline = text.rfind('\n');
  const size_t lineLength = newline == std::string::npos ? text.size() : text.size() - newline - 1;
  // The separator counts too: 76 characters plus a blank plus a token of 3 makes 80 and stays,
  // while 77 would break. An empty line gets no separator.
  if (lineLength > 0) text += lineLength + 1 + token.size() > MaxPGNLineLength ? '\n' : ' ';
  text += token;
}

std::string BuildPGN(const TBoardList& boards, const std::vector<std::string>& moves, std::string_view white,
                     std::string_view black, std::string_view result) {
  std::string pgn = TagLine("Event", "Vessick game") + TagLine("Site", "?") + TagLine("Date", TodayText()) +
                    TagLine("Round", "-") + TagLine("White", white) + TagLine("Black", black) +
                    TagLine("Result", result) + "\n";
  std::string movetext;
  // A game has one board more than moves; the empty case is split off because size() - 1 would
  // wrap around to a huge count.
  const size_t plies = std::min(moves.size(), boards.empty() ? 0 : boards.size() - 1);
  for (size_t i = 0; i < plies; ++i) {
    if (i % 2 == 0) AppendPGNToken(movetext, fmt::format("{}.", i / 2 + 1));
    AppendPGNToken(movetext, MoveToSAN(boards[i], boards[i + 1], i % 2 == 0 ? White : Black, moves[i]));
  }
  AppendPGNToken(movetext, result);
  return pgn + movetext + "\n";
}
