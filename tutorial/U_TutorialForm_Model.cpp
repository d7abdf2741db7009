/*
 * Works out what the tutorial window shows from the course list and the learner's progress, and
 * keeps no state between calls. BuildHomePage first asks for the next lesson, since each card's
 * state depends on it, then lists the courses and picks the continue card. Courses and lessons are
 * walked in the order given, so that order is the teaching order. A lesson without steps is listed
 * as coming soon but is not recommended and counts for no stars.
 */
#include "U_TutorialForm_Model.h"

#include <fmt/printf.h>

#include "U_TutorialStrings.h"

namespace {

bool HasSteps(const TLesson& lesson) { return !lesson.Steps.empty(); }

// The order of the tests is the ranking: a begun lesson that is also the next one shows as
// csRecommended, not csStarted.
TLessonCardState CardState(const TLesson& lesson, const TTutorialProgress& progress, const std::string& next) {
  if (!HasSteps(lesson)) return csComingSoon;
  if (progress.Stars(lesson.Id) > 0) return csDone;
  if (lesson.Id == next) return csRecommended;
  if (progress.Started(lesson.Id)) return csStarted;
  return csNew;
}

THomeCourse HomeCourse(const TCourse& course, const TTutorialProgress& progress, const std::string& next) {
  THomeCourse home;
  home.Title = course.Title;
  for (const TLesson& lesson : course.Lessons) {
    const int stars = progress.Stars(lesson.Id);
    if (HasSteps(lesson)) {
      home.Earned += stars;
      // Two lessons with steps at 3 and 1 stars give 4 of 6; a lesson without steps changes
      // neither sum.
      home.Possible += 3;
    }
    home.Lessons.push_back({lesson.Id, lesson.Title, lesson.Objective, stars, CardState(lesson, progress, next)});
  }
  return home;
}

}  // namespace

TLessonPlace FindLesson(const std::vector<TCourse>& courses, const std::string& id) {
  for (size_t c = 0; c < courses.size(); ++c)
    for (const TLesson& lesson : courses[c].Lessons)
      if (lesson.Id == id) return {&lesson, int(c)};
  return {};
}

std::string NextLessonToContinue(const std::vector<TCourse>& courses, const TTutorialProgress& progress,
                                 bool skipBasics) {
  for (const TCourse& course : courses) {
    if (skipBasics && course.Id == "course1") continue;
    for (const TLesson& lesson : course.Lessons)
      if (HasSteps(lesson) && progress.Stars(lesson.Id) == 0) return lesson.Id;
  }
  return {};
}

std::string NextLessonAfter(const std::vector<TCourse>& courses, const std::string& id) {
  bool passed = false;
  for (const TCourse& course : courses)
    for (const TLesson& lesson : course.Lessons) {
      // Tested before the id is compared, so the lesson that matches is not returned as its own
      // successor.
      if (passed && HasSteps(lesson)) return lesson.Id;
      if (lesson.Id == id) passed = true;
    }
  return {};
}

bool LegalMovesWanted(const std::vector<TCourse>& courses, int courseIndex, int setting) {
  if (setting == 1) return true;
  if (setting == 2) return false;
  // FindLesson's -1 for an unknown lesson ends here and gives no dots.
  if (courseIndex < 0 || courseIndex >= int(courses.size())) return false;
  const std::string& id = courses[courseIndex].Id;
  return id == "course1" || id == "course2" || id == "samples";
}

std::string HomeNotice(const TTutorialProgress& progress, bool coursesFailed) {
  std::string notice;
  if (progress.Damaged()) {
    notice = progress.DamagedCopy().empty() ? std::string(SProgressNotCopied)
                                            : fmt::sprintf(SProgressDamaged, progress.DamagedCopy());
  } else if (progress.FoundEmpty()) {
    notice = SProgressEmpty;
  }
  // The line break goes in only when a progress notice stands before this one.
  if (coursesFailed) notice += (notice.empty() ? "" : "\n") + std::string(SCoursesNotLoaded);
  return notice;
}

THomePage BuildHomePage(const std::vector<TCourse>& courses, const TTutorialProgress& progress, bool skipBasics) {
  THomePage page;
  const std::string next = NextLessonToContinue(courses, progress, skipBasics);
  for (const TCourse& course : courses) page.Courses.push_back(HomeCourse(course, progress, next));
  const std::string& last = progress.LastLesson;
  const TLessonPlace lastPlace = FindLesson(courses, last);
  const TLessonPlace nextPlace = FindLesson(courses, next);
  // An unfinished last lesson goes before the next one, even if it belongs to the skipped basics.
  // Once it has a star, the next lesson takes the card.
  if (!last.empty() && lastPlace.Lesson && HasSteps(*lastPlace.Lesson) && progress.Stars(last) == 0) {
    page.ContinueId = last;
    page.ContinueCaption = fmt::sprintf(SContinue, lastPlace.Lesson->Title);
  } else if (!next.empty() && nextPlace.Lesson) {
    page.ContinueId = next;
    page.ContinueCaption = fmt::sprintf(last.empty() ? SStartWith : SUpNext, nextPlace.Lesson->Title);
  }
  page.SkipVisible = !courses.empty() && courses.front().Id == "course1" && !skipBasics;
  return page;
}
