// The outside referee of the course files: Debian's stockfish, searching a
// fixed number of nodes, judges every step that shows a real position. Accepted answers
// must be best or close to it, moves a coach text calls wrong must be worse,
// and every mate, win, draw and only-move claim of the texts must hold. Each
// fault is one line naming the course, the lesson and the step, with the
// engine's line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CourseLint.h"
#include "EngineProcess.h"
#include "U_CoordinateText.h"
#include "U_FEN.h"
#include "U_LocalGameRules.h"
#include "U_TutorialLoader.h"

namespace {

// Talks UCI to a Stockfish process and compares its scores with what the moves and words of a
// course step promise. TCourseReferee::Run walks lessons and steps, sets the fault prefix and
// hands each step to the check for its kind. The checks get scores from TStockfish::Search,
// directly or by way of Judge, and read claims out of the texts with regular expressions. Search
// gives centipawns for the side to move, with mates folded into the same integer scale. One test
// runs this over the embedded courses, the other over small faulty steps with listed faults.
constexpr const char* StockfishPath = "/usr/games/stockfish";
// Node budgets and one thread: the verdicts never depend on the machine's
// speed. The best line gets BestNodes, a search over chosen moves
// MoveNodes for each of them.
constexpr int64_t BestNodes = 250000;
constexpr int64_t MoveNodes = 120000;
// Mates share the centipawn scale: mate in 3 is 30000 - 3 = 29997, being mated in 3 is -29997. A
// quicker mate thus scores higher and a later defeat scores better, so plain comparisons order
// mates correctly.
constexpr int MateScore = 30000;
// An accepted answer may trail the engine's best by this much.
constexpr int WithinCp = 50;
// A move a coach text calls wrong trails the best accepted answer by more.
constexpr int WrongMarginCp = 30;
// A claimed win gains this much over the material now on the board.
constexpr int WinGainCp = 150;
// A position the engine counts as won, and one it counts as drawn.
constexpr int WonCp = 300;
// Draw claims use it on both sides of zero, so 51 and -51 both refute a draw. A hold goal uses
// only the lower side, since standing better than a draw still holds.
constexpr int DrawnCp = 50;

// The band above 29000 is reserved for mates, which leaves room for lengths up to 999 moves.
bool IsMate(int score) { return std::abs(score) > MateScore - 1000; }
// Meaningful only when IsMate holds: a plain 35 cp would come out as a length of 29965.
int MateLength(int score) { return MateScore - std::abs(score); }

std::string ScoreText(int score) {
  if (!IsMate(score)) return std::to_string(score) + " cp";
  return std::string(score > 0 ? "mate in " : "mated in ") + std::to_string(MateLength(score));
}

// Gives the coordinate form UCI uses, which is also the key of TJudged::Keyed. A promotion number
// of 2 to 5 picks n, b, r or q: 5 reads index 4 of the string, 'q'. The leading blank fills the
// slot of number 1.
std::string Name(const TCoordMove& move) {
  std::string text = SquareToText(move.FromSquare) + SquareToText(move.ToSquare);
  if (move.Promotion != 0) text += " nbrq"[move.Promotion - 1];
  return text;
}

// One line of a search: its first move, the score for the side to move, and
// the moves of the line as the engine gave them.
struct TEngineLine {
  std::string Move;
  int Score = 0;
  // Begins with Move itself, so a fault line can show it without joining the two.
  std::string Moves;
};

// Holds one engine process that serves many searches in turn. Each search reads up to its bestmove
// line, so nothing of it is left to be mistaken for the answer to the next.
class TStockfish {
 public:
  // The options follow uciok because the engine ends its own option list with that line. One
  // thread matters for repeatable verdicts: with several, the same node budget can give different
  // scores from run to run.
  TStockfish() : FProcess(StockfishPath, {}) {
    FProcess.SendLine("uci");
    FProcess.WaitForLine("uciok");
    FProcess.SendLine("setoption name Threads value 1");
    FProcess.SendLine("setoption name Hash value 16");
  }

  // The lines of a search from a fresh hash, best first: one per move of
  // Moves (the best line of the whole position when Moves is empty), or only
  // the best of them when OneLine. Empty when the side to move has no move or
  // the engine stopped answering.
  std::vector<TEngineLine> Search(const std::string& fen, const std::vector<std::string>& moves, bool oneLine = false) {
    // MultiPV must equal the number of moves to get a score for each of them; with fewer lines the
    // weaker moves would be missing from the result.
    const size_t lines = oneLine ? 1 : std::max<size_t>(moves.size(), 1);
    FProcess.SendLine("setoption name MultiPV value " + std::to_string(lines));
    // Clears what earlier searches left in the hash, so a verdict doesn't depend on which steps
    // were judged before.
    FProcess.SendLine("ucinewgame");
    FProcess.SendLine("position fen " + fen);
    // The budget follows the number of lines, not of moves: three moves with a line each get
    // 360000 nodes, while a single chosen move, or many moves with oneLine, gets the full 250000.
    std::string go = "go nodes " + std::to_string(lines == 1 ? BestNodes : MoveNodes * static_cast<int64_t>(lines));
    // This goes last in the command, because the words after searchmoves are read as moves.
    if (!moves.empty()) go += " searchmoves";
    for (const std::string& move : moves) go += " " + move;
    FProcess.SendLine(go);
    // Keyed by the multipv number, so walking the map yields the lines best first. Deeper reports
    // overwrite shallower ones under the same number, and the last exact one stays.
    std::map<int, TEngineLine> found;
    // An empty optional means no more output, which ends the loop as bestmove does; without that
    // exit a dead engine would hang the test.
    while (std::optional<std::string> line = FProcess.ReadLine()) {
      if (line->starts_with("bestmove")) break;
      if (line->starts_with("info")) ReadInfo(*line, found);
    }
    std::vector<TEngineLine> result;
    for (const auto& [index, line] : found) result.push_back(line);
    return result;
  }

 private:
  // Picks the wanted fields out of an info line by their keywords and passes over other words, so
  // the order of the fields before pv doesn't matter. The index starts at 1 for lines that carry
  // no multipv field.
  static void ReadInfo(const std::string& text, std::map<int, TEngineLine>& found) {
    std::istringstream in(text);
    std::string word;
    int index = 1;
    std::optional<int> score;
    bool bound = false;
    TEngineLine line;
    while (in >> word) {
      if (word == "multipv") {
        in >> index;
      } else if (word == "score") {
        std::string kind;
        int value = 0;
        in >> kind >> value;
        if (kind == "cp") score = value;
        // UCI gives a negative count when the side to move gets mated: "mate -2" becomes -30000 +
        // 2 = -29998. A count of 0 sets no score, so that line is dropped below.
        if (kind == "mate" && value != 0) score = value > 0 ? MateScore - value : -MateScore - value;
      } else if (word == "lowerbound" || word == "upperbound") {
        // A bound only says the score lies above or below the number, so the whole line is
        // discarded and the previous exact one remains.
        bound = true;
      } else if (word == "pv") {
        in >> line.Move;
        // The moves run to the end of the line, so the inner loop takes all remaining words and
        // the outer loop then ends too.
        line.Moves = line.Move;
        while (in >> word) line.Moves += " " + word;
      }
    }
    // Progress lines such as those with currmove carry no score or no moves; storing them would
    // overwrite a real result with an empty one.
    if (!score || bound || line.Move.empty()) return;
    line.Score = *score;
    found[index] = line;
  }

  TEngineProcess FProcess;
};

// The claims the texts make, read from their words.
std::string Plain(const std::string& text) {
  // Lowercases the text and drops the ** marks, so that "**Mate** in Two" matches as "mate in
  // two". The patterns given to Says must therefore be in lower case.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "**") == 0) {
      // Together with the loop's own increment this skips both asterisks; a lone asterisk is kept.
      ++i;
      continue;
    }
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  return out;
}

// Compiles its pattern on each call, and searches anywhere in the text, so word limits have to be
// written into the pattern.
bool Says(const std::string& text, const char* pattern) { return std::regex_search(Plain(text), std::regex(pattern)); }

// "mate in two", "checkmate in 3 moves", "mate at once": the N, or 0 when
// the text claims no mate of a length.
int MateClaim(const std::string& text) {
  static const std::vector<std::string> numbers = {"one", "two", "three", "four", "five", "six"};
  std::smatch match;
  const std::string plain = Plain(text);
  // Tested first, so "mate at once" gives 1 even when the same text also has a "mate in 2".
  if (std::regex_search(plain, std::regex(R"(\bmates? at once\b)"))) return 1;
  // There is no word limit before "mate", which lets "checkmate in 3" match too. The limit after
  // the number rejects longer words that merely begin with one.
  if (!std::regex_search(plain, match, std::regex(R"(mate in (\d+|one|two|three|four|five|six)\b)"))) return 0;
  const auto word = std::find(numbers.begin(), numbers.end(), match[1].str());
  // A number word gives its index plus one, so "three" at index 2 gives 3. What isn't in the list
  // can only be digits, which stoi reads.
  return word != numbers.end() ? static_cast<int>(word - numbers.begin()) + 1 : std::stoi(match[1].str());
}

// The word limit in front keeps "stalemate" out, which SpeaksOfDraw counts as a draw instead.
bool SpeaksOfMate(const std::string& text) { return Says(text, R"(\b(check)?mate[sd]?\b)"); }
bool ClaimsWin(const std::string& text) { return Says(text, R"(\bwins?\b)"); }
bool ClaimsOnlyMove(const std::string& text) { return Says(text, R"(\bonly move\b)"); }
// "draw" has no limit behind it, so "drawn" and "draws" count as well. This is the loose test for
// coach texts; ClaimsDrawnPosition is the stricter one for shown positions, where a passing
// mention of a draw isn't a claim.
bool SpeaksOfDraw(const std::string& text) { return Says(text, R"(\bdraw|\bstalemate\b)"); }
bool ClaimsDrawnPosition(const std::string& text) { return Says(text, R"(\b(is|a) draw\b|\bdrawn\b)"); }
bool ClaimsSideWins(const std::string& text) { return Says(text, R"(\b(you|white|black) wins?\b)"); }
bool SpeaksOfLosing(const std::string& text) { return Says(text, R"(\blos(es|ing)\b)"); }
bool ClaimsEitherSideToMove(const std::string& text) { return Says(text, R"(\bwhoever (is to move|moves)\b)"); }

// The moves a text names in Black's notation ("...Qxh2+ Kf1" names Qxh2+),
// with their check marks.
std::vector<std::string> NamedBlackMoves(const std::string& text) {
  std::vector<std::string> names;
  // Matched against the raw text, not Plain, because case tells a bishop B from a b-pawn. Group 1
  // ends before a + or #, so "...Qxh2+" yields Qxh2, the form MoveNamed compares with.
  static const std::regex named(R"(\.\.\.([KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](=[QRBN])?|O-O(-O)?)[+#]?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it)
    names.push_back((*it)[1].str());
  return names;
}

// Needed because a text may leave out the + or # that full notation carries; comparing without
// them finds the move either way.
std::string WithoutCheckMarks(std::string san) {
  std::erase_if(san, [](char c) { return c == '+' || c == '#'; });
  return san;
}

// The legal move of Side written Name, or NoMove.
TMove MoveNamed(const TBoard& board, int side, const std::string& name) {
  // The notation is built from each legal move rather than parsed, so any captures, castling or
  // disambiguation must be spelt as SANOfMove spells them. Name has to come without check marks.
  for (const TMove& move : LegalMoves(board, side)) {
    if (WithoutCheckMarks(SANOfMove(board, side, move)) == name) return move;
  }
  return NoMove;
}
// A coach text that grants a move something does not call it wrong.
bool GrantsMerit(const std::string& text) {
  // Lifts only the demand that the move be worse than the answer. Claims about mates, draws,
  // losing and named replies in the same text are still tested.
  return Says(text, R"(\bworks too\b|\bgood move\b|\bfine\b|\buseful\b|\bsafe move\b|\blegal\b|\ballowed\b)");
}

// Keeps references to the engine and the fault list, so both must outlive it. The checks append to
// the list and carry on, so one step can yield several faults.
class TCourseReferee {
 public:
  TCourseReferee(TStockfish& engine, std::vector<std::string>& faults) : FEngine(engine), FFaults(faults) {}

  void Run(const TCourse& course) {
    for (const TLesson& lesson : course.Lessons) {
      for (size_t index = 0; index < lesson.Steps.size(); ++index) {
        const TLessonStep& step = lesson.Steps[index];
        // Only steps with a position of their own can be judged; the others are passed over before
        // the prefix is built.
        if (!step.HasBoard || step.FromPlacement) continue;
        // Set before the dispatch because Fail puts it in front of every message; set later, a
        // fault would name the previous step.
        FPrefix = StepPlace(course.Id, lesson, index);
        switch (step.Kind) {
          case skFindMove: CheckFindMove(step); break;
          case skSequence: CheckSequence(step); break;
          case skPlayOut: CheckPlayOut(step); break;
          case skExplain:
          case skQuiz: CheckShownPosition(step, lesson.Orientation); break;
          case skDemo: CheckSays(step); break;
          default: break;
        }
      }
    }
  }

 private:
  // The position a learner answers in, with the engine's verdict on it.
  struct TJudged {
    TBoard Board{};
    int Side = White;
    std::string Fen;
    TEngineLine Best;
    // Scores by coordinate move. Illegal moves and ones the engine gave no line for have no entry,
    // so users look a move up with find and skip it when absent.
    std::map<std::string, TEngineLine> Keyed;
  };

  void Fail(const std::string& message) { FFaults.push_back(FPrefix + message); }

  static std::string Line(const TEngineLine& line) { return " (engine: " + line.Moves + ")"; }

  bool IsLegal(const TBoard& board, int side, const TCoordMove& coord) {
    TMove move;
    return FindLegalMove(board, side, coord, move);
  }

  // Searches the best line and the legal moves of Keyed in one position.
  TJudged Judge(const TBoard& board, int side, const std::vector<TCoordMove>& keyed) {
    // Best and Keyed come from separate searches: the first is free to choose any move, the second
    // is limited to the keyed ones so that weak moves get a score as well.
    TJudged judged{board, side, BoardToFEN(board, side, 1), {}, {}};
    const std::vector<TEngineLine> best = FEngine.Search(judged.Fen, {});
    if (!best.empty()) judged.Best = best[0];
    std::vector<std::string> moves;
    for (const TCoordMove& move : keyed) {
      // Duplicates go because MultiPV is set to the length of this list, and a repeated move would
      // raise the line count and the budget for nothing.
      if (IsLegal(board, side, move) && std::find(moves.begin(), moves.end(), Name(move)) == moves.end())
        moves.push_back(Name(move));
    }
    // The guard matters: Search takes an empty list to mean the whole position, and would then
    // enter a move nobody keyed.
    if (!moves.empty()) {
      for (const TEngineLine& line : FEngine.Search(judged.Fen, moves)) judged.Keyed[line.Move] = line;
    }
    // Two searches may score one move apart: the better one counts for both.
    if (const auto same = judged.Keyed.find(judged.Best.Move); same != judged.Keyed.end()) {
      if (same->second.Score > judged.Best.Score) judged.Best = same->second;
      same->second = judged.Best;
    }
    // Any keyed move may still have come out above the open search. After this loop no keyed score
    // exceeds Best, so Best minus a keyed score is never negative.
    for (const auto& [move, line] : judged.Keyed) {
      if (line.Score > judged.Best.Score) judged.Best = line;
    }
    return judged;
  }

  // The yardstick for claims of winning and losing: they are measured as a change against the
  // material on the board, so a side already a rook up doesn't "win" by merely keeping it.
  int MaterialCp(const TJudged& judged) { return 100 * MaterialBalance(judged.Board, judged.Side); }

  // Accepted answers: best or within reach of it, a mate of the claimed
  // length, a win that gains material, the only move that holds.
  void CheckAnswers(const TJudged& judged, const std::vector<TCoordMove>& accepted, const std::string& text, int mate) {
    for (const TCoordMove& coord : accepted) {
      const auto found = judged.Keyed.find(Name(coord));
      // An illegal answer has no entry and was already reported by CheckKeyedLegal, so it isn't
      // reported twice.
      if (found == judged.Keyed.end()) continue;
      const TEngineLine& line = found->second;
      // Once a mate length is claimed, only that counts, and the centipawn rules are skipped. A
      // quicker mate passes: with a claim of 2, mate in 1 is fine and mate in 3 is a fault.
      if (mate > 0) {
        if (line.Score < 0 || !IsMate(line.Score) || MateLength(line.Score) > mate)
          Fail("accepted move " + line.Move + " does not mate in " + std::to_string(mate) + ": " +
               ScoreText(line.Score) + Line(line));
        continue;
      }
      // Excuses an answer that isn't the strongest when the text promises just a win. With level
      // material, a best of 900 and an answer at 600, the gap of 300 exceeds WithinCp, but the
      // gain of 600 keeps the promise.
      const bool winKept = ClaimsWin(text) && line.Score - MaterialCp(judged) >= WinGainCp;
      if (judged.Best.Score - line.Score > WithinCp && !winKept) {
        Fail("accepted move " + line.Move + " scores " + ScoreText(line.Score) + ", " +
             std::to_string(judged.Best.Score - line.Score) + " cp below the best " + judged.Best.Move + " at " +
             ScoreText(judged.Best.Score) + Line(judged.Best));
      }
      if (ClaimsWin(text) && !winKept) {
        Fail("the text claims a win, but after " + line.Move + " the engine scores " + ScoreText(line.Score) +
             " with " + std::to_string(MaterialCp(judged)) + " cp of material on the board" + Line(line));
      }
    }
    // Asked once for the whole set and not per move, since several accepted moves may share the
    // claim.
    if (ClaimsOnlyMove(text)) CheckOnlyMove(judged, accepted);
  }

  void CheckOnlyMove(const TJudged& judged, const std::vector<TCoordMove>& accepted) {
    // The weakest accepted move sets the bar, starting from the highest value so that any found
    // score lowers it.
    int worst = MateScore;
    for (const TCoordMove& coord : accepted) {
      if (const auto found = judged.Keyed.find(Name(coord)); found != judged.Keyed.end())
        worst = std::min(worst, found->second.Score);
    }
    std::vector<std::string> others;
    for (const TMove& move : LegalMoves(judged.Board, judged.Side)) {
      const TCoordMove coord = MoveToCoord(judged.Board, move);
      if (std::none_of(accepted.begin(), accepted.end(), [&](const TCoordMove& a) { return Name(a) == Name(coord); }))
        others.push_back(Name(coord));
    }
    if (others.empty()) return;
    // One line is enough, because if the strongest of the other moves fails to hold, the rest do
    // too.
    const std::vector<TEngineLine> lines = FEngine.Search(judged.Fen, others, true);
    // With the accepted move at 20, another at -29 refutes the claim and one at -30 doesn't. Among
    // mates the margin covers dozens of moves: beside a mate in 2, a mate in 3 still counts as
    // holding.
    if (!lines.empty() && lines[0].Score > worst - WithinCp) {
      Fail("the text claims an only move, but " + lines[0].Move + " holds as well at " + ScoreText(lines[0].Score) +
           Line(lines[0]));
    }
  }

  // A move with a coach text: worse than the answers unless the text grants
  // it something, and never contradicting the engine about mates and draws.
  void CheckFeedback(const TJudged& judged, const TMoveFeedback& feedback, int bestAccepted, int mate) {
    const auto found = judged.Keyed.find(Name(feedback.Move));
    if (found == judged.Keyed.end()) return;
    const TEngineLine& line = found->second;
    const std::string& text = feedback.Text;
    const std::string about = "the text for " + line.Move;
    // Scores are the learner's, so a negative mate score means the opponent mates after this move.
    // The text may mean that mate or the one the learner missed, hence the second flag.
    const bool replyMates = IsMate(line.Score) && line.Score < 0;
    const bool answerMates = IsMate(bestAccepted) && bestAccepted > 0;
    if (SpeaksOfMate(text)) {
      const int claimed = MateClaim(text);
      if (!replyMates && !answerMates) {
        Fail(about + " speaks of mate, but neither the reply nor the answer mates: " + ScoreText(line.Score) +
             Line(line));
      } else if (claimed > 0 && MateLength(replyMates ? line.Score : bestAccepted) != claimed) {
        Fail(about + " claims mate in " + std::to_string(claimed) + ", but the engine gives " +
             ScoreText(replyMates ? line.Score : bestAccepted) + Line(line));
      }
    }
    // "Draw" is taken as the outcome of this move, so a score beyond 50 either way contradicts it.
    if (SpeaksOfDraw(text) && std::abs(line.Score) > DrawnCp)
      Fail(about + " speaks of a draw, but the engine scores " + ScoreText(line.Score) + Line(line));
    // Losing means falling at least 150 below the material balance: with level material, -120 is a
    // fault and -200 is not.
    if (SpeaksOfLosing(text) && line.Score > MaterialCp(judged) - WinGainCp)
      Fail(about + " calls it losing, but the engine scores " + ScoreText(line.Score) + Line(line));
    CheckNamedMoves(judged, feedback);
    if (GrantsMerit(text)) return;
    // Beside a mate, any slower mate is worse; beside a mate in N, only one
    // that takes longer than N.
    const int margin = answerMates ? 1 : WrongMarginCp;
    // With a mate in N asked for, a winning move that takes longer, or wins without mate, may
    // rightly be called wrong, so the margin is left aside.
    const bool alsoMates = mate > 0 && line.Score > 0 && IsMate(line.Score) && MateLength(line.Score) <= mate;
    if (alsoMates || (mate == 0 && line.Score > bestAccepted - margin)) {
      Fail(about + " calls it wrong, but it scores " + ScoreText(line.Score) + " against the answer's " +
           ScoreText(bestAccepted) + Line(line));
    }
  }

  // A Black move a coach text names: for a White learner the reply to the
  // move, which must be one that punishes it as well as the best; for a Black
  // learner a move of the position.
  void CheckNamedMoves(const TJudged& judged, const TMoveFeedback& feedback) {
    TMove played;
    if (!FindLegalMove(judged.Board, judged.Side, feedback.Move, played)) return;
    TBoard after = judged.Board;
    int side = judged.Side;
    // PlayMove also passes the turn, so the names are looked up with Black to move. For a Black
    // learner the position stays as it is, and Black is to move already.
    if (judged.Side == White) PlayMove(after, side, played);
    // Each name is looked up in this same position. A text that follows a line further, with a
    // second Black move after White's answer, has that later move tested here too.
    for (const std::string& name : NamedBlackMoves(feedback.Text)) {
      const std::string about = "the text for " + Name(feedback.Move) + " names ..." + name;
      const TMove move = MoveNamed(after, side, name);
      if (move.IsNone()) {
        Fail(about + ", which is not a legal move there");
        continue;
      }
      // For a Black learner the named move may be a mere idea or a hint, so only its legality is
      // tested.
      if (judged.Side != White) continue;
      const std::string fen = BoardToFEN(after, side, 1);
      const std::vector<TEngineLine> best = FEngine.Search(fen, {});
      // A single chosen move gets the same node budget as the open search, which keeps the two
      // scores comparable. Both are Black's, since Black is to move in this position.
      const std::vector<TEngineLine> named = FEngine.Search(fen, {Name(MoveToCoord(after, move))});
      if (best.empty() || named.empty()) continue;
      if (best[0].Score - named[0].Score > WithinCp)
        Fail(about + ", which scores " + ScoreText(named[0].Score) + " against the best reply " + best[0].Move +
             " at " + ScoreText(best[0].Score) + Line(best[0]));
    }
  }

  // Must be called beside Judge, which drops illegal moves without a word.
  void CheckKeyedLegal(const TBoard& board, int side, const std::vector<TCoordMove>& moves) {
    for (const TCoordMove& move : moves) {
      if (!IsLegal(board, side, move)) Fail("keyed move " + Name(move) + " is not legal here");
    }
  }

  int BestOf(const TJudged& judged, const std::vector<TCoordMove>& accepted) {
    // Starts from the lowest value and stays there when none of the accepted moves has a score.
    int best = -MateScore;
    for (const TCoordMove& coord : accepted) {
      if (const auto found = judged.Keyed.find(Name(coord)); found != judged.Keyed.end())
        best = std::max(best, found->second.Score);
    }
    return best;
  }

  void CheckFindMove(const TLessonStep& step) {
    // Answers and coached moves go through one search, so they are scored under the same
    // conditions and can be compared.
    std::vector<TCoordMove> keyed = step.Accept;
    for (const TMoveFeedback& feedback : step.Feedback) keyed.push_back(feedback.Move);
    CheckKeyedLegal(step.Board, step.SideToMove, keyed);
    const TJudged judged = Judge(step.Board, step.SideToMove, keyed);
    // No best move means a finished position or an engine that stopped answering; there is nothing
    // to measure against.
    if (judged.Best.Move.empty()) return;
    std::vector<TCoordMove> accepted = step.Accept;
    // A step may leave its answers to the engine. Its best move then stands in as the only
    // accepted one, so the claims of the text and the coached moves still have something to be
    // tested against.
    if (accepted.empty()) {
      TCoordMove best;
      TryParseCoordMove(judged.Best.Move, best);
      accepted.push_back(best);
    }
    const int engineMate = step.EngineAccept == eaMateIn ? step.EngineValue : 0;
    const int textMate = MateClaim(step.Text);
    if (engineMate > 0 && textMate > 0 && engineMate != textMate) {
      Fail("the text claims mate in " + std::to_string(textMate) + ", the step accepts mate in " +
           std::to_string(engineMate));
    }
    // The step's own rule wins over the text. If they disagree, that is reported once above and
    // the rest is judged by the rule alone.
    const int mate = engineMate > 0 ? engineMate : textMate;
    // The position must mate in exactly N, while an accepted move may be quicker. In "Mate in two"
    // with a mate in 1 on the board, this reports the step and CheckAnswers stays silent.
    if (mate > 0 && (judged.Best.Score < 0 || !IsMate(judged.Best.Score) || MateLength(judged.Best.Score) != mate)) {
      Fail("the step claims mate in " + std::to_string(mate) + ", the engine finds " + ScoreText(judged.Best.Score) +
           Line(judged.Best));
    }
    TJudged withAnswers = judged;
    if (step.Accept.empty()) withAnswers.Keyed[judged.Best.Move] = judged.Best;
    CheckAnswers(withAnswers, accepted, step.Text, mate);
    const int bestAccepted = BestOf(withAnswers, accepted);
    for (const TMoveFeedback& feedback : step.Feedback) CheckFeedback(withAnswers, feedback, bestAccepted, mate);
  }

  // The learner's plies hold like answers, the replies are sound defences,
  // and each coach text is judged where its move can be played.
  void CheckSequence(const TLessonStep& step) {
    TBoard board = step.Board;
    int side = step.SideToMove;
    // Marks the coach texts already judged. Each is judged once, at the first learner ply where
    // its move is legal.
    std::vector<bool> placed(step.Feedback.size(), false);
    for (size_t i = 0; i < step.Line.size(); ++i) {
      const TLinePly& ply = step.Line[i];
      std::vector<TCoordMove> accepted = {ply.Move};
      accepted.insert(accepted.end(), ply.Alternatives.begin(), ply.Alternatives.end());
      CheckKeyedLegal(board, side, accepted);
      // Without the main move the later positions can't be reached, so the walk ends here with the
      // fault already reported by CheckKeyedLegal.
      if (!IsLegal(board, side, ply.Move)) return;
      std::vector<TCoordMove> keyed = accepted;
      // The learner moves first, so even indexes are the learner's plies and odd ones the replies.
      const bool learner = i % 2 == 0;
      if (learner) {
        // Coached moves are added after the legality check on purpose: one may be illegal at this
        // ply and legal at a later one.
        for (const TMoveFeedback& feedback : step.Feedback) keyed.push_back(feedback.Move);
      }
      const TJudged judged = Judge(board, side, keyed);
      if (learner) {
        // The step's text is applied at every learner ply, with the material on the board at that
        // moment. The 0 leaves mate lengths out, as a fixed N would change from ply to ply.
        CheckAnswers(judged, accepted, step.Text, 0);
        const int bestAccepted = BestOf(judged, accepted);
        for (size_t f = 0; f < step.Feedback.size(); ++f) {
          if (placed[f] || !IsLegal(board, side, step.Feedback[f].Move)) continue;
          placed[f] = true;
          CheckFeedback(judged, step.Feedback[f], bestAccepted, 0);
        }
      } else if (const auto found = judged.Keyed.find(Name(ply.Move));
                 found != judged.Keyed.end() && judged.Best.Score - found->second.Score > WithinCp) {
        Fail("the line's reply " + Name(ply.Move) + " scores " + ScoreText(found->second.Score) + ", below the best " +
             "reply " + judged.Best.Move + " at " + ScoreText(judged.Best.Score) + Line(judged.Best));
      }
      // Plays the ply and so moves board and side on; it must come after Judge, which needs the
      // position before the move.
      CheckSay(board, side, ply);
    }
    // Only now is it known that a coached move was legal at none of the learner's plies.
    for (size_t f = 0; f < step.Feedback.size(); ++f) {
      if (!placed[f]) Fail("keyed move " + Name(step.Feedback[f].Move) + " is not legal here");
    }
  }

  // Plays the ply; a "checkmate" said with it must be one.
  void CheckSay(TBoard& board, int& side, const TLinePly& ply) {
    TMove move;
    if (!FindLegalMove(board, side, ply.Move, move)) return;
    PlayMove(board, side, move);
    // PlayMove has already passed the turn, so the status is that of the side that would have to
    // answer. Only the full word "checkmate" is a claim; "mate" in a comment is not tested.
    if (Says(ply.Say, R"(\bcheckmate\b)") && GameStatus(board, side, {}) != gsCheckmate)
      Fail("the ply " + Name(ply.Move) + " says checkmate, but it is not");
  }

  void CheckSays(const TLessonStep& step) {
    // Works on a copy, since CheckSay changes the board as it plays.
    TBoard board = step.Board;
    int side = step.SideToMove;
    for (const TLinePly& ply : step.Line) CheckSay(board, side, ply);
  }

  void CheckPlayOut(const TLessonStep& step) {
    // A full game promises no result, so there is nothing to test and the search is saved.
    if (step.Goal == pgFullGame) return;
    const std::vector<TEngineLine> lines = FEngine.Search(BoardToFEN(step.Board, step.SideToMove, 1), {});
    if (lines.empty()) return;
    const TEngineLine& best = lines[0];
    // Splits the goals in two: those met by not losing, and the others, which need a won position.
    const bool hold = step.Goal == pgDrawHeld || step.Goal == pgSurvive;
    if (hold && best.Score < -DrawnCp) {
      Fail("the learner cannot hold this: the engine scores " + ScoreText(best.Score) + Line(best));
    } else if (!hold && best.Score < WonCp) {
      Fail("the goal needs a won position, but the engine scores " + ScoreText(best.Score) + Line(best));
    } else if (step.Goal == pgCheckmate && step.MoveLimit > 0 && IsMate(best.Score) &&
               MateLength(best.Score) > step.MoveLimit) {
      Fail("the engine mates only in " + std::to_string(MateLength(best.Score)) + " moves, beyond the limit of " +
           std::to_string(step.MoveLimit) + Line(best));
    }
  }

  // A shown position: a mate or a stalemate is named as what it is, and a
  // claimed draw, win or mate in N holds.
  void CheckShownPosition(const TLessonStep& step, int learner) {
    // Joined with line feeds so that words of two texts don't run together into a false match.
    std::string texts = step.Text + "\n" + step.Question;
    for (const TQuizChoice& choice : step.Choices) {
      // Wrong choices are meant to be false, so only the correct ones and their explanations count
      // as claims.
      if (choice.Correct) texts += "\n" + choice.Text + "\n" + choice.Explanation;
    }
    // Handled before any search, because the engine gives no line for a finished position. Check
    // tells mate from stalemate.
    if (LegalMoves(step.Board, step.SideToMove).empty()) {
      const bool mated = InCheck(step.Board, step.SideToMove);
      if (mated && !Says(texts, R"(\b(check)?mate[sd]?\b)")) Fail("the position is checkmate, but no text says so");
      if (!mated && !Says(texts, R"(\bstalemate\b)")) Fail("the position is stalemate, but no text says so");
      return;
    }
    const bool draw = ClaimsDrawnPosition(texts);
    const bool win = ClaimsSideWins(step.Text);
    const int mate = MateClaim(texts);
    if (!draw && !win && mate == 0) return;
    const std::vector<TEngineLine> lines = FEngine.Search(BoardToFEN(step.Board, step.SideToMove, 1), {});
    if (lines.empty()) return;
    const TEngineLine& best = lines[0];
    // The engine scores for the side to move. With the opponent to move, -400 means the learner
    // stands at 400.
    const int forLearner = step.SideToMove == learner ? best.Score : -best.Score;
    if (draw && std::abs(best.Score) > DrawnCp)
      Fail("the step claims a draw, but the engine scores " + ScoreText(best.Score) + Line(best));
    if (win && forLearner < WonCp)
      Fail("the step claims a win, but the engine scores " + ScoreText(forLearner) + " for the learner" + Line(best));
    // A mate claim belongs to the side to move, so the unturned score is used, and the length must
    // match exactly.
    if (mate > 0 && (best.Score < 0 || !IsMate(best.Score) || MateLength(best.Score) != mate))
      Fail("the step claims mate in " + std::to_string(mate) + ", the engine finds " + ScoreText(best.Score) +
           Line(best));
    if (ClaimsEitherSideToMove(step.Text)) CheckOtherSideToMove(step, learner, draw, win);
  }

  // "Whoever is to move": the draw or win holds with the other side to move too.
  void CheckOtherSideToMove(const TLessonStep& step, int learner, bool draw, bool win) {
    const int other = -step.SideToMove;
    // Handing over the move while the side to move is in check would leave a king that can be
    // taken, which is no legal position. Without moves for the other side there is nothing to
    // search.
    if (InCheck(step.Board, step.SideToMove) || LegalMoves(step.Board, other).empty()) return;
    TBoard board = step.Board;
    // An en passant right belongs to the side that was to move, so it can't pass over to the
    // other.
    board[BoardEnPassant] = -1;
    const std::vector<TEngineLine> lines = FEngine.Search(BoardToFEN(board, other, 1), {});
    if (lines.empty()) return;
    const TEngineLine& best = lines[0];
    const int forLearner = other == learner ? best.Score : -best.Score;
    const std::string mover = other == White ? "White" : "Black";
    if (draw && std::abs(best.Score) > DrawnCp)
      Fail("the step claims a draw whoever is to move, but with " + mover + " to move the engine scores " +
           ScoreText(best.Score) + Line(best));
    if (win && forLearner < WonCp)
      Fail("the step claims a win whoever is to move, but with " + mover + " to move the engine scores " +
           ScoreText(forLearner) + " for the learner" + Line(best));
  }

  TStockfish& FEngine;
  std::vector<std::string>& FFaults;
  std::string FPrefix;
};

bool HaveStockfish() { return access(StockfishPath, X_OK) == 0; }

TEST(CourseReferee, TheShippedCoursesHoldUnderTheOutsideEngine) {
  if (!HaveStockfish()) GTEST_SKIP() << "stockfish is not installed at " << StockfishPath << ": the referee is skipped";
  std::vector<std::string> errors;
  const std::vector<TCourse> courses = LoadAllCourses(EmbeddedCourseResource, errors);
  // Comes before the engine is started: a course that didn't load must fail here and not pass by
  // being missing from the loop below.
  ASSERT_EQ(Joined(errors), "");
  TStockfish engine;
  std::vector<std::string> faults;
  TCourseReferee referee(engine, faults);
  for (const TCourse& course : courses) referee.Run(course);
  // Comparing the joined text with an empty one makes a failure print all faults at once.
  EXPECT_EQ(Joined(faults), "");
}

TEST(CourseReferee, FaultyStepsAreNamedWithTheEngineLine) {
  if (!HaveStockfish()) GTEST_SKIP() << "stockfish is not installed at " << StockfishPath << ": the referee is skipped";
  struct TFixture {
    const char* Name;
    const char* Step;
    // The beginnings of the expected faults, in the order they are raised. The scores and engine
    // lines behind them are left out, since they can differ between engines.
    std::vector<const char*> Faults;
  };
  // Rook h4 takes the rook a4 for nothing; king f6 and rook a1 mate in two
  // against king h8; king b6 and queen c1 mate in one against king a8.
  const char* const rookFen = R"("fen": "4k3/8/8/8/r6R/8/8/4K3 w - - 0 1")";
  // Each entry also checks that nothing else is raised. "false mate claim" shows it: a1a8 mates in
  // 1, so the step's claim of 2 fails, yet the answer is quick enough and adds no second fault.
  // The last entry makes one text raise three faults in the order draw, win, mate.
  const std::vector<TFixture> fixtures = {
      {"losing accepted answer",
       R"({"kind": "findMove", "text": "t", ROOK, "accept": ["h4h5"]})",
       {"accepted move h4h5 scores "}},
      {"false mate claim",
       R"({"kind": "findMove", "text": "Mate in two.", "fen": "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
          "accept": ["a1a8"]})",
       {"the step claims mate in 2, the engine finds mate in 1 (engine: a1a8"}},
      {"accepted move that mates too slowly",
       R"({"kind": "findMove", "text": "t",
          "fen": "7k/8/5K2/8/8/8/8/R7 w - - 0 1", "accept": ["f6g6", "a1a2"], "acceptEngine": {"mateIn": 2}})",
       {"accepted move a1a2 does not mate in 2: "}},
      {"text and engine rule disagree",
       R"({"kind": "findMove", "text": "Mate in three.",
          "fen": "7k/8/5K2/8/8/8/8/R7 w - - 0 1", "accept": ["f6g6"], "acceptEngine": {"mateIn": 2}})",
       {"the text claims mate in 3, the step accepts mate in 2"}},
      {"illegal keyed move",
       R"({"kind": "findMove", "text": "t", "fen": "8/1pp5/8/r3k3/8/8/5PP1/6KR w - - 0 1",
          "accept": ["h1h5"], "wrongMoveFeedback": {"h1e1": "No."}})",
       {"keyed move h1e1 is not legal here"}},
      {"move called wrong that is as good, beside one granted merit",
       R"({"kind": "findMove", "text": "t",
          "fen": "4k3/8/8/8/8/8/8/R3K2R w - - 0 1", "accept": ["a1a7"],
          "wrongMoveFeedback": {"h1h7": "Not that one.", "e1d2": "A fine move too."}})",
       {"the text for h1h7 calls it wrong, but it scores mate in "}},
      {"mate spoken of without one",
       R"({"kind": "findMove", "text": "t", ROOK, "accept": ["h4a4"],
          "wrongMoveFeedback": {"h4h5": "Then Black mates."}})",
       {"the text for h4h5 speaks of mate, but neither the reply nor the answer mates: "}},
      {"mate of the wrong length",
       R"({"kind": "findMove", "text": "t", "fen": "7k/8/5K2/8/8/8/8/R7 w - - 0 1",
          "accept": ["f6g6"], "wrongMoveFeedback": {"a1a2": "You missed a mate in one."}})",
       {"the text for a1a2 claims mate in 1, but the engine gives mate in 2"}},
      {"mate at once that takes two",
       R"({"kind": "findMove", "text": "t", "fen": "6k1/r4ppp/8/8/8/8/q4PPP/2R3K1 w - - 0 1",
          "accept": ["c1c8"], "acceptEngine": {"mateIn": 1}, "wrongMoveFeedback": {"c1c7": "Then mate at once."}})",
       {"the text for c1c7 claims mate in 1, but the engine gives mated in 2"}},
      {"named replies that do not punish the move or cannot be played",
       R"({"kind": "findMove", "text": "t", "fen": "8/4k3/8/2pP4/8/8/8/7K w - c6 0 1",
          "accept": ["d5c6"], "wrongMoveFeedback": {"h1g2": "Now ...c4 or ...Kc4 and Black queens."}})",
       {"the text for h1g2 names ...c4, which scores ", "the text for h1g2 names ...Kc4, which is not a legal move"}},
      {"draw spoken of on a mate",
       R"({"kind": "findMove", "text": "t", "fen": "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1",
          "accept": ["c1c8"], "acceptEngine": {"mateIn": 1}, "wrongMoveFeedback": {"c1c6": "Stalemate!"}})",
       {"the text for c1c6 speaks of a draw, but the engine scores mate in 2"}},
      {"losing spoken of on an even move",
       R"({"kind": "findMove", "text": "t", ROOK, "accept": ["h4a4"],
          "wrongMoveFeedback": {"h4h5": "That loses."}})",
       {"the text for h4h5 calls it losing, but the engine scores "}},
      {"false win claim",
       R"({"kind": "findMove", "text": "Win material.",
          "fen": "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "accept": ["e2e4"]})",
       {"the text claims a win, but after e2e4 the engine scores "}},
      {"false only move",
       R"({"kind": "findMove", "text": "The only move.",
          "fen": "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "accept": ["e2e4"]})",
       {"the text claims an only move, but "}},
      {"blundering reply",
       R"({"kind": "sequence", "text": "t", "fen": "4k3/8/8/8/8/8/6r1/R3K3 w - - 0 1",
          "line": [{"move": "e1f1"}, {"move": "g2a2"}]})",
       {"the line's reply g2a2 scores "}},
      {"sequence key never legal",
       R"({"kind": "sequence", "text": "t", ROOK, "line": [{"move": "h4a4"}],
          "wrongMoveFeedback": {"h1h2": "No."}})",
       {"keyed move h1h2 is not legal here"}},
      {"ply that is no checkmate",
       R"({"kind": "demo", ROOK, "line": [{"move": "h4a4", "say": "Checkmate!"}]})",
       {"the ply h4a4 says checkmate, but it is not"}},
      {"play-out goal in a drawn position",
       R"({"kind": "playOut", "text": "t", "fen": "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1",
          "goal": "checkmate"})",
       {"the goal needs a won position, but the engine scores "}},
      {"play-out mate beyond its limit",
       R"({"kind": "playOut", "text": "t", "fen": "7k/8/5K2/8/8/8/8/R7 w - - 0 1",
          "goal": "checkmate", "moveLimit": 1})",
       {"the engine mates only in 2 moves, beyond the limit of 1"}},
      {"play-out hold in a lost position",
       R"({"kind": "playOut", "text": "t", "fen": "4k3/8/8/8/8/8/8/r3K3 w - - 0 1",
          "goal": "drawHeld", "moveLimit": 5})",
       {"the learner cannot hold this: the engine scores "}},
      {"win whoever is to move, with one side only",
       R"({"kind": "explain", "text": "You win, whoever is to move.", "fen": "8/3k4/8/3K4/3P4/8/8/8 b - - 0 1"})",
       {"the step claims a win whoever is to move, but with White to move the engine scores "}},
      {"stalemate shown as a mate",
       R"({"kind": "explain", "text": "Black is checkmated.",
          "fen": "k7/8/1Q6/8/8/8/8/7K b - - 0 1"})",
       {"the position is stalemate, but no text says so"}},
      {"mate shown without a word",
       R"({"kind": "explain", "text": "Look.", "fen": "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"})",
       {"the position is checkmate, but no text says so"}},
      {"shown claims that do not hold",
       R"({"kind": "quiz", "text": "You win.", "question": "q",
          "fen": "4k2r/8/8/8/8/8/8/4K3 w - - 0 1",
          "choices": [{"text": "It is a draw: mate in one", "correct": true}, {"text": "b"}]})",
       {"the step claims a draw, but the engine scores ", "the step claims a win, but the engine scores ",
        "the step claims mate in 1, the engine finds "}},
  };
  // One process serves all fixtures, as Search starts each position with a fresh hash.
  TStockfish engine;
  for (const TFixture& fixture : fixtures) {
    std::string step = fixture.Step;
    // ROOK stands for the shared "fen" pair, key included, and is filled in before parsing because
    // it isn't valid JSON.
    if (const size_t at = step.find("ROOK"); at != std::string::npos) step.replace(at, 4, rookFen);
    const std::string text = R"({"id": "c", "title": "C", "lessons": [{"id": "l", "title": "L", "objective": "O",
        "steps": [)" + step + "]}]}";
    std::vector<std::string> errors;
    TCourse course;
    // A fixture has to pass the reader cleanly, or its fault would come from the parser and not
    // from the referee.
    ASSERT_TRUE(ParseCourseText(text, "R", errors, course)) << fixture.Name;
    ASSERT_EQ(Joined(errors), "") << fixture.Name;
    std::vector<std::string> faults;
    TCourseReferee(engine, faults).Run(course);
    // Stops on a wrong count, so the loop below can index both lists with the same i.
    ASSERT_EQ(faults.size(), fixture.Faults.size()) << fixture.Name << "\n" << Joined(faults);
    for (size_t i = 0; i < faults.size(); ++i) {
      // rfind with position 0 looks only at the start of the string, which makes this a prefix
      // test: 0 is a match.
      EXPECT_EQ(faults[i].rfind(std::string("c: lesson \"l\", step 1: ") + fixture.Faults[i], 0), 0u)
          << fixture.Name << "\n"
          << faults[i];
    }
  }
}

}  // namespace
