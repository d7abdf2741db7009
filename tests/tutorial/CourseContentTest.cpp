/*
 * Holds the embedded courses against an outline kept here and against the content lint, then tries
 * the lint itself on small courses broken on purpose. The outline serves two tests: one compares
 * it with the loaded courses, the other adds it up and compares the sums with totals typed
 * separately, so a slip in the table shows too. Faults are gathered as text and compared as one
 * string, which lets a failing run print them together. The tests share no state, and those that
 * need the courses load them anew.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CourseLint.h"
#include "U_FEN.h"
#include "U_TutorialLoader.h"

namespace {

// Lessons must stand in course order, since LintOutline compares them by position. Adding or
// dropping a step in a course means changing its counts here and the totals in
// OutlineCoversEveryCourse.
std::vector<TExpectedCourse> Outline() {
  // ParseKindCounts throws on a word that is no step kind, so a misspelt row fails the calling
  // test instead of counting as zero.
  auto lesson = [](const char* id, const char* title, const char* kinds) {
    return TExpectedLesson{id, title, ParseKindCounts(kinds)};
  };
  // Five lessons share this mix of 4 steps, which gives the 20 steps expected of the third course
  // below.
  const char* etiquette = "2 explain, 2 quiz";
  return {
      {"TUTORIAL_COURSE1",
       "course1",
       "The board and the pieces",
       {lesson("board.squares", "Meet the board", "3 explain, 2 selectSquares, 1 quiz"),
        lesson("board.setup", "Setting up", "2 explain, 2 setup, 1 quiz"),
        lesson("pieces.rook", "The rook", "1 explain, 1 selectSquares, 2 collect"),
        lesson("pieces.bishop", "The bishop", "2 explain, 2 collect, 1 quiz"),
        lesson("pieces.queen", "The queen", "1 explain, 2 collect, 1 quiz"),
        lesson("pieces.king", "The king", "2 explain, 1 selectSquares, 1 collect, 1 quiz"),
        lesson("pieces.knight", "The knight", "1 explain, 1 selectSquares, 2 collect"),
        lesson("pieces.pawn", "The pawn", "2 explain, 1 collect, 1 findMove, 1 quiz"),
        lesson("pieces.value", "Capturing and piece values", "1 explain, 1 findMove, 2 quiz")}},
      {"TUTORIAL_COURSE2",
       "course2",
       "The rules of the game",
       {lesson("rules.check", "Check, and how to get out", "2 explain, 3 findMove"),
        lesson("rules.checkmate", "Checkmate", "1 explain, 1 quiz, 3 findMove"),
        lesson("rules.stalemate", "Stalemate", "1 explain, 2 quiz, 1 findMove"),
        lesson("rules.castling", "Castling", "1 demo, 1 explain, 2 findMove, 1 quiz"),
        lesson("rules.enpassant", "En passant", "1 demo, 1 explain, 2 findMove, 1 quiz"),
        lesson("rules.promotion", "Promotion", "1 explain, 2 findMove, 1 quiz"),
        lesson("rules.draws", "Draws", "2 explain, 3 quiz"),
        lesson("rules.gameend", "How games end", "2 explain, 2 quiz"),
        lesson("rules.notation", "Reading and writing moves", "2 explain, 2 findMove, 1 quiz")}},
      {"TUTORIAL_COURSE3",
       "course3",
       "Etiquette and playing over the board",
       {lesson("etiquette.game", "Before and after the game", etiquette),
        lesson("etiquette.touchmove", "Touch-move", etiquette), lesson("etiquette.clock", "The chess clock", etiquette),
        lesson("etiquette.quiet", "Quiet, please", etiquette),
        lesson("etiquette.resign", "Resigning, and playing online", etiquette)}},
      {"TUTORIAL_COURSE4",
       "course4",
       "Fundamentals",
       {lesson("fund.hanging", "Don't give pieces away", "1 explain, 1 findMove, 2 quiz"),
        lesson("fund.routine", "The routine before every move", "1 explain, 2 findMove, 1 quiz"),
        lesson("fund.opening", "Opening principles", "2 explain, 2 findMove, 1 quiz"),
        lesson("fund.scholars", "Beware of early attacks", "1 demo, 1 findMove, 2 quiz"),
        lesson("fund.backrank", "Basic mates I: the back rank and the ladder", "2 explain, 1 findMove, 1 playOut"),
        lesson("fund.queenmate", "Basic mates II: king and queen", "2 explain, 1 playOut, 1 quiz"),
        lesson("fund.rookmate", "Basic mates III: king and rook", "2 explain, 1 playOut, 1 quiz"),
        lesson("fund.pawnending", "King and pawn endings", "2 explain, 2 playOut"),
        lesson("fund.trade", "When you are ahead, trade", "1 explain, 1 findMove, 1 quiz")}},
      {"TUTORIAL_COURSE5",
       "course5",
       "Tactics",
       {lesson("tactics.fork", "The fork", "1 explain, 1 sequence, 2 findMove"),
        lesson("tactics.pin", "The pin", "1 explain, 2 findMove, 1 quiz"),
        lesson("tactics.skewer", "The skewer", "1 explain, 1 sequence, 1 findMove, 1 quiz"),
        lesson("tactics.discovered", "Discovered attack", "1 explain, 1 findMove, 2 quiz"),
        lesson("tactics.removing", "Removing the defender", "1 explain, 1 findMove, 1 quiz"),
        lesson("tactics.backrank", "The back rank", "1 explain, 2 findMove, 1 quiz"),
        lesson("tactics.review", "Mixed review", "1 explain, 5 findMove")}},
      {"TUTORIAL_COURSE6",
       "course6",
       "First strategy",
       {lesson("strat.worstpiece", "Improve your worst piece", "1 explain, 1 findMove, 1 quiz"),
        lesson("strat.rooks", "Rooks need open files", "1 explain, 2 findMove, 1 quiz"),
        lesson("strat.pawns", "Pawn structure", "1 explain, 1 findMove, 2 quiz"),
        lesson("strat.king", "The king: hide, then fight", "2 explain, 1 findMove, 1 quiz"),
        lesson("strat.plan", "Making a simple plan", "2 explain, 2 quiz")}},
      {"TUTORIAL_GRADUATION",
       "graduation",
       "Your first game",
       {lesson("grad.ready", "Before you play", "1 explain, 2 quiz"),
        lesson("grad.game", "Play a full game", "1 explain, 1 playOut")}},
  };
}

// Works on its own copy of the text. The lambda takes unsigned char because std::tolower is
// undefined for the negative values a plain char can hold outside ASCII.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Three passes fill one list of faults: ids, outline, content. Load errors fail the test without
// ending it, so the courses that did load are still checked.
TEST(CourseContent, EmbeddedCoursesPassTheLint) {
  std::vector<std::string> errors;
  const std::vector<TCourse> courses = LoadAllCourses(EmbeddedCourseResource, errors);
  EXPECT_EQ(Joined(errors), "");
  std::vector<std::string> faults;
  std::set<std::string> ids;
  for (size_t i = 0; i < courses.size(); ++i) {
    for (const TLesson& lesson : courses[i].Lessons) {
      // The set spans the courses, so an id may not return in another one. Keys are lowercased:
      // "Board.Setup" after "board.setup" is a repeat.
      if (!ids.insert(Lower(lesson.Id)).second) faults.push_back("lesson id \"" + lesson.Id + "\" used twice");
    }
  }
  for (const TExpectedCourse& expected : Outline()) {
    // Looking up by id rather than by index means that a course that did not load gives one fault
    // and does not shift the others.
    const auto found =
        std::find_if(courses.begin(), courses.end(), [&](const TCourse& course) { return course.Id == expected.Id; });
    if (found == courses.end()) {
      faults.push_back(expected.Resource + ": not loaded");
      continue;
    }
    for (const std::string& fault : LintOutline(expected, *found)) faults.push_back(fault);
  }
  for (size_t i = 0; i < courses.size(); ++i) {
    for (const std::string& fault : LintContent(CourseResourceNames[i], courses[i])) faults.push_back(fault);
  }
  EXPECT_EQ(Joined(faults), "");
}

// Guards the table itself. The same steps are summed by course and by kind, and both lists come to
// 193; a count put under the wrong kind leaves the first list as it was but changes the second.
TEST(CourseContent, OutlineCoversEveryCourse) {
  const std::vector<TExpectedCourse> outline = Outline();
  std::vector<size_t> lessons;
  std::vector<int> steps;
  TKindCounts kinds{};
  for (const TExpectedCourse& course : outline) {
    lessons.push_back(course.Lessons.size());
    int total = 0;
    for (const TExpectedLesson& lesson : course.Lessons) {
      for (size_t kind = 0; kind < kinds.size(); ++kind) {
        kinds[kind] += lesson.Kinds[kind];
        total += lesson.Kinds[kind];
      }
    }
    steps.push_back(total);
  }
  EXPECT_EQ(lessons, (std::vector<size_t>{9, 9, 5, 9, 7, 5, 2}));
  EXPECT_EQ(steps, (std::vector<int>{42, 42, 20, 36, 29, 19, 5}));
  // explain, demo, selectSquares, collect, setup, findMove, sequence, playOut, quiz
  EXPECT_EQ(kinds, (TKindCounts{67, 3, 5, 10, 2, 44, 2, 6, 54}));
}

// Returns a pointer into the caller's vector, which must outlive it unchanged, or null when no
// lesson has the id. Unlike the check for repeats above, the match depends on case.
const TLesson* FindLesson(const std::vector<TCourse>& courses, const std::string& id) {
  for (const TCourse& course : courses) {
    for (const TLesson& lesson : course.Lessons) {
      if (lesson.Id == id) return &lesson;
    }
  }
  return nullptr;
}

// Gives a pointer into the lesson, or null when it has no such step. The end iterator is ruled out
// first, as dereferencing it is undefined.
const TLessonStep* FirstStep(const TLesson& lesson, TStepKind kind) {
  const auto found = std::find_if(lesson.Steps.begin(), lesson.Steps.end(),
                                  [&](const TLessonStep& step) { return step.Kind == kind; });
  return found == lesson.Steps.end() ? nullptr : &*found;
}

// ASSERT_NE leaves the test on a null pointer, where EXPECT_NE would go on and dereference it. A
// course that did not load shows here as a missing lesson.
TEST(CourseContent, TheLearnerPlaysBlackAgainstEarlyAttacksAndAFullGameAgainstTheAdaptiveEngine) {
  std::vector<std::string> errors;
  const std::vector<TCourse> courses = LoadAllCourses(EmbeddedCourseResource, errors);
  const TLesson* scholars = FindLesson(courses, "fund.scholars");
  ASSERT_NE(scholars, nullptr);
  // Orientation and side to move are both pinned to Black: the lint only demands that they agree,
  // so a lesson turned to White throughout would pass there.
  EXPECT_EQ(scholars->Orientation, Black);
  const TLessonStep* defend = FirstStep(*scholars, skFindMove);
  ASSERT_NE(defend, nullptr);
  EXPECT_EQ(defend->SideToMove, Black);

  const TLesson* game = FindLesson(courses, "grad.game");
  ASSERT_NE(game, nullptr);
  const TLessonStep* playOut = FirstStep(*game, skPlayOut);
  ASSERT_NE(playOut, nullptr);
  EXPECT_EQ(playOut->Goal, pgFullGame);
  EXPECT_EQ(playOut->Opponent, opAdaptive);
  TBoard initial{};
  int side = Black;
  // The comparison below covers more than the 64 squares, as castling rights and the en-passant
  // square are cells of the same TBoard.
  ASSERT_TRUE(ParseFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", initial, side));
  EXPECT_EQ(playOut->Board, initial);
  EXPECT_EQ(playOut->SideToMove, White);
}

// Wraps the JSON of one step in a minimal course, so that a fault in it is placed at lesson "l",
// step 1, as the tests below expect.
std::string OneStep(const std::string& step) {
  return R"({"id": "c", "title": "C", "lessons": [{"id": "l", "title": "L", "objective": "O", "steps": [)" + step +
         "]}]}";
}

// A JSON member without braces, to be spliced into a step. One hint meets the rule of 1 to 3 for
// interactive steps.
constexpr const char* Hint = R"("hints": [{"text": "Look."}])";

// Fault holds the messages without their place, one per line and in the order the lint reports
// them. An empty Fault means that the step must pass.
struct TFixture {
  const char* Name;
  std::string Step;
  std::string Fault;
};

// A step must yield its listed faults and no others. Rook h1 to h8 checks the king on e8 but
// leaves it e7, hence both mate faults. After 1. e4 e5 a queen on h5 attacks e5, f7 and h7, so the
// claim of "only" e5 is wrong, while a bishop on c4 attacks f7 alone and its text passes.
TEST(CourseContent, BrokenStepsAreNamedWithTheirFault) {
  const std::string fm = std::string(R"({"kind": "findMove", "text": "t", )") + Hint + ", ";
  // e1d1 is a legal king move in the positions this is joined to, so it adds a fault only where
  // the fixture also accepts e1d1.
  const std::string feedback = R"("wrongMoveFeedback": {"e1d1": "No."})";
  // In the line a1a7 e8d8 a7a8, the alternative a1a8 checks along the eighth rank, so e8d8 would
  // leave the king in check at ply 2. The alternative a1a2 allows e8d8, but then no rook stands on
  // a7 for ply 3. The en-passant step with the black pawn on e5 is the one that must pass.
  const std::vector<TFixture> fixtures = {
      {"illegal accept", fm + R"("fen": "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "accept": ["h1a8"], )" + feedback + "}",
       "accept move h1a8 is not legal"},
      {"illegal feedback", fm + R"("fen": "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "accept": ["h1h8"],
           "wrongMoveFeedback": {"e1e3": "No."}})",
       "feedback move e1e3 is not legal"},
      {"accepted feedback", fm + R"("fen": "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "accept": ["e1d1"], )" + feedback + "}",
       "feedback move e1d1 is accepted"},
      {"no feedback", fm + R"("fen": "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "accept": ["h1h8"]})",
       "a findMove step needs feedback for a likely wrong try"},
      {"mate in 1 that does not mate",
       fm + R"("fen": "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "accept": ["h1h8"],
           "acceptEngine": {"mateIn": 1}, )" +
           feedback + "}",
       "mate in 1 asked, but no move mates\nan accept move of a mate in 1 does not mate"},
      {"attack claims that do not hold",
       fm + R"("fen": "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "accept": ["g1f3"],
           "wrongMoveFeedback": {"f1b5": "On {sq:b5} it hits nothing.", "d1h5": "It only attacks the pawn on {sq:e5}.",
                                 "f1c4": "It only attacks the pawn on {sq:f7}.", "a2a3": "It attacks nothing."}})",
       "the text for f1b5 says what the piece attacks, but it attacks d7\n"
       "the text for d1h5 says what the piece attacks, but it attacks e5 f7 h7"},
      {"side not to move in check", fm + R"("fen": "4k3/8/8/8/8/8/8/4RK2 w - - 0 1", "accept": ["f1g2"],
           "wrongMoveFeedback": {"f1g1": "No."}})",
       "the side not to move is in check"},
      {"black to move on a white board", fm + R"("fen": "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "accept": ["e8d8"],
           "wrongMoveFeedback": {"e8e7": "No."}})",
       "the side to move is not the side the board is shown from"},
      {"pawn on the last rank", R"({"kind": "explain", "text": "t", "placement": "P7/8/8/8/8/8/8/8"})",
       "a pawn stands on a8"},
      {"castling without the rook", R"({"kind": "explain", "text": "t", "fen": "4k3/8/8/8/8/8/8/4K3 w K - 0 1"})",
       "a castling right without king and rook at home (e1, h1)"},
      {"en passant without the pawn", R"({"kind": "explain", "text": "t", "fen": "4k3/8/8/8/8/8/8/4K3 w - e6 0 1"})",
       "en-passant square e6 is not behind a pawn that just moved two"},
      {"en passant behind a pawn", R"({"kind": "explain", "text": "t", "fen": "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1"})",
       ""},
      {"illegal demo ply", R"({"kind": "demo", "fen": "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
           "line": [{"move": "e1e2"}, {"move": "e8e7"}, {"move": "e2e4"}]})",
       "ply 3 e2e4 is not legal"},
      {"alt that breaks the rest of the line", R"({"kind": "sequence", "text": "t", )" + std::string(Hint) + R"(,
           "fen": "4k3/8/8/8/8/8/8/R3K3 w - - 0 1",
           "line": [{"move": "a1a7", "alt": ["a1a8", "a1a2"]}, {"move": "e8d8"}, {"move": "a7a8"}]})",
       "after alt a1a8 at ply 1, ply 2 e8d8 is not legal\nafter alt a1a2 at ply 1, ply 3 a7a8 is not legal"},
      {"illegal alt", R"({"kind": "sequence", "text": "t", )" + std::string(Hint) + R"(,
           "fen": "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "line": [{"move": "a1a7", "alt": ["a1b2"]}]})",
       "alt a1b2 at ply 1 is not legal"},
      {"square to reach already held", R"({"kind": "playOut", "text": "t", )" + std::string(Hint) + R"(,
           "fen": "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "goal": "reachSquare", "square": "e2"})",
       "the square to reach, e2, already holds a piece of the learner"},
      {"play-out that starts mated", R"({"kind": "playOut", "text": "t", )" + std::string(Hint) + R"(,
           "fen": "6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "goal": "checkmate"})",
       "the game is already over at the start"},
      {"promote without a pawn", R"({"kind": "playOut", "text": "t", )" + std::string(Hint) + R"(,
           "fen": "4k3/8/8/8/8/8/8/4K2R w - - 0 1", "goal": "promote"})",
       "a promote goal needs a pawn of the learner"},
      {"par below the tour",
       R"({"kind": "collect", "text": "t", "placement": "8/8/8/8/8/8/8/R7",
           "targets": ["h8"], "par": 1, )" +
           std::string(Hint) + "}",
       "par 1 is below the shortest tour of 2"},
      {"unreachable star",
       R"({"kind": "collect", "text": "t", "placement": "8/8/8/8/8/8/1r6/R7",
           "targets": ["a2"], "par": 1, )" +
           std::string(Hint) + "}",
       "the stars cannot all be reached"},
      {"two White pieces",
       R"({"kind": "collect", "text": "t", "placement": "8/8/8/8/8/8/8/R6R",
           "targets": ["a8"], "par": 1, )" +
           std::string(Hint) + "}",
       "a collect step needs exactly one White piece, not 2"},
      {"start not part of the target",
       R"({"kind": "setup", "text": "t", "placement": "8/8/8/8/8/8/8/R3K3",
           "start": "8/8/8/8/8/8/8/4K2R", )" +
           std::string(Hint) + "}",
       "\"start\" has a piece on h1 that the target has not"},
      {"start already the target",
       R"({"kind": "setup", "text": "t", "placement": "8/8/8/8/8/8/8/R3K3",
           "start": "8/8/8/8/8/8/8/R3K3", )" +
           std::string(Hint) + "}",
       "\"start\" is already the target"},
      {"markup in a choice", R"({"kind": "quiz", "question": "Q?", )" + std::string(Hint) + R"(,
           "choices": [{"text": "**Yes**", "correct": true}, {"text": "No"}]})",
       "choice \"**Yes**\" carries markup"},
      {"no hints",
       R"({"kind": "quiz", "question": "Q?", "choices": [{"text": "Yes", "correct": true}, {"text": "No"}]})",
       "an interactive step needs 1 to 3 hints"},
      {"text too long", R"({"kind": "explain", "text": ")" + std::string(501, 'x') + "\"}",
       "the text runs to 501 characters (at most 500)"},
  };
  for (const TFixture& fixture : fixtures) {
    std::vector<std::string> errors;
    TCourse course;
    // The parser has to take each step without complaint, so that what is reported afterwards
    // comes from the lint and not from loading.
    ASSERT_TRUE(ParseCourseText(OneStep(fixture.Step), "R", errors, course)) << fixture.Name;
    ASSERT_EQ(Joined(errors), "") << fixture.Name;
    // Each line of Fault gets the place in front and a newline behind, the form Joined gives. With
    // an empty Fault getline reads nothing, and expected stays empty.
    std::string expected;
    std::istringstream lines(fixture.Fault);
    for (std::string line; std::getline(lines, line);) expected += "R: lesson \"l\", step 1: " + line + "\n";
    EXPECT_EQ(Joined(LintContent("R", course)), expected) << fixture.Name;
  }
}

// The course has id "c", title "C" and one lesson with 1 explain step; each outline departs from
// that in chosen points only.
TEST(CourseContent, OutlineFaultsNameTheLesson) {
  std::vector<std::string> errors;
  TCourse course;
  ASSERT_TRUE(ParseCourseText(OneStep(R"({"kind": "explain", "text": "t"})"), "R", errors, course));
  const TExpectedCourse expected{"R", "c", "C", {{"l", "L", ParseKindCounts("2 explain")}}};
  EXPECT_EQ(Joined(LintOutline(expected, course)), "R: lesson \"l\": steps 1 explain, not 2 explain\n");
  // The counts fit here, but id and title differ. The place still names "l", the lesson found, not
  // the wanted "m".
  const TExpectedCourse renamed{"R", "c", "C", {{"m", "M", ParseKindCounts("1 explain")}}};
  EXPECT_EQ(Joined(LintOutline(renamed, course)),
            "R: lesson \"l\": lesson 1 must be \"m\"\nR: lesson \"l\": title must be \"M\"\n");
}

}  // namespace
