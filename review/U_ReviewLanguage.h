// The review's words in English and French: template values and the
// expansion of their placeholders, piece nouns with articles and French
// agreement, French SAN letters, class names and explanations, material and
// trade wording, assessments, clock wording and the choice among wording
// variants. French is written without accents. Pure functions; any language
// other than lgFrench reads as English.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "U_ChessTypes.h"
#include "U_ReviewTypes.h"

enum TLanguage : uint8_t { lgEnglish, lgFrench };
enum TGender : uint8_t { gnMasculine, gnFeminine };
enum TValueKind : uint8_t { vkText, vkPiece, vkSquare, vkNumber, vkSAN };
// The noun alone, with "the", with "a", with "of the", with "to the".
enum TPieceNounForm : uint8_t { pnBare, pnDefinite, pnIndefinite, pnOfDefinite, pnToDefinite };
// A bare word, a plain sentence, "now", "still".
enum TAssessmentMode : uint8_t { amShort, amPlain, amNow, amStill };

// One named value for a template placeholder {name} or {name:modifier}.
struct TTemplateValue {
  std::string Name;  // matched without regard to ASCII letter case
  TValueKind Kind = vkText;
  std::string Text;  // vkText, or the SAN of vkSAN
  int8_t Piece = 0;  // vkPiece: the kind 1..6
  int Square = 0;    // vkSquare
  int Number = 0;    // vkNumber
  bool Plural = false;
};

TTemplateValue TextValue(std::string name, std::string text);
TTemplateValue PieceValue(std::string name, int piece, bool plural);
TTemplateValue SquareValue(std::string name, int square);
TTemplateValue NumberValue(std::string name, int number);
TTemplateValue SANValue(std::string name, std::string san);

// Placeholders naming no value, and an unclosed "{", are copied unchanged.
std::string ExpandTemplate(TLanguage language, std::string_view text, const std::vector<TTemplateValue>& values);
bool ExpandPlaceholder(TLanguage language, std::string_view name, std::string_view modifier,
                       const std::vector<TTemplateValue>& values, std::string& text);
std::string PickVariant(const std::vector<std::string>& variants, uint64_t seed);
// A hash of the 64 squares, the tag and the index: the same position reads
// the same way every time.
uint64_t VariantSeed(const TBoard& board, uint8_t tag, uint32_t index);

// "??" outside 0..63.
std::string SquareName(int square);
TGender PieceGender(TLanguage language, int piece);
std::string AgreementSuffix(TLanguage language, int piece, bool plural);
std::string Article(TLanguage language, int piece, TPieceNounForm form, bool plural);
std::string LocalSAN(TLanguage language, std::string_view san);
std::string CountedNoun(TLanguage language, std::string_view noun, int count);
std::string ClassName(TLanguage language, TMoveClass moveClass);
std::string ClassPhrase(TLanguage language, TMoveClass moveClass);
std::string ClassExplanation(TLanguage language, const TReviewMove& move);
std::string MaterialText(TLanguage language, int pawns);
// What Side has won between the two boards; empty when it won nothing.
std::string TradeText(TLanguage language, const TBoard& fromBoard, const TBoard& toBoard, int side);
std::string WinningChancesText(TLanguage language, float percent);
// -4..4 from White's expected score: positive when White is ahead.
int AdvantageLevel(float whiteExpected);
std::string AssessmentText(TLanguage language, TAssessmentMode mode, float whiteExpected);
std::string EvalGlyph(float whiteExpected);
std::string KeyMomentNote(TLanguage language, TReviewKeyKind kind, int side);
std::string DurationText(TLanguage language, int usedMs);
std::string ClockText(int ms);
std::string ClockSentence(TLanguage language, const TMoveClock& clock);

// Decimal text of a whole number, independent of the locale.
std::string IntegerText(long long value);
// Value with Digits decimals and a point, independent of the locale.
std::string FixedText(double value, int digits);
// Text without leading and trailing blanks, tabs and line ends.
std::string TrimText(std::string_view text);
