// The lesson-text markup: "**" switches bold, "{sq:e4}" refers to a square,
// one line break is a space and a blank line starts a new paragraph.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TTextRun {
  std::string Text;  // never empty; a square's two-letter name for a reference
  bool Bold = false;
  int Square = -1;  // the square referred to, -1 for ordinary text
};

using TTextParagraph = std::vector<TTextRun>;

// True with the paragraphs (none empty) of a well-formed text; False with a
// one-line message naming the first fault. Positions in messages count the
// code points of the text after its outer white space is dropped and each
// CR LF became LF, from 1.
bool ParseMarkup(std::string_view text, std::vector<TTextParagraph>& paragraphs, std::string& error);
