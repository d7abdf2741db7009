// What the window writes out: the annotated PGN of the game and the name it
// proposes for the file.
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>

#include "U_ReviewGameText.h"
#include "U_ReviewSession.h"

TPGNTags TReviewSession::SaveTags() const { return SaveTagsFor(FTags, FWhiteName, FBlackName, FGame); }

std::string TReviewSession::ExportPGN(const TPGNTags& tags) const {
  TPGNExportOptions options = DefaultPGNExportOptions();
  options.Commentary.Tier = FView.Tier();
  options.Commentary.Language = FView.Language();
  return ExportAnnotatedPGN(FGame, tags, options);
}

std::string TReviewSession::SaveFileName() const {
  const std::time_t now = std::chrono::system_clock::to_time_t(FNow());
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("Vessick-review-{:%Y%m%d-%H%M%S}.pgn", local);
}
