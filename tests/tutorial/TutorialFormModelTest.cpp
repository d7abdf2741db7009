/*
 * Tests the logic behind the tutorial's home page: which lesson to offer next, what each card
 * shows and when move hints appear. The functions take a list of courses and a progress record and
 * return plain values, so no form is needed. Nearly all tests share the fixed set from Courses and
 * vary only the progress, the setting or the flag for skipping the basics. The order of courses
 * and lessons matters, because the next lesson is found by walking them in sequence.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "U_TutorialForm_Model.h"

namespace {

TLesson Lesson(const std::string& id, bool written = true) {
  TLesson lesson;
  lesson.Id = id;
  lesson.Title = "T " + id;
  lesson.Objective = "O " + id;
  // A lesson counts as written once it has a step. Otherwise it gets only a planned step kind,
  // which makes its card csComingSoon and keeps it from being offered.
  if (written)
    lesson.Steps.emplace_back();
  else
    lesson.Planned.push_back(skExplain);
  return lesson;
}

// Two lessons and a planned one in the basics, one lesson in each later course.
std::vector<TCourse> Courses() {
  return {{"course1", "Basics", {Lesson("a1"), Lesson("a2"), Lesson("a3", false)}},
          {"course2", "Rules", {Lesson("b1")}},
          {"samples", "Samples", {Lesson("s1")}},
          {"course3", "Manners", {Lesson("c1")}}};
}

TTutorialProgress Progress(const std::vector<std::pair<std::string, int>>& stars, const std::string& last = {}) {
  TTutorialProgress progress("unused");
  for (const auto& [id, value] : stars) {
    progress.MarkStarted(id);
    // A value of 0 stands for a lesson that was opened but not finished, which differs from one
    // missing from the list.
    progress.RecordStars(id, value);
  }
  // Set after the loop so that the caller's value stands whatever the calls above did to it.
  progress.LastLesson = last;
  return progress;
}

TEST(TutorialFormModel, LegalMoveDotsFollowTheSettingAndTheCourse) {
  const auto courses = Courses();
  struct TCase {
    int Setting;
    std::vector<bool> Wanted;  // course indexes 0..3, then a lesson from no course
  };
  // Setting 0 depends on the course: dots are shown for indexes 0 to 2 and not for 3 or for no
  // course. Setting 1 always shows them, 2 never does, and the unknown value 5 acts like 0.
  for (const TCase& c : std::vector<TCase>{{0, {true, true, true, false, false}},
                                           {1, {true, true, true, true, true}},
                                           {2, {false, false, false, false, false}},
                                           {5, {true, true, true, false, false}}}) {
    // INT_MAX stands for a lesson that belongs to no course, so it must never be used to index the
    // list.
    const std::vector<int> indexes = {0, 1, 2, 3, INT_MAX};
    for (size_t i = 0; i < indexes.size(); ++i)
      EXPECT_EQ(LegalMovesWanted(courses, indexes[i], c.Setting), c.Wanted[i])
          << "setting " << c.Setting << ", course " << indexes[i];
  }
}

TEST(TutorialFormModel, FindsLessonsAndWhatFollowsThem) {
  const auto courses = Courses();
  const TLessonPlace b1 = FindLesson(courses, "b1");
  ASSERT_NE(b1.Lesson, nullptr);
  EXPECT_EQ(b1.Lesson->Id, "b1");
  EXPECT_EQ(b1.CourseIndex, 1);
  EXPECT_EQ(FindLesson(courses, "nope").Lesson, nullptr);

  EXPECT_EQ(NextLessonAfter(courses, "a1"), "a2");
  EXPECT_EQ(NextLessonAfter(courses, "a2"), "b1");  // past the planned lesson, into the next course
  EXPECT_EQ(NextLessonAfter(courses, "c1"), "");
  // An unknown or empty id gives no next lesson rather than starting over at the first.
  EXPECT_EQ(NextLessonAfter(courses, "nope"), "");
  EXPECT_EQ(NextLessonAfter(courses, ""), "");
}

TEST(TutorialFormModel, TheNextLessonToContinueIsTheFirstWithoutStars) {
  const auto courses = Courses();
  EXPECT_EQ(NextLessonToContinue(courses, Progress({}), false), "a1");
  EXPECT_EQ(NextLessonToContinue(courses, Progress({{"a1", 2}}), false), "a2");
  EXPECT_EQ(NextLessonToContinue(courses, Progress({{"a1", 0}}), false), "a1");  // opened, not finished
  // With the basics skipped the search starts in the second course, although a1 has no stars.
  EXPECT_EQ(NextLessonToContinue(courses, Progress({}), true), "b1");
  // The planned a3 has no stars either, yet it is not returned: once all written lessons have
  // stars, nothing is left.
  EXPECT_EQ(NextLessonToContinue(courses, Progress({{"a1", 1}, {"a2", 1}, {"b1", 1}, {"s1", 1}, {"c1", 1}}), false),
            "");
}

TEST(TutorialFormModel, TheContinueCardNamesTheLastLessonUntilItHasStars) {
  const auto courses = Courses();
  struct TCase {
    TTutorialProgress Progress;
    std::string Id, Caption;
  };
  // The caption depends on the last lesson: "Start with" when there is none, "Continue" while it
  // has no stars, and "Up next" once it has some or no longer exists. With everything finished,
  // both id and caption are empty.
  const std::vector<TCase> cases = {
      {Progress({}), "a1", "Start with: T a1"},
      {Progress({{"a2", 0}}, "a2"), "a2", "Continue: T a2"},
      {Progress({{"a1", 3}}, "a1"), "a2", "Up next: T a2"},
      {Progress({}, "gone"), "a1", "Up next: T a1"},  // a lesson no course holds any more
      {Progress({{"a1", 1}, {"a2", 1}, {"b1", 1}, {"s1", 1}, {"c1", 1}}, "c1"), "", ""},
  };
  for (const TCase& c : cases) {
    const THomePage page = BuildHomePage(courses, c.Progress, false);
    EXPECT_EQ(page.ContinueId, c.Id) << c.Caption;
    EXPECT_EQ(page.ContinueCaption, c.Caption);
  }
}

TEST(TutorialFormModel, HomeCardsShowStateAndCourseStars) {
  const auto courses = Courses();
  const THomePage page = BuildHomePage(courses, Progress({{"a1", 2}, {"b1", 0}}, "b1"), false);
  ASSERT_EQ(page.Courses.size(), 4u);
  const THomeCourse& basics = page.Courses[0];
  EXPECT_EQ(basics.Title, "Basics");
  EXPECT_EQ(basics.Earned, 2);
  EXPECT_EQ(basics.Possible, 6);  // the planned lesson counts for nothing
  ASSERT_EQ(basics.Lessons.size(), 3u);
  EXPECT_EQ(basics.Lessons[0].State, csDone);
  EXPECT_EQ(basics.Lessons[0].Stars, 2);
  EXPECT_EQ(basics.Lessons[0].Objective, "O a1");
  // The recommendation goes to the first written lesson without stars, even though b1 was opened
  // last. Just one card gets it, so s1 further down stays csNew.
  EXPECT_EQ(basics.Lessons[1].State, csRecommended);
  EXPECT_EQ(basics.Lessons[2].State, csComingSoon);
  EXPECT_EQ(page.Courses[1].Lessons[0].State, csStarted);
  EXPECT_EQ(page.Courses[2].Lessons[0].State, csNew);
  EXPECT_TRUE(page.SkipVisible);
}

TEST(TutorialFormModel, SkippingTheBasicsKeepsTheirCardsAndHidesTheButton) {
  const auto courses = Courses();
  const THomePage page = BuildHomePage(courses, Progress({}), true);
  EXPECT_FALSE(page.SkipVisible);
  EXPECT_EQ(page.ContinueId, "b1");
  ASSERT_EQ(page.Courses[0].Lessons.size(), 3u);
  // The card stays but loses the recommendation, which moves to b1.
  EXPECT_EQ(page.Courses[0].Lessons[0].State, csNew);
  EXPECT_EQ(page.Courses[1].Lessons[0].State, csRecommended);

  // Without the basics there is nothing to skip, so the button stays hidden even with the flag
  // off. The second course, now first in the list, does not take over their role.
  const std::vector<TCourse> noBasics(courses.begin() + 1, courses.end());
  EXPECT_FALSE(BuildHomePage(noBasics, Progress({}), false).SkipVisible);
  EXPECT_FALSE(BuildHomePage({}, Progress({}), false).SkipVisible);
}

}  // namespace
