// What the tutorial window decides without drawing anything: where a lesson
// is, which lesson comes next, what the home page lists and offers, and when
// a lesson shows legal-move dots.
#pragma once

#include <string>
#include <vector>

#include "U_TutorialProgress.h"
#include "U_TutorialTypes.h"

enum TLessonCardState { csNew, csStarted, csDone, csRecommended, csComingSoon };

// The first lesson with that id and the index of its course; Lesson is null
// when no course holds it.
struct TLessonPlace {
  const TLesson* Lesson = nullptr;
  int CourseIndex = -1;
};
TLessonPlace FindLesson(const std::vector<TCourse>& courses, const std::string& id);

// The first lesson, in course order, that has steps and no star; with
// SkipBasics the course "course1" is passed over. Empty when there is none.
std::string NextLessonToContinue(const std::vector<TCourse>& courses, const TTutorialProgress& progress,
                                 bool skipBasics);

// The first lesson with steps after lesson Id, crossing into later courses;
// empty when Id is not found or nothing follows.
std::string NextLessonAfter(const std::vector<TCourse>& courses, const std::string& id);

// Setting is "TutorialLegalMoves": 1 always, 2 never, anything else only in
// the courses "course1", "course2" and "samples".
bool LegalMovesWanted(const std::vector<TCourse>& courses, int courseIndex, int setting);

struct THomeLesson {
  std::string Id;
  std::string Title;
  std::string Objective;
  int Stars = 0;
  TLessonCardState State = csNew;
};

struct THomeCourse {
  std::string Title;
  int Earned = 0;    // stars over the lessons that have steps
  int Possible = 0;  // 3 for each of them
  std::vector<THomeLesson> Lessons;
};

struct THomePage {
  std::vector<THomeCourse> Courses;
  std::string ContinueId;  // empty: no continue card
  std::string ContinueCaption;
  bool SkipVisible = false;
};

// What the home page tells the learner when the window opens: that the
// progress file was damaged (and where its copy is), and that some lessons
// could not be loaded; empty when all was read.
std::string HomeNotice(const TTutorialProgress& progress, bool coursesFailed);

THomePage BuildHomePage(const std::vector<TCourse>& courses, const TTutorialProgress& progress, bool skipBasics);
