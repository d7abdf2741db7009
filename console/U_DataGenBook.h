// The opening list of the self-play generator, loaded by "datagenbook".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The lines of the opening file of the last "datagenbook"; nil before the
// first load, after a failed one and after "datagenbook" without a file.
extern std::unique_ptr<std::vector<std::string>> DatagenBookOpenings;

// "datagenbook" [FILE] (FILE may be enclosed in double quotes); answers the
// reply line.
std::string RunDatagenBookCommand(std::string_view args);
