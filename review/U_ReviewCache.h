// The review cache: one small text file per game and analysis signature in
// the review folder, holding what the engine produced (lines, analysed
// flags, completeness). Everything else is rebuilt from the game's skeleton
// and classified again when a file is read. No operation throws: a missing,
// foreign, torn or corrupt file simply does not load.
#pragma once

#include <string>
#include <vector>

#include "U_ReviewTypes.h"

// "%d/%d/%.4f/%d/%d/%d/%s": from, to, Expected, Score, Depth, tablebase, PV
// as "from.to.piece" items separated by blanks.
std::string LineToText(const TReviewLine& line);
// False for a malformed text; a line read back has no nodes and no quiet plies.
bool ParseLineText(const std::string& text, TReviewLine& line);

class TReviewCache {
 public:
  // An empty folder means the folder "review" in the settings folder.
  explicit TReviewCache(const std::string& folder = "");

  const std::string& Folder() const { return FFolder; }
  std::string EntryPath(const std::string& key) const;

  // 32 lowercase hexadecimal digits of the SHA-256 of the start position, the
  // moves and the signature.
  static std::string KeyOf(const TBoard& startBoard, int startSide, const std::vector<TMove>& moves,
                           const std::string& signature);
  // Game must be the skeleton of the same input; the file fills its engine
  // data. On False the game may be partly changed and is to be discarded.
  bool TryLoad(const std::string& key, TReviewGame& game) const;
  // Writes a temporary file in the folder and renames it over the entry, so
  // a reader never sees a half-written entry.
  bool Save(const std::string& key, const TReviewGame& game) const;
  void Delete(const std::string& key) const;
  // Full paths of the "*.review" files; empty when the folder cannot be read.
  std::vector<std::string> Entries() const;
  void Clear() const;

 private:
  std::string FFolder;
};
