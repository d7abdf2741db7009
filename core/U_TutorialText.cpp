/*
 * Turns lesson markup into paragraphs of runs in one left-to-right pass over normalised text.
 * Ordinary characters collect in the builder's Buffer; a bold switch, a square reference or a
 * paragraph end flushes them into a run with the current Bold state. Finished paragraphs go
 * straight into the caller's list, so after a failure it can still hold those completed before the
 * fault.
 */
#include "U_TutorialText.h"

#include <string>

#include "U_TutorialTypes.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) < 33; }

// Drops the outer white space and the CR of each CR LF, so the parser sees only LF as a line end.
// A CR not followed by LF stays.
std::string Normalise(std::string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  std::string result;
  result.reserve(last - first);
  for (size_t i = first; i < last; ++i) {
    if (text[i] == '\r' && i + 1 < last && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

// The 1-based code-point position of the byte at Offset.
size_t CharacterPosition(const std::string& text, size_t offset) {
  size_t position = 1;
  for (size_t i = 0; i < offset; ++i) {
    // UTF-8 continuation bytes (10xxxxxx) are not counted, so a brace after one two-byte letter is
    // at character 2, not 3.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++position;
  }
  return position;
}

void TrimRight(std::string& text) {
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
}

class TMarkupBuilder {
 public:
  explicit TMarkupBuilder(std::vector<TTextParagraph>& paragraphs) : Paragraphs(paragraphs) {}

  void FlushBuffer() {
    AddRun(Buffer, -1);
    Buffer.clear();
  }
  void AddRun(const std::string& text, int square) {
    if (text.empty()) return;
    // Joins neighbouring plain runs of equal weight: "a****b" switches bold on and off with
    // nothing between and gives the single run "ab". Square references are never merged.
    if (square < 0 && !Current.empty() && Current.back().Square < 0 && Current.back().Bold == Bold) {
      Current.back().Text += text;
      return;
    }
    Current.push_back(TTextRun{text, Bold, square});
  }
  void CloseParagraph() {
    if (!Current.empty()) Paragraphs.push_back(std::move(Current));
    // A moved-from vector has an unspecified state, so it is cleared before reuse.
    Current.clear();
  }

  std::string Buffer;
  bool Bold = false;

 private:
  std::vector<TTextParagraph>& Paragraphs;
  TTextParagraph Current;
};

}  // namespace

bool ParseMarkup(std::string_view source, std::vector<TTextParagraph>& paragraphs, std::string& error) {
  paragraphs.clear();
  error.clear();
  const std::string text = Normalise(source);
  TMarkupBuilder builder(paragraphs);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      size_t j = i;
      bool paragraphBreak = false;
      // Takes the whole stretch of line feeds and blanks at once; a second line feed in it makes a
      // paragraph break, so a line holding only blanks counts as empty.
      while (j < text.size() && (text[j] == '\n' || text[j] == ' ')) {
        if (j > i && text[j] == '\n') paragraphBreak = true;
        ++j;
      }
      TrimRight(builder.Buffer);
      if (paragraphBreak) {
        builder.FlushBuffer();
        builder.CloseParagraph();
      } else {
        builder.Buffer += ' ';
      }
      i = j;
    } else if (text.compare(i, 2, "**") == 0) {
      // Flush before the switch, because AddRun stamps the run with the Bold value of that moment.
      builder.FlushBuffer();
      builder.Bold = !builder.Bold;
      i += 2;
    } else if (text[i] == '{') {
      const size_t close = text.find('}', i + 1);
      if (close == std::string::npos) {
        error = "unclosed \"{\" at character " + std::to_string(CharacterPosition(text, i));
        return false;
      }
      const std::string inner = text.substr(i + 1, close - i - 1);
      int square = -1;
      // The prefix test also guards substr(3), which would throw for a reference shorter than
      // three characters.
      if (inner.compare(0, 3, "sq:") != 0 || !TryParseSquare(std::string_view(inner).substr(3), square)) {
        error = "unknown reference \"{" + inner + "}\"";
        return false;
      }
      builder.FlushBuffer();
      builder.AddRun(SquareToText(square), square);
      i = close + 1;
    } else {
      builder.Buffer += text[i];
      ++i;
    }
  }
  // Bold may run across paragraphs, so its closing is checked only at the end of the text.
  if (builder.Bold) {
    error = "unclosed \"**\"";
    return false;
  }
  builder.FlushBuffer();
  builder.CloseParagraph();
  return true;
}
