/*
 * Reads the course files into TCourse values and collects faults as messages, so that one bad
 * lesson does not cost the rest of its course. LoadAllCourses fetches each resource by name and
 * hands its text to a fresh TCourseReader, which goes down from course to lesson to step. FLesson
 * and FContext hold the place being read, and Fail puts them into its message, so they must be set
 * before a part is read and cleared after it. FFailures tells ReadLesson whether anything inside
 * its lesson went wrong.
 */
#include "U_TutorialLoader.h"

#include <set>

#include "U_FEN.h"
#include "U_TutorialLoader_Text.h"
#include "U_TutorialNames.h"

namespace {

// Says which position a step must have. Which of the two keys it may use is decided separately, by
// Keys.
enum TPositionRule { prOptional, prFen, prFenOrPlacement, prPlacement };

struct TKindRule {
  std::vector<std::string_view> Keys;  // beside "kind", "text" and "overlays"
  TPositionRule Position;
  bool TextRequired;
};

// The step kind is the index into the table, so the rows must stand in the order of TStepKind, and
// a new kind needs its row at the same place.
const TKindRule& RuleOf(TStepKind kind) {
  static const TKindRule rules[] = {
      {{"fen", "placement"}, prOptional, true},
      {{"fen", "line"}, prFen, false},
      {{"fen", "placement", "correct", "mode", "hints"}, prFenOrPlacement, true},
      {{"placement", "targets", "par", "hints"}, prPlacement, true},
      {{"placement", "start", "hints"}, prPlacement, true},
      {{"fen", "accept", "acceptEngine", "wrongMoveFeedback", "hints"}, prFen, true},
      {{"fen", "line", "wrongMoveFeedback", "hints"}, prFen, true},
      {{"fen", "goal", "square", "material", "moveLimit", "opponent", "hints"}, prFen, true},
      {{"fen", "placement", "question", "choices", "hints"}, prOptional, false},
  };
  return rules[kind];
}

bool Allows(const TKindRule& rule, std::string_view key) {
  for (std::string_view allowed : rule.Keys) {
    if (allowed == key) return true;
  }
  return false;
}

TBoard EmptyBoard() {
  TBoard board{};
  // Each 8 is a rank of eight empty squares, so the board holds no pieces.
  ParsePlacement("8/8/8/8/8/8/8/8", board);
  return board;
}

// Folds ASCII letters only; other bytes, such as those of accented letters in UTF-8, pass
// unchanged.
std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

TCourseReader::TCourseReader(std::vector<std::string>& errors, std::string source)
    : FErrors(errors), FSource(std::move(source)) {}

// Joins the file, lesson and step to the message, as in "file: lesson id, step 2: message". The
// lesson and step parts are left out while they are empty.
void TCourseReader::Fail(const std::string& message) {
  std::string line = FSource;
  if (!FLesson.empty()) line += ": lesson " + Quoted(FLesson);
  if (!FContext.empty()) line += ", " + FContext;
  FErrors.push_back(line + ": " + message);
  ++FFailures;
}

// True means that the course could be used, not that it was free of faults: rejected lessons are
// left out and only the error list tells of them.
bool TCourseReader::ReadCourse(std::string_view json, TCourse& course) {
  course = TCourse{};
  FLesson.clear();
  FContext.clear();
  TJsonValue document;
  std::string error;
  if (!ParseJsonDocument(json, document, error)) {
    Fail("not valid JSON: " + error);
    return false;
  }
  if (!document.IsObject()) {
    Fail("a course file is one JSON object");
    return false;
  }
  CheckKeys(document, {"id", "title", "lessons"});
  ReadString(document, "id", true, course.Id);
  ReadString(document, "title", true, course.Title);
  // Without an id or a title the course is given up before its lessons are read, so their faults
  // are not reported.
  if (course.Id.empty() || course.Title.empty()) return false;
  if (const TJsonValue* lessons = ReadArray(document, "lessons", true)) {
    for (const TJsonValue& value : lessons->Items) {
      TLesson lesson;
      if (!ReadLesson(value, lesson)) continue;
      bool repeated = false;
      for (const TLesson& earlier : course.Lessons) repeated = repeated || earlier.Id == lesson.Id;
      // The first lesson with the id stays and the later one is dropped. FLesson still names it
      // for the message.
      if (repeated) {
        Fail("lesson id used twice");
      } else {
        course.Lessons.push_back(std::move(lesson));
      }
    }
  }
  FLesson.clear();
  return true;
}

bool TCourseReader::ReadLesson(const TJsonValue& value, TLesson& lesson) {
  // Compared with the count at the end, so a fault found at any depth below rejects the lesson
  // without each reader having to return a result.
  const int failures = FFailures;
  FLesson.clear();
  FContext.clear();
  lesson = TLesson{};
  if (!value.IsObject()) {
    Fail("a lesson must be an object");
    return false;
  }
  ReadString(value, "id", true, lesson.Id);
  // Set as soon as the id is known, so that the messages from here on name the lesson.
  FLesson = lesson.Id;
  CheckKeys(value, {"id", "title", "objective", "orientation", "unverified", "planned", "steps"});
  ReadString(value, "title", true, lesson.Title);
  ReadString(value, "objective", true, lesson.Objective);
  ReadBool(value, "unverified", lesson.Unverified);
  std::string orientation;
  if (ReadString(value, "orientation", false, orientation)) {
    if (orientation == "black") {
      lesson.Orientation = Black;
    } else if (!orientation.empty() && orientation != "white") {
      Fail("\"orientation\" is white or black");
    }
  }
  ReadPlanned(value, lesson);
  ReadSteps(value, lesson);
  // ReadSteps leaves the last step's number here, and the next message is about the whole lesson.
  FContext.clear();
  // Equal means both lists are empty or both are filled, and either is a fault.
  if (lesson.Steps.empty() == lesson.Planned.empty()) {
    Fail("give \"steps\", or \"planned\" for a lesson not written yet - one of the two");
  }
  return FFailures == failures;
}

void TCourseReader::ReadPlanned(const TJsonValue& lessonObject, TLesson& lesson) {
  const TJsonValue* planned = ReadArray(lessonObject, "planned", false);
  if (!planned) return;
  for (const TJsonValue& item : planned->Items) {
    // The position of a name in StepKindNames becomes the enum value, so both must keep the same
    // order.
    const int kind = item.IsString() ? FindName(StepKindNames, item.Text) : -1;
    if (kind < 0) {
      Fail("\"planned\": " + item.ToJsonText() + " is not a step kind");
    } else {
      lesson.Planned.push_back(static_cast<TStepKind>(kind));
    }
  }
}

void TCourseReader::ReadSteps(const TJsonValue& lessonObject, TLesson& lesson) {
  const TJsonValue* steps = ReadArray(lessonObject, "steps", false);
  if (!steps) return;
  for (size_t i = 0; i < steps->Items.size(); ++i) {
    // Messages count steps from 1, so the first item is "step 1".
    FContext = "step " + std::to_string(i + 1);
    // The step is added before it is read, so a faulty one still takes its place. A lesson with
    // only bad steps is then not also told that it has none.
    ReadStep(steps->Items[i], lesson.Steps.emplace_back());
  }
}

void TCourseReader::ReadStep(const TJsonValue& value, TLessonStep& step) {
  step = TLessonStep{};
  if (!value.IsObject()) {
    Fail("a step must be an object");
    return;
  }
  std::string kindName;
  // The kind has to come first, as it decides which keys are allowed, whether text is required and
  // which fields are read.
  if (!ReadString(value, "kind", true, kindName)) return;
  const int kind = FindName(StepKindNames, kindName);
  if (kind < 0) {
    if (!IsBlankText(kindName)) Fail("unknown kind " + Quoted(kindName));
    return;
  }
  step.Kind = static_cast<TStepKind>(kind);
  const TKindRule& rule = RuleOf(step.Kind);
  std::vector<std::string_view> allowed = {"kind", "text", "overlays"};
  allowed.insert(allowed.end(), rule.Keys.begin(), rule.Keys.end());
  CheckKeys(value, allowed);
  ReadMarkup(value, "text", rule.TextRequired, step.Text);
  ReadOverlays(value, step.Overlays);
  ReadStepPosition(value, step);
  if (IsInteractiveStep(step.Kind)) ReadHints(value, step.Hints);
  ReadKindFields(value, step);
}

// Fills the board from whichever key the kind allows. A key the kind does not allow counts as
// absent here, so a demo with only a "placement" is told that its "fen" is missing.
void TCourseReader::ReadStepPosition(const TJsonValue& object, TLessonStep& step) {
  const TKindRule& rule = RuleOf(step.Kind);
  const bool hasFen = Allows(rule, "fen") && object.Find("fen");
  const bool hasPlacement = Allows(rule, "placement") && object.Find("placement");
  if (hasFen && hasPlacement) {
    Fail("both \"fen\" and \"placement\"; give one");
    return;
  }
  std::string text;
  if (hasFen) {
    if (!ReadString(object, "fen", false, text)) return;
    if (!ParseFEN(text, step.Board, step.SideToMove, true)) {
      // Back to the defaults, whatever the failed parse has written into them.
      step.Board = TBoard{};
      step.SideToMove = White;
      Fail("\"fen\" is not a FEN with both kings: " + text);
      return;
    }
    step.HasBoard = true;
  } else if (hasPlacement) {
    if (!ReadString(object, "placement", false, text)) return;
    if (!ParsePlacement(text, step.Board)) {
      step.Board = TBoard{};
      Fail("\"placement\" is not eight ranks of eight files: " + text);
      return;
    }
    step.HasBoard = true;
    // A placement names no side to move, so SideToMove keeps its default.
    step.FromPlacement = true;
  } else {
    switch (rule.Position) {
      case prOptional: break;
      case prFen: Fail("missing \"fen\""); break;
      case prFenOrPlacement: Fail("missing \"fen\" or \"placement\""); break;
      case prPlacement: Fail("missing \"placement\""); break;
    }
  }
}

// Reads what belongs to one kind only; text, overlays, position and hints are done by then.
void TCourseReader::ReadKindFields(const TJsonValue& object, TLessonStep& step) {
  switch (step.Kind) {
    case skExplain: break;
    case skDemo: ReadLine(object, step); break;
    case skSelectSquares: ReadSelectSquares(object, step); break;
    case skCollect: ReadCollect(object, step); break;
    case skSetup: ReadSetup(object, step); break;
    case skFindMove: ReadFindMove(object, step); break;
    case skSequence:
      ReadFeedback(object, step);
      ReadLine(object, step);
      break;
    case skPlayOut: ReadPlayOut(object, step); break;
    case skQuiz: ReadQuiz(object, step); break;
  }
}

void TCourseReader::ReadSelectSquares(const TJsonValue& object, TLessonStep& step) {
  ReadSquareList(object, "correct", step.CorrectSquares);
  const int mode = ReadName(object, "mode", false, SelectModeNames, "\"mode\" is all or any");
  // A negative result means there is no usable name, and the step keeps its default mode.
  if (mode >= 0) step.SelectMode = static_cast<TSelectMode>(mode);
}

void TCourseReader::ReadCollect(const TJsonValue& object, TLessonStep& step) {
  ReadSquareList(object, "targets", step.Targets);
  ReadWhole(object, "par", true, 1, step.Par);
}

void TCourseReader::ReadSetup(const TJsonValue& object, TLessonStep& step) {
  // Set first, so that a setup with no "start", or a bad one, begins from an empty board.
  step.StartBoard = EmptyBoard();
  std::string text;
  if (!ReadString(object, "start", false, text)) return;
  // Parsed into a local board, so a failed parse cannot leave stray pieces on StartBoard.
  TBoard start{};
  if (ParsePlacement(text, start)) {
    step.StartBoard = start;
  } else {
    Fail("\"start\" is not eight ranks of eight files: " + text);
  }
}

void TCourseReader::ReadFindMove(const TJsonValue& object, TLessonStep& step) {
  ReadMoveList(object, "accept", step.Accept);
  ReadAcceptEngine(object, step);
  ReadFeedback(object, step);
  // Checked after both have been read, since either one is enough and a step may give both.
  if (step.Accept.empty() && step.EngineAccept == eaNone) Fail("a findMove needs \"accept\" or \"acceptEngine\"");
}

void TCourseReader::ReadPlayOut(const TJsonValue& object, TLessonStep& step) {
  const int goal = ReadName(object, "goal", true, PlayOutGoalNames,
                            "\"goal\" must be one of: checkmate, promote, reachSquare, drawHeld, winMaterial, "
                            "survive, fullGame");
  // Without a known goal there is no telling whether "square" or "material" belongs, so neither is
  // checked.
  if (goal >= 0) {
    step.Goal = static_cast<TPlayOutGoal>(goal);
    if (step.Goal == pgReachSquare) {
      ReadSquare(object, "square", step.GoalSquare);
    } else if (object.Find("square")) {
      Fail("\"square\" is only for goal reachSquare");
    }
    if (step.Goal == pgWinMaterial) {
      step.GoalMaterial = 1;
      ReadWhole(object, "material", true, 1, step.GoalMaterial);
    } else if (object.Find("material")) {
      Fail("\"material\" is only for goal winMaterial");
    }
  }
  ReadWhole(object, "moveLimit", false, 0, step.MoveLimit);
  // EvaluateGoal takes 0 as no limit, and these two goals would then be achieved only by a mate or
  // a draw on the board. With a limit of 10 they are achieved once the reply to the tenth move
  // leaves the game going.
  if (goal >= 0 && (step.Goal == pgDrawHeld || step.Goal == pgSurvive) && step.MoveLimit == 0) {
    Fail(Quoted(PlayOutGoalNames[goal]) + " needs a \"moveLimit\": the moves to hold out");
  }
  const int opponent = ReadName(object, "opponent", false, OpponentNames, "\"opponent\" is best, gentle or adaptive");
  if (opponent >= 0) step.Opponent = static_cast<TOpponent>(opponent);
}

void TCourseReader::ReadQuiz(const TJsonValue& object, TLessonStep& step) {
  ReadMarkup(object, "question", true, step.Question);
  ReadChoices(object, step.Choices);
}

bool ParseCourseText(std::string_view json, const std::string& source, std::vector<std::string>& errors,
                     TCourse& course) {
  // A new reader for each text, so no lesson name or failure count carries over from another
  // course.
  TCourseReader reader(errors, source);
  return reader.ReadCourse(json, course);
}

bool LoadResourceText(const TResourceLookup& lookup, std::string_view name, std::string& text) {
  text.clear();
  const std::optional<std::string_view> bytes = lookup(name);
  // A resource that is not found gives false and an empty text but no error message.
  if (!bytes) return false;
  std::string_view content = *bytes;
  // Drops the UTF-8 byte order mark. On content shorter than three bytes substr returns what there
  // is, so no length test is needed.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  text.assign(content);
  return true;
}

bool LoadCourseResource(const TResourceLookup& lookup, std::string_view name, std::vector<std::string>& errors,
                        TCourse& course) {
  std::string text;
  // Cleared here as well as in ReadCourse, which is not reached when the resource is not found.
  course = TCourse{};
  return LoadResourceText(lookup, name, text) && ParseCourseText(text, std::string(name), errors, course);
}

// The order is the teaching order: LoadAllCourses keeps it, and the search for the next lesson
// follows it.
const std::vector<std::string> CourseResourceNames = {"TUTORIAL_COURSE1",   "TUTORIAL_COURSE2", "TUTORIAL_COURSE3",
                                                      "TUTORIAL_COURSE4",   "TUTORIAL_COURSE5", "TUTORIAL_COURSE6",
                                                      "TUTORIAL_GRADUATION"};

std::vector<TCourse> LoadAllCourses(const TResourceLookup& lookup, std::vector<std::string>& errors) {
  std::vector<TCourse> courses;
  std::set<std::string> earlierIds;
  for (const std::string& name : CourseResourceNames) {
    TCourse course;
    // A course that fails is passed over and the later ones move up: if the second fails, the
    // third gets index 1. Code that needs a certain course should therefore compare its id, not
    // its index.
    if (!LoadCourseResource(lookup, name, errors, course)) continue;
    // Ids of earlier courses only: a repeat inside one course is the
    // reader's own "used twice" fault.
    std::set<std::string> ids;
    for (const TLesson& lesson : course.Lessons) {
      // Compared in lower case, so "Pins" and "pins" in two courses count as the same id.
      const std::string key = LowerCase(lesson.Id);
      if (earlierIds.count(key)) {
        // Only reported: the lesson stays in its course, and for identical ids FindLesson returns
        // the one in the earlier course.
        errors.push_back(name + ": lesson " + Quoted(lesson.Id) + ": id also used in another course");
      }
      ids.insert(key);
    }
    earlierIds.insert(ids.begin(), ids.end());
    courses.push_back(std::move(course));
  }
  return courses;
}
