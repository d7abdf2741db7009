/*
 * Turns one reviewed move into the facts a comment can state about it. CollectFacts works out a
 * shared TFactContext once and then runs the rule groups in a fixed order, each appending to the
 * same vector. The order matters: the material rule may remove a capture fact added before it, the
 * motif scan hands marks to the threat and opening rules so that they don't say the same thing
 * again, and the filters run last over the complete list. Claims that material is won go through
 * GainBorneOut, which weighs the settled line against the search score.
 */
#include <algorithm>
#include <cmath>

#include "U_BitboardPosition.h"
#include "U_LocalGameRules.h"
#include "U_Motifs.h"
#include "U_ReviewCommentary.h"

namespace {

// What every fact rule reads about the move, worked out once.
struct TFactContext {
  // The context keeps references into the arguments of CollectFacts, so it must not outlive that
  // call.
  const TReviewMove& Move;
  const TPositionFeatures& Before;
  const TPositionFeatures& After;
  // Sides are signed, one the negative of the other, so a side times a piece kind gives the
  // board's value for that side's piece.
  int Mover = White;
  int Opponent = Black;
  int From = NoSquare;
  int To = NoSquare;
  // The kind that stood on From before the move; for a promotion this is still the pawn.
  int MovingKind = 0;
  const std::vector<TMove>& Line;
  // First letter M or O for mover or opponent, second B or A for before or after the move.
  const TSideFeatures& MB;
  const TSideFeatures& OB;
  const TSideFeatures& MA;
  const TSideFeatures& OA;
  bool Castling = false;
  // The move is not held to be an error. A move that was not analysed, or that is in book, counts
  // as sound too, so test AnalysedNonBook as well where an engine verdict is needed.
  bool Sound = false;
  bool AnalysedNonBook = false;
  // When False, LineGain, KeptGain and Settled keep their zero defaults, and a claim that needs a
  // settled line fails.
  bool LineAvailable = false;
  int LineGain = 0;
  TBoard LineEnd{};
  // What the played line wins for the mover and keeps: the line gain, as far
  // as it lasts until the line is settled (see SettledLineGain).
  bool Settled = false;
  // In pawns. It has meaning only together with Settled: a positive value on an unsettled line may
  // still be taken back.
  int KeptGain = 0;
  TBoard KeptEnd{};
  bool DrawnAfter = false;
  bool MateAfter = false;
  TGameStatus Status = gsPlaying;
  int Captured = 0;    // C: what the move takes, in pawns
  int Recaptured = 0;  // R: what the reply takes back on the same square
  int Ply = 0;         // counted from White's first move of the game
  // The opponent can take back on the square where the move captured, by an
  // exchange that wins it material, whatever the played line does instead.
  bool Retakeable = false;

  // Binds the references only; the plain fields hold their defaults until BuildContext has run.
  TFactContext(const TReviewMove& move, const TPositionFeatures& before, const TPositionFeatures& after)
      : Move(move),
        Before(before),
        After(after),
        Line(move.Played.PV),
        MB(SideFeaturesOf(before, move.Side)),
        OB(SideFeaturesOf(before, -move.Side)),
        MA(SideFeaturesOf(after, move.Side)),
        OA(SideFeaturesOf(after, -move.Side)) {}

  // The line starts with the played move itself, so index 1 is the opponent's answer. Reply
  // indexes without a check and may be called only after HasReply.
  bool HasReply() const { return Line.size() >= 2; }
  const TMove& Reply() const { return Line[1]; }
};

// The mover's expected score, in percent, below which a win has slipped:
// the position is at most slightly better.
constexpr float SlippedExpected = 65;
// Compared with a line's score only in the evaluation band, as mate and tablebase results share
// the same integer.
constexpr int DecisiveLead = 500;  // centipawns

bool IsBadClass(TMoveClass c) { return c == mcInaccuracy || c == mcMistake || c == mcBlunder; }

// An off-board square gives 0, so a missing square never indexes the board.
int KindOn(const TBoard& board, int square) { return OnBoard(square) ? PieceKind(board[square]) : 0; }

// Turns plies into moves, rounding up: 5 plies are mate in 3, 4 plies mate in 2. The lower bound
// keeps a distance of 0 plies from reading as mate in 0.
int MateDistance(int score) { return std::max(1, (MatePlies(score) + 1) / 2); }

// Another move searched before this one keeps the mover a rook's worth ahead
// or more: the position is won whatever it plays, and the material a line
// then picks up on the way is only the search's choice among winning lines,
// one another search would not repeat.
bool WonWithoutIt(const TReviewMove& m) {
  return std::any_of(m.Best.begin(), m.Best.end(), [&](const TReviewLine& line) {
    // The played move may itself be among the best lines; counting it would make a winning move
    // its own alternative.
    if (SameMove(line.Move, m.Move)) return false;
    const TReviewScoreBand band = ScoreBand(line.Score);
    return band == sbMateFor || band == sbTablebaseWin || (band == sbEvaluation && line.Score >= DecisiveLead);
  });
}

// Whether the search bears out that Gainer wins Gain pawns: the line's
// outcome is settled and at least that large, and the search does not score
// the gainer as worse while that material would put it ahead.
bool GainBorneOut(const TReviewMove& m, int gainer, int gain, bool settled, int settledGain) {
  // Three ways to fail here: the line still has captures pending, there is less than a pawn to
  // claim, or the settled line keeps less than the claim.
  if (!settled || gain < 1 || settledGain < gain) return false;
  // The played score is from the mover's side, so it is turned round when the opponent is the
  // gainer.
  const int score = gainer == m.Side ? m.Played.Score : -m.Played.Score;
  if (ScoreBand(score) == sbMateAgainst || ScoreBand(score) == sbTablebaseLoss) return false;
  // A negative score is accepted only if the gainer stays level or behind in material even after
  // the gain. Three pawns down and winning 3 gives 0, so a score of -50 is no contradiction; level
  // and winning 3 gives +3, and the same score refutes the claim.
  return ScoreBand(score) != sbEvaluation || score >= 0 || MaterialBalance(m.Before, gainer) + gain <= 0;
}

// The SAN of a move that is legal on Board; empty for one that is not, so
// that a damaged line never stops the commentary.
std::string LegalSAN(const TBoard& board, int side, const TMove& move) {
  // Looks the move up among the legal ones first and words the generated move, not the one from
  // the line. Callers must cope with an empty result.
  for (const TMove& legal : LegalMoves(board, side)) {
    if (SameMove(legal, move)) return SANOfMove(board, side, legal);
  }
  return "";
}

// Side has a capture on Square that wins material by static exchange.
bool CanRetakeWithGain(const TBoard& board, int side, int square) {
  // Side is made the side to move, so the answer is about its captures whoever really moves next.
  const TPosition position = TPosition::FromMailbox(board, side);
  const TListMoves moves = position.GenerateLegalMoves();
  for (const TMove& move : moves) {
    if (move.IsNone()) break;
    // Strictly positive: an exchange that only comes out even does not make the capture
    // retakeable.
    if (move.To == square && position.StaticExchangeEvaluation(move) > 0) return true;
  }
  return false;
}

// Must run before the rules. The order inside matters too: Captured is needed for Retakeable and
// Recaptured, and LineGain for the correction of Recaptured.
void BuildContext(TFactContext& c) {
  const TReviewMove& m = c.Move;
  c.Mover = m.Side;
  c.Opponent = -m.Side;
  c.From = m.Move.From;
  c.To = m.Move.To;
  c.MovingKind = KindOn(m.Before, c.From);
  // A king step of two files is possible only in castling.
  c.Castling = c.MovingKind == King && std::abs(FileOf(c.To) - FileOf(c.From)) == 2;
  c.Sound = !m.Analysed || m.InBook || (m.Loss < 5.0f && !IsBadClass(m.Classification));
  c.AnalysedNonBook = m.Analysed && !m.InBook;
  c.LineAvailable = m.Analysed && !c.Line.empty();
  if (c.LineAvailable) {
    c.LineEnd = PlayOutLine(m.Before, c.Mover, c.Line, 0);
    // The change in the mover's material balance over the line, not the balance itself, so an
    // earlier lead or deficit does not count.
    c.LineGain = MaterialBalance(c.LineEnd, c.Mover) - MaterialBalance(m.Before, c.Mover);
    int settledGain = 0;
    TBoard settledEnd;
    c.Settled = SettledLineGain(m.Before, m.Before, c.Mover, c.Line, 0, c.Mover, settledGain, settledEnd);
    // The smaller of the two gains is kept, and KeptEnd is the board that belongs to it, so that
    // the number and the material text made from the boards agree. A line gain of 3 with a settled
    // gain of 1 keeps 1 and the settled board.
    c.KeptGain = std::min(c.LineGain, settledGain);
    c.KeptEnd = settledGain <= c.LineGain ? settledEnd : c.LineEnd;
  }
  c.Status = GameStatus(m.After, c.Opponent, {});
  c.MateAfter = c.Status == gsCheckmate;
  c.DrawnAfter = c.Status == gsStalemate || c.Status == gsInsufficientMaterial || c.Status == gsFiftyMoves ||
                 c.Status == gsRepetition;
  c.Captured = CapturedValue(m);
  c.Retakeable = c.Captured > 0 && CanRetakeWithGain(m.After, c.Opponent, c.To);
  if (c.Captured > 0 && c.HasReply() && c.Reply().To == c.To) {
    // The reply takes whatever stands on the square after the move, so a pawn that captured and
    // promoted counts as the new piece.
    c.Recaptured = PieceValuePawns(m.After[c.To]);
    const bool takesBackAgain = c.Line.size() >= 3 && c.Line[2].To == c.To;
    // The exchange goes on and the mover does not end up behind. A piece worth 3 takes a pawn, is
    // retaken, and the line takes again on the square: with C = 1 and R = 3 this would read as a
    // trade lost by 2, so R is cleared and the move is told as a plain capture.
    if (c.Captured < c.Recaptured && c.LineAvailable && c.LineGain >= 0 && takesBackAgain) c.Recaptured = 0;
  }
  c.Ply = AbsolutePly(m);
}

// Used as the last step before a fact is stored. It overwrites FromSearch too, so a fact that
// rests on the search must pass True here, not set the field beforehand.
TFact Caused(TFact fact, bool fromSearch = false) {
  fact.CausedByMove = true;
  fact.FromSearch = fromSearch;
  return fact;
}

// Yields exactly one fact for a capture, chosen by comparing what was taken (C) with what the
// reply takes back (R).
void AddCaptureFacts(const TFactContext& c, std::vector<TFact>& facts) {
  if (c.Captured <= 0) return;
  const TReviewMove& m = c.Move;
  const int C = c.Captured;
  const int R = c.Recaptured;
  // Something was captured though the target square was empty, so the taken piece can't be read
  // from that square.
  const bool enPassant = m.Before[c.To] == 0;
  TFact fact;
  if (R == 0) {
    fact = NewFact(m.IsRecapture ? fkRecapture : fkCapture, c.Mover);
  } else if (R == C) {
    fact = NewFact(fkEvenTrade, c.Mover);
    // Variant 1 is a swap of like for like, 0 one of different kinds of equal value. En passant
    // needs its own test: the target was empty, so the kinds would differ although a pawn goes for
    // a pawn.
    fact.Variant = KindOn(m.Before, c.To) == KindOn(m.After, c.To) || enPassant ? 1 : 0;
  } else if (C < R || GainBorneOut(m, c.Mover, C - R, c.Settled, c.KeptGain)) {
    // A losing trade is stated as it is, a winning one only when its surplus is borne out. With C
    // = 5 and R = 3 the settled line must keep at least 2; with C = 1 and R = 3 the fact gets
    // Variant 1 and Number -2.
    fact = NewFact(fkUnevenTrade, c.Mover);
    fact.Variant = C < R ? 1 : 0;
  } else {
    // What the trade seems to win is not kept: say only what the move takes.
    fact = NewFact(m.IsRecapture ? fkRecapture : fkCapture, c.Mover);
  }
  fact.Squares = {c.To};
  fact.Piece = static_cast<int8_t>(enPassant ? Pawn : KindOn(m.Before, c.To));
  fact.Piece2 = static_cast<int8_t>(KindOn(m.After, c.To));
  fact.Number = fact.Kind == fkCapture || fact.Kind == fkRecapture ? C : C - R;
  fact.SAN = m.SAN;
  // A trade depends on the reply in the played line, so it rests on the search; a capture without
  // a recapture can be seen on the board.
  facts.push_back(Caused(fact, R > 0));
}

// Claims a win of material, either by the capture itself (Variant 0) or later in the line (Variant
// 1).
void AddMaterialWon(const TFactContext& c, std::vector<TFact>& facts) {
  const TReviewMove& m = c.Move;
  const int C = c.Captured;
  const int R = c.Recaptured;
  if (!c.LineAvailable || !c.Sound || m.IsRecapture || c.DrawnAfter) return;
  // Mate and tablebase scores are left to other rules. A trade in which the mover takes more than
  // it gives belongs to AddCaptureFacts, which has already decided how to word it.
  if (ScoreBand(m.Played.Score) != sbEvaluation || (C >= 1 && R >= 1 && C > R)) return;
  TFact fact = NewFact(fkWinsMaterial, c.Mover);
  fact.HasBoards = true;
  fact.FromBoard = m.Before;
  if (C < 1 || R != 0) {
    // Gains further down the line are held to a higher standard: at least 3 pawns, a score of at
    // least a pawn, no answer to a check, and no other move that wins anyway.
    if (c.KeptGain < 3 || m.InCheckBefore || m.Played.Score < 100 || WonWithoutIt(m)) return;
    // The kept gain is both the claim and its proof, so the size test passes by itself; what
    // counts is that the line is settled and that the score does not speak against it.
    if (!GainBorneOut(m, c.Mover, c.KeptGain, c.Settled, c.KeptGain)) return;
    fact.Variant = 1;
    fact.Number = c.KeptGain;
    fact.ToBoard = c.KeptEnd;
    // Four points of importance for each pawn, capped: 3 pawns give 12, 8 or more give 30.
    fact.Impact = static_cast<float>(std::min(4 * c.KeptGain, 30));
  } else {
    if (c.Retakeable || !GainBorneOut(m, c.Mover, C, c.Settled, c.KeptGain)) return;
    // The new fact tells of the same capture, so the plain one goes. A recapture fact can't be
    // there, since recaptures returned above.
    std::erase_if(facts, [](const TFact& f) { return f.Kind == fkCapture; });
    fact.Variant = 0;
    fact.Number = C;
    fact.ToBoard = m.After;
    fact.Impact = static_cast<float>(std::min(4 * C, 30));
  }
  fact.SAN = m.SAN;
  facts.push_back(Caused(fact, true));
}

// A move may get a mate-distance fact, a promotion fact and at most one outcome: checkmate,
// stalemate, another draw or check.
void AddMateAndResultFacts(const TFactContext& c, std::vector<TFact>& facts) {
  const TReviewMove& m = c.Move;
  const bool slower = m.Flags.Contains(mfSlowerMate);
  if (slower) {
    TFact fact = NewFact(fkSlowerMate, c.Mover);
    fact.Number = m.BestMateMoves;
    fact.Number2 = m.PlayedMateMoves;
    fact.Impact = 30;
    facts.push_back(Caused(fact, true));
  }
  // A slower mate already states both distances, and a mate on the board has nothing left to
  // force.
  if (m.Analysed && c.Sound && !slower && ScoreBand(m.Played.Score) == sbMateFor && !c.MateAfter) {
    TFact fact = NewFact(fkForcesMate, c.Mover);
    fact.Number = MateDistance(m.Played.Score);
    fact.Impact = 50;
    facts.push_back(Caused(fact, true));
  }
  // A pawn left and something else stands on the target, which recognises a promotion from the
  // boards alone.
  if (c.MovingKind == Pawn && KindOn(m.After, c.To) != Pawn) {
    TFact fact = NewFact(fkPromotes, c.Mover);
    fact.Squares = {c.To};
    fact.Piece = Pawn;
    fact.Piece2 = static_cast<int8_t>(KindOn(m.After, c.To));
    fact.Impact = 20;
    facts.push_back(Caused(fact));
  }
  const int king = KingSquare(m.After, c.Opponent);
  TFact fact;
  if (c.MateAfter) {
    fact = NewFact(fkCheckmate, c.Mover);
    fact.Squares = {king};
    fact.Impact = 100;
  } else if (c.Status == gsStalemate) {
    fact = NewFact(fkStalemate, c.Mover);
    fact.Impact = 50;
  } else if (c.DrawnAfter) {
    fact = NewFact(fkDraw, c.Mover);
    fact.Impact = 50;
  } else if (InCheck(m.After, c.Opponent)) {
    fact = NewFact(fkCheck, c.Mover);
    fact.Squares = {king};
  } else {
    return;
  }
  facts.push_back(Caused(fact, true));
}

// Whether the search scores the move as costing at least the Gain pawns that
// the reply is said to win (a pawn taken as 100 of the search's centipawns),
// with half a pawn to spare for what the position gives in return.
bool CostsWhatItGives(const TReviewMove& m, int gain) {
  // Reads the first best line without a check; the guard at the top of AddEngineFacts ensures that
  // there is one.
  const int best = m.Best[0].Score;
  const int played = m.Played.Score;
  // Mate and tablebase scores can't be measured in pawns, so the comparison is skipped and the
  // claim passes.
  if (ScoreBand(best) != sbEvaluation || ScoreBand(played) != sbEvaluation) return true;
  // A claimed gain of 3 pawns needs the score to fall by at least 350 centipawns.
  return best - played >= 100 * gain + 50;
}

// The least lead over the next best reply that makes a reply strong: less
// is within what two searches of one position differ by.
constexpr int32_t StrongReplyLeadCp = 30;

// A reply is called strong only where both searches of the position after
// the move choose it, the played line's and the search of that position with
// the whole budget, when there is one, and that search puts it clearly above
// every other reply.
bool RepliesAgree(const TReviewMove& m, const TMove& lineReply) {
  // Without a second search the played line's choice stands alone. With one, the move must match
  // and lead the next reply by 30 centipawns or more.
  return IsNoMove(m.NextSearchBest) || (SameMove(m.NextSearchBest, lineReply) && m.NextSearchLead >= StrongReplyLeadCp);
}

// Says what the reply does, trying the strongest claim first: it mates, it wins material, or it is
// merely strong. When none of these is borne out no fact is added.
void AddRefutation(const TFactContext& c, std::vector<TFact>& facts) {
  const TReviewMove& m = c.Move;
  const bool allowsMate = m.Flags.Contains(mfAllowsMate);
  const bool worsens = m.Flags.Contains(mfWorsensLost);
  if (!(m.Loss >= 10.0f || allowsMate || worsens) || !c.HasReply()) return;
  const TMove& reply = c.Reply();
  TFact fact;
  if (ScoreBand(m.Played.Score) == sbMateAgainst) {
    fact = NewFact(fkRefutationMates, c.Opponent);
    // Negated so that the mate is measured as one for the opponent.
    fact.Number = MateDistance(-m.Played.Score);
  } else {
    TBoard end;
    const int lineGain = ReplyLineGain(m, end);
    int gain = 0;
    TBoard settledEnd;
    // Gain is counted from the board before the move but the line is followed from the reply, so
    // what the move itself captured is deducted: taking a pawn and then losing a piece worth 3
    // gives the opponent 2.
    const bool settled = SettledLineGain(m.Before, m.After, c.Opponent, c.Line, 1, c.Opponent, gain, settledEnd);
    // As in BuildContext, the smaller gain is used together with the board it was measured on.
    if (gain <= lineGain) {
      end = settledEnd;
    } else {
      gain = lineGain;
    }
    if (!GainBorneOut(m, c.Opponent, gain, settled, gain) || !CostsWhatItGives(m, gain)) {
      if (!RepliesAgree(m, reply)) return;
      fact = NewFact(fkRefutationHolds, c.Opponent);
    } else {
      fact = NewFact(fkRefutationWinsMaterial, c.Opponent);
      fact.Number = gain;
      fact.HasBoards = true;
      fact.FromBoard = m.Before;
      fact.ToBoard = end;
      const int taken = KindOn(m.After, reply.To);
      // Variant 0 says that the reply simply takes a piece, so it is chosen only when the whole
      // material result is that one piece. Both sides of the comparison are worded in English
      // whatever the comment's language, as the text serves only as a key here.
      const bool takesThatPiece =
          taken >= Pawn && taken <= Queen &&
          TradeText(lgEnglish, m.Before, end, c.Opponent) == Article(lgEnglish, taken, pnIndefinite, false);
      fact.Variant = takesThatPiece ? 0 : 1;
    }
  }
  fact.Squares = {reply.From, reply.To};
  fact.SAN = LegalSAN(m.After, c.Opponent, reply);
  fact.Impact = m.Loss;
  // The loss in points can be small when the position was already lost, so these floors keep an
  // allowed mate or a worsened loss from sinking below lesser facts.
  if (allowsMate) {
    fact.Impact = std::max(fact.Impact, 90.0f);
  } else if (worsens) {
    fact.Impact = std::max(fact.Impact, 40.0f);
  }
  facts.push_back(Caused(fact, true));
}

void AddEngineFacts(const TFactContext& c, std::vector<TFact>& facts) {
  const TReviewMove& m = c.Move;
  // The rules below, and the helpers they call, index the first best line relying on this test.
  if (!c.AnalysedNonBook || m.Best.empty() || !m.Best[0].Valid) return;
  const TReviewLine& best = m.Best[0];
  const bool allowsMate = m.Flags.Contains(mfAllowsMate);
  const bool worsens = m.Flags.Contains(mfWorsensLost);
  if (NamesBetterMove(m)) {
    TFact fact = NewFact(fkBetterMove, c.Mover);
    fact.Squares = {best.Move.From, best.Move.To};
    fact.Piece = static_cast<int8_t>(KindOn(m.Before, best.Move.From));
    fact.Number = RoundHalfEven(m.Loss);
    // Raised to at least 60 where the loss in points understates the harm.
    fact.Impact = allowsMate || worsens ? std::max(m.Loss, 60.0f) : m.Loss;
    fact.SAN = LegalSAN(m.Before, c.Mover, best.Move);
    facts.push_back(Caused(fact, true));
  }
  // The win is said to slip only when the deeper search of the position
  // after the move, when there is one, agrees that it is no longer a win.
  if (m.Flags.Contains(mfMissedWin) && !m.Flags.Contains(mfMissedMate) && AssessedExpected(m) < SlippedExpected) {
    TFact fact = NewFact(fkMissedWin, c.Mover);
    fact.Number = RoundHalfEven(m.Loss);
    fact.Impact = m.Loss;
    facts.push_back(Caused(fact, true));
  }
  // The missed win above is skipped when this flag is set, so one move does not get both facts.
  if (m.Flags.Contains(mfMissedMate)) {
    TFact fact = NewFact(fkMissedMate, c.Mover);
    fact.Number = MateDistance(best.Score);
    fact.Impact = m.Loss;
    facts.push_back(Caused(fact, true));
  }
  AddRefutation(c, facts);
}

// Marks the motif scan leaves for the later rules.
struct TMotifMarks {
  // Fork silences the plain attack fact, Discovery the opened-line fact and HasHanging the search
  // for a piece left hanging.
  bool Fork = false;
  bool Discovery = false;
  bool HasHanging = false;
};

// The kinds whose GainPawns is worded as material won. AddMotifFacts and MaterialClaimant both
// rely on it, so a change here alters which side is taken to claim material.
bool ClaimsGain(TMotifKind kind) {
  return kind == mkFork || kind == mkPin || kind == mkSkewer || kind == mkDiscoveredAttack ||
         kind == mkRemovingTheDefender;
}

TFact MotifFact(const TMotif& motif, TFactKind kind, int side) {
  TFact fact = NewFact(kind, side);
  fact.Motif = motif;
  fact.HasMotif = true;
  fact.Number = motif.GainPawns;
  fact.Impact = static_cast<float>(std::min(4 * motif.GainPawns, 40));
  // Ply 0 is the move itself; a motif of the reply is not marked as the move's doing.
  fact.CausedByMove = motif.Ply == 0;
  fact.FromSearch = true;
  return fact;
}

// A mate threat's distance in moves, with the threatening side to move again
// where the motif stands: after the move, or after the reply for a motif of
// the reply; a threat the checks-only search proves within two moves is a
// mate in one only when one move mates.
void SetThreatDistance(const TFactContext& c, TFact& fact) {
  if (fact.Motif.Kind != mkMateThreat) return;
  TBoard board = c.Move.After;
  // For a motif of the reply the threat stands one ply later, so the reply is played out first.
  if (fact.Motif.Ply == 1 && c.HasReply()) board = AfterMove(board, c.Opponent, c.Reply());
  fact.Number2 = MateIn(board, fact.Side, 1) >= 0 ? 1 : 2;
  fact.Variant = fact.Number2 == 1 ? 0 : 1;
}

// Picks at most one motif created by the mover, one allowed to the opponent and one hanging piece
// from the verified motifs.
TMotifMarks AddMotifFacts(const TFactContext& c, const std::vector<TMotif>& motifs, std::vector<TFact>& facts) {
  TMotifMarks marks;
  const TMotif* hanging = nullptr;
  std::vector<TMotif> created;
  std::vector<TMotif> allowed;
  for (const TMotif& motif : motifs) {
    if (!motif.Verified) continue;
    if (motif.Kind == mkHangingPiece) {
      // The most valuable hanging piece is kept, the first one on equal gain. The pointer refers
      // into the caller's vector.
      if (hanging == nullptr || motif.GainPawns > hanging->GainPawns) hanging = &motif;
      continue;
    }
    if (!MotifWorthMentioning(motif)) continue;
    if (motif.Side == c.Mover) {
      // The marks are set even when the move is unsound and the motif is not reported, so the
      // rules they silence stay silent then too.
      marks.Fork = marks.Fork || motif.Kind == mkFork;
      marks.Discovery = marks.Discovery || motif.Kind == mkDiscoveredAttack || motif.Kind == mkDoubleCheck;
      if (c.Sound) created.push_back(motif);
    } else {
      allowed.push_back(motif);
    }
  }
  TMotif best;
  if (!c.MateAfter && BestVerifiedMotif(created, best)) {
    // A motif is said to win material only when the settled line bears its
    // gain out, not on the motif's own short verification.
    if (best.Ply == 0 && best.GainPawns > 0 && best.GainPawns < 100 && ClaimsGain(best.Kind) &&
        !GainBorneOut(c.Move, c.Mover, best.GainPawns, c.Settled, c.KeptGain)) {
      // The motif is still named, but without a gain. This comes before MotifFact, so Number and
      // Impact drop to 0 with it and MaterialClaimant no longer counts it.
      best.GainPawns = 0;
    }
    TFact fact = MotifFact(best, MotifFactKind(best, true), c.Mover);
    fact.Squares = best.Squares;
    SetThreatDistance(c, fact);
    facts.push_back(fact);
  }
  const bool matedAnyway = ScoreBand(c.Move.Played.Score) == sbMateAgainst;
  // With the played line already ending in mate against the mover, a mere threat of mate would be
  // the weaker statement.
  if (!c.MateAfter && BestVerifiedMotif(allowed, best) && !(best.Kind == mkMateThreat && matedAnyway)) {
    TFact fact = MotifFact(best, MotifFactKind(best, false), c.Opponent);
    fact.Squares = best.Squares;
    if (best.Ply == 1 && c.HasReply()) fact.SAN = LegalSAN(c.Move.After, c.Opponent, c.Reply());
    SetThreatDistance(c, fact);
    facts.push_back(fact);
  }
  if (hanging != nullptr) {
    marks.HasHanging = true;
    TFact fact = MotifFact(*hanging, fkHangingLeft, hanging->Side);
    // Where the motif lists two or more squares, the second is the one reported; otherwise its
    // squares are used as they are.
    fact.Squares = hanging->Squares.size() < 2 ? hanging->Squares : std::vector<int>{hanging->Squares[1]};
    if (!fact.Squares.empty()) fact.Piece = static_cast<int8_t>(KindOn(c.Move.After, fact.Squares[0]));
    facts.push_back(fact);
  }
  return marks;
}

// Finds the first of the mover's pieces that hangs after the move, did not hang before, and is the
// one the reply takes. Hb and ha are the hanging squares before and after the move.
void AddLeftHanging(const TFactContext& c, const std::vector<int>& hb, const std::vector<int>& ha,
                    std::vector<TFact>& facts) {
  const TReviewMove& m = c.Move;
  // Covers losses from 5 up to, but not including, 10 points; from 10 on AddRefutation speaks
  // about the reply.
  if (!c.AnalysedNonBook || m.Loss < 5.0f || m.Loss >= 10.0f || !c.HasReply()) return;
  TBoard end;
  if (ReplyLineGain(m, end) <= 0) return;
  for (const int s : ha) {
    if (c.Reply().To != s) continue;
    // For the moved piece the earlier state is read at its origin, and a piece that captured is
    // left out, as it got something in return. A piece that stayed is looked up on its own square.
    const bool safeBefore = s == c.To ? c.Captured < 1 && !ContainsSquare(hb, c.From) : !ContainsSquare(hb, s);
    if (!safeBefore) continue;
    TFact fact = NewFact(fkHangingLeft, c.Mover);
    fact.Squares = {s};
    fact.Piece = static_cast<int8_t>(KindOn(m.After, s));
    // Three points for each pawn of value, capped: a piece worth 3 gives 9, one worth 9 gives 20.
    fact.Impact = static_cast<float>(std::min(3 * PieceValueInPawns(fact.Piece), 20));
    facts.push_back(Caused(fact, true));
    return;
  }
}

// Reports the most valuable target that the piece attacks from its new square but did not attack
// from its old one. Kings are left out, since a check has its own fact.
void AddAttackFact(const TFactContext& c, const std::vector<int>& ha, std::vector<TFact>& facts) {
  const TReviewMove& m = c.Move;
  const std::vector<int> now = ThreatenedTargets(m.After, c.To);
  const std::vector<int> was = ThreatenedTargets(m.Before, c.From);
  int target = NoSquare;
  for (const int s : now) {
    if (KindOn(m.After, s) == King || ContainsSquare(was, s)) continue;
    if (target == NoSquare || PieceValueInPawns(m.After[s]) > PieceValueInPawns(m.After[target])) target = s;
  }
  // A piece that can itself be won makes no credible threat.
  if (target == NoSquare || ContainsSquare(ha, c.To)) return;
  TFact fact = NewFact(fkAttacks, c.Mover);
  fact.Squares = {target};
  fact.Piece = static_cast<int8_t>(KindOn(m.After, c.To));
  fact.Piece2 = static_cast<int8_t>(KindOn(m.After, target));
  fact.Impact = static_cast<float>(std::min(2 * PieceValueInPawns(m.After[target]), 10));
  facts.push_back(Caused(fact));
}

void AddThreatFacts(const TFactContext& c, const TMotifMarks& marks, std::vector<TFact>& facts) {
  // The second argument is the side that could capture, so both lists hold the mover's own
  // squares, as the lookups of From and To show.
  const std::vector<int> hb = HangingPiecesOf(c.Move.Before, c.Opponent);
  const std::vector<int> ha = HangingPiecesOf(c.Move.After, c.Opponent);
  const bool piece = c.MovingKind >= Knight && c.MovingKind <= Queen;
  // The piece hung where it stood and does not hang where it went. Captures are left out, as they
  // have a fact of their own.
  if (c.Sound && c.Captured == 0 && piece && ContainsSquare(hb, c.From) && !ContainsSquare(ha, c.To)) {
    TFact fact = NewFact(fkEscapes, c.Mover);
    fact.Squares = {c.To};
    fact.Piece = static_cast<int8_t>(c.MovingKind);
    fact.Impact = static_cast<float>(std::min(2 * PieceValueInPawns(c.MovingKind), 12));
    facts.push_back(Caused(fact));
  }
  if (!marks.HasHanging) AddLeftHanging(c, hb, ha, facts);
  if (c.Sound && !c.MateAfter && !marks.Fork) AddAttackFact(c, ha, facts);
}

TFact SquareFact(TFactKind kind, int side, std::vector<int> squares, int piece) {
  TFact fact = NewFact(kind, side);
  fact.Squares = std::move(squares);
  fact.Piece = static_cast<int8_t>(piece);
  return fact;
}

void AddOpeningFacts(const TFactContext& c, const TMotifMarks& marks, std::vector<TFact>& facts) {
  const TReviewMove& m = c.Move;
  // The squares d4, e4, d5 and e5.
  const bool centre = c.To == 27 || c.To == 28 || c.To == 35 || c.To == 36;
  if (c.Ply < 16 && c.Captured == 0 && c.MovingKind == Pawn && centre) {
    facts.push_back(Caused(SquareFact(fkCentrePawn, c.Mover, {c.To}, Pawn)));
  }
  int opened = NoSquare;
  // A discovered attack already tells of the opened line, and in castling the rook's new line is
  // not the point.
  if (!marks.Discovery && !c.Castling && OpenedLineSquare(m, opened)) {
    facts.push_back(Caused(SquareFact(fkOpensLine, c.Mover, {opened}, KindOn(m.After, opened))));
  }
  if (c.Ply < 24 && !m.OpeningName.empty()) {
    TFact fact = NewFact(fkOpeningName, c.Mover);
    fact.SAN = m.OpeningName;
    facts.push_back(fact);
  }
  if (c.Castling) facts.push_back(Caused(SquareFact(fkCastled, c.Mover, {c.MA.KingSquare}, 0)));
  const int firstRank = c.Mover > 0 ? 0 : 7;
  // The king stays on its home square's file and back rank with castling gone for good. This
  // describes a state, so it is not marked as caused by the move.
  if (c.Ply >= 12 && c.Ply <= 29 && c.MA.KingOnHomeFile && RankOf(c.MA.KingSquare) == firstRank && !c.MA.Castled &&
      !c.MA.CanStillCastle) {
    facts.push_back(SquareFact(fkKingInCentre, c.Mover, {c.MA.KingSquare}, 0));
  }
  if (c.MA.UndevelopedPieces < c.MB.UndevelopedPieces && c.Ply < 30 && c.Captured == 0) {
    facts.push_back(Caused(SquareFact(fkDevelops, c.Mover, {c.To}, KindOn(m.After, c.To))));
  }
  // The queen's first move while at least two pieces were still undeveloped.
  if (c.Ply < 12 && c.MovingKind == Queen && !c.MB.QueenHasMoved && c.MB.UndevelopedPieces > 1) {
    facts.push_back(Caused(SquareFact(fkEarlyQueen, c.Mover, {c.To}, Queen)));
  }
}

// For features that travel with a piece: one that already had the feature and only moved is not
// reported again.
void AddGainedSquares(const TFactContext& c, TFactKind kind, const std::vector<int>& before,
                      const std::vector<int>& after, int piece, std::vector<TFact>& facts) {
  std::vector<int> gained = SquaresGained(before, after, c.Move.Move);
  if (!gained.empty()) facts.push_back(Caused(SquareFact(kind, c.Mover, std::move(gained), piece)));
}

void AddRookFact(const TFactContext& c, TFactKind kind, const std::vector<int>& before, const std::vector<int>& after,
                 std::vector<TFact>& facts) {
  // A rook that moves from one listed square to another has gained nothing. Otherwise any newly
  // listed rook counts, including one that stayed put while its file was opened.
  if (ContainsSquare(before, c.From)) return;
  std::vector<int> added = SquaresAdded(before, after);
  if (!added.empty()) facts.push_back(Caused(SquareFact(kind, c.Mover, std::move(added), Rook)));
}

void AddStructureFacts(const TFactContext& c, std::vector<TFact>& facts) {
  const TReviewMove& m = c.Move;
  const std::vector<int> passed = SquaresGained(c.MB.PassedPawns, c.MA.PassedPawns, m.Move);
  if (!passed.empty()) facts.push_back(Caused(SquareFact(fkPassedPawnMade, c.Mover, passed, Pawn)));
  // A pawn that was already passed and steps on; one that has just become passed was reported
  // above.
  if (passed.empty() && c.MovingKind == Pawn && KindOn(m.After, c.To) == Pawn &&
      ContainsSquare(c.MA.PassedPawns, c.To)) {
    // Steps left to the last rank, with ranks counted 0 to 7. A White pawn on the sixth rank has 7
    // - 5 = 2 to go and gets an Impact of 6; on the fifth it has 3 to go and gets 3.
    const int toGo = c.Mover > 0 ? 7 - RankOf(c.To) : RankOf(c.To);
    if (toGo == 2 || toGo == 3) {
      TFact fact = SquareFact(fkPassedPawnAdvances, c.Mover, {c.To}, Pawn);
      fact.Number = toGo;
      fact.Impact = static_cast<float>((4 - toGo) * 3);
      facts.push_back(Caused(fact));
    }
  }
  AddGainedSquares(c, fkIsolatedPawnMade, c.MB.IsolatedPawns, c.MA.IsolatedPawns, Pawn, facts);
  AddGainedSquares(c, fkDoubledPawnMade, c.MB.DoubledPawns, c.MA.DoubledPawns, Pawn, facts);
  if (c.MB.HasBishopPair && !c.MA.HasBishopPair) {
    facts.push_back(Caused(SquareFact(fkBishopPairGiven, c.Mover, {}, Bishop)));
  }
  AddRookFact(c, fkRookOpenFile, c.MB.RooksOnOpenFiles, c.MA.RooksOnOpenFiles, facts);
  AddRookFact(c, fkRookSeventh, c.MB.RooksOnSeventh, c.MA.RooksOnSeventh, facts);
  int defended = NoSquare;
  if (DefendedSquare(m, defended)) {
    TFact fact = SquareFact(fkDefends, c.Mover, {defended}, KindOn(m.After, defended));
    fact.Impact = static_cast<float>(std::min(2 * PieceValueInPawns(fact.Piece), 12));
    facts.push_back(Caused(fact));
  }
  AddGainedSquares(c, fkKnightOutpost, c.MB.KnightOutposts, c.MA.KnightOutposts, Knight, facts);
}

// Looks at the board after the move, so a queen just promoted counts and one just given up does
// not.
bool MoverHasQueen(const TFactContext& c) {
  for (int s = 0; s < 64; ++s) {
    if (c.Move.After[s] == c.Mover * Queen) return true;
  }
  return false;
}

void AddKingAttackFacts(const TFactContext& c, std::vector<TFact>& facts) {
  // Without a queen for the mover, weaknesses around the enemy king are not mentioned at all.
  if (!MoverHasQueen(c)) return;
  const int king = c.OA.KingSquare;
  if (c.OB.ShelterHoles < c.OA.ShelterHoles) {
    TFact fact = SquareFact(fkShelterBroken, c.Mover, {king}, 0);
    fact.Number = c.OA.ShelterHoles;
    facts.push_back(Caused(fact));
  }
  // Reported only when the count crosses from at most two to three or more, so a standing attack
  // is not repeated at each move.
  if (c.OA.AttackersNearKing > 2 && c.OB.AttackersNearKing < 3) {
    TFact fact = SquareFact(fkAttackersNearKing, c.Mover, {king}, 0);
    fact.Number = c.OA.AttackersNearKing;
    facts.push_back(fact);
  }
  if (c.OA.OpenFilesTowardKing.size() > c.OB.OpenFilesTowardKing.size()) {
    facts.push_back(SquareFact(fkOpenFileTowardKing, c.Mover, {king}, 0));
  }
}

// The position after the move decides, so the move that brings about the endgame is already judged
// by these rules.
void AddEndgameFacts(const TFactContext& c, std::vector<TFact>& facts) {
  if (!c.After.IsEndgame) return;
  if (c.MA.KingDistanceToCentre < c.MB.KingDistanceToCentre) {
    facts.push_back(Caused(SquareFact(fkKingActivated, c.Mover, {c.MA.KingSquare}, King)));
  }
  std::vector<int> unstoppable = SquaresGained(c.MB.UnstoppablePawns, c.MA.UnstoppablePawns, c.Move.Move);
  if (!unstoppable.empty() && c.Sound) {
    TFact fact = SquareFact(fkUnstoppablePawn, c.Mover, std::move(unstoppable), Pawn);
    fact.Impact = 30;
    facts.push_back(Caused(fact));
  }
  // Both sides have a passed pawn; the squares given are the mover's alone.
  if (!c.MA.PassedPawns.empty() && !c.OA.PassedPawns.empty()) {
    facts.push_back(SquareFact(fkPassedPawnRace, c.Mover, c.MA.PassedPawns, Pawn));
  }
  // The fact belongs to whichever side now holds the opposition, which may be the opponent. It is
  // given only when a king move created it.
  if (c.After.IsPawnEndgame && c.After.HasOpposition != 0 && c.Before.HasOpposition == 0 && c.MovingKind == King) {
    facts.push_back(NewFact(fkOppositionHeld, c.After.HasOpposition));
  }
}

// Who stands better after the move is said only where both searches of the
// position after it, the played line's and the deeper one of the next move,
// when there is one, put it in the same band.
bool SearchesAgreeOnTheAssessment(const TReviewMove& m) {
  // Nothing to compare: a negative expectation stands for no second search, and mate or tablebase
  // results do not depend on a second opinion.
  if (m.NextSearchExpected < 0 || ScoreBand(m.Played.Score) != sbEvaluation || m.Played.FromTablebase) return true;
  // Both expectations are from the mover's side, in percent; for Black 30 becomes 70, so the
  // levels are compared from White's side.
  const auto white = [&](float expected) { return m.Side > 0 ? expected : 100 - expected; };
  return AdvantageLevel(white(m.Played.Expected)) == AdvantageLevel(white(m.NextSearchExpected));
}

void AddClosingFacts(const TFactContext& c, std::vector<TFact>& facts) {
  const TReviewMove& m = c.Move;
  if (m.Played.FromTablebase) {
    TFact fact = NewFact(fkTablebaseVerdict, c.Mover);
    fact.Number = RoundHalfEven(m.Played.Expected);
    fact.Impact = 60;
    fact.FromSearch = true;
    facts.push_back(fact);
  }
  const std::vector<int> trapped = SquaresAdded(c.MB.TrappedPieces, c.MA.TrappedPieces);
  if (!trapped.empty() && !c.Castling) {
    // Only the first newly trapped piece is named, to keep this to one fact.
    facts.push_back(SquareFact(fkPieceLowMobility, c.Mover, {trapped[0]}, KindOn(m.After, trapped[0])));
  }
  if (!m.Analysed || !m.Played.Valid || !SearchesAgreeOnTheAssessment(m)) return;
  TFact fact = NewFact(fkAssessment, c.Mover);
  fact.Number = RoundHalfEven(m.Played.Expected);
  fact.FromSearch = true;
  // Variant 2 states the assessment alone and stays when there is no valid best line to compare
  // with.
  fact.Variant = 2;
  if (!m.Best.empty() && m.Best[0].Valid) {
    const bool white = c.Mover > 0;
    const float eb = white ? m.Best[0].Expected : 100 - m.Best[0].Expected;
    const float ep = white ? m.Played.Expected : 100 - m.Played.Expected;
    // Variant 1 means the move changed little: same level, under 5 points apart, or in book. An
    // expectation going from 60 to 57 falls here whatever the levels are. Variant 0 means the move
    // shifted the assessment, and only then is it marked as caused by the move.
    if (AdvantageLevel(eb) == AdvantageLevel(ep) || std::fabs(eb - ep) < 5.0f || m.InBook) {
      fact.Variant = 1;
    } else {
      fact.Variant = 0;
      fact.CausedByMove = true;
      fact.Impact = 4;
    }
  }
  facts.push_back(fact);
}

void KeepOnly(std::vector<TFact>& facts, std::initializer_list<TFactKind> kinds) {
  std::erase_if(facts, [&](const TFact& f) { return std::find(kinds.begin(), kinds.end(), f.Kind) == kinds.end(); });
}

// The filters add up: a forced move that mates keeps only the kinds found in both lists.
void ApplyFilters(const TFactContext& c, std::vector<TFact>& facts) {
  // With no real choice, the better move, the refutation and the finer points say nothing about
  // the player's decision.
  if (c.Move.Classification == mcForced) {
    KeepOnly(facts, {fkCapture, fkRecapture, fkEvenTrade, fkUnevenTrade, fkPromotes, fkCheck, fkCheckmate, fkStalemate,
                     fkDraw, fkAssessment});
  }
  if (c.MateAfter) KeepOnly(facts, {fkCapture, fkRecapture, fkCheckmate});
  if (c.DrawnAfter) KeepOnly(facts, {fkCapture, fkRecapture, fkEvenTrade, fkUnevenTrade, fkStalemate, fkDraw});
}

}  // namespace

// A move without two real squares gives no facts. The order in which the rules run shows in the
// result, because SortFactsBySalience keeps it among facts of equal salience.
std::vector<TFact> CollectFacts(const TReviewMove& move, const TPositionFeatures& featuresBefore,
                                const TPositionFeatures& featuresAfter, const std::vector<TMotif>& motifs) {
  std::vector<TFact> facts;
  if (!OnBoard(move.Move.From) || !OnBoard(move.Move.To)) return facts;
  TFactContext context(move, featuresBefore, featuresAfter);
  BuildContext(context);
  AddCaptureFacts(context, facts);
  AddMaterialWon(context, facts);
  AddMateAndResultFacts(context, facts);
  AddEngineFacts(context, facts);
  const TMotifMarks marks = AddMotifFacts(context, motifs, facts);
  AddThreatFacts(context, marks, facts);
  AddOpeningFacts(context, marks, facts);
  AddStructureFacts(context, facts);
  AddKingAttackFacts(context, facts);
  AddEndgameFacts(context, facts);
  AddClosingFacts(context, facts);
  ApplyFilters(context, facts);
  return facts;
}

// AddEngineFacts uses this same test, so a caller asking here gets the answer that decides whether
// the fact is made. The flags count apart from Loss, which can stay under 5 when the position was
// already lost.
bool NamesBetterMove(const TReviewMove& move) {
  if (!move.Analysed || move.InBook || move.Best.empty() || !move.Best[0].Valid) return false;
  const bool lost = move.Loss >= 5.0f || move.Flags.Contains(mfAllowsMate) || move.Flags.Contains(mfWorsensLost);
  return lost && !SameMove(move.Best[0].Move, move.Move);
}

// Runs the whole collection again, features and motifs included, so that the answer follows the
// same gates as the facts themselves. It is therefore not a cheap query. The first fact that
// claims material decides.
int MaterialClaimant(const TReviewMove& move) {
  const std::vector<TFact> facts = CollectFacts(move, ComputePositionFeatures(move.Before, move.Side),
                                                ComputePositionFeatures(move.After, -move.Side), MotifsForMove(move));
  for (const TFact& fact : facts) {
    switch (fact.Kind) {
      case fkWinsMaterial: return move.Side;
      case fkUnevenTrade:
        // Variant 1 is a trade the mover loses; it gives neither side a claim here.
        if (fact.Variant == 0 && fact.Number > 0) return move.Side;
        break;
      case fkRefutationWinsMaterial: return -move.Side;
      case fkMotifCreated:
        // The bounds match those in AddMotifFacts: a gain cleared to 0 there makes no claim, and
        // values of 100 or more are not taken as pawns won.
        if (fact.HasMotif && fact.Number > 0 && fact.Number < 100 && ClaimsGain(fact.Motif.Kind)) return move.Side;
        break;
      default: break;
    }
  }
  return 0;
}
