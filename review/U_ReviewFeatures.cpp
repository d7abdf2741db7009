/*
 * Condenses a mailbox board into facts about each side and a few about the whole position.
 * ComputePositionFeatures calls ComputeSideFeatures for both colours, and that function passes one
 * TSideFeatures through a row of Add helpers, most of them reading piece bitboards. Their order
 * matters: king safety reads the king square stored before it, and the unstoppable pawns are
 * picked from the passed pawns. Mobility and trapped pieces need legal moves, so they use a
 * TMoveSet generated for the side in question, whoever is to move. A side is +1 or -1, which is
 * also its pawns' direction.
 */
#include "U_ReviewFeatures.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "U_BitboardPosition.h"

namespace {

constexpr int ValueInPawns[7] = {0, 1, 3, 3, 5, 9, 0};
constexpr int EngineWeights[7] = {0, 60, 320, 330, 500, 900, 0};

// A diagonal step covers a file and a rank at once, so the larger distance is the king's move
// count: a1 to c8 is max(2, 7) = 7.
int KingStepDistance(int a, int b) {
  return std::max(std::abs(FileOf(a) - FileOf(b)), std::abs(RankOf(a) - RankOf(b)));
}

uint64_t ForwardSpan(int square, int side) { return ForwardSpanMasks[ColourIndex(side)][square]; }

uint64_t RankSquares(int rank) { return 0xFFull << (8 * rank); }

// Lists of legal moves of one position, sized by the generator.
struct TMoveSet {
  TPosition Position;
  TListMoves Moves;
  int Count = 0;

  TMoveSet(const TBoard& board, int side) : Position(TPosition::FromMailbox(board, side)) {
    Count = Position.GenerateLegalMoves(Moves);
  }
};

void AddPawnStructure(TSideFeatures& f, uint64_t own, uint64_t enemy, int side) {
  const int d = side;
  for (uint64_t set = own; set != 0;) {
    const int p = PopLowestSquare(set);
    const int file = FileOf(p);
    const int rank = RankOf(p);
    if ((enemy & ForwardSpan(p, side)) == 0) f.PassedPawns.push_back(p);
    if ((own & AdjacentFileMasks[file]) == 0) f.IsolatedPawns.push_back(p);
    if (std::popcount(own & FileMasks[file]) >= 2) f.DoubledPawns.push_back(p);
    const int stop = rank + d;
    // True when no own pawn on a neighbouring file lies outside the forward span, so none is left
    // to come up in support. It also holds without any neighbours, so an isolated pawn can be
    // listed as backward too.
    const bool neighboursAhead = (own & AdjacentFileMasks[file] & ~ForwardSpan(p, side)) == 0;
    if (neighboursAhead && stop > 0 && stop < 7) {
      // The squares from which enemy pawns cover the stop square: for a white pawn on d3 the stop
      // is d4 and the guards are c5 and e5. A stop rank of 1 to 6 keeps rank + 2 * d within 0 to
      // 7, and the file tests prevent a wrap into another rank.
      const uint64_t guards = (file > 0 ? SquareBit[(rank + 2 * d) * 8 + file - 1] : 0) |
                              (file < 7 ? SquareBit[(rank + 2 * d) * 8 + file + 1] : 0);
      if ((enemy & guards) != 0) f.BackwardPawns.push_back(p);
    }
  }
}

void AddFilesAndRooks(TSideFeatures& f, uint64_t own, uint64_t enemy, uint64_t rooks, int side) {
  for (int file = 0; file < 8; ++file) {
    if (((own | enemy) & FileMasks[file]) == 0) {
      f.OpenFiles.push_back(file);
    } else if ((own & FileMasks[file]) == 0) {
      f.HalfOpenFiles.push_back(file);
    }
  }
  const int seventh = side > 0 ? 6 : 1;
  for (uint64_t set = rooks; set != 0;) {
    const int r = PopLowestSquare(set);
    const uint64_t file = FileMasks[FileOf(r)];
    if (((own | enemy) & file) == 0) {
      f.RooksOnOpenFiles.push_back(r);
    } else if ((own & file) == 0) {
      f.RooksOnHalfOpenFiles.push_back(r);
    }
    if (RankOf(r) == seventh) f.RooksOnSeventh.push_back(r);
  }
}

// A knight qualifies on its side's fourth rank or beyond when no enemy pawn ahead on a
// neighbouring file can still come to attack it and an own pawn protects it. A white knight on d5
// needs a white pawn on c4 or e4.
void AddOutposts(TSideFeatures& f, uint64_t own, uint64_t enemy, uint64_t knights, int side) {
  for (uint64_t set = knights; set != 0;) {
    const int n = PopLowestSquare(set);
    const int file = FileOf(n);
    const int rank = RankOf(n);
    if (side > 0 ? rank < 3 : rank > 4) continue;
    if ((enemy & ForwardSpan(n, side) & AdjacentFileMasks[file]) != 0) continue;
    const int behind = rank - side;
    if (behind < 0 || behind > 7) continue;
    if ((own & AdjacentFileMasks[file] & RankSquares(behind)) != 0) f.KnightOutposts.push_back(n);
  }
}

void AddKingAndDevelopment(TSideFeatures& f, const TBoard& board, int side) {
  const bool white = side > 0;
  f.KingSquare = board[white ? BoardWhiteKing : BoardBlackKing];
  f.CanStillCastle = white ? board[BoardWhiteShort] != 0 || board[BoardWhiteLong] != 0
                           : board[BoardBlackShort] != 0 || board[BoardBlackLong] != 0;
  f.Castled = white ? f.KingSquare == 6 || f.KingSquare == 2 : f.KingSquare == 62 || f.KingSquare == 58;
  f.QueenHasMoved = board[white ? 3 : 59] != side * Queen;
  const int base = white ? 0 : 56;
  for (const int offset : {1, 2, 5, 6}) {
    const int kind = PieceKind(board[base + offset]);
    if (kind == Knight || kind == Bishop) ++f.UndevelopedPieces;
  }
  const int kingFile = FileOf(f.KingSquare);
  f.KingOnHomeFile = f.KingSquare >= 0 && (kingFile == 3 || kingFile == 4);
}

// Needs KingSquare from AddKingAndDevelopment; without a king on the board the fields keep their
// defaults.
void AddKingSafety(TSideFeatures& f, const TPosition& position, int side) {
  const int king = f.KingSquare;
  if (king < 0 || king >= 64) return;
  const uint64_t own = position.PieceBitboards[side * Pawn];
  const int file = FileOf(king);
  const uint64_t zone = KingShelterZone(king, side);
  f.ShelterPawns = std::popcount(own & zone);
  // A hole is a file without an own pawn in the two-rank zone, while the second test covers the
  // whole file and ignores enemy pawns. With the king on g1, a pawn pushed from g2 to g4 leaves a
  // hole but no open file.
  for (int fl = std::max(file - 1, 0); fl <= std::min(file + 1, 7); ++fl) {
    if ((own & zone & FileMasks[fl]) == 0) ++f.ShelterHoles;
    if ((own & FileMasks[fl]) == 0) f.OpenFilesTowardKing.push_back(fl);
  }
  const uint64_t ring = KingZone(king);
  const uint64_t attackers = position.SideOccupancy(-side) & ~position.PieceBitboards[-side * King];
  for (uint64_t set = attackers; set != 0;) {
    if ((position.AttackMaskFrom(PopLowestSquare(set)) & ring) != 0) ++f.AttackersNearKing;
  }
  const int rank = RankOf(king);
  // King steps to the nearest of d4, e4, d5 and e5: from g1 the file needs 2 and the rank 3, so
  // the distance is 3.
  f.KingDistanceToCentre =
      std::max(std::min(std::abs(file - 3), std::abs(file - 4)), std::min(std::abs(rank - 3), std::abs(rank - 4)));
}

void AddMobility(TSideFeatures& f, const TMoveSet& own) {
  f.Mobility = own.Count;
  for (int i = 0; i < own.Count; ++i) {
    if (own.Position.StaticExchangeEvaluation(own.Moves[i]) >= 0) ++f.SafeMobility;
  }
}

// An exchange in whole pawns: a bishop given for a knight (330 for 320) is an
// even trade, not a loss of ten centipawns.
int ExchangePawns(const TPosition& position, const TMove& move) {
  // The division truncates towards zero both ways, so winning a bishop for a knight (+10) is also
  // 0 and no gain to IsTrapped.
  return position.StaticExchangeEvaluation(move) / 100;
}

// A move that uncovers an attack of another own piece on an enemy piece worth
// at least as much as the one that moves (or on the king): the opponent has
// no time to take the moving piece, so its square is not lost.
bool UncoversAttack(const TPosition& position, const TMove& move) {
  const int side = PieceSide(position.Squares[move.From]);
  const int value = PieceValuePawns(position.Squares[move.From]);
  TPosition after = position;
  TPositionUndo undo;
  if (!after.MakeMove(move, undo)) return false;
  const uint64_t enemy = after.SideOccupancy(-side);
  for (uint64_t own = after.SideOccupancy(side) & ~SquareBit[move.To]; own != 0;) {
    const int s = PopLowestSquare(own);
    // Only squares hit after the move but not before it count, which is what makes the attack an
    // uncovered one. The old position can name the target, as no enemy piece has moved.
    for (uint64_t hit = after.AttackMaskFrom(s) & ~position.AttackMaskFrom(s) & enemy; hit != 0;) {
      const int target = position.Squares[PopLowestSquare(hit)];
      if (PieceKind(target) == King || PieceValuePawns(target) >= value) return true;
    }
  }
  return false;
}

// Attacked with gain, no safe move, and either some move or no free square in
// sight: a pinned piece that still sees the board is not trapped.
bool IsTrapped(int square, const TMoveSet& own, const TMoveSet& enemy) {
  bool attackedWithGain = false;
  for (int i = 0; i < enemy.Count && !attackedWithGain; ++i) {
    const TMove& m = enemy.Moves[i];
    attackedWithGain = m.To == square && ExchangePawns(enemy.Position, m) > 0;
  }
  if (!attackedWithGain) return false;
  bool anyMove = false;
  for (int i = 0; i < own.Count; ++i) {
    const TMove& m = own.Moves[i];
    if (m.From != square) continue;
    anyMove = true;
    if (ExchangePawns(own.Position, m) >= 0 || UncoversAttack(own.Position, m)) return false;
  }
  if (anyMove) return true;
  // Without a legal move the attack mask decides, as it ignores pins: a pinned bishop with an open
  // diagonal is let off, while a piece hemmed in by its own men counts as trapped.
  const int side = PieceSide(own.Position.Squares[square]);
  return (own.Position.AttackMaskFrom(square) & ~own.Position.SideOccupancy(side)) == 0;
}

std::vector<int> TrappedPieces(const TBoard& board, int side, const TMoveSet& own) {
  std::vector<int> trapped;
  const int king = board[side > 0 ? BoardWhiteKing : BoardBlackKing];
  // In check, the legal moves shrink to those that answer it, and pieces with free squares would
  // look stuck, so the list stays empty.
  if (own.Position.IsSquareAttacked(side, king)) return trapped;
  const TMoveSet enemy(board, -side);
  const TPieceBitboards& pb = own.Position.PieceBitboards;
  uint64_t pieces = pb[side * Knight] | pb[side * Bishop] | pb[side * Rook] | pb[side * Queen];
  while (pieces != 0) {
    const int square = PopLowestSquare(pieces);
    if (IsTrapped(square, own, enemy)) trapped.push_back(square);
  }
  return trapped;
}

// A king-and-pawn race, judged only when the enemy has no other pieces. PassedPawns must already
// be filled.
void AddUnstoppablePawns(TSideFeatures& f, const TBoard& board, const TPosition& position, int side, int sideToMove) {
  const TPieceBitboards& pb = position.PieceBitboards;
  const int e = -side;
  if ((pb[e * Knight] | pb[e * Bishop] | pb[e * Rook] | pb[e * Queen]) != 0) return;
  const int promotionRank = side > 0 ? 7 : 0;
  const int startRank = side > 0 ? 1 : 6;
  const int enemyKing = board[side > 0 ? BoardBlackKing : BoardWhiteKing];
  for (const int p : f.PassedPawns) {
    const int file = FileOf(p);
    const int rank = RankOf(p);
    // Higher square numbers for White, lower ones for Black, cut down to the pawn's file.
    const uint64_t ahead = FileMasks[file] & (side > 0 ? ~((SquareBit[p] << 1) - 1) : (SquareBit[p] - 1));
    if ((position.Occupied & ahead) != 0) continue;
    // Counts the pawn's moves to promotion, one fewer for the double step from the start rank and
    // one more when the enemy moves first. A white pawn on a5 needs 3, so with Black to move the
    // king must be more than 4 steps from a8.
    int pawnDistance = std::abs(promotionRank - rank);
    if (rank == startRank) --pawnDistance;
    if (sideToMove != side) ++pawnDistance;
    const bool noKing = enemyKing < 0 || enemyKing >= 64;
    if (noKing || KingStepDistance(enemyKing, promotionRank * 8 + file) > pawnDistance) {
      f.UnstoppablePawns.push_back(p);
    }
  }
}

}  // namespace

int PieceValuePawns(int piece) { return ValueInPawns[std::abs(piece) % 7]; }

std::vector<int> BitboardSquares(uint64_t mask) {
  std::vector<int> squares;
  squares.reserve(std::popcount(mask));
  while (mask != 0) squares.push_back(PopLowestSquare(mask));
  return squares;
}

// A white king on g1 gives f2, g2, h2, f3, g3 and h3. A king with no rank ahead of it gets an
// empty zone.
uint64_t KingShelterZone(int kingSquare, int side) {
  const int step = side >= 1 ? 1 : -1;
  const int file = FileOf(kingSquare);
  uint64_t zone = 0;
  for (int ahead = 1; ahead <= 2; ++ahead) {
    const int rank = RankOf(kingSquare) + ahead * step;
    if (rank < 0 || rank > 7) break;
    zone |= (FileMasks[file] | AdjacentFileMasks[file]) & RankSquares(rank);
  }
  return zone;
}

uint64_t KingZone(int square) { return KingAttacks[square]; }

std::vector<int> TrappedPiecesOf(const TBoard& board, int side) {
  return TrappedPieces(board, side, TMoveSet(board, side));
}

TSideFeatures ComputeSideFeatures(const TBoard& board, int side, int sideToMove) {
  TSideFeatures f;
  // Built with the real side to move, unlike the TMoveSet below, which takes Side.
  const TPosition position = TPosition::FromMailbox(board, sideToMove);
  const TPieceBitboards& pb = position.PieceBitboards;
  const uint64_t own = pb[side * Pawn];
  const uint64_t enemy = pb[-side * Pawn];
  AddPawnStructure(f, own, enemy, side);
  AddFilesAndRooks(f, own, enemy, pb[side * Rook], side);
  AddOutposts(f, own, enemy, pb[side * Knight], side);
  f.HasBishopPair = std::popcount(pb[side * Bishop]) >= 2;
  for (uint64_t set = position.SideOccupancy(side); set != 0;) {
    f.MaterialPawns += PieceValuePawns(position.Squares[PopLowestSquare(set)]);
  }
  AddKingAndDevelopment(f, board, side);
  AddKingSafety(f, position, side);
  const TMoveSet moves(board, side);
  AddMobility(f, moves);
  f.TrappedPieces = TrappedPieces(board, side, moves);
  AddUnstoppablePawns(f, board, position, side, sideToMove);
  return f;
}

TPositionFeatures ComputePositionFeatures(const TBoard& board, int sideToMove) {
  TPositionFeatures features;
  features.White = ComputeSideFeatures(board, White, sideToMove);
  features.Black = ComputeSideFeatures(board, Black, sideToMove);
  bool minor = false;
  bool major = false;
  for (int s = 0; s < 64; ++s) {
    const int kind = PieceKind(board[s]);
    if (kind > King) continue;
    features.EngineMaterial += EngineWeights[kind];
    minor = minor || kind == Knight || kind == Bishop;
    major = major || kind == Rook || kind == Queen;
  }
  // Both flags cover both colours: a rook or queen of either side clears the two of them, a minor
  // piece only IsPawnEndgame.
  features.IsPawnEndgame = !minor && !major;
  features.IsEndgame = !major;
  const int wk = board[BoardWhiteKing];
  const int bk = board[BoardBlackKing];
  if (OnBoard(wk) && OnBoard(bk)) {
    const int files = std::abs(FileOf(wk) - FileOf(bk));
    const int ranks = std::abs(RankOf(wk) - RankOf(bk));
    // Only direct opposition counts, with one square between the kings. The side not to move holds
    // it: kings on e4 and e6 with White to move give Black.
    if ((files == 0 && ranks == 2) || (ranks == 0 && files == 2)) {
      features.HasOpposition = static_cast<int8_t>(-sideToMove);
    }
  }
  return features;
}
