// The mailbox move generator (switch "--legacy-movegen"): the squares are
// scanned from a1 to h8 and each piece walks the precomputed tables. Captures,
// en passant, queen promotions and promotion captures form the tactical list;
// everything else, castling included, is quiet.

#include <algorithm>

#include "U_BitboardPosition.h"
#include "U_Engine.h"
#include "U_Precompute.h"

namespace {

// Collects one side's pseudo-legal moves. Nothing here tests whether the mover's own king is left
// attacked, so the caller has to. The board is held by reference and must outlive the object. The
// Add methods do not check the list size.
class TLegacyLists {
 public:
  TLegacyLists(const TBoard& board, int player) : Board(board), Player(player) {}

  const TBoard& Board;
  const int Player;
  // Loops over a move list stop at the first entry that reads as none, so the unused tail must
  // stay as it is initialised here.
  TListMoves Tactical{};
  TListMoves Quiet{};
  int TacticalCount = 0;
  int QuietCount = 0;

  void AddTactical(int from, int to, int kind) { Tactical[TacticalCount++] = MoveOf(from, to, kind); }
  void AddQuiet(int from, int to, int kind) { Quiet[QuietCount++] = MoveOf(from, to, kind); }

  // Empty targets are quiet, enemy pieces tactical; the walk ends at the first
  // piece when sliding.
  void AddTarget(int from, int to, int kind) {
    // Pieces carry the sign of their side, so a product below zero means an enemy. A product above
    // zero is an own piece, and the move is dropped.
    if (Board[to] == Empty) {
      AddQuiet(from, to, kind);
    } else if (Board[to] * Player < 0) {
      AddTactical(from, to, kind);
    }
  }

  template <size_t N>
  void AddSlides(int from, int kind, const TRayDirection (&rays)[N]) {
    for (const TRayDirection d : rays) {
      // Each ray is a row of squares closed by -1. The blocker is offered to AddTarget before the
      // walk stops, which is how a slider gets its capture.
      for (const int8_t* s = PrecomputedRays[from][d]; *s != -1; ++s) {
        AddTarget(from, *s, kind);
        if (Board[*s] != Empty) break;
      }
    }
  }

  void AddSteps(int from, int kind, const int8_t* targets) {
    for (const int8_t* s = targets; *s != -1; ++s) AddTarget(from, *s, kind);
  }

  void AddPawn(int from);
  void AddCastling();

 private:
  // The piece stored is the one that will stand on the target, signed by side. A black pawn that
  // promotes therefore carries -Queen, not -Pawn.
  TMove MoveOf(int from, int to, int kind) const {
    return TMove{static_cast<int8_t>(from), static_cast<int8_t>(to), static_cast<int8_t>(Player * kind), 0};
  }
};

void TLegacyLists::AddPawn(int from) {
  const int forward = 8 * Player;
  const int one = from + forward;
  if (one >= 0 && one < 64 && Board[one] == Empty) {
    if (IsLastRank(one, Player)) {
      AddTactical(from, one, Queen);
      for (const int kind : {Rook, Bishop, Knight}) AddQuiet(from, one, kind);
    } else {
      AddQuiet(from, one, Pawn);
      // The second step is tried only once the first square is known to be empty, and from the
      // home rank it cannot leave the board: 12 goes over 20 to 28.
      const bool onSecondRank = Player > 0 ? from < 16 : from >= 48;
      if (onSecondRank && Board[one + forward] == Empty) AddQuiet(from, one + forward, Pawn);
    }
  }
  const int file = FileOf(from);
  // The file tests stop captures from wrapping round the board edge. A white pawn on h2 (15) plus
  // 9 would give 24, which is a4.
  const struct {
    int Offset;
    bool OnBoard;
  } diagonals[2] = {{Player > 0 ? 7 : -7, Player > 0 ? file > 0 : file < 7},
                    {Player > 0 ? 9 : -9, Player > 0 ? file < 7 : file > 0}};
  for (const auto& d : diagonals) {
    const int to = from + d.Offset;
    if (!d.OnBoard || to < 0 || to >= 64) continue;
    if (Board[to] * Player < 0) {
      if (IsLastRank(to, Player)) {
        for (const int kind : {Queen, Rook, Bishop, Knight}) AddTactical(from, to, kind);
      } else {
        AddTactical(from, to, Pawn);
      }
    } else if (Board[to] == Empty && Board[BoardEnPassant] == to && Board[to - forward] == -Player * Pawn) {
      // En passant needs the enemy pawn directly behind the target as well as the stored square.
      // For white from e5 (36) to d6 (43), the pawn must stand on d5 (35).
      AddTactical(from, to, Pawn);
    }
  }
}

void TLegacyLists::AddCastling() {
  // Whether squares attacked by the enemy are crossed is left to IsMoveLegal.
  const int king = Player > 0 ? 4 : 60;
  const int flags = Player > 0 ? BoardWhiteShort : BoardBlackShort;
  // The castling flags alone are not relied on: the king and the rook must also stand on their
  // home squares. The long-castling flag is the entry right after the short one.
  if (Board[king] != Player * King) return;
  auto empty = [this](std::initializer_list<int> squares) {
    return std::all_of(squares.begin(), squares.end(), [this](int s) { return Board[s] == Empty; });
  };
  if (Board[flags] == 1 && empty({king + 1, king + 2}) && Board[king + 3] == Player * Rook) {
    AddQuiet(king, king + 2, King);
  }
  if (Board[flags + 1] == 1 && empty({king - 1, king - 2, king - 3}) && Board[king - 4] == Player * Rook) {
    AddQuiet(king, king - 2, King);
  }
}

}  // namespace

// Rotating keeps the relative order of the moves that are passed over. If the move is not among
// the count entries, the list stays unchanged.
void TEngine::BringForward(TListMoves& moves, int first, int count, TMove move) const {
  const auto begin = moves.begin() + first;
  const auto found = std::find(begin, begin + count, move);
  if (found != begin + count) std::rotate(begin, found, found + 1);
}

TListMoves TEngine::GenMovesLegacy(const TBoard& board, int player, int depth) const {
  // The first index is the colour. The order of the rays decides the order in which a slider's
  // moves enter the lists, so changing it changes the move order the search sees.
  static constexpr TRayDirection BishopRays[2][4] = {{RayNW, RayNE, RaySE, RaySW}, {RaySE, RaySW, RayNW, RayNE}};
  static constexpr TRayDirection RookRays[2][4] = {{RayN, RayW, RayE, RayS}, {RayS, RayE, RayW, RayN}};
  static constexpr TRayDirection QueenRays[2][8] = {{RayNW, RayN, RayNE, RayE, RaySE, RayS, RaySW, RayW},
                                                    {RaySE, RayS, RaySW, RayE, RayW, RayNW, RayN, RayNE}};
  const int colour = player > 0 ? 0 : 1;
  TLegacyLists lists(board, player);
  for (int from = 0; from < 64; ++from) {
    if (board[from] * player <= 0) continue;
    switch (PieceKind(board[from])) {
      case Pawn: lists.AddPawn(from); break;
      case Knight: lists.AddSteps(from, Knight, PrecomputedKnightMoves[from]); break;
      case Bishop: lists.AddSlides(from, Bishop, BishopRays[colour]); break;
      case Rook: lists.AddSlides(from, Rook, RookRays[colour]); break;
      case Queen: lists.AddSlides(from, Queen, QueenRays[colour]); break;
      case King:
        lists.AddSteps(from, King, PrecomputedKingMoves[from]);
        lists.AddCastling();
        break;
      default: break;
    }
  }

  TListMoves moves = lists.Tactical;
  const int tacticalCount = lists.TacticalCount;
  TListMoves& quiet = lists.Quiet;
  if (tacticalCount > 0) {
    SortTacticalMoves(moves, tacticalCount, board);
    // Killers come forward only after a sort of the tactical list; the
    // second killer ends first.
    if (depth >= 0 && depth < MaxDepth && depth < static_cast<int>(KillerMove.size())) {
      for (const TMove killer : {KillerMove[depth], KillerMove2[depth]}) {
        if (!killer.IsNone()) BringForward(quiet, 0, lists.QuietCount, killer);
      }
    }
  }
  std::copy(quiet.begin(), quiet.begin() + lists.QuietCount, moves.begin() + tacticalCount);
  const int count = tacticalCount + lists.QuietCount;
  // This runs last and over the joined list, so the first move of the principal variation leads at
  // depth 0 even when it is quiet.
  if (depth == 0 && !PV[0][0].IsNone()) BringForward(moves, 0, count, PV[0][0]);
  return moves;
}
