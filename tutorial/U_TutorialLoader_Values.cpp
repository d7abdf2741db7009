// The course reader's value readers and its readers of the parts a step is
// made of: overlays, hints, choices, author feedback and lines.
#include <climits>
#include <set>

#include "U_TutorialLoader.h"
#include "U_TutorialLoader_Text.h"
#include "U_TutorialNames.h"
#include "U_TutorialText.h"

namespace {

// Both endings start with a space because they are appended straight after the quoted value, as in
// "e4": "E4" is not a square.
const char* const NotAMove = " is not a move (from and to squares, e.g. e2e4 or e7e8q)";
const char* const NotASquare = " is not a square (lowercase, e.g. e4)";

}  // namespace

// An empty allowed list accepts any key, so only duplicates are reported; ReadFeedback relies on
// this because its keys are moves. The duplicate test comes first: an unknown key that occurs
// twice gives one "unknown key" line and then one "duplicate key" line.
void TCourseReader::CheckKeys(const TJsonValue& object, const std::vector<std::string_view>& allowed) {
  std::set<std::string> seen;
  for (const auto& [key, value] : object.Members) {
    if (!seen.insert(key).second) {
      Fail("duplicate key " + Quoted(key));
    } else if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      Fail("unknown key " + Quoted(key));
    }
  }
}

// The result tells whether a string was found, not whether it is acceptable: a blank required
// string is reported and still returns true with its text stored. An absent optional key returns
// false without a report.
bool TCourseReader::ReadString(const TJsonValue& object, std::string_view key, bool required, std::string& text) {
  const TJsonValue* value = object.Find(key);
  if (!value) {
    if (required) Fail("missing " + Quoted(key));
    return false;
  }
  if (!value->IsString()) {
    Fail(Quoted(key) + " must be a string");
    return false;
  }
  text = value->Text;
  if (required && IsBlankText(text)) Fail(Quoted(key) + " is empty");
  return true;
}

// The parse serves only as a check: its paragraphs are dropped and the caller keeps the raw markup
// in text. False covers an absent optional key as well as a fault, so a caller can't tell the two
// apart from the result.
bool TCourseReader::ReadMarkup(const TJsonValue& object, std::string_view key, bool required, std::string& text) {
  if (!ReadString(object, key, required, text)) return false;
  std::vector<TTextParagraph> paragraphs;
  std::string error;
  if (!ParseMarkup(text, paragraphs, error)) {
    Fail(Quoted(key) + ": " + error);
    return false;
  }
  return true;
}

void TCourseReader::ReadWhole(const TJsonValue& object, std::string_view key, bool required, int minimum, int& number) {
  const TJsonValue* value = object.Find(key);
  if (!value) {
    if (required) Fail("missing " + Quoted(key));
    return;
  }
  int64_t whole = 0;
  // The value is read as 64 bits and compared with INT_MAX before the cast, so 2147483648 is
  // reported instead of being narrowed to a wrong int.
  if (!JsonWholeNumber(*value, whole) || whole < minimum || whole > INT_MAX) {
    Fail(Quoted(key) + " must be a whole number of at least " + std::to_string(minimum));
    return;
  }
  number = static_cast<int>(whole);
}

void TCourseReader::ReadBool(const TJsonValue& object, std::string_view key, bool& flag) {
  const TJsonValue* value = object.Find(key);
  if (!value) return;
  if (value->Type != TJsonValue::jtBool) {
    Fail(Quoted(key) + " must be true or false");
    return;
  }
  flag = value->Bool;
}

// The key is always required here. The square is reset first, so a missing or non-string value
// leaves NoSquare whatever the caller passed in.
void TCourseReader::ReadSquare(const TJsonValue& object, std::string_view key, int& square) {
  square = NoSquare;
  std::string text;
  if (!ReadString(object, key, true, text)) return;
  if (!TryParseSquare(text, square)) Fail(Quoted(key) + ": " + Quoted(text) + NotASquare);
}

// Null means absent or not an array. A required but empty array is reported and still returned, so
// callers can loop over it without a second check.
const TJsonValue* TCourseReader::ReadArray(const TJsonValue& object, std::string_view key, bool required) {
  const TJsonValue* value = object.Find(key);
  if (!value) {
    if (required) Fail("missing " + Quoted(key));
    return nullptr;
  }
  if (!value->IsArray()) {
    Fail(Quoted(key) + " must be an array");
    return nullptr;
  }
  if (required && value->Items.empty()) Fail(Quoted(key) + " is empty");
  return value;
}

void TCourseReader::ReadSquareList(const TJsonValue& object, std::string_view key, std::vector<int>& squares) {
  const TJsonValue* list = ReadArray(object, key, true);
  if (!list) return;
  for (const TJsonValue& item : list->Items) {
    int square = NoSquare;
    // The type test must come first, since Text is meaningful only for a string. The message uses
    // ToJsonText so that an item of another type, such as a number, can be shown too.
    if (!item.IsString() || !TryParseSquare(item.Text, square)) {
      Fail(Quoted(key) + ": " + item.ToJsonText() + NotASquare);
    } else if (std::find(squares.begin(), squares.end(), square) != squares.end()) {
      // A repeated square is reported and its first occurrence kept, so the list never holds the
      // same square twice.
      Fail(Quoted(key) + ": " + item.Text + " is listed twice");
    } else {
      squares.push_back(square);
    }
  }
}

// Takes the value itself instead of an object and key, so that array items, a ply's "move" and the
// feedback keys can share it; context supplies the start of the message.
bool TCourseReader::ReadMove(const TJsonValue& value, const std::string& context, TCoordMove& move) {
  if (value.IsString() && TryParseCoordMove(value.Text, move)) return true;
  Fail(context + ": " + value.ToJsonText() + NotAMove);
  return false;
}

// The list is optional and an empty one is accepted. A bad move is reported and skipped while the
// rest are still read, so one pass finds all the faults in the list.
void TCourseReader::ReadMoveList(const TJsonValue& object, std::string_view key, std::vector<TCoordMove>& moves) {
  const TJsonValue* list = ReadArray(object, key, false);
  if (!list) return;
  for (const TJsonValue& item : list->Items) {
    TCoordMove move;
    if (ReadMove(item, Quoted(key), move)) moves.push_back(move);
  }
}

int TCourseReader::ReadName(const TJsonValue& object, std::string_view key, bool required,
                            std::span<const std::string_view> names, const std::string& message) {
  std::string name;
  if (!ReadString(object, key, required, name)) return -1;
  const int found = FindName(names, name);
  // ReadString has already reported a blank required name, so the message is held back to avoid a
  // second line for the same fault. A blank optional name was not reported there and gets the
  // message here.
  if (found < 0 && !(required && IsBlankText(name))) Fail(message);
  return found;
}

void TCourseReader::ReadOverlays(const TJsonValue& object, std::vector<TOverlayItem>& overlays) {
  const TJsonValue* list = ReadArray(object, "overlays", false);
  if (!list) return;
  for (const TJsonValue& item : list->Items) {
    TOverlayItem overlay;
    if (ReadOverlay(item, overlay)) overlays.push_back(std::move(overlay));
  }
}

// False means the kind could not be determined, and the caller drops the item. Once the kind is
// known the result is true even if later fields were reported as faulty, so true does not mean
// free of faults.
bool TCourseReader::ReadOverlay(const TJsonValue& value, TOverlayItem& item) {
  // Indexed by the overlay kind, so the order must follow OverlayKindNames: entry 3 gives a star
  // osTarget and entry 4 gives a badge osGood. A new kind needs an entry here.
  static const TOverlayStyle defaultStyles[] = {osHint, osHint, osMotif, osTarget, osGood, osHint, osMotif};
  const std::string typeMessage = "overlay \"type\" must be one of: highlight, arrow, line, star, badge, label, box";
  item = TOverlayItem{};
  if (!value.IsObject()) {
    Fail("an overlay must be an object");
    return false;
  }
  const int kind = ReadName(value, "type", true, OverlayKindNames, typeMessage);
  if (kind < 0) {
    if (!value.Find("type")) Fail(typeMessage);
    return false;
  }
  // The cast holds because the name table lists the values in declaration order, which makes the
  // index found the enumerator's value.
  item.Kind = static_cast<TOverlayKind>(kind);
  const bool listed = item.Kind == okHighlight || item.Kind == okStar;
  const bool single = item.Kind == okBadge || item.Kind == okLabel;
  // The permitted keys depend on the kind, so a key that belongs to another kind is reported as
  // unknown. A label may have type, style, pulse, square and text; an arrow has from and to in
  // place of the last two.
  std::vector<std::string_view> allowed = {"type", "style", "pulse"};
  if (listed) allowed.push_back("squares");
  if (single) allowed.push_back("square");
  if (!listed && !single) allowed.insert(allowed.end(), {"from", "to"});
  if (item.Kind == okLabel) allowed.push_back("text");
  CheckKeys(value, allowed);
  // The default goes in before "style" is read, so an absent or unknown style leaves the kind's
  // own default in place.
  item.Style = defaultStyles[kind];
  const int style = ReadName(value, "style", false, OverlayStyleNames,
                             "overlay \"style\" must be one of: hint, good, danger, target, motif, lastMove");
  if (style >= 0) item.Style = static_cast<TOverlayStyle>(style);
  ReadBool(value, "pulse", item.Pulse);
  if (listed) ReadSquareList(value, "squares", item.Squares);
  if (single) {
    int square = NoSquare;
    ReadSquare(value, "square", square);
    // A single square is stored as a list of one, so badges and labels use the same field as
    // highlights and stars.
    if (square >= 0) item.Squares = {square};
  }
  if (!listed && !single) {
    ReadSquare(value, "from", item.FromSquare);
    ReadSquare(value, "to", item.ToSquare);
  }
  if (item.Kind == okLabel) ReadString(value, "text", true, item.Text);
  // Tested after the style is settled: a badge without "style" has osGood and passes, while one
  // that names "hint" is reported.
  if (item.Kind == okBadge && item.Style != osGood && item.Style != osDanger) {
    Fail("a badge's \"style\" is good or danger");
  }
  return true;
}

void TCourseReader::ReadHints(const TJsonValue& object, std::vector<THint>& hints) {
  const TJsonValue* list = ReadArray(object, "hints", false);
  if (!list) return;
  // Too many hints give one line for the whole list, and every hint is still read so that its own
  // faults are reported as well.
  if (list->Items.size() > 3) Fail("at most 3 hints");
  for (const TJsonValue& item : list->Items) {
    if (!item.IsObject()) {
      Fail("a hint must be an object");
      continue;
    }
    THint hint;
    CheckKeys(item, {"text", "overlays"});
    ReadMarkup(item, "text", false, hint.Text);
    ReadOverlays(item, hint.Overlays);
    // Either part alone is enough. Overlays that ReadOverlay rejected are not in the list, so a
    // hint with no text whose only overlay has an unknown type gets this line too.
    if (IsBlankText(hint.Text) && hint.Overlays.empty()) Fail("a hint needs \"text\" or \"overlays\"");
    hints.push_back(std::move(hint));
  }
}

void TCourseReader::ReadChoices(const TJsonValue& object, std::vector<TQuizChoice>& choices) {
  const TJsonValue* list = ReadArray(object, "choices", true);
  // ReadArray has already reported an empty list, so leaving here avoids two more lines about too
  // few choices and no correct one.
  if (!list || list->Items.empty()) return;
  for (const TJsonValue& item : list->Items) {
    if (!item.IsObject()) {
      Fail("a choice must be an object");
      continue;
    }
    TQuizChoice choice;
    CheckKeys(item, {"text", "correct", "explanation"});
    ReadMarkup(item, "text", true, choice.Text);
    ReadBool(item, "correct", choice.Correct);
    ReadMarkup(item, "explanation", false, choice.Explanation);
    choices.push_back(std::move(choice));
  }
  // Counts the choices that were read, not the array's items: two items of which one is not an
  // object leave one choice and are reported here too. More than one choice may be marked correct.
  if (choices.size() < 2) Fail("a quiz needs at least two choices");
  if (std::none_of(choices.begin(), choices.end(), [](const TQuizChoice& c) { return c.Correct; })) {
    Fail("no choice is marked \"correct\": true");
  }
}

void TCourseReader::ReadFeedback(const TJsonValue& object, TLessonStep& step) {
  const TJsonValue* feedback = object.Find("wrongMoveFeedback");
  if (!feedback) return;
  if (!feedback->IsObject()) {
    Fail("\"wrongMoveFeedback\" must be an object of move: text");
    return;
  }
  CheckKeys(*feedback, {});
  for (const auto& [key, value] : feedback->Members) {
    // ReadMove expects a JSON value, so the key is wrapped as a string; a bad key then appears
    // quoted in the message, like any other move.
    TJsonValue keyValue;
    keyValue.Type = TJsonValue::jtString;
    keyValue.Text = key;
    TMoveFeedback entry;
    // Move and text are checked independently, so one entry can give two error lines, but it is
    // stored only when both are good.
    bool good = ReadMove(keyValue, "\"wrongMoveFeedback\"", entry.Move);
    std::vector<TTextParagraph> paragraphs;
    std::string error;
    if (!value.IsString()) {
      Fail("\"wrongMoveFeedback\" " + key + ": the text must be a string");
      good = false;
    } else if (!ParseMarkup(value.Text, paragraphs, error)) {
      Fail("\"wrongMoveFeedback\" " + key + ": " + error);
      good = false;
    }
    entry.Text = value.Text;
    if (good) step.Feedback.push_back(std::move(entry));
  }
}

void TCourseReader::ReadAcceptEngine(const TJsonValue& object, TLessonStep& step) {
  const TJsonValue* rule = object.Find("acceptEngine");
  if (!rule) return;
  // Exactly one member is demanded, so a rule can't name both limits. A single member with another
  // name passes this test and is reported by CheckKeys, leaving EngineAccept unchanged.
  if (!rule->IsObject() || rule->Members.size() != 1) {
    Fail("\"acceptEngine\" must be {\"mateIn\": n} or {\"withinCp\": n}");
    return;
  }
  CheckKeys(*rule, {"mateIn", "withinCp"});
  if (rule->Find("mateIn")) {
    step.EngineAccept = eaMateIn;
    // The smallest mate distance is 1, whereas "withinCp" below may be 0.
    ReadWhole(*rule, "mateIn", true, 1, step.EngineValue);
  } else if (rule->Find("withinCp")) {
    step.EngineAccept = eaWithinCp;
    ReadWhole(*rule, "withinCp", true, 0, step.EngineValue);
  }
}

void TCourseReader::ReadLine(const TJsonValue& object, TLessonStep& step) {
  const TJsonValue* line = ReadArray(object, "line", true);
  if (!line) return;
  // Each ply extends the context that error messages carry, so the step's own is saved here and
  // put back after the loop; otherwise later faults of the step would be reported under the last
  // ply.
  const std::string stepContext = FContext;
  for (size_t i = 0; i < line->Items.size(); ++i) {
    FContext = stepContext + ", ply " + std::to_string(i + 1);
    const TJsonValue& item = line->Items[i];
    if (!item.IsObject()) {
      Fail("a ply must be an object");
      continue;
    }
    // The learner has the even indexes of a sequence, which messages number from 1: index 0 is ply
    // 1 and index 2 is ply 3. Only these plies may have "alt"; on a reply, or in a step of another
    // kind, it is reported as an unknown key.
    const bool learnerPly = step.Kind == skSequence && i % 2 == 0;
    std::vector<std::string_view> allowed = {"move", "say", "overlays"};
    if (learnerPly) allowed.push_back("alt");
    CheckKeys(item, allowed);
    TLinePly ply;
    if (const TJsonValue* move = item.Find("move")) {
      ReadMove(*move, "\"move\"", ply.Move);
    } else {
      // The ply is still read and added with its default move, so faults in its "say" and
      // "overlays" come out in the same pass.
      Fail("missing \"move\"");
    }
    ReadMarkup(item, "say", false, ply.Say);
    ReadOverlays(item, ply.Overlays);
    if (learnerPly) ReadMoveList(item, "alt", ply.Alternatives);
    step.Line.push_back(std::move(ply));
  }
  FContext = stepContext;
}
