// Reviews the games of a PGN file as the review window's first pass does
// (Standard preset, forwards, 64 MB, one thread) and writes one JSON line per
// move: the position, the move, its class and loss, the review's lines, and
// every sentence of the move's commentary (intermediate tier, English) and
// of its card with the kind of claim it makes and the checks that decide
// whether the claim holds on the board. bench/review_referee.py runs those
// checks with an outside engine.
// Usage: review_referee GAMES.pgn [FIRST [COUNT]]
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "U_CoordinateText.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_Motifs.h"
#include "U_NNUE.h"
#include "U_ProgramFiles.h"
#include "U_ReviewAnalysis.h"
#include "U_ReviewCommentary.h"
#include "U_ReviewLanguage.h"
#include "U_ReviewPGN.h"
#include "U_Startup.h"

namespace {

constexpr int HashMegabytes = 64;

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Uci(const TBoard& board, const TMove& move) {
  if (IsNoMove(move)) return "";
  return CoordMoveToText(MoveToCoord(board, move));
}

// Plays Move when it is legal on Board.
bool PlayIfLegal(TBoard& board, int side, const TMove& move) {
  for (const TMove& legal : LegalMoves(board, side)) {
    if (!SameMove(legal, move)) continue;
    PlayMove(board, side, legal);
    return true;
  }
  return false;
}

// The line up to its first move that is not legal.
std::string UciList(const TBoard& start, int side, const std::vector<TMove>& line) {
  TBoard board = start;
  std::string out = "[";
  for (size_t i = 0; i < line.size(); ++i) {
    const std::string text = Uci(board, line[i]);
    if (text.empty() || !PlayIfLegal(board, side, line[i])) break;
    out += (i ? "," : "") + Quoted(text);
    side = -side;
  }
  return out + "]";
}

std::string Fen(const TBoard& board, int side) { return BoardToFEN(board, side, 1); }

// One check of a claim, as a JSON object built field by field.
class TCheck {
 public:
  explicit TCheck(const char* type) { FText = "{\"t\":" + Quoted(type); }
  TCheck& Text(const char* name, const std::string& value) {
    FText += ",\"" + std::string(name) + "\":" + Quoted(value);
    return *this;
  }
  TCheck& Number(const char* name, double value) {
    std::ostringstream s;
    s << value;
    FText += ",\"" + std::string(name) + "\":" + s.str();
    return *this;
  }
  TCheck& Raw(const char* name, const std::string& json) {
    FText += ",\"" + std::string(name) + "\":" + json;
    return *this;
  }
  std::string Json() const { return FText + "}"; }

 private:
  std::string FText;
};

struct TClaim {
  // material, mate, allows_mate, promotion, no_safe_square, better, assessment, only_good, missed_mate,
  // slip, lost_position, threat_mate, strong_reply, best_line, other
  std::string Kind;
  std::string Source;
  std::string Sentence;
  std::vector<TCheck> Checks;
};

const char* const FactNames[FactKindCount] = {
    "Capture",
    "Recapture",
    "WinsMaterial",
    "EvenTrade",
    "UnevenTrade",
    "Promotes",
    "Check",
    "Checkmate",
    "Stalemate",
    "Draw",
    "ForcesMate",
    "SlowerMate",
    "RefutationWinsMaterial",
    "RefutationMates",
    "RefutationMotif",
    "RefutationHolds",
    "BetterMove",
    "MissedWin",
    "MissedMate",
    "MotifCreated",
    "MotifAllowed",
    "HangingLeft",
    "MateThreatCreated",
    "MateThreatAllowed",
    "OpeningName",
    "Castled",
    "KingInCentre",
    "Develops",
    "EarlyQueen",
    "SamePieceTwice",
    "PassedPawnMade",
    "IsolatedPawnMade",
    "DoubledPawnMade",
    "BishopPairGiven",
    "RookOpenFile",
    "RookSeventh",
    "KnightOutpost",
    "PieceLowMobility",
    "Defends",
    "Attacks",
    "Escapes",
    "CentrePawn",
    "OpensLine",
    "PassedPawnAdvances",
    "ShelterBroken",
    "OpenFileTowardKing",
    "AttackersNearKing",
    "KingActivated",
    "PassedPawnRace",
    "UnstoppablePawn",
    "OppositionHeld",
    "TablebaseVerdict",
    "Assessment",
};

// Mate for Side (the mating side) from At, after Move when one is given, in
// exactly N moves of that side (any distance when N is 0).
TCheck MateCheck(const TBoard& at, int toMove, const std::string& move, int mating, int n) {
  return TCheck("mate").Text("at", Fen(at, toMove)).Text("move", move).Number("side", mating).Number("n", n);
}

// No mate for Side within N moves (any mate when N is 0).
TCheck NoMateCheck(const TBoard& at, int toMove, const std::string& move, int mating, int n) {
  return TCheck("nomate").Text("at", Fen(at, toMove)).Text("move", move).Number("side", mating).Number("n", n);
}

// Side's material from From, along Pre and then the referee's best line from
// the end of Pre, grows by at least Gain pawns.
TCheck MaterialCheck(const TBoard& from, int side, int mover, const std::vector<TMove>& pre, int gain) {
  return TCheck("material")
      .Text("from", Fen(from, mover))
      .Raw("pre", UciList(from, mover, pre))
      .Number("side", side)
      .Number("gain", gain);
}

// The legal moves of the piece on Square with its owner to move at Board.
std::string MovesOf(const TBoard& board, int owner, int square) {
  std::string out = "[";
  bool first = true;
  for (const TMove& m : LegalMoves(board, owner)) {
    if (m.From != square) continue;
    out += (first ? "" : ",") + Quoted(Uci(board, m));
    first = false;
  }
  return out + "]";
}

// The position with Owner to move: a null move when the other side is to move.
TCheck OwnerToMove(const char* type, const TBoard& board, int toMove, int owner, int square) {
  TBoard b = board;
  if (toMove != owner) b[BoardEnPassant] = -1;
  TCheck check(type);
  check.Text("at", Fen(b, owner))
      .Number("square", square)
      .Number("side", owner)
      .Raw("moves", MovesOf(b, owner, square));
  // The position as it stands, when the other side is to move there.
  if (toMove != owner) check.Text("now", Fen(board, toMove));
  // A null move out of check is no position: the check cannot be made.
  if (toMove != owner && InCheck(board, toMove)) check.Number("illegal", 1);
  return check;
}

// The cut-offs of the expected-score bands in centipawns for the side to move at Board.
std::string BandEdges(const TBoard& board) {
  std::string out = "[";
  const float edges[4] = {55, 65, 80, 95};
  for (int i = 0; i < 4; ++i) {
    int lo = 0, hi = 5000;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (ScoreExpectedPercent(mid, board) > edges[i])
        hi = mid;
      else
        lo = mid + 1;
    }
    out += (i ? "," : "") + std::to_string(lo);
  }
  return out + "]";
}

int MateDistanceOf(int score) { return std::max(1, (MatePlies(score) + 1) / 2); }

// The legal moves at Board but Except, in coordinates.
std::string MovesBut(const TBoard& board, int side, const TMove& except) {
  std::string out = "[";
  for (const TMove& m : LegalMoves(board, side)) {
    if (SameMove(m, except)) continue;
    out += (out.size() > 1 ? "," : "") + Quoted(Uci(board, m));
  }
  return out + "]";
}

// The legal move of Side at Board from From to To (the first promotion among several).
std::string UciOfSquares(const TBoard& board, int side, int from, int to) {
  for (const TMove& m : LegalMoves(board, side)) {
    if (m.From == from && m.To == to) return Uci(board, m);
  }
  return "";
}

// A move's check at Before: the position, the move and the cut-offs of its bands.
TCheck MoveCheck(const char* type, const TReviewMove& m) {
  return TCheck(type)
      .Text("at", Fen(m.Before, m.Side))
      .Text("move", Uci(m.Before, m.Move))
      .Raw("edges", BandEdges(m.Before));
}

// The mate Side threatens at Board: the position with Side to move again. The
// sentence says how far the mate is.
TCheck ThreatCheck(const TBoard& board, int side) {
  TBoard b = board;
  b[BoardEnPassant] = -1;
  return TCheck("threat").Text("at", Fen(b, side)).Number("side", side);
}

void AddMotifClaim(const TReviewMove& m, const TFact& fact, bool withGain, TClaim& claim) {
  const TMotif& motif = fact.Motif;
  const int mover = m.Side;
  const std::string played = Uci(m.Before, m.Move);
  TBoard at = m.After;
  int toMove = -mover;
  if (motif.Ply == 1 && m.Played.PV.size() >= 2 && PlayIfLegal(at, toMove, m.Played.PV[1])) toMove = -toMove;
  const bool gainKind = motif.Kind == mkFork || motif.Kind == mkPin || motif.Kind == mkSkewer ||
                        motif.Kind == mkDiscoveredAttack || motif.Kind == mkRemovingTheDefender;
  if (motif.Kind == mkPromotionThreat && !motif.Participants.empty()) {
    claim.Kind = "promotion";
    claim.Checks.push_back(OwnerToMove("promote", at, toMove, motif.Side, motif.Participants[0].Square));
  } else if (motif.Kind == mkTrappedPiece && motif.Participants.size() >= 2) {
    claim.Kind = "no_safe_square";
    const int square = motif.Participants.back().Square;
    claim.Checks.push_back(OwnerToMove("trapped", at, toMove, -motif.Side, square));
  } else if (withGain && gainKind && fact.Kind == fkMotifCreated && motif.GainPawns >= 100) {
    claim.Kind = "mate";
    claim.Checks.push_back(MateCheck(m.Before, mover, played, mover, 0));
  } else if (withGain && gainKind && fact.Kind == fkMotifCreated && motif.GainPawns > 0) {
    claim.Kind = "material";
    claim.Checks.push_back(MaterialCheck(m.Before, mover, mover, {m.Move}, motif.GainPawns));
  }
}

TClaim ClaimOf(const TReviewMove& m, const TSpokenFact& spoken, bool winsMaterialSpoken) {
  const TFact& fact = spoken.Fact;
  TClaim claim{"other", FactNames[fact.Kind], spoken.Sentence, {}};
  const int mover = m.Side;
  const std::string played = Uci(m.Before, m.Move);
  const std::vector<TMove>& line = m.Played.PV;
  switch (fact.Kind) {
    case fkWinsMaterial:
      claim.Kind = "material";
      claim.Checks.push_back(MaterialCheck(m.Before, mover, mover, {m.Move}, fact.Number));
      break;
    case fkUnevenTrade:
      if (fact.Variant == 0 && fact.Number > 0) {
        claim.Kind = "material";
        claim.Checks.push_back(MaterialCheck(m.Before, mover, mover, {m.Move}, fact.Number));
      }
      break;
    case fkRefutationWinsMaterial:
      if (line.size() >= 2) {
        claim.Kind = "material";
        claim.Checks.push_back(MaterialCheck(m.Before, -mover, mover, {m.Move, line[1]}, fact.Number));
      }
      break;
    case fkForcesMate:
      claim.Kind = "mate";
      claim.Checks.push_back(MateCheck(m.Before, mover, played, mover, fact.Number));
      break;
    case fkSlowerMate:
      claim.Kind = "mate";
      claim.Checks.push_back(MateCheck(m.Before, mover, played, mover, fact.Number2));
      claim.Checks.push_back(MateCheck(m.Before, mover, "", mover, fact.Number));
      break;
    case fkMissedMate:
      claim.Kind = "mate";
      claim.Checks.push_back(MateCheck(m.Before, mover, "", mover, fact.Number));
      claim.Checks.push_back(NoMateCheck(m.Before, mover, played, mover, fact.Number));
      break;
    case fkMissedWin:
      claim.Kind = "slip";
      claim.Checks.push_back(MoveCheck("slip", m));
      break;
    case fkRefutationHolds:
      if (fact.Squares.size() >= 2) {
        claim.Kind = "strong_reply";
        claim.Checks.push_back(TCheck("reply")
                                   .Text("at", Fen(m.After, -mover))
                                   .Text("move", UciOfSquares(m.After, -mover, fact.Squares[0], fact.Squares[1])));
      }
      break;
    case fkMateThreatCreated:
      claim.Kind = "threat_mate";
      claim.Checks.push_back(ThreatCheck(m.After, mover));
      break;
    case fkMateThreatAllowed: {
      TBoard at = m.After;
      if (fact.Motif.Ply != 1 || line.size() < 2 || !PlayIfLegal(at, -mover, line[1])) break;
      claim.Kind = "threat_mate";
      claim.Checks.push_back(ThreatCheck(at, fact.Side));
      break;
    }
    case fkRefutationMates:
      if (line.size() >= 2) {
        claim.Kind = "allows_mate";
        claim.Checks.push_back(MateCheck(m.After, -mover, Uci(m.After, line[1]), -mover, fact.Number));
      }
      break;
    case fkBetterMove:
      if (!m.Best.empty()) {
        claim.Kind = "better";
        claim.Checks.push_back(TCheck("better")
                                   .Text("at", Fen(m.Before, mover))
                                   .Text("better", Uci(m.Before, m.Best[0].Move))
                                   .Text("played", played));
      }
      break;
    case fkPieceLowMobility:
      if (!fact.Squares.empty()) {
        claim.Kind = "no_safe_square";
        const int square = fact.Squares[0];
        const int owner = m.After[square] > 0 ? White : Black;
        claim.Checks.push_back(OwnerToMove("trapped", m.After, -mover, owner, square));
      }
      break;
    case fkAssessment: {
      const TReviewScoreBand band = ScoreBand(m.Played.Score);
      if (band == sbMateFor || band == sbMateAgainst) {
        claim.Kind = "mate";
        const int mating = band == sbMateFor ? mover : -mover;
        claim.Checks.push_back(MateCheck(m.After, -mover, "", mating, MateDistanceOf(m.Played.Score)));
      } else if (band == sbEvaluation) {
        claim.Kind = "assessment";
        const float expected = AssessedExpected(m);
        const float white = mover > 0 ? expected : 100 - expected;
        claim.Checks.push_back(TCheck("assess")
                                   .Text("at", Fen(m.Before, mover))
                                   .Text("move", played)
                                   .Number("level", AdvantageLevel(white))
                                   .Raw("edges", BandEdges(m.After)));
      }
      break;
    }
    case fkMotifCreated:
    case fkMotifAllowed:
      if (fact.HasMotif) AddMotifClaim(m, fact, !m.IsCapture && !winsMaterialSpoken, claim);
      break;
    default: break;
  }
  return claim;
}

// The bold line of the move's card, when it claims something the referee can check.
bool CardClaim(const TReviewMove& m, TClaim& claim) {
  const int mover = m.Side;
  const std::string played = Uci(m.Before, m.Move);
  claim.Source = "Card";
  claim.Sentence = ClassExplanation(lgEnglish, m);
  if (m.Flags.Contains(mfSlowerMate)) {
    claim.Kind = "mate";
    claim.Checks.push_back(MateCheck(m.Before, mover, played, mover, m.PlayedMateMoves));
    claim.Checks.push_back(MateCheck(m.Before, mover, "", mover, m.BestMateMoves));
    return true;
  }
  if (m.Flags.Contains(mfMissedMate) && m.BestMateMoves >= 1) {
    claim.Kind = "missed_mate";
    claim.Checks.push_back(MateCheck(m.Before, mover, "", mover, m.BestMateMoves));
    // A sentence that gives the move's own mate says how far it is; one that
    // says the move delays the mate or lets it go claims no more than the mate.
    if (claim.Sentence.find("still mates") != std::string::npos) {
      const size_t last = claim.Sentence.find_last_of("0123456789");
      const size_t first = claim.Sentence.find_last_not_of("0123456789", last) + 1;
      claim.Checks.push_back(
          MateCheck(m.Before, mover, played, mover, std::stoi(claim.Sentence.substr(first, last - first + 1))));
    }
    return true;
  }
  if (m.Flags.Contains(mfAllowsMate)) {
    claim.Kind = "allows_mate";
    claim.Checks.push_back(MateCheck(m.Before, mover, played, -mover, m.AllowedMateMoves));
    claim.Checks.push_back(NoMateCheck(m.Before, mover, "", -mover, 0));
    return true;
  }
  if (claim.Sentence.find("only good move") != std::string::npos) {
    claim.Kind = "only_good";
    claim.Checks.push_back(MoveCheck("only", m).Raw("others", MovesBut(m.Before, mover, m.Move)));
    return true;
  }
  if (claim.Sentence.find("was already") != std::string::npos) {
    claim.Kind = "lost_position";
    claim.Checks.push_back(MoveCheck("worse", m));
    return true;
  }
  return false;
}

// The advanced tier's lines and figures from the best line on, which give
// the best line's score.
bool BestLineClaim(const TReviewMove& m, const std::vector<TFact>& facts, TClaim& claim) {
  TCommentaryOptions options = DefaultCommentaryOptions();
  options.Tier = ctAdvanced;
  std::vector<std::string> sentences, extras;
  ComposeComment(m, facts, options, sentences, extras);
  const auto best = std::find_if(extras.begin(), extras.end(),
                                 [](const std::string& e) { return e.rfind(LineLabel(lgEnglish, true), 0) == 0; });
  if (best == extras.end() || m.Best.empty()) return false;
  claim.Kind = "best_line";
  claim.Source = "Advanced";
  for (auto e = best; e != extras.end(); ++e) claim.Sentence += (e == best ? "" : "\n") + *e;
  claim.Checks.push_back(MoveCheck("line", m).Text("best", Uci(m.Before, m.Best[0].Move)));
  return true;
}

std::string ClaimJson(const TClaim& claim) {
  std::string out = "{\"kind\":" + Quoted(claim.Kind) + ",\"source\":" + Quoted(claim.Source) +
                    ",\"text\":" + Quoted(claim.Sentence) + ",\"checks\":[";
  for (size_t i = 0; i < claim.Checks.size(); ++i) out += (i ? "," : "") + claim.Checks[i].Json();
  return out + "]}";
}

std::string MoveJson(int gameIndex, const TReviewMove& m) {
  std::vector<TClaim> claims;
  const std::vector<TMotif> motifs = MotifsForMove(m);
  const std::vector<TFact> facts =
      CollectFacts(m, ComputePositionFeatures(m.Before, m.Side), ComputePositionFeatures(m.After, -m.Side), motifs);
  const TCommentaryOptions options = DefaultCommentaryOptions();
  const std::vector<TSpokenFact> spoken = SpokenFacts(m, facts, options);
  const bool winsMaterial =
      std::any_of(spoken.begin(), spoken.end(), [](const TSpokenFact& s) { return s.Fact.Kind == fkWinsMaterial; });
  for (const TSpokenFact& s : spoken) claims.push_back(ClaimOf(m, s, winsMaterial));
  TClaim card;
  if (CardClaim(m, card)) claims.push_back(card);
  TClaim line;
  if (m.Analysed && !m.InBook && BestLineClaim(m, facts, line)) claims.push_back(line);

  std::ostringstream out;
  out << "{\"game\":" << gameIndex << ",\"ply\":" << m.Ply << ",\"side\":" << static_cast<int>(m.Side)
      << ",\"fen\":" << Quoted(Fen(m.Before, m.Side)) << ",\"move\":" << Quoted(Uci(m.Before, m.Move))
      << ",\"san\":" << Quoted(m.SAN) << ",\"class\":" << Quoted(std::string(MoveClassTitles[m.Classification]))
      << ",\"book\":" << (m.InBook ? "true" : "false") << ",\"analysed\":" << (m.Analysed ? "true" : "false")
      << ",\"pv\":" << UciList(m.Before, m.Side, m.Played.PV) << ",\"legal\":" << m.LegalMoveCount
      << ",\"loss\":" << m.Loss << ",\"played_score\":" << m.Played.Score << ",\"best\":[";
  for (size_t i = 0; i < m.Best.size(); ++i) {
    out << (i ? "," : "") << "{\"move\":" << Quoted(Uci(m.Before, m.Best[i].Move)) << ",\"score\":" << m.Best[i].Score
        << "}";
  }
  out << "],\"flags\":" << static_cast<int>(m.Flags.Bits)
      << ",\"comment\":" << Quoted(CommentaryForMove(m, motifs, options)) << ",\"claims\":[";
  for (size_t i = 0; i < claims.size(); ++i) out << (i ? "," : "") << ClaimJson(claims[i]);
  out << "]}";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: review_referee GAMES.pgn [FIRST [COUNT]]\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << file.rdbuf();
  // The review judges with the evaluation the program itself starts with: the
  // shipped network beside the executables, or the handcrafted one without it.
  StartProgram({});
  std::cerr << "evaluation: " << (NnueNetLoaded ? LoadedNnuePath : "handcrafted") << "\n";
  std::vector<TPGNGame> games;
  int failed = 0;
  for (const std::string& error : ParsePGNText(text.str(), games, failed))
    std::cerr << "unread game: " << error << "\n";
  const int first = argc >= 3 ? std::stoi(argv[2]) : 0;
  const int count = argc >= 4 ? std::stoi(argv[3]) : static_cast<int>(games.size());
  TReviewAnalyser analyser(HashMegabytes);
  TReviewOptions options = DefaultReviewOptions(rpStandard);
  options.Backwards = false;
  for (int g = first; g < std::min<int>(first + count, static_cast<int>(games.size())); ++g) {
    const TReviewGame game = analyser.Analyse(ReviewInputFromPGN(games[g]), options);
    for (const TReviewMove& m : game.Moves) std::cout << MoveJson(g, m) << "\n";
    std::cout.flush();
  }
  return failed == 0 ? 0 : 1;
}
