/*
 * Translates menu layouts between a line-based text form and binary widget records. Both
 * directions walk the same field tables, so the order of a table is the order of the bytes. The
 * compiler appends each widget as its line is read, patches child counts at the matching 'end' and
 * checks page actions once the page ids are all known. The dumper pulls the same fields from a
 * reader and recurses into the children. A manifest of text variables, read separately, turns on
 * further checks for keyboards and text entries.
 */
#include "content/menu_layout_source.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "core/text/crc_string.h"
#include "ui/menu_layout_reader.h"
#include "ui/ui_widget.h"

namespace {

// How a field is stored.
enum class Type { kHash, kNumber, kByte, kString, kFloat, kPoint };

// One entry of a record. The default is source text and goes through the same parsing as a given
// value, so it must be valid for the type: "none" in a hash field is hashed, "0x260" in a number
// field is parsed.
struct Field {
  const char* name;
  Type type;
  const char* default_value;
};

struct KindInfo {
  const char* name;
  // Stored twice for a nested widget: once ahead of its record, to tell which fields follow, and
  // again after the matrix. A page has only the second.
  uint8_t code;
  std::vector<Field> fields;  // the kind's own fields, before the common record
};

// Shared by "text" and "bound_text", so a field added here changes the records of both.
const std::vector<Field>& TextFields() {
  static const std::vector<Field> fields = {
      {"font", Type::kString, "none"},     {"key", Type::kHash, "none"},     {"style", Type::kNumber, "0"},
      {"focus_alpha", Type::kNumber, "0"}, {"text_flags", Type::kByte, "0"}, {"wrap", Type::kNumber, "50"}};
  return fields;
}

// Takes the first list by value, so the shared table given as the second is left untouched; the
// first list's fields come earlier in the record.
std::vector<Field> Join(std::vector<Field> first, const std::vector<Field>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

const std::vector<KindInfo>& Kinds() {
  // Static, so the KindInfo pointers that KindByName and KindByCode hand out stay valid after the
  // call.
  static const std::vector<KindInfo> kinds = {
      {"widget", CUIWidget::kKindWidget, {}},
      {"text", CUIWidget::kKindText, TextFields()},
      {"image",
       CUIWidget::kKindImage,
       {{"texture", Type::kString, "none"},
        {"screen_scaled", Type::kByte, "0"},
        {"size_from_widget", Type::kByte, "0"},
        {"parameter", Type::kNumber, "0"}}},
      {"page", CUIWidget::kKindPage, {{"action", Type::kHash, "DONOTHING"}}},
      {"list", CUIWidget::kKindList, {{"grid", Type::kByte, "1"}, {"run", Type::kNumber, "3"}}},
      {"bound_text", CUIWidget::kKindBoundText,
       Join({{"binding_type", Type::kNumber, "2"}, {"binding", Type::kHash, "none"}}, TextFields())},
      {"button", CUIWidget::kKindActionButton, {{"action", Type::kHash, "DONOTHING"}}},
      {"keyboard",
       CUIWidget::kKindKeyboard,
       {{"action", Type::kHash, "none"},
        {"variable", Type::kHash, "none"},
        {"max_length", Type::kNumber, "16"},
        {"columns", Type::kNumber, "7"},
        {"selected", Type::kNumber, "0"},
        {"focused_texture", Type::kString, "none"},
        {"unfocused_texture", Type::kString, "none"},
        {"key_font", Type::kString, "none"}}},
      {"line", CUIWidget::kKindLine, {{"start", Type::kPoint, "0,0,0"}, {"end", Type::kPoint, "0,0,0"}}},
      {"box", CUIWidget::kKindBox, {{"size", Type::kPoint, "0,0,0"}}},
      {"entry",
       CUIWidget::kKindTextEntry,
       {{"decoration", Type::kString, "none"},
        {"variable", Type::kHash, "none"},
        {"max_length", Type::kNumber, "16"},
        {"action", Type::kHash, "none"},
        {"caret", Type::kString, "none"}}},
  };
  return kinds;
}

// Null for an unknown name, which the compiler reports with its line.
const KindInfo* KindByName(const std::string& name) {
  for (const KindInfo& kind : Kinds())
    if (name == kind.name) return &kind;
  return nullptr;
}

const KindInfo* KindByCode(uint8_t code) {
  for (const KindInfo& kind : Kinds())
    if (code == kind.code) return &kind;
  return nullptr;
}

// The common record's fields after the matrix and the kind code (the child
// count sits between visibility and hanchor and is not a field).
const std::vector<Field>& CommonFields() {
  // Some names here are also compared by the compiler and the dumper: "visibility" marks where the
  // child count follows, and "flags", "id", "width" and "height" get special handling in the
  // compiler. Renaming one needs a change there too.
  static const std::vector<Field> fields = {{"second", Type::kHash, "none"},
                                            {"id", Type::kHash, "none"},
                                            {"width", Type::kFloat, "0"},
                                            {"height", Type::kFloat, "0"},
                                            {"colour", Type::kNumber, "0xFFFFFFFF"},
                                            {"visible", Type::kHash, "none"},
                                            {"update", Type::kHash, "none"},
                                            {"render", Type::kHash, "none"},
                                            {"flags", Type::kNumber, "0x260"},
                                            {"visibility", Type::kByte, "0"},
                                            {"hanchor", Type::kByte, "1"},
                                            {"vanchor", Type::kByte, "1"},
                                            {"vstep", Type::kFloat, "0"},
                                            {"hstep", Type::kFloat, "0"},
                                            {"tag", Type::kNumber, "0"}};
  return fields;
}

// ---- Writing ----------------------------------------------------------

class Writer {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F32(float f) {
    // Copies the bit pattern, so the float is stored exactly and in the same byte order as a
    // number.
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  // Length first and no terminator: "abc" becomes 03 00 00 00 61 62 63.
  void String(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  // Overwrites four bytes already written and does not grow the buffer, so `at` must be the offset
  // of an earlier placeholder word.
  void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  std::vector<uint8_t> bytes;
};

bool ParseNumber(const std::string& word, uint32_t* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  // The conversion functions set errno on overflow but do not clear it on success, so an old error
  // would otherwise refuse a good number.
  errno = 0;
  // strtoull accepts a minus sign and wraps the result, so negative words take the signed path
  // with its own lower limit. -1 ends up as 0xFFFFFFFF.
  if (word[0] == '-') {
    const long long parsed = std::strtoll(word.c_str(), &end, 0);
    if (*end != '\0' || errno != 0 || parsed < INT32_MIN) return false;
    *value = static_cast<uint32_t>(static_cast<int32_t>(parsed));
    return true;
  }
  const unsigned long long parsed = std::strtoull(word.c_str(), &end, 0);
  if (*end != '\0' || errno != 0 || parsed > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// Accepts the words for infinity and not-a-number as strtof does, so callers test std::isfinite
// afterwards. The target may be written even when the result is false.
bool ParseFloat(const std::string& word, float* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  *value = std::strtof(word.c_str(), &end);
  return *end == '\0';
}

bool ParseHash(const std::string& word, uint32_t* value) {
  // '#' and eight hexadecimal digits give the hash itself: #1234ABCD is 0x1234ABCD. The dumper
  // prints hashes this way, so its output compiles to the same values. A nine-character word
  // starting with '#' that is not hexadecimal is refused, not hashed as a name.
  if (word.size() == 9 && word[0] == '#') {
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(word.c_str() + 1, &end, 16);
    if (*end != '\0') return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
  }
  if (word.empty()) return false;
  *value = CrcString(0, word.c_str());
  return true;
}

// Splits at blanks, with carriage returns counted as blanks so that lines ending in CR LF work. On
// an unclosed quote `ok` turns false and the words found so far are returned.
std::vector<std::string> SplitWords(const std::string& text, bool* ok) {
  std::vector<std::string> words;
  *ok = true;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r') {
      ++i;
      continue;
    }
    // Tested only at the start of a word, so the '#' in id=#1234ABCD belongs to the value.
    if (text[i] == '#') break;  // a comment
    std::string word;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
      // Quotes may open in the middle of a word and are dropped: key="a b" is the single word
      // key=a b. There is no escape, so the next quote closes it.
      if (text[i] == '"') {
        const size_t close = text.find('"', i + 1);
        if (close == std::string::npos) {
          *ok = false;
          return words;
        }
        word += text.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        word += text[i++];
      }
    }
    words.push_back(word);
  }
  return words;
}

// A page action kept with its line and spelling until the end of the text, since the page it names
// may be defined further down.
struct Reference {
  uint32_t hash;
  int line;
  std::string word;
};

// Compiles one text. The output, page ids and actions pile up in members that Run does not reset,
// so each text needs a new instance.
class Compiler {
 public:
  Compiler(const std::string& name, std::string* error) : name_(name), error_(error) {}

  // Returns false so that a check can report and leave in one statement. The error pointer must
  // not be null.
  bool Fail(int line, const std::string& why) {
    *error_ = name_ + ":" + std::to_string(line) + ": " + why;
    return false;
  }

  // Handles one widget or one 'end' a line, with a stack of open widgets giving the nesting. A
  // widget's record is written when its line is read, so parents precede their children in the
  // output.
  bool Run(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets an empty text or one ending in a newline yield a last empty line, which is
    // skipped below.
    while (start <= text.size()) {
      const size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    // The header is a 0 word, the version at offset 4 and the page count at offset 8, which is
    // filled in after the last line.
    out_.U32(0);
    out_.U32(kMenuLayoutVersion);
    out_.U32(0);  // the page count, patched
    uint32_t pages = 0;
    // Each open widget: the offset of its child count and its children so far.
    struct Open {
      size_t count_at;
      uint32_t children;
      int line;
      bool cloned;  // the widget or one above it is a template its screen clones
    };
    std::vector<Open> open;
    for (size_t n = 0; n < lines.size(); ++n) {
      const int line = static_cast<int>(n + 1);
      bool ok = true;
      const std::vector<std::string> words = SplitWords(lines[n], &ok);
      if (!ok) return Fail(line, "a quote is not closed");
      if (words.empty()) continue;
      if (words[0] == "end") {
        if (words.size() > 1) return Fail(line, "'end' takes nothing after it");
        if (open.empty()) return Fail(line, "'end' with no widget open");
        // Only now is the number of children known; the slot for it was reserved by Widget.
        out_.PatchU32(open.back().count_at, open.back().children);
        open.pop_back();
        continue;
      }
      const KindInfo* kind = KindByName(words[0]);
      if (kind == nullptr) return Fail(line, "unknown widget kind '" + words[0] + "'");
      // A top-level widget can only be a page, so no kind byte is written ahead of it, and it adds
      // to the page count instead of a parent's.
      if (open.empty()) {
        if (kind->code != CUIWidget::kKindPage) return Fail(line, "a layout's top-level widgets are pages");
        ++pages;
      } else {
        // Must happen before the new widget is pushed, while the back of the stack is still its
        // parent.
        ++open.back().children;
        out_.U8(kind->code);
      }
      size_t count_at = 0;
      // Widget only ever sets this to true, so a mark left by the previous line has to be cleared
      // first.
      template_ = false;
      if (!Widget(*kind, words, line, open.empty(), &count_at)) return false;
      // The mark is inherited: a list inside a box inside a template text counts as cloned
      // although its own line does not say so.
      const bool cloned = template_ || (!open.empty() && open.back().cloned);
      // The list members were set by the Widget call just above and describe this list only. The
      // mismatch is a warning, and compiling goes on.
      if (cloned && kind->code == CUIWidget::kKindList && (list_grid_ != 1 || list_run_ != 3))
        warnings_.push_back(name_ + ":" + std::to_string(line) + ": list '" + list_id_ +
                            "' is in a template its screen clones, but is not grid 1 with run 3 (a copy "
                            "takes neither: it has grid 1 and run 3)");
      open.push_back(Open{count_at, 0, line, cloned});
    }
    // Names the innermost open widget, the one whose 'end' was expected next.
    if (!open.empty()) return Fail(open.back().line, "the widget is not closed with 'end'");
    out_.PatchU32(8, pages);
    // Runs after the last line, so a button may name a page that comes later. The words listed
    // below are exempt from having a page.
    for (const Reference& reference : actions_) {
      if (reference.hash == CrcStringConst("DONOTHING") || reference.hash == CrcStringConst("BACK") ||
          reference.hash == CrcStringConst("CLEAR_STACK") || reference.hash == CrcStringConst("Back"))
        continue;
      if (page_ids_.count(reference.hash) == 0)
        return Fail(reference.line, "action '" + reference.word + "' names no page");
    }
    return true;
  }

  // Not const, so that the caller can move the finished bytes out instead of copying them.
  std::vector<uint8_t>& Bytes() { return out_.bytes; }

 private:
  // Checks one value and appends it in the form its type calls for. Nothing marks the field in the
  // output, so calls must follow the table order. A failure may leave part of a value written; the
  // caller then drops the whole output.
  bool Value(const Field& field, const std::string& word, int line) {
    uint32_t u = 0;
    float f = 0.0f;
    switch (field.type) {
      case Type::kHash:
        if (!ParseHash(word, &u)) return Fail(line, std::string("bad name for ") + field.name);
        out_.U32(u);
        return true;
      case Type::kNumber:
        if (!ParseNumber(word, &u)) return Fail(line, std::string("bad number for ") + field.name);
        out_.U32(u);
        return true;
      case Type::kByte:
        // A negative word becomes a large unsigned value, so -1 is refused here as well as 256.
        if (!ParseNumber(word, &u) || u > 255) return Fail(line, std::string("bad byte for ") + field.name);
        out_.U8(static_cast<uint8_t>(u));
        return true;
      case Type::kString:
        if (word.size() > kMenuLayoutMaxString)
          return Fail(line, std::string(field.name) + " is longer than 255 bytes");
        out_.String(word);
        return true;
      case Type::kFloat:
        if (!ParseFloat(word, &f) || !std::isfinite(f))
          return Fail(line, std::string("bad number for ") + field.name);
        // Only these two fields refuse negative numbers; a step such as vstep may be negative.
        if ((std::strcmp(field.name, "width") == 0 || std::strcmp(field.name, "height") == 0) && f < 0.0f)
          return Fail(line, std::string(field.name) + " is negative");
        out_.F32(f);
        return true;
      case Type::kPoint: {
        std::string rest = word;
        for (int i = 0; i < 3; ++i) {
          const size_t comma = rest.find(',');
          // The first two numbers end at a comma and the third takes all that remains, so
          // "1,2,3,4" fails on "3,4". With no comma, substr takes the whole rest and the test
          // below refuses it.
          const std::string part = i < 2 ? rest.substr(0, comma) : rest;
          if ((i < 2 && comma == std::string::npos) || !ParseFloat(part, &f) || !std::isfinite(f))
            return Fail(line, std::string("bad point for ") + field.name + " (x,y,z)");
          out_.F32(f);
          if (i < 2) rest = rest.substr(comma + 1);
        }
        return true;
      }
    }
    return false;
  }

  // Gathers the fields of a line first, because they may be given in any order, then writes them
  // in table order: the kind's own fields, the matrix, the kind code and the common fields.
  // `count_at` receives the offset of the child count that Run patches.
  bool Widget(const KindInfo& kind, const std::vector<std::string>& words, int line, bool is_page,
              size_t* count_at) {
    std::map<std::string, std::string> given;
    bool focused = false;
    for (size_t i = 1; i < words.size(); ++i) {
      if (words[i] == "focused") {
        focused = true;
        continue;
      }
      if (words[i] == "template") {
        template_ = true;
        continue;
      }
      // Splits at the first '=', so a value may contain more of them. An '=' at the start leaves
      // no field name and is refused.
      const size_t eq = words[i].find('=');
      if (eq == std::string::npos || eq == 0)
        return Fail(line, "expected field=value, got '" + words[i] + "'");
      const std::string key = words[i].substr(0, eq);
      if (!given.emplace(key, words[i].substr(eq + 1)).second)
        return Fail(line, "field '" + key + "' given twice");
    }
    // Removes what it returns, so whatever is left in `given` at the end was not a field of this
    // kind.
    auto take = [&](const Field& field) {
      auto it = given.find(field.name);
      if (it == given.end()) return std::string(field.default_value);
      std::string value = it->second;
      given.erase(it);
      return value;
    };
    // Keeps the text of the kind's own fields for the checks below, since `take` has already
    // removed them from `given`.
    std::map<std::string, std::string> own;
    for (const Field& field : kind.fields) {
      const std::string value = take(field);
      if (!Value(field, value, line)) return false;
      own[field.name] = value;
      // Keyboards and text entries have an "action" too, but only those of pages and buttons have
      // to name a page.
      if (std::strcmp(field.name, "action") == 0 &&
          (kind.code == CUIWidget::kKindPage || kind.code == CUIWidget::kKindActionButton)) {
        uint32_t hash = 0;
        // Cannot fail here, as Value has just accepted the same word.
        ParseHash(value, &hash);
        actions_.push_back(Reference{hash, line, value});
      }
    }
    if (!CheckEditor(kind, own, line)) return false;
    if (kind.code == CUIWidget::kKindList) {
      ParseNumber(own.at("grid"), &list_grid_);
      ParseNumber(own.at("run"), &list_run_);
      // Looked up without removing it, because the common fields below still have to write the id.
      const auto id = given.find("id");
      list_id_ = id != given.end() ? id->second : "none";
    }
    // The transform: the identity with the position row, or a whole matrix.
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (auto it = given.find("matrix"); it != given.end()) {
      std::string rest = it->second;
      for (int i = 0; i < 16; ++i) {
        const size_t comma = rest.find(',');
        // Numbers 0 to 14 must be followed by a comma and number 15 must not, so exactly 16 are
        // accepted: both 15 and 17 fail.
        if ((i < 15) != (comma != std::string::npos) ||
            !ParseFloat(i < 15 ? rest.substr(0, comma) : rest, &matrix[i]) || !std::isfinite(matrix[i]))
          return Fail(line, "bad matrix (16 numbers split by commas)");
        if (i < 15) rest = rest.substr(comma + 1);
      }
      given.erase(it);
    }
    const char* axes[3] = {"x", "y", "z"};
    // Applied after the matrix, so an axis replaces just its own element: with matrix=... and y=5,
    // element 13 becomes 5 and the others stay.
    for (int i = 0; i < 3; ++i) {
      auto it = given.find(axes[i]);
      if (it == given.end()) continue;
      if (!ParseFloat(it->second, &matrix[12 + i]) || !std::isfinite(matrix[12 + i]))
        return Fail(line, std::string("bad number for ") + axes[i]);
      given.erase(it);
    }
    for (float f : matrix) out_.F32(f);
    // The second copy of the kind code, which the dumper compares with the kind it expects.
    out_.U8(kind.code);
    for (const Field& field : CommonFields()) {
      std::string value = take(field);
      // Adds the bit to the given or default flags. The result goes back to text because Value
      // takes text: 0x260 parses to 608, gets the bit and is written out in decimal.
      if (std::strcmp(field.name, "flags") == 0 && focused) {
        uint32_t flags = 0;
        if (!ParseNumber(value, &flags)) return Fail(line, "bad number for flags");
        value = std::to_string(flags | CUIWidget::kFlagFocused);
      }
      // Page ids must be unique because actions find pages by them, and a page without an id gets
      // "none" and is refused. Ids of other widgets are not compared.
      if (std::strcmp(field.name, "id") == 0 && is_page) {
        uint32_t id = 0;
        if (!ParseHash(value, &id)) return Fail(line, "bad name for id");
        if (id == CrcStringConst("none")) return Fail(line, "a page needs an id");
        if (!page_ids_.insert(id).second) return Fail(line, "page id '" + value + "' is given twice");
      }
      if (!Value(field, value, line)) return false;
      // The count sits in the middle of the common record, so it is reserved here, right after the
      // visibility byte.
      if (std::strcmp(field.name, "visibility") == 0) {
        *count_at = out_.bytes.size();
        out_.U32(0);  // the child count, patched at 'end'
      }
    }
    // The map is sorted, so with several unknown fields the alphabetically first is named.
    if (!given.empty()) return Fail(line, "unknown field '" + given.begin()->first + "' for " + kind.name);
    return true;
  }

  // With a manifest of the published text variables: a keyboard's columns
  // leave a partial last row and its selected key is one of the 39, and a
  // keyboard's or text entry's variable is published with room for its
  // maximum length and the terminator. (Without one any values compile, as
  // the reader's own defaults are tested with them.)
  bool CheckEditor(const KindInfo& kind, const std::map<std::string, std::string>& own, int line) {
    if (variables_ == nullptr) return true;
    if (kind.code != CUIWidget::kKindKeyboard && kind.code != CUIWidget::kKindTextEntry) return true;
    uint32_t u = 0;
    if (kind.code == CUIWidget::kKindKeyboard) {
      // The results of ParseNumber and ParseHash go unchecked in this method because Value has
      // accepted the same words before.
      ParseNumber(own.at("columns"), &u);
      // Refuses 0, 1, 3, 13 and 39. The test for 0 comes first and keeps the remainder from
      // dividing by it. The default of 7 passes: 39 % 7 is 4, a last row of four keys.
      if (u < 1 || kKeyboardKeys % u == 0)
        return Fail(line, "keyboard columns " + std::to_string(u) + " must be 1 or more and not divide 39");
      ParseNumber(own.at("selected"), &u);
      if (u >= kKeyboardKeys)
        return Fail(line, "keyboard selected key " + std::to_string(u) + " is not 0 to 38");
    }
    const std::string& variable = own.at("variable");
    uint32_t hash = 0;
    ParseHash(variable, &hash);
    const auto published = variables_->find(hash);
    if (published == variables_->end())
      return Fail(line,
                  std::string(kind.name) + " variable '" + variable + "' is not a published text variable");
    ParseNumber(own.at("max_length"), &u);
    // The capacity includes the terminator, so 17 allows a max_length of 16. Testing it for 0
    // first keeps the subtraction from wrapping.
    if (published->second < 1 || u > published->second - 1)
      return Fail(line, std::string(kind.name) + " max_length " + std::to_string(u) + " does not fit '" +
                            variable + "' (" + std::to_string(published->second) +
                            " characters with the terminator)");
    return true;
  }

 public:
  // Borrowed from the caller and must stay alive during Run; null turns CheckEditor off.
  const std::map<uint32_t, uint32_t>* variables_ = nullptr;

 private:
  static constexpr uint32_t kKeyboardKeys = 39;
  // The widget being compiled: marked `template`, and a list's grid, run and id.
  bool template_ = false;
  uint32_t list_grid_ = 1;
  uint32_t list_run_ = 3;
  std::string list_id_;

 public:
  // Filled as lines are compiled and still readable after a failed Run.
  std::vector<std::string> warnings_;

 private:
  std::string name_;
  std::string* error_;
  Writer out_;
  std::set<uint32_t> page_ids_;
  std::vector<Reference> actions_;
};

// ---- Dumping ----------------------------------------------------------

std::string FloatText(float f) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
  return buffer;
}

// Empty text has to become a pair of quotes, and text with a blank is wrapped so that SplitWords
// keeps it in one word.
std::string Quoted(const std::string& text) {
  if (!text.empty() && text.find_first_of(" \t\"#=") == std::string::npos) return text;
  return "\"" + text + "\"";
}

// Keeps no position of its own: the reader moves on with each call, so fields must be asked for in
// the order they are stored.
class Dumper {
 public:
  explicit Dumper(CMenuLayoutReader& reader) : reader_(reader) {}

  // The reading counterpart of Compiler::Value; a type added to one needs a case in the other. The
  // type is written ::Field because this method's name hides it. On false the reason is in the
  // reader, from which DumpMenuLayout takes it.
  bool Field(const ::Field& field, std::string* out) {
    uint32_t u = 0;
    uint8_t b = 0;
    float f = 0.0f;
    std::string s;
    char buffer[16];
    switch (field.type) {
      case Type::kHash:
        if (!reader_.U32(&u)) return false;
        std::snprintf(buffer, sizeof buffer, "#%08X", u);
        *out += std::string(" ") + field.name + "=" + buffer;
        return true;
      case Type::kNumber:
        if (!reader_.U32(&u)) return false;
        std::snprintf(buffer, sizeof buffer, "0x%X", u);
        *out += std::string(" ") + field.name + "=" + buffer;
        return true;
      case Type::kByte:
        if (!reader_.U8(&b)) return false;
        *out += std::string(" ") + field.name + "=" + std::to_string(b);
        return true;
      case Type::kString:
        if (!reader_.String(nullptr, &s)) return false;
        *out += std::string(" ") + field.name + "=" + Quoted(s);
        return true;
      case Type::kFloat:
        if (!reader_.F32(&f)) return false;
        *out += std::string(" ") + field.name + "=" + FloatText(f);
        return true;
      case Type::kPoint: {
        *out += std::string(" ") + field.name + "=";
        for (int i = 0; i < 3; ++i) {
          if (!reader_.F32(&f)) return false;
          *out += (i ? "," : "") + FloatText(f);
        }
        return true;
      }
    }
    return false;
  }

  // Prints one widget and, two spaces deeper, its children, closing with 'end'. The fields collect
  // in a local line that joins the output only when the whole record has been read.
  bool Widget(const KindInfo& kind, int depth, std::string* out) {
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::string line = indent + kind.name;
    for (const ::Field& field : kind.fields)
      if (!Field(field, &line)) return false;
    // The matrix is printed whole, so the position appears in its elements 12 to 14 and not as x,
    // y and z.
    line += " matrix=";
    for (int i = 0; i < 16; ++i) {
      float f = 0.0f;
      if (!reader_.F32(&f)) return false;
      line += (i ? "," : "") + FloatText(f);
    }
    uint8_t code = 0;
    if (!reader_.U8(&code)) return false;
    // A mismatch means the record was read with the wrong field table or is damaged, so later
    // fields would be misread.
    if (code != kind.code)
      return reader_.Fail("kind code " + std::to_string(code) + " in a record of kind " +
                          std::to_string(kind.code));
    int32_t children = 0;
    for (const ::Field& field : CommonFields()) {
      if (!Field(field, &line)) return false;
      // Read straight after visibility, where the compiler reserved it. It is not a table entry
      // and does not appear in the text.
      if (std::strcmp(field.name, "visibility") == 0 && !reader_.I32(&children)) return false;
    }
    // The size passed is the least a child can take: its leading kind byte and a common record, as
    // a kind may have no fields of its own.
    if (!reader_.CheckCount(children, 1 + kMenuLayoutCommonBytes)) return false;
    *out += line + "\n";
    for (int32_t i = 0; i < children; ++i) {
      if (!reader_.U8(&code)) return false;
      const KindInfo* child = KindByCode(code);
      if (child == nullptr) return reader_.Fail("kind code " + std::to_string(code) + " names no widget");
      // Bounds the recursion, so a deeply nested file cannot use up the stack. Pages are at depth
      // 0.
      if (depth >= kMenuLayoutMaxDepth) return reader_.Fail("widgets nested deeper than 64");
      if (!Widget(*child, depth + 1, out)) return false;
    }
    *out += indent + "end\n";
    return true;
  }

 private:
  CMenuLayoutReader& reader_;
};

}  // namespace

// Fills the map from a variable's name hash to its capacity, which counts the terminator. The map
// is emptied first, and after a failure it holds the rows read before the bad one.
bool ReadTextVariableManifest(const std::string& text, const std::string& name,
                              std::map<uint32_t, uint32_t>* variables, std::string* error) {
  variables->clear();
  size_t start = 0;
  int line = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last row may lack a newline; `start` then lands beyond the text and ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string row = text.substr(start, end - start);
    start = end + 1;
    ++line;
    bool ok = true;
    // Words split as in layouts, so a name in the # form needs quotes here: at the start of a row
    // it would be a comment.
    const std::vector<std::string> words = SplitWords(row, &ok);
    if (ok && words.empty()) continue;
    uint32_t capacity = 0;
    if (!ok || words.size() != 2 || !ParseNumber(words[1], &capacity) || capacity < 1) {
      *error = name + ":" + std::to_string(line) + ": expected a variable name and its capacity (1 or more)";
      return false;
    }
    uint32_t hash = 0;
    // Duplicates are found by hash, so a name and its # form count as the same variable.
    if (!ParseHash(words[0], &hash) || !variables->emplace(hash, capacity).second) {
      *error = name + ":" + std::to_string(line) + ": variable '" + words[0] + "' is bad or given twice";
      return false;
    }
  }
  return true;
}

bool CompileMenuLayoutSource(const std::string& text, const std::string& name, std::vector<uint8_t>* bytes,
                             std::string* error, const std::map<uint32_t, uint32_t>* variables,
                             std::vector<std::string>* warnings) {
  Compiler compiler(name, error);
  compiler.variables_ = variables;
  const bool compiled = compiler.Run(text);
  // Done before the result is tested, so the caller gets the warnings of a text that failed as
  // well. `bytes` changes only on success.
  if (warnings != nullptr) *warnings = compiler.warnings_;
  if (!compiled) return false;
  *bytes = std::move(compiler.Bytes());
  return true;
}

bool DumpMenuLayout(const uint8_t* data, size_t size, const std::string& name, std::string* text,
                    std::string* error) {
  CMenuLayoutReader reader(data, size, name);
  uint32_t reserved = 1, version = 0;
  int32_t pages = 0;
  if (!reader.U32(&reserved) || !reader.U32(&version) || reserved != 0 || version != kMenuLayoutVersion) {
    *error = name + ": not a layout file of version " + std::to_string(kMenuLayoutVersion);
    return false;
  }
  // A page takes at least its four-byte action hash and a common record; unlike a child it has no
  // leading kind byte.
  if (!reader.I32(&pages) || !reader.CheckCount(pages, 4 + kMenuLayoutCommonBytes)) {
    *error = reader.Error();
    return false;
  }
  Dumper dumper(reader);
  // Starts with '#', so the compiler skips this line when the dump is fed back to it.
  std::string out = "# " + name + ": " + std::to_string(pages) + " pages\n";
  // Top-level records carry no code to look up, so they are read as pages; Widget then checks the
  // code inside the record.
  const KindInfo* page = KindByCode(CUIWidget::kKindPage);
  for (int32_t i = 0; i < pages; ++i) {
    if (!dumper.Widget(*page, 0, &out)) {
      *error = reader.Error();
      return false;
    }
  }
  *text = std::move(out);
  return true;
}
