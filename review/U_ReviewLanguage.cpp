/*
 * Builds the English and French wording of the review, from piece nouns with their articles up to
 * whole explanations of a move. For sentence templates, the small factory functions make
 * TTemplateValue entries, and ExpandTemplate resolves each placeholder through ExpandPlaceholder
 * and the grammar helpers. ClassExplanation takes another path: it tests the move's flags in a
 * fixed order and falls back on a text for its classification. The assessment and clock functions
 * stand on their own. The code keeps no state between calls, and its French is written without
 * accents.
 */
#include "U_ReviewLanguage.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "U_CoordinateText.h"
#include "U_Motifs.h"

namespace {

struct TNounWords {
  const char* English;
  const char* EnglishPlural;
  const char* French;
  const char* FrenchPlural;
  TGender Gender;
};

constexpr TNounWords Nouns[7] = {
    {"", "", "", "", gnMasculine},
    {"pawn", "pawns", "pion", "pions", gnMasculine},
    {"knight", "knights", "cavalier", "cavaliers", gnMasculine},
    {"bishop", "bishops", "fou", "fous", gnMasculine},
    {"rook", "rooks", "tour", "tours", gnFeminine},
    {"queen", "queens", "dame", "dames", gnFeminine},
    {"king", "kings", "roi", "rois", gnMasculine},
};

struct TClassWords {
  const char* EnglishName;
  const char* FrenchName;
  const char* EnglishPhrase;
  const char* FrenchPhrase;
};

// Indexed directly by TMoveClass, so the rows must keep that type's order. A row left out would
// hold null pointers, from which ClassName and ClassPhrase cannot build a string.
constexpr TClassWords ClassWords[MoveClassCount] = {
    {"", "", "", ""},
    {"Book", "Theorie", "still in the opening book", "encore dans le livre d'ouvertures"},
    {"Forced", "Force", "the only legal move", "le seul coup legal"},
    {"Brilliant", "Brillant", "a sacrifice that works", "un sacrifice qui fonctionne"},
    {"Great", "Excellent coup", "the only good move there was", "le seul bon coup qui existait"},
    {"Best", "Meilleur", "what the engine would have played", "ce que le moteur aurait joue"},
    {"Excellent", "Tres bon", "as good as makes no difference", "aussi bon, a rien pres"},
    {"Good", "Bon", "a small step down", "un petit cran en dessous"},
    {"Inaccuracy", "Imprecision", "gave a little away", "a laisse filer un peu"},
    {"Mistake", "Erreur", "gave real ground away", "a laisse filer du terrain"},
    {"Blunder", "Gaffe", "changed the game", "a change la partie"},
};

// Indexed by the size of AdvantageLevel, 1 to 4; level 0 has its own sentence in AssessmentText.
// The %s takes a ModeWord, whose trailing space turns "is %swinning" into "is still winning", or
// into "is winning" when the word is empty.
constexpr const char* EnglishAssessments[5] = {"", "is %sslightly better", "is %sclearly better", "is %swinning",
                                               "%shas a decisive advantage"};
constexpr const char* FrenchAssessments[5] = {"", "ont %sun leger avantage", "ont %sun net avantage", "sont %sgagnants",
                                              "ont %sun avantage decisif"};
// Indexed by GlyphBand. Both tables are written from White's point of view, so a clear edge for
// Black is "-/+".
constexpr const char* WhiteGlyphs[4] = {"=", "+=", "+/-", "+-"};
constexpr const char* BlackGlyphs[4] = {"=", "=+", "-/+", "-+"};
constexpr int TradeValues[6] = {0, 1, 3, 3, 5, 9};

bool IsFrench(TLanguage language) { return language == lgFrench; }

const char* Pick(TLanguage language, const char* english, const char* french) {
  return IsFrench(language) ? french : english;
}

bool ValidKind(int piece) { return std::abs(piece) >= 1 && std::abs(piece) <= 6; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Replaces the one "%s" (or "%d") of Format by Word.
std::string Fill(std::string_view format, std::string_view word) {
  // Only the first percent sign is filled, and the character after it goes too, so a format must
  // not end in a bare one.
  const size_t at = format.find('%');
  if (at == std::string_view::npos) return std::string(format);
  return std::string(format.substr(0, at)) + std::string(word) + std::string(format.substr(at + 2));
}

std::string Fill2(std::string_view format, std::string_view first, std::string_view second) {
  // The second pass searches from the start again, so First must not contain a percent sign, or
  // Second would land there. With 2 and 4, "a mate in %d was there; this one takes %d" reads "a
  // mate in 2 was there; this one takes 4".
  const std::string once = Fill(format, first);
  return Fill(once, second);
}

std::string ModeWord(TLanguage language, TAssessmentMode mode) {
  switch (mode) {
    case amNow: return Pick(language, "now ", "maintenant ");
    case amStill: return Pick(language, "still ", "toujours ");
    default: return "";
  }
}

std::string NumberWord(TLanguage language, int n) {
  static constexpr const char* English[5] = {"", "", "two", "three", "four"};
  static constexpr const char* French[5] = {"", "", "deux", "trois", "quatre"};
  return n >= 2 && n <= 4 ? Pick(language, English[n], French[n]) : IntegerText(n);
}

std::string MaterialWorth(TLanguage language, int pawns) {
  return Fill(Pick(language, "material worth %d pawns", "du materiel pour %d pions"), IntegerText(pawns));
}

int CountPieces(const TBoard& board, int piece) {
  int count = 0;
  for (int s = 0; s < 64; ++s) count += board[s] == piece;
  return count;
}

// The loss side of "a rook for two pawns".
std::string LossWords(TLanguage language, int kind, int count) {
  if (count == 1) return Article(language, kind, pnIndefinite, false);
  return NumberWord(language, count) + " " + Article(language, kind, pnBare, true);
}

// Recognises a plain promotion from the count changes by piece kind: one own pawn gone, one own
// piece gained and nothing else changed on either side. Any other pattern gives an empty text, and
// TradeText goes on. Without this step a new queen (+1) and the vanished pawn (-1) would read as
// "a queen for a pawn".
std::string PromotionTrade(TLanguage language, const int own[6], const int their[6]) {
  if (own[1] != -1) return "";
  int promoted = 0;
  for (int k = 1; k <= 5; ++k) {
    if (their[k] != 0) return "";
    if (k >= 2 && own[k] < 0) return "";
    if (k >= 2 && own[k] > 0) {
      if (promoted != 0 || own[k] != 1) return "";
      promoted = k;
    }
  }
  if (promoted == 0) return "";
  return IsFrench(language) ? "une nouvelle " + Article(language, promoted, pnBare, false)
                            : "a new " + Article(language, promoted, pnBare, false);
}

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + IntegerText(value); }

// How far, in plies after the reply, the card looks for a slower mate.
constexpr int SlowerMatePlies = 5;

// The least margin, in centipawns, by which the only good move stays ahead
// of the next best: a pawn, well clear of what two searches of one position
// differ by.
constexpr int OnlyMoveMarginCp = 100;

// The played move, the engine's first choice, stays clear of the next best
// line by the engine's own figures: by its own line, and by the deeper search
// of the position after it when there is one.
bool ClearOfTheNextBest(const TReviewMove& move) {
  if (move.Best.size() < 2 || !move.Best[1].Valid || !SameMove(move.Best[0].Move, move.Move)) return false;
  const int next = move.Best[1].Score;
  // A negative NextSearchExpected marks a move without a deeper search; the engine's own line then
  // decides alone. With 180 for the move, 60 for the next best and 150 from the deeper search, the
  // margins are 120 and 90, so the move is not clear.
  const bool deeper = move.NextSearchExpected < 0 || move.NextSearchScore - next >= OnlyMoveMarginCp;
  return move.Best[0].Score - next >= OnlyMoveMarginCp && deeper;
}

std::string BestExplanation(TLanguage language, const TReviewMove& move) {
  const bool ownChoice = move.Best.empty() || !move.Best[0].Valid || SameMove(move.Best[0].Move, move.Move);
  return ownChoice ? Pick(language, "the engine's own first choice", "le premier choix du moteur")
                   : Pick(language, "as good as the engine's first choice", "aussi bon que le premier choix du moteur");
}

// What the move gives away in centipawns by the engine's figures: the best
// line's score less the played move's, the played move taken at the better of
// its own line and the deeper search of the position after it; 0 for the
// engine's own choice, and for scores that are no evaluations.
int GivenAwayCp(const TReviewMove& move) {
  if (move.Best.empty() || !move.Best[0].Valid || !move.Played.Valid || SameMove(move.Best[0].Move, move.Move) ||
      ScoreBand(move.Best[0].Score) != sbEvaluation || ScoreBand(move.Played.Score) != sbEvaluation) {
    return 0;
  }
  // With 50 for the best line, -160 for the played one and -120 from the deeper search, the move
  // counts as -120 and gives away 170; without that search it would be 210. The max with 0 covers
  // a deeper score that beats the best line.
  const int played =
      move.NextSearchExpected >= 0 ? std::max(move.Played.Score, move.NextSearchScore) : move.Played.Score;
  return std::max(0, move.Best[0].Score - played);
}

// The least drop, in centipawns, that a lost position's card tells. The card
// gives no number: far from equality the engine's centipawns run ahead of the
// material they stand for.
constexpr int LostDropCp = 150;

std::string GoodExplanation(TLanguage language, const TReviewMove& move) {
  const int given = GivenAwayCp(move);
  // Far from equality the winning chances hardly move while the centipawns still do. From -600 to
  // -780 is a drop of 180, yet the loss can stay under 2 points, and a text quoting only that
  // percentage would hide the drop.
  if (move.Loss < 2.0f && given >= LostDropCp) {
    return Pick(language, "the position was already lost, and this gives away more",
                "la position etait deja perdue, et ce coup donne encore davantage");
  }
  return Pick(language, "close to the best: it costs ", "proche du meilleur : il coute ") +
         WinningChancesText(language, move.Loss);
}

std::string ClassRuleExplanation(TLanguage language, const TReviewMove& move) {
  switch (move.Classification) {
    case mcBook:
      return !move.OpeningName.empty()
                 ? move.OpeningName
                 : Pick(language, "still in the opening book", "encore dans le livre d'ouvertures");
    case mcForced: return Pick(language, "the only legal move", "le seul coup legal");
    case mcBrilliant:
      return IsFrench(language) ? "un sacrifice qui fonctionne : il donne " +
                                      MaterialText(language, move.ClassDeficit) + " et rien n'est meilleur"
                                : "a sacrifice that works: it gives up " + MaterialText(language, move.ClassDeficit) +
                                      " and nothing is better";
    case mcGreat: {
      // The claim of an only good move is made just when ClearOfTheNextBest confirms it. Its
      // success also guarantees the two Best entries read below.
      if (!ClearOfTheNextBest(move)) return BestExplanation(language, move);
      const float gap = move.Best[0].Expected - move.Best[1].Expected;
      return Pick(language, "the only good move: the next best costs ", "le seul bon coup : le suivant coute ") +
             WinningChancesText(language, gap);
    }
    case mcBest: return BestExplanation(language, move);
    case mcExcellent: return Pick(language, "as good as the best move", "aussi bon que le meilleur coup");
    case mcGood: return GoodExplanation(language, move);
    case mcInaccuracy:
    case mcMistake:
    case mcBlunder: return Pick(language, "it costs ", "ce coup coute ") + WinningChancesText(language, move.Loss);
    default: return "";
  }
}

// A limit belongs to the lower band: 65 is band 1 and 66 is band 2. Unlike AdvantageLevel there is
// no step at 95, so 90 and 99 share the winning glyph.
int GlyphBand(float v) { return v <= 55 ? 0 : v <= 65 ? 1 : v <= 80 ? 2 : 3; }

}  // namespace

std::string IntegerText(long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string FixedText(double value, int digits) {
  char buffer[48];
  // The text has to fit into 48 characters. The decimal sign is a dot whatever the locale, which
  // DurationText relies on when it swaps in the French comma.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  return std::string(buffer, result.ptr);
}

std::string TrimText(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

TTemplateValue TextValue(std::string name, std::string text) {
  TTemplateValue v;
  v.Name = std::move(name);
  v.Kind = vkText;
  v.Text = std::move(text);
  return v;
}

TTemplateValue PieceValue(std::string name, int piece, bool plural) {
  TTemplateValue v;
  v.Name = std::move(name);
  v.Kind = vkPiece;
  v.Piece = static_cast<int8_t>(std::abs(piece));
  v.Plural = plural;
  return v;
}

TTemplateValue SquareValue(std::string name, int square) {
  TTemplateValue v;
  v.Name = std::move(name);
  v.Kind = vkSquare;
  v.Square = square;
  return v;
}

TTemplateValue NumberValue(std::string name, int number) {
  TTemplateValue v;
  v.Name = std::move(name);
  v.Kind = vkNumber;
  v.Number = number;
  return v;
}

TTemplateValue SANValue(std::string name, std::string san) {
  TTemplateValue v;
  v.Name = std::move(name);
  v.Kind = vkSAN;
  v.Text = std::move(san);
  return v;
}

// Copies the text and replaces each {name} or {name:modifier}. With a queen as piece and d5 as
// square, "{piece:indef} on {square}" gives "a queen on d5" in English. Inserted text is not
// scanned again, so braces inside a value stay literal.
std::string ExpandTemplate(TLanguage language, std::string_view text, const std::vector<TTemplateValue>& values) {
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '{') {
      result += text[i++];
      continue;
    }
    const size_t close = text.find('}', i + 1);
    // An unclosed brace ends the expansion, and the rest is copied as it stands.
    if (close == std::string_view::npos) {
      result.append(text.substr(i));
      break;
    }
    const std::string_view inner = text.substr(i + 1, close - i - 1);
    const size_t colon = inner.find(':');
    const std::string_view name = inner.substr(0, colon);
    const std::string_view modifier = colon == std::string_view::npos ? std::string_view{} : inner.substr(colon + 1);
    std::string expanded;
    if (ExpandPlaceholder(language, name, modifier, values, expanded)) {
      result += expanded;
    } else {
      // An unknown name stays in the output with its braces, so a misspelt placeholder shows up in
      // the sentence.
      result.append(text.substr(i, close - i + 1));
    }
    i = close + 1;
  }
  return result;
}

// False means only that no value has this name. A known value may expand to nothing, such as the
// agreement suffix in English, and still gives true; otherwise ExpandTemplate would print the raw
// placeholder. Names and modifiers match regardless of ASCII case, and the first of two values
// with the same name wins.
bool ExpandPlaceholder(TLanguage language, std::string_view name, std::string_view modifierText,
                       const std::vector<TTemplateValue>& values, std::string& text) {
  text.clear();
  const TTemplateValue* value = nullptr;
  for (const TTemplateValue& v : values) {
    if (SameIgnoringCase(v.Name, name)) {
      value = &v;
      break;
    }
  }
  if (value == nullptr) return false;
  std::string modifier(modifierText);
  for (char& c : modifier) c = AsciiLower(c);
  switch (value->Kind) {
    case vkText: text = value->Text; break;
    case vkPiece: {
      const int p = value->Piece;
      const bool plural = value->Plural;
      // "e" and "es" give the French ending that agrees with the piece, "es" in the plural
      // whatever the value says: for one rook they yield "e" and "es". A modifier not listed here,
      // or none, falls to the definite form.
      if (modifier == "e") {
        text = AgreementSuffix(language, p, plural);
      } else if (modifier == "es") {
        text = AgreementSuffix(language, p, true);
      } else if (modifier == "indef") {
        text = Article(language, p, pnIndefinite, plural);
      } else if (modifier == "de") {
        text = Article(language, p, pnOfDefinite, plural);
      } else if (modifier == "a") {
        text = Article(language, p, pnToDefinite, plural);
      } else if (modifier == "bare") {
        text = Article(language, p, pnBare, plural);
      } else if (modifier == "plural") {
        text = Article(language, p, pnBare, true);
      } else {
        text = Article(language, p, pnDefinite, plural);
      }
      break;
    }
    case vkSquare: text = SquareName(value->Square); break;
    case vkNumber:
      text = IntegerText(value->Number);
      // The modifier names what is counted: 3 with "pawn" gives "3 pawns" or "3 pions".
      if (!modifier.empty()) text += " " + CountedNoun(language, modifier, value->Number);
      break;
    case vkSAN: text = LocalSAN(language, value->Text); break;
  }
  return true;
}

std::string PickVariant(const std::vector<std::string>& variants, uint64_t seed) {
  // An empty list has to be caught first, since a remainder by size 0 is undefined.
  if (variants.empty()) return "";
  return variants[seed % variants.size()];
}

// Mixes all 64 squares, then the tag and the index, by xor and multiply, so the same input picks
// the same wording on every run. The cast to uint8_t turns a black pawn (-1) into 255; without it
// the sign would spread over the upper bits.
uint64_t VariantSeed(const TBoard& board, uint8_t tag, uint32_t index) {
  constexpr uint64_t Prime = 1099511628211ull;
  uint64_t h = 14695981039346656037ull;
  for (int s = 0; s < 64; ++s) h = (h ^ static_cast<uint8_t>(board[s])) * Prime;
  h = (h ^ tag) * Prime;
  h = (h ^ static_cast<uint64_t>(index)) * Prime;
  return h;
}

std::string SquareName(int square) {
  const std::string name = SquareToText(square);
  return name.empty() ? "??" : name;
}

TGender PieceGender(TLanguage language, int piece) {
  return IsFrench(language) && ValidKind(piece) ? Nouns[std::abs(piece)].Gender : gnMasculine;
}

std::string AgreementSuffix(TLanguage language, int piece, bool plural) {
  if (!IsFrench(language)) return "";
  std::string suffix = PieceGender(language, piece) == gnFeminine ? "e" : "";
  if (plural) suffix += "s";
  return suffix;
}

// French contracts "de" and "a" with "le" and "les", so preposition and article are chosen
// together: "du roi", "de la tour", "des rois", "au roi", "aux tours". A form without its own case
// returns the noun alone, and an invalid piece an empty text.
std::string Article(TLanguage language, int piece, TPieceNounForm form, bool plural) {
  if (!ValidKind(piece)) return "";
  const TNounWords& words = Nouns[std::abs(piece)];
  if (!IsFrench(language)) {
    const std::string noun = plural ? words.EnglishPlural : words.English;
    switch (form) {
      case pnDefinite: return "the " + noun;
      case pnIndefinite:
        if (plural) return noun;
        return (std::string_view("aeiou").find(noun[0]) != std::string_view::npos ? "an " : "a ") + noun;
      case pnOfDefinite: return "of the " + noun;
      case pnToDefinite: return "to the " + noun;
      default: return noun;
    }
  }
  const std::string noun = plural ? words.FrenchPlural : words.French;
  const bool feminine = words.Gender == gnFeminine;
  switch (form) {
    case pnDefinite: return (plural ? "les " : feminine ? "la " : "le ") + noun;
    case pnIndefinite: return (plural ? "des " : feminine ? "une " : "un ") + noun;
    case pnOfDefinite: return (plural ? "des " : feminine ? "de la " : "du ") + noun;
    case pnToDefinite: return (plural ? "aux " : feminine ? "a la " : "au ") + noun;
    default: return noun;
  }
}

std::string LocalSAN(TLanguage language, std::string_view san) {
  std::string local(san);
  if (!IsFrench(language)) return local;
  // The letters overlap, as K becomes R and R becomes T, so each character is translated once;
  // replacing one letter after another could turn a king into a rook. "Kxb5" becomes "Rxb5", where
  // the lower-case file letter b is untouched.
  for (char& c : local) {
    switch (c) {
      case 'N': c = 'C'; break;
      case 'B': c = 'F'; break;
      case 'R': c = 'T'; break;
      case 'Q': c = 'D'; break;
      case 'K': c = 'R'; break;
      default: break;
    }
  }
  return local;
}

std::string CountedNoun(TLanguage language, std::string_view noun, int count) {
  std::string word(noun);
  // Only these three nouns have a French form here; another one passes through as given and still
  // takes the plural s.
  if (IsFrench(language)) {
    if (noun == "pawn") word = "pion";
    if (noun == "move") word = "coup";
    if (noun == "square") word = "case";
  }
  if (std::abs(count) != 1) word += "s";
  return word;
}

std::string ClassName(TLanguage language, TMoveClass moveClass) {
  if (moveClass >= MoveClassCount) return "";
  return Pick(language, ClassWords[moveClass].EnglishName, ClassWords[moveClass].FrenchName);
}

std::string ClassPhrase(TLanguage language, TMoveClass moveClass) {
  if (moveClass >= MoveClassCount) return "";
  return Pick(language, ClassWords[moveClass].EnglishPhrase, ClassWords[moveClass].FrenchPhrase);
}

std::string ClassExplanation(TLanguage language, const TReviewMove& move) {
  // The order of these tests is a ranking: a mate slowed down or missed is told before a mate
  // allowed, and that before a lost position made worse. A move with several flags gets the first
  // text that applies.
  if (move.Flags.Contains(mfSlowerMate)) {
    return Fill2(
        Pick(language, "a mate in %d was there; this one takes %d", "le mat en %d etait la, celui-ci en prend %d"),
        IntegerText(move.BestMateMoves), IntegerText(move.PlayedMateMoves));
  }
  if (move.Flags.Contains(mfMissedMate) && move.BestMateMoves >= 1) {
    // The engine's line saw no mate after the move: a search by checks looks
    // for a slower one. It is short, so a longer mate can still follow the
    // move, and the card says no more than that the move delays it or lets it go.
    const int slower = MateMovesAfter(move.After, move.Side, SlowerMatePlies);
    if (slower > 0) {
      return Fill2(Pick(language, "a mate in %d was there; this move still mates, but in %d",
                        "le mat en %d etait la ; ce coup mate encore, mais en %d"),
                   IntegerText(move.BestMateMoves), IntegerText(slower));
    }
    return Fill(Pick(language, "a mate in %d was there; this move delays it or lets it go",
                     "le mat en %d etait la ; ce coup le retarde ou le laisse passer"),
                IntegerText(move.BestMateMoves));
  }
  if (move.Flags.Contains(mfAllowsMate)) {
    return Fill(Pick(language, "it allows a mate in %d that the best move prevented",
                     "il permet un mat en %d que le meilleur coup evitait"),
                IntegerText(move.AllowedMateMoves));
  }
  // The flag alone is not enough: a move that gives away less than LostDropCp gets the text of its
  // class instead.
  if (move.Flags.Contains(mfWorsensLost) && GivenAwayCp(move) >= LostDropCp) {
    return Pick(language, "the position was already bad, and this makes it worse",
                "la position etait deja mauvaise, et ce coup l'aggrave encore");
  }
  return ClassRuleExplanation(language, move);
}

std::string MaterialText(TLanguage language, int pawns) {
  // Only sums that match one familiar unit get a name, so 4 becomes "material worth 4 pawns".
  switch (pawns) {
    case 1: return Pick(language, "a pawn", "un pion");
    case 2: return Pick(language, "two pawns", "deux pions");
    case 3: return Pick(language, "a piece", "une piece");
    case 5: return Pick(language, "a rook", "une tour");
    case 9: return Pick(language, "a queen", "une dame");
    default: return MaterialWorth(language, pawns);
  }
}

std::string TradeText(TLanguage language, const TBoard& fromBoard, const TBoard& toBoard, int side) {
  int own[6] = {};
  int their[6] = {};
  int net[6] = {};
  // The two boards are compared by piece counts, so everything that happened between them is
  // netted, however many moves it took. A knight swapped for a knight gives -1 - (-1) = 0 and
  // drops out.
  for (int k = 1; k <= 5; ++k) {
    own[k] = CountPieces(toBoard, side * k) - CountPieces(fromBoard, side * k);
    their[k] = CountPieces(toBoard, -side * k) - CountPieces(fromBoard, -side * k);
    net[k] = own[k] - their[k];
  }
  const std::string promotion = PromotionTrade(language, own, their);
  if (!promotion.empty()) return promotion;
  int value = 0, gains = 0, losses = 0, g = 0, l = 0;
  for (int k = 1; k <= 5; ++k) {
    value += net[k] * TradeValues[k];
    if (net[k] > 0) {
      gains += net[k];
      g = k;
    }
    if (net[k] < 0) {
      losses -= net[k];
      l = k;
    }
  }
  if (value <= 0) return "";
  if (losses == 0 && gains == 1) return Article(language, g, pnIndefinite, false);
  if (losses == 0 && gains == 2 && net[g] == 2) {
    return Pick(language, "two ", "deux ") + Article(language, g, pnBare, true);
  }
  // Has to come before the general "for" text. A rook won for a knight nets +1 and -1 and would
  // otherwise read "a rook for a knight".
  if (gains == 1 && losses == 1 && g == Rook && (l == Knight || l == Bishop)) {
    return Pick(language, "the exchange", "la qualite");
  }
  // net[l] == -losses means that all losses are of one kind, so a single noun can name them. A
  // knight and a bishop won for a rook are two gains; that case falls through and, at 3 + 3 - 5 =
  // 1, becomes "material worth a pawn".
  if (gains == 1 && losses > 0 && losses < 5 && net[l] == -losses) {
    return Article(language, g, pnIndefinite, false) + Pick(language, " for ", " contre ") +
           LossWords(language, l, losses);
  }
  if (value == 1) return Pick(language, "material worth a pawn", "du materiel pour un pion");
  return MaterialWorth(language, value);
}

std::string WinningChancesText(TLanguage language, float percent) {
  const std::string n = IntegerText(RoundHalfEven(percent));
  return IsFrench(language) ? "environ " + n + " % des chances de gain" : "about " + n + " % of the winning chances";
}

int AdvantageLevel(float whiteExpected) {
  // Values below 45 are mirrored to Black's side, so one set of limits serves both: 70 gives 2,
  // while 30 becomes 70 and gives -2. From 45 to 55 the level is 0, and only above 95 does it
  // reach 4.
  const bool black = whiteExpected < 45;
  const float v = black ? 100 - whiteExpected : whiteExpected;
  const int level = v <= 55 ? 0 : v <= 65 ? 1 : v <= 80 ? 2 : v <= 95 ? 3 : 4;
  return black ? -level : level;
}

// 70 with amStill is level 2 and reads "White is still clearly better"; 30 gives the same sentence
// for Black. amShort has its own wording only for equality and elsewhere acts as an empty mode
// word.
std::string AssessmentText(TLanguage language, TAssessmentMode mode, float whiteExpected) {
  const int level = AdvantageLevel(whiteExpected);
  const std::string word = ModeWord(language, mode);
  if (level == 0) {
    if (mode == amShort) return Pick(language, "equal", "egalite");
    return Fill(Pick(language, "the position is %sequal", "la position est %segale"), word);
  }
  const char* const* table = IsFrench(language) ? FrenchAssessments : EnglishAssessments;
  const std::string who = level > 0 ? Pick(language, "White ", "les Blancs ") : Pick(language, "Black ", "les Noirs ");
  return who + Fill(table[std::abs(level)], word);
}

std::string EvalGlyph(float whiteExpected) {
  const bool black = whiteExpected < 45;
  const int band = GlyphBand(black ? 100 - whiteExpected : whiteExpected);
  return black ? BlackGlyphs[band] : WhiteGlyphs[band];
}

std::string KeyMomentNote(TLanguage language, TReviewKeyKind kind, int side) {
  // Side matters only for the turning point; a missed chance reads the same for both colours.
  switch (kind) {
    case kkTurningPoint:
      if (side >= 1)
        return Pick(language, "White took the lead for good", "les Blancs prennent l'avantage pour de bon");
      return Pick(language, "Black took the lead for good", "les Noirs prennent l'avantage pour de bon");
    case kkMissedChance: return Pick(language, "a win was there", "un gain etait la");
    default: return "";
  }
}

std::string DurationText(TLanguage language, int usedMs) {
  // From ten seconds on, the tenths are cut off, not rounded: 12900 ms is "12 s". Below that, 3400
  // ms is "3.4 s", or "3,4 s" in French.
  if (usedMs >= 10000) return IntegerText(usedMs / 1000) + " s";
  std::string text = FixedText(usedMs / 1000.0, 1);
  if (IsFrench(language)) {
    for (char& c : text) c = c == '.' ? ',' : c;
  }
  return text + " s";
}

std::string ClockText(int ms) {
  // Fractions of a second are dropped: 65000 ms is "1:05" and 3725000 ms is "1:02:05". Minutes are
  // padded to two digits only behind an hour.
  const int s = ms / 1000;
  if (s < 3600) return IntegerText(s / 60) + ":" + TwoDigits(s % 60);
  return IntegerText(s / 3600) + ":" + TwoDigits(s / 60 % 60) + ":" + TwoDigits(s % 60);
}

std::string ClockSentence(TLanguage language, const TMoveClock& clock) {
  if (!clock.Known) return "";
  std::string text;
  // A negative time is left out, so either part can appear alone, and a clock with neither gives
  // an empty text. Both together read like "3.4 s  1:05 left".
  if (clock.UsedMs >= 0) text = DurationText(language, clock.UsedMs);
  if (clock.LeftMs >= 0) {
    if (!text.empty()) text += "  ";
    text += ClockText(clock.LeftMs) + Pick(language, " left", " restant");
  }
  return text;
}
