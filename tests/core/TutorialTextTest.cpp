/*
 * Checks ParseMarkup, which splits tutorial text into paragraphs of runs that may be bold or name
 * a board square. Describe flattens the result into one string, so each table row can state its
 * expected runs in readable form. Further tests cover the error messages and the reuse of output
 * variables between calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "U_TutorialText.h"

namespace {

// Paragraphs written as "[text|b|sq]" runs joined, paragraphs split by " / ".
std::string Describe(const std::vector<TTextParagraph>& paragraphs) {
  // A negative Square means the run names none. Squares count from a1 = 0 along the ranks, so e4
  // is 4 + 8 * 3 = 28 and a bold d1 becomes "[d1|b|3]".
  std::string out;
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    if (p > 0) out += " / ";
    for (const TTextRun& run : paragraphs[p]) {
      out += "[" + run.Text;
      if (run.Bold) out += "|b";
      if (run.Square >= 0) out += "|" + std::to_string(run.Square);
      out += "]";
    }
  }
  return out;
}

}  // namespace

TEST(ParseMarkup, WellFormedTexts) {
  // A single line break and the blanks around it become one space, while a blank line starts a new
  // paragraph. Tabs and a lone CR inside a line stay, as do a single star and a stray closing
  // brace.
  const struct {
    const char* text;
    const char* runs;
  } cases[] = {
      {"", ""},
      {" \n \t\r\n ", ""},
      {"Click {sq:e4}.", "[Click ][e4|28][.]"},
      {"A **rook** moves", "[A ][rook|b][ moves]"},
      {"**{sq:d1}**", "[d1|b|3]"},
      {"**on {sq:d1}**", "[on |b][d1|b|3]"},
      {"{sq:a1}{sq:h8}", "[a1|0][h8|63]"},
      {"one   \n   two", "[one two]"},
      {"one\r\ntwo", "[one two]"},
      {"one\n\ntwo", "[one] / [two]"},
      {"one  \n   \n  two", "[one] / [two]"},
      {"one\r\n\r\ntwo\n\n\nthree", "[one] / [two] / [three]"},
      {"**one**\n\n**two**", "[one|b] / [two|b]"},
      {"\n\n  lead and trail  \n\n", "[lead and trail]"},
      {"2 * 3 } x\tz\ry", "[2 * 3 } x\tz\ry]"},
      {"caf\xc3\xa9 {sq:c3}", "[caf\xc3\xa9 ][c3|18]"},
  };
  for (const auto& c : cases) {
    std::vector<TTextParagraph> paragraphs;
    std::string error = "stale";
    ASSERT_TRUE(ParseMarkup(c.text, paragraphs, error)) << c.text << ": " << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(Describe(paragraphs), c.runs) << c.text;
  }
}

TEST(ParseMarkup, FaultsNameTheFirstOne) {
  // Positions count characters from 1 after leading blanks are skipped. An accented letter counts
  // once despite its two bytes, and CR LF counts as one, so the brace in "a\r\nb {" is character
  // 5.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"{sq:E4}", "unknown reference \"{sq:E4}\""},
      {"{sq:e9}", "unknown reference \"{sq:e9}\""},
      {"{piece:e4}", "unknown reference \"{piece:e4}\""},
      {"{sq:e4 }", "unknown reference \"{sq:e4 }\""},
      {"{}", "unknown reference \"{}\""},
      {"Look at {sq:e4", "unclosed \"{\" at character 9"},
      {"  \n Look at {sq:e4", "unclosed \"{\" at character 9"},
      {"\xc3\xa9t\xc3\xa9 {sq:e4", "unclosed \"{\" at character 5"},
      {"a\r\nb {", "unclosed \"{\" at character 5"},
      {"**bold** and **more", "unclosed \"**\""},
      {"{sq:x1} and **", "unknown reference \"{sq:x1}\""},
  };
  for (const auto& c : cases) {
    std::vector<TTextParagraph> paragraphs;
    std::string error;
    EXPECT_FALSE(ParseMarkup(c.text, paragraphs, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ParseMarkup, ClearsEarlierResults) {
  std::vector<TTextParagraph> paragraphs;
  std::string error;
  // The failure leaves an error behind, and "x" then leaves a paragraph; the next successful call
  // must clear each.
  ASSERT_FALSE(ParseMarkup("**", paragraphs, error));
  ASSERT_TRUE(ParseMarkup("x", paragraphs, error));
  EXPECT_EQ(error, "");
  ASSERT_TRUE(ParseMarkup("", paragraphs, error));
  EXPECT_TRUE(paragraphs.empty());
}
