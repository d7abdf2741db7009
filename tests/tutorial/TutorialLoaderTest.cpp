/*
 * Feeds JSON text to the course reader and checks both the lessons it keeps and the exact fault
 * lines it reports. Small helpers wrap a step in a lesson and a lesson in a course, so most cases
 * spell out only the part under test. Faults inside a lesson drop that lesson and leave the course
 * readable, whereas some header faults make the whole read fail. The last tests go through
 * LoadAllCourses, which takes its texts from a lookup function, first a map made here and then the
 * embedded resources.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "U_FEN.h"
#include "U_TutorialLoader.h"

namespace {

// The lessons argument is pasted in as raw JSON, so several lessons need commas between them and a
// caller can put in a value that is not an object.
std::string Course(const std::string& lessons, const std::string& id = "c") {
  return R"({"id": ")" + id + R"(", "title": "C", "lessons": [)" + lessons + "]}";
}

std::string Lesson(const std::string& id, const std::string& steps) {
  return R"({"id": ")" + id + R"(", "title": "L", "objective": "O", "steps": [)" + steps + "]}";
}

constexpr const char* Explain = R"({"kind": "explain", "text": "Hi"})";
// Black's king stands on e8, so the pawn could not really move there. Tests still expect e7e8q to
// be read without fault, because the reader judges how a move is written and not whether it is
// legal here.
constexpr const char* FindMoveFEN = "4k3/4P3/8/8/8/8/8/4K3 w - - 0 1";

// Each line gets its own line break, so a comparison also catches a missing, extra or reordered
// fault.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Ok belongs to the course as a whole. It stays true when lessons were dropped, so a test must
// look at Errors and Course.Lessons as well.
struct TRead {
  bool Ok = false;
  TCourse Course;
  std::vector<std::string> Errors;
};

TRead Read(const std::string& json, const std::string& source = "T") {
  TRead read;
  read.Ok = ParseCourseText(json, source, read.Errors, read.Course);
  return read;
}

// The faults of one step, without the line's source, lesson and step parts.
std::string StepFaults(const std::string& step) {
  // The step is the only one of the only lesson, so every fault should be placed at lesson "l",
  // step 1.
  const TRead read = Read(Course(Lesson("l", step)));
  const std::string prefix = "T: lesson \"l\", step 1";
  std::string out;
  for (const std::string& line : read.Errors) {
    // A line with another prefix is kept whole in brackets, so a fault reported at the wrong place
    // fails the comparison instead of being hidden.
    out += (line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : "[" + line + "]") + "\n";
  }
  // Even a faulty step must leave the course itself readable.
  EXPECT_TRUE(read.Ok);
  // The lesson is dropped exactly when there is something to report: one fault is enough to lose
  // it, and no lesson disappears without a message.
  EXPECT_EQ(read.Course.Lessons.empty(), !out.empty()) << step;
  return out;
}

// The keys go in just before the closing brace as raw JSON, without a leading comma. Kind, text
// and board are already given, so repeating one of them would test a duplicate key instead.
std::string FindMove(const std::string& keys) {
  return R"({"kind": "findMove", "text": "t", "fen": ")" + std::string(FindMoveFEN) + "\", " + keys + "}";
}

std::string Collect(const std::string& keys) {
  return R"({"kind": "collect", "text": "t", "placement": "8/8/8/8/8/8/8/R7", )" + keys + "}";
}

// No goal is filled in here; a case has to name one among its keys.
std::string PlayOut(const std::string& keys) {
  return R"({"kind": "playOut", "text": "t", "fen": ")" + std::string(FindMoveFEN) + "\", " + keys + "}";
}

}  // namespace

// Numbers are judged by how they are written as well as by their value: 3.0 and 1e2 are refused
// although both are whole, and 1099511627776, too large for a 32-bit integer, gets the same
// message as a wrong type.
TEST(CourseReader, ValueFaults) {
  // One bad value does not always bring a second fault. An acceptEngine with an oversized mateIn
  // still counts as given, so only the number is reported. With an unknown key, or with both
  // mateIn and withinCp, it does not count, and the line about needing "accept" or "acceptEngine"
  // follows. An empty accept list brings that line alone.
  const struct {
    // Most steps carry the fewest faults that show a rule. The longer ones also show that reading
    // goes on after a bad element: of five moves in accept, three are reported and e7e8q and e7e8
    // pass.
    std::string step;
    // The text holds all faults in the order reported, each ending in a line break. That order is
    // not always the order of the keys: for the star overlay, the unknown "from" comes before the
    // bad style.
    const char* faults;
  } cases[] = {
      {Collect(R"("targets": ["e4", "h8"], "par": 2)"), ""},
      {Collect(R"("targets": ["E4", "e9", "e44", 34, "e4", "e4"], "par": 1)"),
       ": \"targets\": \"E4\" is not a square (lowercase, e.g. e4)\n"
       ": \"targets\": \"e9\" is not a square (lowercase, e.g. e4)\n"
       ": \"targets\": \"e44\" is not a square (lowercase, e.g. e4)\n"
       ": \"targets\": 34 is not a square (lowercase, e.g. e4)\n"
       ": \"targets\": e4 is listed twice\n"},
      {Collect(R"("targets": [], "par": 1)"), ": \"targets\" is empty\n"},
      {Collect(R"("targets": "e4", "par": 1)"), ": \"targets\" must be an array\n"},
      {FindMove(R"("accept": ["e7e8q", "e7e8", "e7e8k", "e2e2", 12])"),
       ": \"accept\": \"e7e8k\" is not a move (from and to squares, e.g. e2e4 or e7e8q)\n"
       ": \"accept\": \"e2e2\" is not a move (from and to squares, e.g. e2e4 or e7e8q)\n"
       ": \"accept\": 12 is not a move (from and to squares, e.g. e2e4 or e7e8q)\n"},
      {Collect(R"("targets": ["e4"], "par": 3.0)"), ": \"par\" must be a whole number of at least 1\n"},
      {Collect(R"("targets": ["e4"], "par": 1e2)"), ": \"par\" must be a whole number of at least 1\n"},
      {Collect(R"("targets": ["e4"], "par": 0)"), ": \"par\" must be a whole number of at least 1\n"},
      {Collect(R"("targets": ["e4"], "par": "2")"), ": \"par\" must be a whole number of at least 1\n"},
      {Collect(R"("targets": ["e4"])"), ": missing \"par\"\n"},
      {FindMove(R"("acceptEngine": {"mateIn": 1099511627776})"), ": \"mateIn\" must be a whole number of at least 1\n"},
      {FindMove(R"("acceptEngine": {"withinCp": 99999999999999999999999})"),
       ": \"withinCp\" must be a whole number of at least 0\n"},
      {FindMove(R"("acceptEngine": {"mateIn": 1, "withinCp": 5})"),
       ": \"acceptEngine\" must be {\"mateIn\": n} or {\"withinCp\": n}\n"
       ": a findMove needs \"accept\" or \"acceptEngine\"\n"},
      {FindMove(R"("acceptEngine": {"mate": 1})"),
       ": unknown key \"mate\"\n: a findMove needs \"accept\" or \"acceptEngine\"\n"},
      {FindMove(R"("accept": [])"), ": a findMove needs \"accept\" or \"acceptEngine\"\n"},
      {R"({"kind": "selectSquares", "text": "t", "placement": "8/8/8/8/8/8/8/8", "correct": ["a1"], "mode": "ANY"})",
       ": \"mode\" is all or any\n"},
      {R"({"kind": "explain", "text": "a", "text": "b"})", ": duplicate key \"text\"\n"},
      {FindMove(R"("accept": ["e7e8q"], "placement": "8/8/8/8/8/8/8/8")"), ": unknown key \"placement\"\n"},
      {FindMove(R"("accept": ["e7e8q"], "hints": [{"text": "1"}, {"text": "2"}, {"text": "3"}, {"text": "4"}])"),
       ": at most 3 hints\n"},
      {FindMove(R"("accept": ["e7e8q"], "hints": [{"text": " "}, 5])"),
       ": a hint needs \"text\" or \"overlays\"\n: a hint must be an object\n"},
      {R"({"kind": "explain", "text": "  "})", ": \"text\" is empty\n"},
      {R"({"kind": "explain", "text": 5})", ": \"text\" must be a string\n"},
      {R"({"kind": "explain", "text": "{sq:e9}"})", ": \"text\": unknown reference \"{sq:e9}\"\n"},
      {R"({"kind": "explain"})", ": missing \"text\"\n"},
      {R"({"kind": "Explain", "text": "t"})", ": unknown kind \"Explain\"\n"},
      {R"({"text": "t"})", ": missing \"kind\"\n"},
      {R"([1])", ": a step must be an object\n"},
      {R"({"kind": "explain", "text": "t", "fen": "8/8/8/8/8/8/8/8 w - -"})",
       ": \"fen\" is not a FEN with both kings: 8/8/8/8/8/8/8/8 w - -\n"},
      {R"({"kind": "explain", "text": "t", "placement": "8/8/8"})",
       ": \"placement\" is not eight ranks of eight files: 8/8/8\n"},
      {R"({"kind": "quiz", "fen": "4k3/8/8/8/8/8/8/4K3 w - -", "placement": "8/8/8/8/8/8/8/8", "question": "q",
          "choices": [{"text": "a", "correct": true}, {"text": "b"}]})",
       ": both \"fen\" and \"placement\"; give one\n"},
      {R"({"kind": "quiz", "question": "q", "choices": [{"text": "a"}, 3]})",
       ": a choice must be an object\n: a quiz needs at least two choices\n: no choice is marked \"correct\": true\n"},
      {R"({"kind": "quiz", "question": "q", "choices": [{"text": "a", "correct": 1}, {"text": "b", "correct": true}]})",
       ": \"correct\" must be true or false\n"},
      {R"({"kind": "selectSquares", "text": "t", "correct": ["a1"]})", ": missing \"fen\" or \"placement\"\n"},
      {R"({"kind": "setup", "text": "t", "placement": "8/8/8/8/8/8/8/K7", "start": "9/8"})",
       ": \"start\" is not eight ranks of eight files: 9/8\n"},
      {R"({"kind": "demo", "line": [{"move": "e1e2"}]})", ": missing \"fen\"\n"},
      {PlayOut(R"("goal": "checkmate", "square": "e8", "material": 2)"),
       ": \"square\" is only for goal reachSquare\n: \"material\" is only for goal winMaterial\n"},
      {PlayOut(R"("goal": "reachSquare")"), ": missing \"square\"\n"},
      {PlayOut(R"("goal": "reachSquare", "square": "E8")"),
       ": \"square\": \"E8\" is not a square (lowercase, e.g. e4)\n"},
      {PlayOut(R"("goal": "survive")"), ": \"survive\" needs a \"moveLimit\": the moves to hold out\n"},
      {PlayOut(R"("goal": "mate", "opponent": "weak")"),
       ": \"goal\" must be one of: checkmate, promote, reachSquare, drawHeld, winMaterial, survive, fullGame\n"
       ": \"opponent\" is best, gentle or adaptive\n"},
      {FindMove(R"("wrongMoveFeedback": {"e7e8n": "No.", "e7e8x": "Bad key", "e1e2": 3, "e1d1": "**"})"),
       ": \"wrongMoveFeedback\": \"e7e8x\" is not a move (from and to squares, e.g. e2e4 or e7e8q)\n"
       ": \"wrongMoveFeedback\" e1e2: the text must be a string\n"
       ": \"wrongMoveFeedback\" e1d1: unclosed \"**\"\n"
       ": a findMove needs \"accept\" or \"acceptEngine\"\n"},
      {R"({"kind": "explain", "text": "t", "overlays": [{"type": "badge", "square": "e4", "style": "hint"},
          {"type": "circle"}, {"squares": ["e4"]}, {"type": "arrow", "from": "e4"}, 7,
          {"type": "label", "square": "e4"}, {"type": "star", "squares": ["a1"], "style": "gold", "from": "a2"}]})",
       ": a badge's \"style\" is good or danger\n"
       ": overlay \"type\" must be one of: highlight, arrow, line, star, badge, label, box\n"
       ": missing \"type\"\n"
       ": overlay \"type\" must be one of: highlight, arrow, line, star, badge, label, box\n"
       ": missing \"to\"\n"
       ": an overlay must be an object\n"
       ": missing \"text\"\n"
       ": unknown key \"from\"\n"
       ": overlay \"style\" must be one of: hint, good, danger, target, motif, lastMove\n"},
  };
  // The comparison is exact, so changing the wording of a message in the reader means changing it
  // here too.
  for (const auto& c : cases) EXPECT_EQ(StepFaults(c.step), c.faults) << c.step;
}

TEST(CourseReader, LinesNameTheirPlyAndOnePassListsEveryFault) {
  // The lesson has five separate faults. Plies count from 1 and an entry without a move still
  // takes its number, so e2e3 is ply 3. In a sequence "alt" is allowed on plies 1 and 3, the
  // learner's moves, but is an unknown key on the reply at ply 4. A demo does not allow it even on
  // ply 1.
  const std::string lesson = R"({"id": "rules.castling", "title": "Castling", "objective": "O",
      "orientation": "sideways", "steps": [
        {"kind": "sequence", "text": "t", "fen": "4k3/8/8/8/8/8/8/4K3 w - -",
         "line": [{"move": "e1e2", "alt": ["e1d2"]}, {"say": "hm"}, {"move": "e2e3", "alt": ["e2d3", "x"]},
                  {"move": "e8d8", "alt": ["e8e7"]}]},
        {"kind": "demo", "fen": "4k3/8/8/8/8/8/8/4K3 w - -", "line": [{"move": "e1e2", "alt": []}]}]})";
  // A source name other than the usual one shows that each line begins with the name passed in.
  const TRead read = Read(Course(lesson), "TUTORIAL_COURSE2");
  EXPECT_TRUE(read.Ok);
  EXPECT_TRUE(read.Course.Lessons.empty());
  // The lesson's own fault comes first, then the steps in order, and within a step the plies in
  // order.
  EXPECT_EQ(Joined(read.Errors),
            "TUTORIAL_COURSE2: lesson \"rules.castling\": \"orientation\" is white or black\n"
            "TUTORIAL_COURSE2: lesson \"rules.castling\", step 1, ply 2: missing \"move\"\n"
            "TUTORIAL_COURSE2: lesson \"rules.castling\", step 1, ply 3: \"alt\": \"x\" is not a move (from and to "
            "squares, e.g. e2e4 or e7e8q)\n"
            "TUTORIAL_COURSE2: lesson \"rules.castling\", step 1, ply 4: unknown key \"alt\"\n"
            "TUTORIAL_COURSE2: lesson \"rules.castling\", step 2, ply 1: unknown key \"alt\"\n");
}

TEST(CourseReader, ReadsEveryFieldOfAGoodLesson) {
  // The steps cover optional keys both given and left out, so that defaults are checked next to
  // values that were read. The percent sign in the feedback must come through as plain text.
  const std::string steps = std::string(R"(
    {"kind": "findMove", "text": "Find **it**", "fen": ")") +
                            FindMoveFEN + R"(",
     "accept": ["e7e8q", "e7e8r"], "acceptEngine": {"withinCp": 0},
     "wrongMoveFeedback": {"e7e8n": "Not a knight: 100% wrong.", "e1d1": "No"},
     "hints": [{"text": "Promote"}, {"overlays": [{"type": "arrow", "from": "e7", "to": "e8", "pulse": true}]}],
     "overlays": [{"type": "highlight", "squares": ["e7", "e8"], "style": "good"}, {"type": "box", "from": "a1",
                   "to": "b2"}, {"type": "label", "square": "c3", "text": "here"}, {"type": "badge", "square": "d4"}]},
    {"kind": "sequence", "text": "t", "fen": "4k3/8/8/8/8/8/8/4K3 b - - 7 30",
     "line": [{"move": "e8d8", "alt": ["e8e7", "e8f8"], "say": "go"}, {"move": "e1e2"}]},
    {"kind": "playOut", "text": "t", "fen": ")" +
                            FindMoveFEN + R"(", "goal": "winMaterial", "material": 3,
     "moveLimit": 10, "opponent": "gentle"},
    {"kind": "playOut", "text": "t", "fen": ")" +
                            FindMoveFEN + R"(", "goal": "reachSquare", "square": "e8"},
    {"kind": "quiz", "placement": "8/8/8/8/8/8/8/K7", "question": "Which?",
     "choices": [{"text": "a"}, {"text": "b", "correct": true, "explanation": "yes"}]},
    {"kind": "setup", "text": "t", "placement": "8/8/8/8/8/8/8/K7"},
    {"kind": "setup", "text": "t", "placement": "8/8/8/8/8/8/8/K7", "start": "8/8/8/8/8/8/8/7k"},
    {"kind": "selectSquares", "text": "t", "fen": ")" +
                            FindMoveFEN + R"(", "correct": ["a1", "h8"],
     "mode": "any"},
    {"kind": "explain", "text": "t"})";
  // Written out by hand because the Lesson helper has no place for the orientation and unverified
  // keys.
  const std::string lesson = R"({"id": "x", "title": "T", "objective": "O", "orientation": "black",
      "unverified": true, "steps": [)" +
                             steps + "]}";
  const TRead read = Read(Course(lesson));
  // Comparing the joined text shows the faults themselves when this fails, and stopping here
  // avoids indexing a lesson that was dropped.
  ASSERT_EQ(Joined(read.Errors), "");
  ASSERT_EQ(read.Course.Lessons.size(), 1u);
  const TLesson& l = read.Course.Lessons[0];
  EXPECT_EQ(l.Orientation, Black);
  EXPECT_TRUE(l.Unverified);
  // The checks below index steps 0 to 8 directly, so the count must hold first.
  ASSERT_EQ(l.Steps.size(), 9u);

  const TLessonStep& find = l.Steps[0];
  TBoard board{};
  int side = 0;
  // The expected board comes from a separate call to the FEN parser, so the test need not know how
  // a board is laid out.
  ASSERT_TRUE(ParseFEN(FindMoveFEN, board, side));
  EXPECT_EQ(find.Kind, skFindMove);
  EXPECT_TRUE(find.HasBoard);
  EXPECT_FALSE(find.FromPlacement);
  EXPECT_EQ(find.Board, board);
  ASSERT_EQ(find.Accept.size(), 2u);
  EXPECT_EQ(find.Accept[1].Promotion, Rook);
  // A move list and an engine rule may stand together in one step. Zero is a valid withinCp, while
  // mateIn starts at 1.
  EXPECT_EQ(find.EngineAccept, eaWithinCp);
  EXPECT_EQ(find.EngineValue, 0);
  ASSERT_EQ(find.Feedback.size(), 2u);
  EXPECT_EQ(find.Feedback[0].Text, "Not a knight: 100% wrong.");
  // Feedback keeps the order of the file: e7e8n comes first although e1d1 would sort before it.
  // Square d1 is number 3.
  EXPECT_EQ(find.Feedback[1].Move.ToSquare, 3);
  ASSERT_EQ(find.Hints.size(), 2u);
  // A hint may consist of overlays alone; the first hint has only text.
  EXPECT_TRUE(find.Hints[1].Overlays.at(0).Pulse);
  ASSERT_EQ(find.Overlays.size(), 4u);
  EXPECT_EQ(find.Overlays[0].Style, osGood);
  // A square's number is eight times its rank, counted from 0, plus its file: e7 is 6 * 8 + 4 = 52
  // and e8 is 7 * 8 + 4 = 60.
  EXPECT_EQ(find.Overlays[0].Squares, (std::vector<int>{52, 60}));
  // The box names no style, so this is its default. The badge below also names none and gets a
  // different default, osGood.
  EXPECT_EQ(find.Overlays[1].Style, osMotif);
  EXPECT_EQ(find.Overlays[1].ToSquare, 9);
  EXPECT_EQ(find.Overlays[2].Text, "here");
  // A single "square" is stored as a list of one: c3 is 2 * 8 + 2 = 18. The from square stays at
  // -1.
  EXPECT_EQ(find.Overlays[2].Squares, std::vector<int>{18});
  EXPECT_EQ(find.Overlays[2].FromSquare, -1);
  EXPECT_EQ(find.Overlays[3].Style, osGood);

  const TLessonStep& sequence = l.Steps[1];
  EXPECT_EQ(sequence.SideToMove, Black);
  // The board carries the FEN's halfmove clock, here the 7 in "7 30".
  EXPECT_EQ(sequence.Board[BoardHalfmove], 7);
  ASSERT_EQ(sequence.Line.size(), 2u);
  EXPECT_EQ(sequence.Line[0].Alternatives.size(), 2u);
  EXPECT_EQ(sequence.Line[0].Say, "go");

  EXPECT_EQ(l.Steps[2].Goal, pgWinMaterial);
  EXPECT_EQ(l.Steps[2].GoalMaterial, 3);
  // No square is -1, since 0 would mean a1. Unset material in the next step is 0.
  EXPECT_EQ(l.Steps[2].GoalSquare, -1);
  EXPECT_EQ(l.Steps[2].MoveLimit, 10);
  EXPECT_EQ(l.Steps[2].Opponent, opGentle);
  EXPECT_EQ(l.Steps[3].GoalSquare, 60);
  EXPECT_EQ(l.Steps[3].GoalMaterial, 0);

  const TLessonStep& quiz = l.Steps[4];
  EXPECT_TRUE(quiz.FromPlacement);
  // A placement does not say who moves, so White is assumed.
  EXPECT_EQ(quiz.SideToMove, White);
  EXPECT_EQ(quiz.Choices.size(), 2u);
  EXPECT_TRUE(quiz.Choices[1].Correct);
  EXPECT_EQ(quiz.Choices[1].Explanation, "yes");

  // A setup step without "start" begins from what an empty placement parses to, so that is built
  // here for comparison.
  TBoard empty{};
  ASSERT_TRUE(ParsePlacement("8/8/8/8/8/8/8/8", empty));
  EXPECT_EQ(l.Steps[5].StartBoard, empty);
  // The "7k" on the first rank puts the king on h1, square 7, and black pieces are stored as
  // negative numbers.
  EXPECT_EQ(l.Steps[6].StartBoard[7], -King);
  EXPECT_EQ(l.Steps[7].SelectMode, smAny);
  // The corners a1 and h8 show both ends of the numbering, 0 and 63.
  EXPECT_EQ(l.Steps[7].CorrectSquares, (std::vector<int>{0, 63}));
  EXPECT_EQ(l.Steps[4].StartBoard, TBoard{});

  const TLessonStep& explain = l.Steps[8];
  // An explain step may have no board at all; its board, side and goal square must then keep their
  // defaults.
  EXPECT_FALSE(explain.HasBoard);
  EXPECT_EQ(explain.Board, TBoard{});
  EXPECT_EQ(explain.SideToMove, White);
  EXPECT_EQ(explain.GoalSquare, -1);
}

TEST(CourseReader, DropsOnlyFaultyLessons) {
  // One bad kind among the planned ones is enough to drop the lesson; kinds are case-sensitive.
  const std::string planned = R"({"id": "p", "title": "P", "objective": "O", "planned": ["quiz", "Quiz"]})";
  const std::string both = R"({"id": "b", "title": "B", "objective": "O", "planned": ["quiz"],
                               "steps": [{"kind": "explain", "text": "t"}]})";
  const std::string neither = R"({"id": "n", "title": "N", "objective": "O"})";
  const std::string planOnly = R"({"id": "q", "title": "Q", "objective": "O", "planned": ["quiz", "collect"]})";
  // Of these eight entries five are dropped: p, b, n, the second a and the number 5. That leaves
  // a, q and A, in file order. Within a course, ids differing only in case are different lessons.
  const TRead read = Read(Course(Lesson("a", Explain) + "," + planned + "," + both + "," + neither + "," +
                                 Lesson("a", Explain) + "," + planOnly + ", 5, " + Lesson("A", Explain)));
  EXPECT_TRUE(read.Ok);
  EXPECT_EQ(Joined(read.Errors),
            "T: lesson \"p\": \"planned\": \"Quiz\" is not a step kind\n"
            "T: lesson \"b\": give \"steps\", or \"planned\" for a lesson not written yet - one of the two\n"
            "T: lesson \"n\": give \"steps\", or \"planned\" for a lesson not written yet - one of the two\n"
            "T: lesson \"a\": lesson id used twice\n"
            "T: a lesson must be an object\n");
  ASSERT_EQ(read.Course.Lessons.size(), 3u);
  EXPECT_EQ(read.Course.Lessons[0].Id, "a");
  // A lesson that is only planned is kept with its list of kinds and without steps.
  EXPECT_EQ(read.Course.Lessons[1].Planned, (std::vector<TStepKind>{skQuiz, skCollect}));
  EXPECT_TRUE(read.Course.Lessons[1].Steps.empty());
  EXPECT_EQ(read.Course.Lessons[2].Id, "A");

  // Losing its only lesson does not make the course unreadable.
  const TRead none = Read(Course(Lesson("x", R"({"kind": "explain"})")));
  EXPECT_TRUE(none.Ok);
  EXPECT_TRUE(none.Course.Lessons.empty());
}

TEST(CourseReader, CourseHeader) {
  // A missing id or a title that is not a string ends the read: those rows have an empty lesson
  // list too, yet it is not reported. An unknown key or missing lessons is reported while the
  // course still reads. An id of blanks is reported and the course kept. The first row shows that
  // a leading UTF-8 byte order mark is skipped.
  const struct {
    std::string json;
    bool ok;
    const char* errors;
  } cases[] = {
      {"\xEF\xBB\xBF" + Course(Lesson("a", Explain)), true, ""},
      {R"({"id": "  ", "title": "C", "lessons": [)" + Lesson("a", Explain) + "]}", true, "T: \"id\" is empty\n"},
      {R"({"id": "", "title": "C", "lessons": []})", false, "T: \"id\" is empty\n"},
      {R"({"title": "C", "lessons": []})", false, "T: missing \"id\"\n"},
      {R"({"id": "c", "title": 3, "lessons": []})", false, "T: \"title\" must be a string\n"},
      {R"({"id": "c", "title": "C", "lessons": [], "extra": 1})", true,
       "T: unknown key \"extra\"\nT: \"lessons\" is empty\n"},
      {R"({"id": "c", "title": "C"})", true, "T: missing \"lessons\"\n"},
      {"[1, 2]", false, "T: a course file is one JSON object\n"},
  };
  for (const auto& c : cases) {
    const TRead read = Read(c.json);
    EXPECT_EQ(read.Ok, c.ok) << c.json;
    EXPECT_EQ(Joined(read.Errors), c.errors) << c.json;
  }
  const TRead broken = Read(R"({"id": "c",})");
  EXPECT_FALSE(broken.Ok);
  // Broken JSON gives one line and no further faults. The count is checked first because the lines
  // below index it.
  ASSERT_EQ(broken.Errors.size(), 1u);
  // Only the beginning is fixed, since the rest is the parser's own wording. The next check makes
  // sure that some wording follows.
  EXPECT_EQ(broken.Errors[0].rfind("T: not valid JSON: ", 0), 0u) << broken.Errors[0];
  EXPECT_GT(broken.Errors[0].size(), std::string("T: not valid JSON: ").size());
}

TEST(LoadAllCourses, ReadsEveryResourceInOrderAndReportsIdsSharedAcrossCourses) {
  // The transparent comparison lets find take a string_view without building a string. Course 2 is
  // broken and course 4 begins with a byte order mark. Some course names are left out, and exactly
  // three errors are expected below, so a resource the lookup does not find is passed over without
  // a message.
  const std::map<std::string, std::string, std::less<>> resources = {
      {"TUTORIAL_COURSE1", Course(Lesson("shared.id", Explain) + "," + Lesson("one", Explain), "course1")},
      {"TUTORIAL_COURSE2", "not json"},
      {"TUTORIAL_COURSE4", "\xEF\xBB\xBF" + Course(Lesson("Shared.ID", Explain), "course4")},
      {"TUTORIAL_GRADUATION", Course(Lesson("ONE", Explain), "graduation")},
  };
  const TResourceLookup lookup = [&](std::string_view name) -> std::optional<std::string_view> {
    const auto found = resources.find(name);
    if (found == resources.end()) return std::nullopt;
    // The view points into the map's own string, which stays unchanged until loading is done.
    return found->second;
  };
  std::vector<std::string> errors;
  const std::vector<TCourse> courses = LoadAllCourses(lookup, errors);
  // Course 2 is left out and the others close up, so course4 sits at index 1.
  ASSERT_EQ(courses.size(), 3u);
  EXPECT_EQ(courses[0].Id, "course1");
  EXPECT_EQ(courses[1].Id, "course4");
  // An id shared with another course is only reported; the lesson stays.
  EXPECT_EQ(courses[1].Lessons.size(), 1u);
  EXPECT_EQ(courses[2].Id, "graduation");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].rfind("TUTORIAL_COURSE2: not valid JSON: ", 0), 0u);
  // Across courses the comparison ignores case: "Shared.ID" clashes with "shared.id" from course
  // 1. The later course gets the message.
  EXPECT_EQ(errors[1], "TUTORIAL_COURSE4: lesson \"Shared.ID\": id also used in another course");
  EXPECT_EQ(errors[2], "TUTORIAL_GRADUATION: lesson \"ONE\": id also used in another course");
}

// This runs over the real course texts, so a slip in any embedded lesson fails here with the
// reader's own message.
TEST(LoadAllCourses, TheEmbeddedCoursesReadWithoutFault) {
  std::vector<std::string> errors;
  const std::vector<TCourse> courses = LoadAllCourses(EmbeddedCourseResource, errors);
  EXPECT_EQ(Joined(errors), "");
  std::vector<std::string> ids;
  for (const TCourse& course : courses) {
    ids.push_back(course.Id);
    EXPECT_FALSE(course.Lessons.empty()) << course.Id;
  }
  // The order matters as well as the set: it is the order in which the loader returns the courses.
  EXPECT_EQ(ids,
            (std::vector<std::string>{"course1", "course2", "course3", "course4", "course5", "course6", "graduation"}));
  // The lookup must find nothing under this name.
  EXPECT_FALSE(EmbeddedCourseResource("TUTORIAL_SAMPLES"));
}
