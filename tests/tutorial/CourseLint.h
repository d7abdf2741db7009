// Content checks for the course files, beyond what the reader enforces: the
// course outline, sound positions, legal answers and lines, reachable stars,
// buildable setups and plain quiz buttons. Every fault is one line naming the
// resource, the lesson and the step.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "U_TutorialTypes.h"

// "R: lesson "l", step 1: ", the start of every fault line of a step.
inline std::string StepPlace(const std::string& resource, const TLesson& lesson, size_t index) {
  return resource + ": lesson \"" + lesson.Id + "\", step " + std::to_string(index + 1) + ": ";
}

// Fault lines as one text, each line ended by a line feed.
inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// How many steps of each kind (indexed by TStepKind) a lesson has.
using TKindCounts = std::array<int, 9>;

// Counts written as in "3 explain, 2 selectSquares, 1 quiz".
TKindCounts ParseKindCounts(const std::string& text);

struct TExpectedLesson {
  std::string Id;
  std::string Title;
  TKindCounts Kinds{};
};

struct TExpectedCourse {
  std::string Resource;
  std::string Id;
  std::string Title;
  std::vector<TExpectedLesson> Lessons;
};

// Id, title, lesson order, titles and per-kind step counts against Expected.
std::vector<std::string> LintOutline(const TExpectedCourse& expected, const TCourse& course);

// The position, answer, line, star, setup, quiz and teaching rules of every
// step of Course.
std::vector<std::string> LintContent(const std::string& resource, const TCourse& course);
