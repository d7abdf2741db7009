/*
 * Turns JSON text into a TJsonValue tree and back, and reads whole numbers out of it.
 * ParseJsonDocument lets the library's event parser drive TDocumentBuilder, which writes straight
 * into the caller's document and keeps a stack of the containers still open. Numbers stay text in
 * the tree until JsonWholeNumber converts them, so the checks can still see how a fraction was
 * written.
 */
#include "U_TutorialJson.h"

#include <charconv>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

// Builds the document from the parser's events, keeping what the library's
// own tree would merge or convert.
class TDocumentBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit TDocumentBuilder(TJsonValue& root) : Root(root) {}

  bool null() override { return Add(TJsonValue{}); }
  bool boolean(bool value) override {
    TJsonValue v;
    v.Type = TJsonValue::jtBool;
    v.Bool = value;
    return Add(std::move(v));
  }
  bool number_integer(number_integer_t value) override { return AddNumber(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return AddNumber(std::to_string(value)); }
  // The library reports whole numbers beyond 64 bits as floats too. Keeping the literal text
  // instead of the rounded value lets JsonWholeNumberOverflow recognise them.
  bool number_float(number_float_t, const string_t& text) override { return AddNumber(text); }
  bool string(string_t& value) override {
    TJsonValue v;
    v.Type = TJsonValue::jtString;
    v.Text = value;
    return Add(std::move(v));
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return Open(TJsonValue::jtObject); }
  // Adds a null member for Slot to fill with the value that follows. Nothing looks for an earlier
  // member of the same name, so repeats stay.
  bool key(string_t& name) override {
    Stack.back()->Members.emplace_back(name, TJsonValue{});
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(TJsonValue::jtArray); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    Error = ex.what();
    return false;
  }

  std::string Error;

 private:
  // The slot the next value fills: the root, an array's new item or the
  // member whose key came last.
  TJsonValue* Slot() {
    if (Stack.empty()) return &Root;
    TJsonValue* parent = Stack.back();
    if (parent->IsArray()) return &parent->Items.emplace_back();
    return &parent->Members.back().second;
  }
  bool Add(TJsonValue value) {
    *Slot() = std::move(value);
    return true;
  }
  bool AddNumber(const std::string& text) {
    TJsonValue v;
    v.Type = TJsonValue::jtNumber;
    v.Text = text;
    return Add(std::move(v));
  }
  bool Open(TJsonValue::TType type) {
    // Tested before the push: 256 containers may be open at once and the 257th is refused. The
    // message is set here because the library raises no parse_error when a handler returns false.
    if (Stack.size() >= JsonMaxDepth) {
      Error = fmt::format("arrays and objects are nested deeper than {} levels", JsonMaxDepth);
      return false;
    }
    TJsonValue* slot = Slot();
    slot->Type = type;
    Stack.push_back(slot);
    return true;
  }
  bool Close() {
    Stack.pop_back();
    return true;
  }

  TJsonValue& Root;
  // The open containers, outermost first; the pointers own nothing.
  std::vector<TJsonValue*> Stack;
};

// Accepts digits with an optional leading minus. A lone "-", an empty text, "3.0" and "1e2" all
// fail.
bool IsWholeText(const std::string& text) {
  size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  if (start == text.size()) return false;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The library does the quoting and escaping; dump throws on text that is not UTF-8, which parsed
// strings always are.
void AppendQuoted(std::string& out, const std::string& text) { out += nlohmann::json(text).dump(); }

}  // namespace

TJsonValue::~TJsonValue() {
  // Ends the chain: values emptied by adopt return here without building a list of their own.
  if (Items.empty() && Members.empty()) return;
  // Children are moved into a flat list before they go, so that each one is
  // destroyed with no children of its own left.
  std::vector<TJsonValue> pending;
  const auto adopt = [&pending](TJsonValue& value) {
    for (TJsonValue& item : value.Items) pending.push_back(std::move(item));
    for (auto& member : value.Members) pending.push_back(std::move(member.second));
    value.Items.clear();
    value.Members.clear();
  };
  adopt(*this);
  while (!pending.empty()) {
    // Moved out before the pop because adopt appends to pending, which could move or overwrite an
    // element still being read.
    TJsonValue value = std::move(pending.back());
    pending.pop_back();
    adopt(value);
  }
}

const TJsonValue* TJsonValue::Find(std::string_view name) const {
  for (const auto& [key, value] : Members) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::string TJsonValue::ToJsonText() const {
  std::string out;
  switch (Type) {
    case jtNull: return "null";
    case jtBool: return Bool ? "true" : "false";
    case jtNumber: return Text;
    case jtString: AppendQuoted(out, Text); return out;
    case jtArray:
      out = "[";
      // Recurses once per level, so for a parsed document the depth stays within JsonMaxDepth.
      for (size_t i = 0; i < Items.size(); ++i) out += (i ? "," : "") + Items[i].ToJsonText();
      return out + "]";
    case jtObject:
      out = "{";
      for (size_t i = 0; i < Members.size(); ++i) {
        if (i) out += ",";
        AppendQuoted(out, Members[i].first);
        out += ":" + Members[i].second.ToJsonText();
      }
      return out + "}";
  }
  return out;
}

bool ParseJsonDocument(std::string_view text, TJsonValue& document, std::string& error) {
  document = TJsonValue{};
  TDocumentBuilder builder(document);
  // Pointers into the tree stay valid: a value's own vectors only grow while
  // it is the innermost open container.
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  error = ok ? std::string() : builder.Error;
  // A failed parse leaves a half-built tree behind; the caller gets a null value instead.
  if (!ok) document = TJsonValue{};
  return ok;
}

bool JsonWholeNumber(const TJsonValue& value, int64_t& number) {
  if (value.Type != TJsonValue::jtNumber || !IsWholeText(value.Text)) return false;
  const char* first = value.Text.data();
  const char* last = first + value.Text.size();
  // Out-of-range text leaves number untouched, so on false the caller's value is unchanged in
  // every case.
  const auto [end, ec] = std::from_chars(first, last, number);
  return ec == std::errc() && end == last;
}

// 9223372036854775808 is one past the largest value and gives 1; -9223372036854775809 gives -1.
int JsonWholeNumberOverflow(const TJsonValue& value) {
  int64_t number = 0;
  if (value.Type != TJsonValue::jtNumber || !IsWholeText(value.Text) || JsonWholeNumber(value, number)) return 0;
  return value.Text[0] == '-' ? -1 : 1;
}
