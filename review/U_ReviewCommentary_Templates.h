// The sentence templates of the commentary, by fact kind, language, reader
// form and wording variant.
#pragma once

#include <string_view>
#include <vector>

#include "U_ReviewCommentary.h"

struct TCommentTemplate {
  TFactKind Kind;
  TLanguage Language;
  bool Novice;
  int Variant;
  std::string_view Text;
};

const std::vector<TCommentTemplate>& CommentTemplates();
