/*
 * Turns the facts gathered about one reviewed chess move into the comment a reader sees, in
 * English or French. CommentaryForMove computes position features and motifs, has them collected
 * into facts, and hands those to RenderCommentary. From there ComposeComment gets sentences from
 * SpokenFacts, which picks the most salient facts for the reader's tier, puts them in telling
 * order and words each one from a motif sentence or a template. It then lets AddExtras append
 * engine lines and figures. Played and best scores are held from the mover's side and are turned
 * to White's side before they are printed.
 */
#include <algorithm>
#include <charconv>

#include "U_ExpectedScore.h"
#include "U_LocalGameRules.h"
#include "U_Motifs.h"
#include "U_ReviewCommentary.h"
#include "U_ReviewCommentary_Templates.h"

namespace {

bool IsOneOf(TFactKind kind, std::initializer_list<TFactKind> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Turns plies into full moves, rounding up, because the mating side plays the last ply: 3 plies
// give (3 + 1) / 2 = 2 moves. The floor of 1 keeps a distance of 0 from being printed.
int MateDistance(int score) { return std::max(1, (MatePlies(score) + 1) / 2); }

std::string LowerFirst(std::string text) {
  // Changes plain A to Z only, so the result does not depend on the locale and other bytes pass
  // through untouched.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

float WhiteExpectedOf(const TReviewMove& move) {
  const float expected = AssessedExpected(move);
  // Expected scores run from 0 to 100 for the mover, so Black's is mirrored: 30 for Black reads as
  // 70 for White.
  return move.Side > 0 ? expected : 100 - expected;
}

// A forced mate is worded as a mate in n moves, since an expected score would hide the distance.
// Other scores go through AssessmentText with White's expected score.
std::string AssessValue(const TReviewMove& move, const TFact& fact, TLanguage language) {
  const TReviewScoreBand band = ScoreBand(move.Played.Score);
  if (band == sbMateFor || band == sbMateAgainst) {
    // The score is the mover's, so a mate against the mover belongs to the other side, which is
    // -move.Side.
    const int mating = band == sbMateFor ? move.Side : -move.Side;
    const std::string n = IntegerText(MateDistance(move.Played.Score));
    // The side name is lowered here because the French text starts with an article, as in "les
    // Blancs", and may land inside a template. FinishSentence restores the capital when it opens
    // the sentence.
    if (language == lgFrench) return LowerFirst(SideName(language, mating)) + " ont un mat force en " + n;
    return SideName(language, mating) + " has a forced mate in " + n;
  }
  static constexpr TAssessmentMode Modes[3] = {amNow, amStill, amPlain};
  // The fact's variant selects now, still or plain wording. Clamping keeps an unexpected variant
  // from indexing past the three modes.
  return AssessmentText(language, Modes[std::clamp(fact.Variant, 0, 2)], WhiteExpectedOf(move));
}

// The motif wording of a created or allowed motif, or empty.
std::string MotifText(const TFact& fact, bool withGain, TLanguage language, std::string& prefix) {
  std::string text = MotifSentence(fact.Motif, withGain, language);
  // A motif the mover created keeps its sentence as it is. An allowed one is reworded below,
  // because it arises from the reply and the reader must be told which move brings it about.
  if (fact.Kind != fkMotifAllowed || text.empty()) return text;
  const bool french = language == lgFrench;
  const std::string it = french ? "Cela " : "It ";
  const std::string san = LocalSAN(language, fact.SAN);
  // A sentence that opens with "It " has the reply's notation put in place of the pronoun: "It
  // removes ..." becomes "Nf6 removes ...". Taking the substring from it.size() - 1 keeps the
  // space after the pronoun. The prefix is handed back so that FinishSentence leaves the
  // notation's case alone.
  if (!san.empty() && text.rfind(it, 0) == 0) {
    prefix = san;
    return san + text.substr(it.size() - 1);
  }
  // Other sentences become the second half of a longer one, so their first letter is lowered.
  // Without a reply to name, "Now" stands in for it.
  if (!san.empty()) return (french ? "Apres " : "After ") + san + ", " + LowerFirst(text);
  return (french ? "Maintenant " : "Now ") + LowerFirst(text);
}

// Selects by salience first and orders for reading afterwards. Sorting by NarrativeRank before the
// limit is applied would let early-ranked but minor facts crowd out important ones.
std::vector<TFact> ChooseFacts(const TReviewMove& move, const std::vector<TFact>& facts,
                               const TCommentaryOptions& options) {
  const size_t limit = static_cast<size_t>(FactsPerComment(options.Tier, move.Classification));
  std::vector<TFact> chosen;
  for (const TFact& fact : SortFactsBySalience(facts, options.Tier)) {
    // The limit is tested against what was kept, so facts skipped below do not use up a place.
    if (chosen.size() >= limit) break;
    if (options.SpoilerFree && fact.Kind == fkBetterMove) continue;
    // The facts arrive in falling salience, so the one kept for a kind is its strongest and later
    // ones of that kind are dropped.
    if (HasFactKind(chosen, fact.Kind)) continue;
    // Variant 1 is the "still" assessment, which reports no change. It is taken only when no more
    // salient fact has been chosen before it.
    if (fact.Kind == fkAssessment && fact.Variant == 1 && !chosen.empty()) continue;
    chosen.push_back(fact);
  }
  // The stable sort leaves facts of equal rank in salience order.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const TFact& a, const TFact& b) { return NarrativeRank(a) < NarrativeRank(b); });
  return chosen;
}

// The least lead, in centipawns, by which the best line stays ahead of the
// played move for its score to be told apart from the played move's: a pawn,
// well clear of what two searches of one position differ by.
constexpr int BestLineLeadCp = 100;

// The least expected score, in points, the played move must give away for the
// best line's score to be told apart from the played move's: where both are
// won or both lost the engine's centipawns swing by more than they differ.
constexpr float BestLineLeadPoints = 5.0f;

// The best line's score says something of its own: the line is the played
// move's, a mate or a tablebase result stands on one side, or the line stays
// clear of the played move by the played move's own line and by the search of
// the position after it, when there is one, and the move gives away winning
// chances.
bool BestLineScoreKnown(const TReviewMove& move) {
  // The caller must have checked that Best is not empty.
  const TReviewLine& best = move.Best[0];
  if (SameMove(best.Move, move.Move) || ScoreBand(best.Score) != sbEvaluation ||
      ScoreBand(move.Played.Score) != sbEvaluation) {
    return true;
  }
  // A negative NextSearchExpected marks that there was no search after the move, so that test is
  // waived. Otherwise both leads must hold: with a best score of 250, a played score of 120 gives
  // a lead of 130, but a next search of 180 leaves only 70 and the best line's score is withheld.
  const bool deeper = move.NextSearchExpected < 0 || best.Score - move.NextSearchScore >= BestLineLeadCp;
  return best.Score - move.Played.Score >= BestLineLeadCp && deeper && move.Loss >= BestLineLeadPoints;
}

// Builds up to three separate paragraphs: the best line, the line as played and, at the advanced
// tier, a row of figures. Novices and moves that were not analysed get none.
void AddExtras(const TReviewMove& move, const TCommentaryOptions& options, std::vector<std::string>& extras) {
  if (!move.Analysed || options.Tier == ctNovice) return;
  const TLanguage language = options.Language;
  const int number = MoveNumberOf(move);
  const bool advanced = options.Tier == ctAdvanced;
  // Printed figures are from White's side, so a mover's +150 for Black is shown as -1.50.
  const auto whiteScore = [&](const TReviewLine& line) { return move.Side > 0 ? line.Score : -line.Score; };
  // At the advanced tier each figure says whose score it is, and the best line
  // carries one only where it stands apart from the played move's.
  if (!options.SpoilerFree && !move.Best.empty() && !move.Best[0].PV.empty() &&
      (advanced || (move.Loss >= 5.0f && !move.InBook && !SameMove(move.Best[0].Move, move.Move)))) {
    extras.push_back(
        LineLabel(language, true) +
        LineSAN(move.Before, move.Side, SearchedMoves(move.Best[0]), options.MaxLinePlies, language, number) +
        (advanced && BestLineScoreKnown(move) ? "  " + EvalText(whiteScore(move.Best[0])) : ""));
  }
  // Shown for a loss of 10 points or more. Two plies are needed, since a line of one would merely
  // repeat the move itself.
  if (move.Loss >= 10.0f && !move.InBook && move.Played.PV.size() >= 2) {
    extras.push_back(LineLabel(language, false) + LineSAN(move.Before, move.Side, SearchedMoves(move.Played),
                                                          options.MaxLinePlies, language, number));
  }
  if (advanced) {
    // The same White-side score feeds both the evaluation and the win, draw and loss figures, so W
    // stands for a White win even when Black moved.
    const int score = whiteScore(move.Played);
    std::string line = LineSAN(move.Before, move.Side, {move.Move}, 1, language, number) + "  " + EvalText(score) +
                       "  " + WDLText(score, move.Before, language) + "  depth " + IntegerText(move.Played.Depth);
    const std::string clock = ClockSentence(language, move.Clock);
    if (!clock.empty()) line += "  " + clock;
    extras.push_back(line);
  }
}

}  // namespace

// Scales a fact's salience by how much it suits the reader. The novice branch returns in every
// case, so the weights after it apply to the other tiers only.
float TierWeight(TFactKind kind, TCommentTier tier) {
  if (tier == ctNovice) {
    if (IsOneOf(kind, {fkCapture,
                       fkRecapture,
                       fkWinsMaterial,
                       fkPromotes,
                       fkCheck,
                       fkCheckmate,
                       fkStalemate,
                       fkDraw,
                       fkForcesMate,
                       fkSlowerMate,
                       fkRefutationWinsMaterial,
                       fkRefutationMates,
                       fkRefutationHolds,
                       fkBetterMove,
                       fkMissedMate,
                       fkMotifCreated,
                       fkMotifAllowed,
                       fkHangingLeft,
                       fkMateThreatCreated,
                       fkMateThreatAllowed,
                       fkAttacks,
                       fkEscapes})) {
      return 1.0f;
    }
    if (IsOneOf(kind, {fkEvenTrade, fkUnevenTrade, fkMissedWin, fkCastled, fkDevelops, fkDefends, fkCentrePawn,
                       fkOpensLine, fkPassedPawnAdvances, fkKingActivated, fkUnstoppablePawn, fkAssessment})) {
      return 0.6f;
    }
    // Small but not zero: ChooseFacts has no minimum salience, so such a fact can still fill a
    // free place when better suited ones run out.
    return 0.05f;
  }
  if (kind == fkCheck) return 0.4f;
  if (tier == ctIntermediate) {
    if (kind == fkOpeningName) return 0.5f;
    if (kind == fkPieceLowMobility || kind == fkOppositionHeld) return 0.4f;
  }
  return 1.0f;
}

// Gives the place of a fact in the comment, lower numbers first: what the move did, its effects,
// the reply, what it allowed, what was missed, the better move, and the verdict and opening name
// last. It does not affect which facts are chosen.
int NarrativeRank(const TFact& fact) {
  switch (fact.Kind) {
    case fkCheckmate: return 0;
    // Variant 0 shares rank 1 with captures and checks, while other variants wait until rank 2
    // with the move's effects.
    case fkWinsMaterial: return fact.Variant == 0 ? 1 : 2;
    case fkCapture:
    case fkRecapture:
    case fkEvenTrade:
    case fkUnevenTrade:
    case fkPromotes:
    case fkCheck:
    case fkCastled: return 1;
    case fkStalemate:
    case fkDraw:
    case fkForcesMate:
    case fkMotifCreated:
    case fkMateThreatCreated:
    case fkDevelops:
    case fkDefends:
    case fkAttacks:
    case fkEscapes:
    case fkCentrePawn:
    case fkOpensLine:
    case fkPassedPawnAdvances:
    case fkKingActivated:
    case fkUnstoppablePawn: return 2;
    case fkRefutationWinsMaterial:
    case fkRefutationMates:
    case fkRefutationMotif:
    case fkRefutationHolds: return 3;
    case fkMotifAllowed:
    case fkHangingLeft:
    case fkMateThreatAllowed: return 4;
    case fkSlowerMate:
    case fkMissedWin:
    case fkMissedMate: return 5;
    case fkBetterMove: return 6;
    case fkTablebaseVerdict:
    case fkAssessment: return 9;
    case fkOpeningName: return 10;
    // Kinds not listed fall after the better move and before the closing assessment, so a new kind
    // needs its own case if it belongs elsewhere.
    default: return 7;
  }
}

float FactSalience(const TFact& fact, TCommentTier tier) {
  // A fact the move caused gains 12 and one from the search gains 4. Impact 10 on a caused fact
  // makes 24, or 14.4 at a weight of 0.6. The constant 2 keeps a fact of zero impact above zero,
  // so the tier weight can still rank it.
  const float base = fact.Impact + (fact.CausedByMove ? 12.0f : 0.0f) + (fact.FromSearch ? 4.0f : 0.0f) + 2.0f;
  return base * TierWeight(fact.Kind, tier);
}

std::vector<TFact> SortFactsBySalience(const std::vector<TFact>& facts, TCommentTier tier) {
  // Works on a copy, so the caller's facts keep their order and their Salience, while the returned
  // ones carry the value for this tier.
  std::vector<TFact> sorted = facts;
  for (TFact& fact : sorted) fact.Salience = FactSalience(fact, tier);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TFact& a, const TFact& b) { return a.Salience > b.Salience; });
  return sorted;
}

// Prefers rows written for the reader's level and falls back to rows of either form. The variant
// must match exactly, so the result can be empty; SpokenFacts then tries variant 0.
std::vector<std::string> LookupTemplates(TFactKind kind, TLanguage language, bool novice, int variant) {
  // Any language other than French uses the English rows.
  const TLanguage lang = language == lgFrench ? lgFrench : lgEnglish;
  std::vector<std::string> exact;
  std::vector<std::string> anyForm;
  for (const TCommentTemplate& row : CommentTemplates()) {
    if (row.Kind != kind || row.Language != lang || row.Variant != variant) continue;
    anyForm.emplace_back(row.Text);
    if (row.Novice == novice) exact.emplace_back(row.Text);
  }
  return exact.empty() ? anyForm : exact;
}

std::string MotifName(TLanguage language, TMotifKind kind) {
  // Indexed directly by the enum value, so the entries must stay in the order of TMotifKind, with
  // mkPromotionThreat matching the last one. Kinds beyond it yield an empty name.
  static constexpr const char* French[] = {
      "une fourchette",
      "un clouage",
      "une enfilade",
      "une attaque a la decouverte",
      "un echec double",
      "l'elimination du defenseur",
      "une faiblesse sur la derniere rangee",
      "une piece en prise",
      "un defenseur surcharge",
      "une piece piegee",
      "une menace de mat",
      "une menace de promotion",
  };
  if (language != lgFrench) return MotifKindName(kind);
  return kind <= mkPromotionThreat ? French[kind] : "";
}

// Returns an empty string for an index outside the participants. The noun form matters in French
// alone, where the article can merge with a preposition; English uses the definite form
// regardless.
std::string ParticipantPhrase(const TMotif& motif, int index, TLanguage language, TPieceNounForm form) {
  if (index < 0 || index >= static_cast<int>(motif.Participants.size())) return "";
  const TMotifParticipant& p = motif.Participants[index];
  if (language == lgFrench) return Article(lgFrench, p.Piece, form, false) + " en " + SquareName(p.Square);
  return Article(lgEnglish, p.Piece, pnDefinite, false) + " on " + SquareName(p.Square);
}

std::string JoinList(const TMotif& motif, int first, TLanguage language) {
  const int last = static_cast<int>(motif.Participants.size()) - 1;
  std::string text;
  for (int i = first; i <= last; ++i) {
    // Commas separate the items, and the conjunction replaces the comma before the last: three
    // targets read "a, b and c". Nothing is added before the first.
    if (i > first) text += i == last ? (language == lgFrench ? " et " : " and ") : ", ";
    text += ParticipantPhrase(motif, i, language);
  }
  return text;
}

namespace {

// The position of a participant gives its role, for example the forking piece at 0 and its targets
// from 1 on. Each count check demands all the pieces a sentence names, since ParticipantPhrase
// would otherwise leave gaps in it. An empty result sends SpokenFacts to the templates instead.
std::string EnglishMotifSentence(const TMotif& motif) {
  const int count = static_cast<int>(motif.Participants.size());
  auto P = [&](int i) { return ParticipantPhrase(motif, i); };
  switch (motif.Kind) {
    case mkFork: return count >= 3 ? P(0) + " forks " + JoinList(motif, 1) + "." : "";
    case mkPin: return count >= 3 ? P(0) + " pins " + P(1) + " to " + P(2) + "." : "";
    case mkSkewer: return count >= 3 ? P(0) + " skewers " + P(1) + ", with " + P(2) + " behind it." : "";
    case mkDiscoveredAttack: return count >= 2 ? "The move uncovers " + P(0) + ", which now attacks " + P(1) + "." : "";
    case mkDoubleCheck: return "Double check: two pieces give check at once, so the king has to move.";
    case mkRemovingTheDefender: return count >= 3 ? "It removes " + P(1) + ", the only defender of " + P(2) + "." : "";
    case mkBackRank:
      if (count < 2) return "";
      return P(1) + " has no escape square from its back rank" +
             (motif.GainPawns < 100 ? "." : ", and mate is threatened there.");
    case mkOverloadedDefender:
      return count >= 3 ? P(0) + " is overloaded: it alone defends " + JoinList(motif, 1) + "." : "";
    // The trapped piece is the last participant, however many attackers come before it.
    case mkTrappedPiece: return count >= 2 ? P(count - 1) + " is attacked and has no safe square." : "";
    case mkPromotionThreat: return count >= 1 ? P(0) + " threatens to promote." : "";
    default: return "";
  }
}

// The same sentences in French, the participles agreeing with their piece.
std::string FrenchMotifSentence(const TMotif& motif) {
  const int count = static_cast<int>(motif.Participants.size());
  auto P = [&](int i, TPieceNounForm form = pnDefinite) { return ParticipantPhrase(motif, i, lgFrench, form); };
  // Indexes the participants without a bounds check, so it may be called only after the count has
  // been tested.
  auto agree = [&](int i) { return AgreementSuffix(lgFrench, motif.Participants[i].Piece, false); };
  switch (motif.Kind) {
    case mkFork: return count >= 3 ? P(0) + " fait une fourchette sur " + JoinList(motif, 1, lgFrench) + "." : "";
    case mkPin: return count >= 3 ? P(0) + " cloue " + P(1) + " sur " + P(2) + "." : "";
    case mkSkewer: return count >= 3 ? P(0) + " prend en enfilade " + P(1) + ", avec " + P(2) + " derriere." : "";
    case mkDiscoveredAttack:
      return count >= 2 ? "Le coup demasque " + P(0) + ", qui attaque maintenant " + P(1) + "." : "";
    case mkDoubleCheck: return "Echec double : deux pieces donnent echec a la fois, le roi doit donc bouger.";
    case mkRemovingTheDefender:
      return count >= 3 ? "Cela elimine " + P(1) + ", le seul defenseur " + P(2, pnOfDefinite) + "." : "";
    case mkBackRank:
      if (count < 2) return "";
      return P(1) + " n'a aucune case de fuite sur sa derniere rangee" +
             (motif.GainPawns < 100 ? "." : ", et le mat y est menace.");
    case mkOverloadedDefender:
      if (count < 3) return "";
      // An empty suffix means a masculine noun, so the same test also chooses between "il" and
      // "elle".
      return P(0) + " est surcharge" + agree(0) + " : " + (agree(0).empty() ? "il" : "elle") + " defend seul" +
             agree(0) + " " + JoinList(motif, 1, lgFrench) + ".";
    case mkTrappedPiece:
      return count >= 2 ? P(count - 1) + " est attaque" + agree(count - 1) + " et n'a aucune case sure." : "";
    case mkPromotionThreat: return count >= 1 ? P(0) + " menace de se transformer." : "";
    default: return "";
  }
}

}  // namespace

std::string MotifSentence(const TMotif& motif, bool withGain, TLanguage language) {
  const bool french = language == lgFrench;
  const std::string text = french ? FrenchMotifSentence(motif) : EnglishMotifSentence(motif);
  // Only these kinds get a sentence about their gain. A back rank weakness already speaks of mate
  // in its own sentence.
  const bool gainKind = motif.Kind == mkFork || motif.Kind == mkPin || motif.Kind == mkSkewer ||
                        motif.Kind == mkDiscoveredAttack || motif.Kind == mkRemovingTheDefender;
  if (text.empty() || !withGain || !gainKind) return text;
  // Mate must be tested before material, or a gain of 100 would be worded as pawns won. A gain of
  // zero or less adds nothing.
  if (motif.GainPawns >= 100) return text + (french ? " Cela mene au mat." : " It leads to mate.");
  if (motif.GainPawns > 0) {
    return text + (french ? " Cela gagne " : " It wins ") + MaterialText(language, motif.GainPawns) + ".";
  }
  return text;
}

std::string LineLabel(TLanguage language, bool best) {
  if (language == lgFrench) return best ? "Meilleure ligne : " : "Dans la partie : ";
  return best ? "Best line: " : "As played: ";
}

std::string SideName(TLanguage language, int side) {
  if (language == lgFrench) return side >= 1 ? "Les Blancs" : "Les Noirs";
  return side >= 1 ? "White" : "Black";
}

// Expects a score from White's side for the sign to read as usual. Centipawns become pawns, so 135
// gives "+1.35"; zero gets no plus, and mates and tablebase results get marks instead of numbers.
std::string EvalText(int score) {
  switch (ScoreBand(score)) {
    case sbTablebaseWin: return "+win";
    case sbTablebaseLoss: return "-loss";
    case sbMateFor: return "#" + IntegerText(MateDistance(score));
    case sbMateAgainst: return "#-" + IntegerText(MateDistance(score));
    default: return (score > 0 ? "+" : "") + FixedText(score / 100.0, 2);
  }
}

std::string WDLText(int score, const TBoard& board, TLanguage language) {
  float win = 0, draw = 0, loss = 0;
  WinDrawLoss(score, BoardMaterialIndex(board), win, draw, loss);
  const bool french = language == lgFrench;
  // Each share is formatted by itself, so the three percentages may not add up to exactly 100.
  return std::string(french ? "G " : "W ") + FixedText(win * 100.0, 0) + " % " + (french ? "N " : "D ") +
         FixedText(draw * 100.0, 0) + " % " + (french ? "P " : "L ") + FixedText(loss * 100.0, 0) + " %";
}

// Writes the line as far as it can be replayed on a copy of the board. It stops quietly at an
// unset or illegal move or at maxPlies and returns what it has, which may be empty.
std::string NumberedMoves(const TBoard& board, int side, const std::vector<TMove>& line, int maxPlies,
                          TLanguage language, int moveNumber, std::string_view whiteMark, std::string_view blackMark) {
  TBoard current = board;
  int number = std::max(moveNumber, 1);
  std::string text;
  for (size_t i = 0; i < line.size() && static_cast<int>(i) < maxPlies; ++i) {
    if (line[i].From < 0 || line[i].To < 0) break;
    const std::vector<TMove> legal = LegalMoves(current, side);
    // The generated move that matches is the one written and played, which ties the text to the
    // rules of the current position.
    const auto found = std::find_if(legal.begin(), legal.end(), [&](const TMove& m) { return SameMove(m, line[i]); });
    if (found == legal.end()) break;
    const std::string san = LocalSAN(language, SANOfMove(current, side, *found));
    if (side > 0) {
      text += IntegerText(number) + std::string(whiteMark) + san + " ";
    } else {
      // Black's move carries a number only when it opens the line: "12...Nf6 13.Nc3 d5". The count
      // goes up after each Black move.
      text += (i == 0 ? IntegerText(number) + std::string(blackMark) : "") + san + " ";
      ++number;
    }
    // The loop changes side nowhere else, so the alternation of colours rests on PlayMove updating
    // it. The parameter is a local copy, so the caller's value stays as it was.
    PlayMove(current, side, *found);
  }
  return TrimText(text);
}

std::string LineSAN(const TBoard& board, int side, const std::vector<TMove>& line, int maxPlies, TLanguage language,
                    int moveNumber) {
  return NumberedMoves(board, side, line, maxPlies, language, moveNumber, ".", "...");
}

// Uses the stored notation when there is one, otherwise derives it from the position before the
// move. The result is empty if the move is not among the legal ones.
std::string MoveSAN(const TReviewMove& move) {
  if (!move.SAN.empty()) return move.SAN;
  for (const TMove& legal : LegalMoves(move.Before, move.Side)) {
    if (SameMove(legal, move.Move)) return SANOfMove(move.Before, move.Side, legal);
  }
  return "";
}

// Builds the values that fill a template's placeholders. Some are added only when the fact has the
// data, such as squares, a motif or its own notation, so a template using them must belong to a
// kind that supplies them.
std::vector<TTemplateValue> RenderFact(const TReviewMove& move, const TFact& fact, const TCommentaryOptions& options) {
  const TLanguage language = options.Language;
  std::vector<TTemplateValue> values;
  if (!fact.SAN.empty()) {
    values.push_back(SANValue("san", fact.SAN));
    values.push_back(TextValue("name", fact.SAN));
  } else {
    // A fact without a move of its own speaks of the played move. "name" is not supplied in that
    // case.
    values.push_back(SANValue("san", MoveSAN(move)));
  }
  if (!fact.Squares.empty()) {
    values.push_back(SquareValue("sq", fact.Squares[0]));
    // The double remainder keeps the letter between a and h even for a negative square: 28 gives 4
    // and "e", while -1 gives 7 and "h".
    values.push_back(TextValue("file", std::string(1, static_cast<char>('a' + ((fact.Squares[0] % 8) + 8) % 8))));
  }
  if (fact.Squares.size() >= 2) values.push_back(SquareValue("sq2", fact.Squares[1]));
  values.push_back(SANValue("played", MoveSAN(move)));
  values.push_back(PieceValue("piece", fact.Piece, false));
  values.push_back(PieceValue("piece2", fact.Piece2, false));
  values.push_back(NumberValue("n", std::abs(fact.Number)));
  values.push_back(NumberValue("n2", std::abs(fact.Number2)));
  // With boards at hand the trade is described piece by piece from them. If that gives no text,
  // the size of Number is worded as material instead.
  std::string material = fact.HasBoards ? TradeText(language, fact.FromBoard, fact.ToBoard, fact.Side) : "";
  if (material.empty()) material = MaterialText(language, std::abs(fact.Number));
  values.push_back(TextValue("material", material));
  if (fact.HasMotif) values.push_back(TextValue("motif", MotifName(language, fact.Motif.Kind)));
  // These two follow the fact's side, which need not be the mover's, whereas the assessment below
  // is worked out from the move.
  values.push_back(TextValue("who", SideName(language, fact.Side)));
  values.push_back(TextValue("them", SideName(language, -fact.Side)));
  values.push_back(TextValue("assess", AssessValue(move, fact, language)));
  const std::string glyph = EvalGlyph(WhiteExpectedOf(move));
  values.push_back(TextValue("symtail", options.Tier == ctAdvanced ? " (" + glyph + ")" : ""));
  values.push_back(TextValue("sym", glyph));
  return values;
}

std::string FinishSentence(const std::string& sentence, const std::string& prefix) {
  // A sentence that opens with notation is left alone, since a pawn move such as "exd5" starts
  // with a file letter and a capital would change its meaning.
  if (sentence.empty() || (!prefix.empty() && sentence.rfind(prefix, 0) == 0)) return sentence;
  std::string text = sentence;
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

bool HasFactKind(const std::vector<TFact>& facts, TFactKind kind) {
  return std::any_of(facts.begin(), facts.end(), [&](const TFact& f) { return f.Kind == kind; });
}

// Words the chosen facts one by one, keeping each fact with its sentence. A fact with neither a
// motif sentence nor a template is left out, so there may be fewer sentences than chosen facts.
std::vector<TSpokenFact> SpokenFacts(const TReviewMove& move, const std::vector<TFact>& facts,
                                     const TCommentaryOptions& options) {
  std::vector<TSpokenFact> spoken;
  const std::vector<TFact> chosen = ChooseFacts(move, facts, options);
  const bool forcesMate = HasFactKind(chosen, fkForcesMate);
  const bool winsMaterial = HasFactKind(chosen, fkWinsMaterial);
  const bool novice = options.Tier == ctNovice;
  // One byte for the side to move, 1 for White and 255 for Black, which goes into the template
  // seed.
  const uint8_t tag = static_cast<uint8_t>(move.Side > 0 ? 1 : 255);
  uint32_t templated = 0;
  for (const TFact& fact : chosen) {
    // A forced mate already says what a mate threat or back rank motif would. This runs after the
    // choice, so the place freed is not given to another fact.
    if (forcesMate && (fact.Kind == fkMateThreatCreated || (fact.HasMotif && fact.Motif.Kind == mkBackRank))) continue;
    std::string text;
    std::string prefix;
    if (fact.HasMotif && (fact.Kind == fkMotifCreated || fact.Kind == fkMotifAllowed)) {
      // The gain is left unsaid when the move captures or a chosen fact already tells of material
      // won, so that it is not counted twice for the reader.
      const bool withGain = fact.Kind == fkMotifCreated && !move.IsCapture && !winsMaterial;
      text = MotifText(fact, withGain, options.Language, prefix);
    }
    if (text.empty()) {
      std::vector<std::string> templates = LookupTemplates(fact.Kind, options.Language, novice, fact.Variant);
      if (templates.empty()) templates = LookupTemplates(fact.Kind, options.Language, novice, 0);
      if (templates.empty()) continue;
      // Counts only facts worded from templates. With the position and side it forms the seed, so
      // the same input leads to the same seed while successive facts in one comment get different
      // ones.
      ++templated;
      const std::string chosenTemplate = PickVariant(templates, VariantSeed(move.Before, tag, templated));
      text = ExpandTemplate(options.Language, chosenTemplate, RenderFact(move, fact, options));
      if (chosenTemplate.rfind("{san}", 0) == 0) {
        // Must pick the same notation as RenderFact does for "{san}", or FinishSentence would not
        // recognise the start of the sentence and could capitalise a pawn move.
        prefix = LocalSAN(options.Language, fact.SAN.empty() ? MoveSAN(move) : fact.SAN);
      }
    }
    text = FinishSentence(text, prefix);
    if (!TrimText(text).empty()) spoken.push_back({fact, text});
  }
  return spoken;
}

void ComposeComment(const TReviewMove& move, const std::vector<TFact>& facts, const TCommentaryOptions& options,
                    std::vector<std::string>& sentences, std::vector<std::string>& extras) {
  // Both lists are emptied first, so a caller may reuse its vectors without old text leaking in.
  sentences.clear();
  extras.clear();
  for (const TSpokenFact& s : SpokenFacts(move, facts, options)) sentences.push_back(s.Sentence);
  AddExtras(move, options, extras);
}

std::string RenderCommentary(const TReviewMove& move, const std::vector<TFact>& facts,
                             const TCommentaryOptions& options) {
  std::vector<std::string> sentences;
  std::vector<std::string> extras;
  ComposeComment(move, facts, options, sentences, extras);
  std::string text;
  // Sentences form one paragraph and each extra stands after a blank line. Testing for empty text
  // avoids a leading separator, also when there are extras but no sentences.
  for (const std::string& s : sentences) text += (text.empty() ? "" : " ") + s;
  for (const std::string& e : extras) text += (text.empty() ? "" : "\n\n") + e;
  return text;
}

std::string CommentaryForMove(const TReviewMove& move, const std::vector<TMotif>& motifs,
                              const TCommentaryOptions& options) {
  const TPositionFeatures before = ComputePositionFeatures(move.Before, move.Side);
  // After the move the opponent is to play, so the features are computed for the other side.
  const TPositionFeatures after = ComputePositionFeatures(move.After, -move.Side);
  // An empty list counts as not supplied, so a caller that searched and found no motifs causes a
  // second search here.
  const std::vector<TMotif> found = motifs.empty() ? MotifsForMove(move) : motifs;
  return RenderCommentary(move, CollectFacts(move, before, after, found), options);
}
