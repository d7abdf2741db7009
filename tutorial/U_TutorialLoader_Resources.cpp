// The course files compiled into the program.
#include "U_TutorialLoader.h"

// Maps a course resource name to the function that returns its bytes. The lookup walks one fixed
// table, so a further course needs both a declaration here and a row there.
std::string_view TutorialResource_COURSE1();
std::string_view TutorialResource_COURSE2();
std::string_view TutorialResource_COURSE3();
std::string_view TutorialResource_COURSE4();
std::string_view TutorialResource_COURSE5();
std::string_view TutorialResource_COURSE6();
std::string_view TutorialResource_GRADUATION();

// Names match exactly, letter case included, and an accessor runs only once its row matches; any
// other name gives nullopt.
std::optional<std::string_view> EmbeddedCourseResource(std::string_view name) {
  static const struct {
    std::string_view Name;
    std::string_view (*Bytes)();
  } resources[] = {
      {"TUTORIAL_COURSE1", TutorialResource_COURSE1},       {"TUTORIAL_COURSE2", TutorialResource_COURSE2},
      {"TUTORIAL_COURSE3", TutorialResource_COURSE3},       {"TUTORIAL_COURSE4", TutorialResource_COURSE4},
      {"TUTORIAL_COURSE5", TutorialResource_COURSE5},       {"TUTORIAL_COURSE6", TutorialResource_COURSE6},
      {"TUTORIAL_GRADUATION", TutorialResource_GRADUATION},
  };
  for (const auto& resource : resources) {
    if (resource.Name == name) return resource.Bytes();
  }
  return std::nullopt;
}
