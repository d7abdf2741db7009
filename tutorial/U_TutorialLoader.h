// Reading the course files: every key and value is checked, each fault
// becomes one error line, and only the lessons with faults are left out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "U_TutorialJson.h"
#include "U_TutorialTypes.h"

// Reads one course text. Error lines read
//   SOURCE[: lesson "ID"][, step N[, ply M]]: MESSAGE
// and are appended to the caller's list in the order the faults are met.
class TCourseReader {
 public:
  TCourseReader(std::vector<std::string>& errors, std::string source);

  // True when the text is a JSON object whose "id" and "title" are non-empty
  // strings; the course then holds every lesson that read without fault.
  bool ReadCourse(std::string_view json, TCourse& course);

 private:
  bool ReadLesson(const TJsonValue& value, TLesson& lesson);
  void ReadPlanned(const TJsonValue& lessonObject, TLesson& lesson);
  void ReadSteps(const TJsonValue& lessonObject, TLesson& lesson);
  void ReadStep(const TJsonValue& value, TLessonStep& step);
  void ReadStepPosition(const TJsonValue& object, TLessonStep& step);
  void ReadKindFields(const TJsonValue& object, TLessonStep& step);
  void ReadSelectSquares(const TJsonValue& object, TLessonStep& step);
  void ReadCollect(const TJsonValue& object, TLessonStep& step);
  void ReadSetup(const TJsonValue& object, TLessonStep& step);
  void ReadFindMove(const TJsonValue& object, TLessonStep& step);
  void ReadPlayOut(const TJsonValue& object, TLessonStep& step);
  void ReadQuiz(const TJsonValue& object, TLessonStep& step);
  void ReadLine(const TJsonValue& object, TLessonStep& step);
  void ReadAcceptEngine(const TJsonValue& object, TLessonStep& step);
  void ReadFeedback(const TJsonValue& object, TLessonStep& step);
  void ReadHints(const TJsonValue& object, std::vector<THint>& hints);
  void ReadChoices(const TJsonValue& object, std::vector<TQuizChoice>& choices);
  void ReadOverlays(const TJsonValue& object, std::vector<TOverlayItem>& overlays);
  bool ReadOverlay(const TJsonValue& value, TOverlayItem& item);

  // Value readers: each reports its own fault and leaves the default.
  void CheckKeys(const TJsonValue& object, const std::vector<std::string_view>& allowed);
  bool ReadString(const TJsonValue& object, std::string_view key, bool required, std::string& text);
  bool ReadMarkup(const TJsonValue& object, std::string_view key, bool required, std::string& text);
  void ReadWhole(const TJsonValue& object, std::string_view key, bool required, int minimum, int& number);
  void ReadBool(const TJsonValue& object, std::string_view key, bool& flag);
  void ReadSquare(const TJsonValue& object, std::string_view key, int& square);
  const TJsonValue* ReadArray(const TJsonValue& object, std::string_view key, bool required);
  void ReadSquareList(const TJsonValue& object, std::string_view key, std::vector<int>& squares);
  bool ReadMove(const TJsonValue& value, const std::string& context, TCoordMove& move);
  void ReadMoveList(const TJsonValue& object, std::string_view key, std::vector<TCoordMove>& moves);
  // A name of Names, or -1 after reporting Message (nothing when absent and
  // not required).
  int ReadName(const TJsonValue& object, std::string_view key, bool required, std::span<const std::string_view> names,
               const std::string& message);

  void Fail(const std::string& message);

  std::vector<std::string>& FErrors;
  std::string FSource;
  std::string FLesson;
  std::string FContext;
  int FFailures = 0;
};

bool ParseCourseText(std::string_view json, const std::string& source, std::vector<std::string>& errors,
                     TCourse& course);

// The embedded bytes of a resource, or nothing when no resource has that name.
using TResourceLookup = std::function<std::optional<std::string_view>(std::string_view name)>;
// The program's own embedded course files.
std::optional<std::string_view> EmbeddedCourseResource(std::string_view name);

// The resource as text with one leading byte-order mark removed; False and an
// empty text when it does not exist.
bool LoadResourceText(const TResourceLookup& lookup, std::string_view name, std::string& text);
bool LoadCourseResource(const TResourceLookup& lookup, std::string_view name, std::vector<std::string>& errors,
                        TCourse& course);

// The course resources in reading order.
extern const std::vector<std::string> CourseResourceNames;

// The courses that read, in resource order; a missing resource is skipped
// silently. A lesson id used by two courses (letter case ignored) stays in
// both and is reported once.
std::vector<TCourse> LoadAllCourses(const TResourceLookup& lookup, std::vector<std::string>& errors);
