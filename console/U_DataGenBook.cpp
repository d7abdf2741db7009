/*
 * Loads or clears the list of openings for self-play; a failed load also discards the earlier
 * list, so no lines of an older file stay in use after an error reply.
 */
#include "U_DataGenBook.h"

#include <fmt/format.h>

#include "U_TextFile.h"
#include "U_TextHelpers.h"

std::unique_ptr<std::vector<std::string>> DatagenBookOpenings;

std::string RunDatagenBookCommand(std::string_view args) {
  if (args.empty()) {
    DatagenBookOpenings.reset();
    return "datagenbook cleared";
  }
  if (!DatagenBookOpenings) DatagenBookOpenings = std::make_unique<std::vector<std::string>>();
  if (!ReadTextLines(WithoutEnclosingQuotes(args), *DatagenBookOpenings)) {
    DatagenBookOpenings.reset();
    return "datagenbook error " + std::string(args);
  }
  return fmt::format("datagenbook {} openings", DatagenBookOpenings->size());
}
