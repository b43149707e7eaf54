/*
 * Turns the line-based text of a mission into tagged binary chunks and prints such chunks back as
 * text. CompileMissionSource walks the source once, builds one chunk per script, trigger or box,
 * and checks references to triggers only after the last line, so a line may name a trigger given
 * further down. DumpMissionChunks goes the other way and leans on the compiler's rules: a
 * payload's length shows which fields were given, and absent fields read as 0. Both sides share
 * the small byte and hash helpers, whose text forms must read back to the same values.
 * AppendMissionChunks then writes the chunks behind the bytes a level file already has.
 */
#include "content/mission_source.h"

#include <strings.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "core/text/crc_string.h"
#include "script/behaviour_kinds.h"
#include "script/level_trigger_names.h"
#include "script/level_triggers.h"
#include "script/logical_expressions.h"
#include "script/script_records.h"

namespace {

constexpr uint32_t kGroupAllKind = 0x9C445FE9u;
// The names chunk stores each name's length in one byte, so 255 is the longest that fits.
constexpr size_t kMaxTriggerNameLength = 255;

// Reports a fault and returns false, so that a caller can write `return fail(...)`. The place is a
// copy, which lets a PendingList keep it for a check made long after its line was read.
struct MissionFail {
  std::string* error;
  std::string where;
  bool operator()(const std::string& what) const {
    *error = where + ": " + what;
    return false;
  }
};

// Only "0x" with exactly eight digits counts as a hash. "0x1234" is an ordinary name and gets
// hashed like any other.
bool IsHexHash(const std::string& text) {
  if (text.size() != 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  for (size_t i = 2; i < text.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// A "t" key ("tObjectiveState", "tEndTrigger"): its value names a trigger.
bool NamesATrigger(const std::string& key) {
  // The upper-case second letter keeps plain words out: "tEndTrigger" passes, "target" does not.
  // The cast matters because isupper is undefined for negative char values.
  return key.size() > 1 && key[0] == 't' && std::isupper(static_cast<unsigned char>(key[1])) != 0;
}

uint32_t MissionHashOf(const std::string& text) {
  if (IsHexHash(text)) return static_cast<uint32_t>(std::strtoul(text.c_str() + 2, nullptr, 16));
  return CrcString(0, text.c_str());
}

// Always eight digits, zeros in front included, since IsHexHash takes no shorter form and the text
// would otherwise be hashed as a name when compiled again.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Nine significant digits are enough for any finite 32-bit float to read back as the same bits.
std::string MissionFloatText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// Writes little-endian whatever the host, and grows the buffer with zeros up to the end of the
// field. Writing at offset 8 of an empty buffer leaves 12 bytes, the first eight 0. A trigger's
// length therefore follows from the furthest field written, which the dump relies on.
void PutU32(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4, 0);
  for (int b = 0; b < 4; ++b) bytes[offset + b] = static_cast<uint8_t>(value >> (8 * b));
}

void PutF32(std::vector<uint8_t>& bytes, uint32_t offset, float value) {
  PutU32(bytes, offset, std::bit_cast<uint32_t>(value));
}

void PutU8(std::vector<uint8_t>& bytes, uint32_t offset, uint8_t value) {
  if (bytes.size() < offset + 1) bytes.resize(offset + 1, 0);
  bytes[offset] = value;
}

// A field beyond the end reads as 0, so a short record can be asked for any field without a length
// check first.
uint32_t GetU32(const std::vector<uint8_t>& bytes, uint32_t offset) {
  if (offset + 4 > bytes.size()) return 0;
  return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
         uint32_t(bytes[offset + 3]) << 24;
}

float GetF32(const std::vector<uint8_t>& bytes, uint32_t offset) { return std::bit_cast<float>(GetU32(bytes, offset)); }

uint8_t GetU8(const std::vector<uint8_t>& bytes, uint32_t offset) {
  return offset < bytes.size() ? bytes[offset] : 0;
}

// The whole word must be a finite number: "1.5x", "inf" and "nan" fail. The word is consumed even
// on failure, so a caller cannot try it again as something else and has to report the line.
bool ReadFloat(std::istringstream& in, float& out) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  out = std::strtof(word.c_str(), &end);
  return end != nullptr && *end == '\0' && std::isfinite(out);
}

// Base 0 takes the C forms: "16", "0x10" and "020" all give 16, so a leading zero means octal.
bool ReadUnsigned(std::istringstream& in, uint32_t& out) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(word.c_str(), &end, 0);
  out = static_cast<uint32_t>(value);
  return end != nullptr && *end == '\0' && !word.empty();
}

// Kinds whose subject is needed.
bool NeedsSubject(uint32_t kind) {
  return kind != CrcStringConst("Manual") && kind != CrcStringConst("Timer") && kind != CrcStringConst("Expression");
}

// Trigger names that one source line refers to, with that line's place. They are looked up once
// the whole source is read, and a fault is then reported at the line that made the reference.
struct PendingList {
  std::string where;
  std::vector<std::string> names;
};

// Each kind listed here must have a name in BoxKindName, because BoxKindHash compares the text
// with the result without a null check.
constexpr uint32_t kBoxKinds[] = {box_kind::kCharacter, box_kind::kVehicle, box_kind::kFaction,
                                   box_kind::kGroup,     kGroupAllKind,       box_kind::kGPS};

// The printed names are tried first, so that what BoxKindText writes for a listed kind gives the
// same hash back. Other text is taken as a hash in hex or is hashed.
uint32_t BoxKindHash(const std::string& text) {
  for (const uint32_t kind : kBoxKinds)
    if (text == BoxKindName(kind)) return kind;
  return MissionHashOf(text);
}

std::string BoxKindText(uint32_t hash) {
  const char* name = BoxKindName(hash);
  return name != nullptr ? name : Hex(hash);
}

// Checks a postfix list's shape: every operator finds its operands, the
// stack stays within the builder's depth and one result is left.
bool CheckPostfix(const std::vector<std::string>& tokens, std::string* why) {
  // Only the number of values on the stack is followed, not their meaning. "A B & C |" goes 1, 2,
  // 1, 2, 1 and passes; "A B" ends at 2 and an empty list at 0, and both are refused.
  int depth = 0;
  for (const std::string& token : tokens) {
    if (token == "&" || token == "|") {
      if (depth < 2) return *why = "operator '" + token + "' lacks its operands", false;
      // Two operands go and one result comes back, so the depth falls by one. "!" swaps one value
      // for another and leaves it as it is.
      --depth;
    } else if (token == "!") {
      if (depth < 1) return *why = "operator '!' lacks its operand", false;
    } else if (const uint32_t hash = MissionHashOf(token);
               hash == 0 || hash == kPostfixAnd || hash == kPostfixOr || hash == kPostfixNot) {
      // A hash of 0 would read as the end of the list, and one equal to an operator's value would
      // read as that operator.
      return *why = "the name '" + token + "' cannot stand in a list", false;
    } else if (++depth > kPostfixStackDepth) {
      return *why = "the list stacks more than " + std::to_string(kPostfixStackDepth) + " operands", false;
    }
  }
  if (depth != 1) return *why = "the list leaves " + std::to_string(depth) + " results instead of one", false;
  return true;
}

uint32_t PostfixToken(const std::string& token) {
  if (token == "&") return kPostfixAnd;
  if (token == "|") return kPostfixOr;
  if (token == "!") return kPostfixNot;
  return MissionHashOf(token);
}

// Reads the rest of a `trigger` line into its record. Fields may come in any order, and a repeated
// one overwrites the earlier value, except that `expr` takes all that follows it. The names in a
// list are only noted in `lists`; the caller checks them at the end.
bool CompileTrigger(std::istringstream& in, const MissionFail& fail, std::vector<uint8_t>& payload,
                    std::vector<PendingList>& lists, std::set<uint32_t>& names, std::string& name) {
  std::string kind_text;
  if (!(in >> kind_text >> name)) return fail("a trigger needs a kind and a name");
  const uint32_t kind = CrcString(0, kind_text.c_str());
  if (LevelTriggerKindName(kind) == nullptr) return fail("unknown trigger kind '" + kind_text + "'");
  // The set holds hashes, so a name and its own hex form count as the same name. Boxes go into the
  // same set.
  if (!names.insert(MissionHashOf(name)).second) return fail("the name '" + name + "' is given twice");
  using namespace level_trigger_field;
  PutU32(payload, kKind, kind);
  PutU32(payload, kName, MissionHashOf(name));
  bool has_subject = false;
  std::vector<std::string> expr;
  bool has_expr = false;
  std::string key;
  // Each branch tests the key and reads its values in one condition. When a value is missing or
  // malformed, no later branch matches the key and the last `else` reports it.
  while (in >> key) {
    std::string word;
    float f = 0.0f, g = 0.0f;
    uint32_t u = 0, v = 0, w = 0;
    if (key == "subject" && in >> word) {
      PutU32(payload, kSubject, MissionHashOf(word));
      has_subject = true;
    } else if (key == "second" && in >> word) {
      PutU32(payload, kSecondParty, MissionHashOf(word));
    } else if (key == "radius" && ReadFloat(in, f)) {
      PutF32(payload, kRadius, f);
    } else if (key == "duration" && ReadFloat(in, f)) {
      PutF32(payload, kDuration, f);
    } else if (key == "timerflags" && ReadUnsigned(in, u)) {
      PutU32(payload, kTimerFlags, u);
    } else if (key == "cover" && ReadUnsigned(in, u)) {
      PutU32(payload, kCoverValue, u);
    } else if (key == "initial" && ReadUnsigned(in, u)) {
      PutU8(payload, kInitialValue, static_cast<uint8_t>(u));
    } else if (key == "latch" && ReadUnsigned(in, u)) {
      PutU8(payload, kLatch, static_cast<uint8_t>(u));
    } else if (key == "difficulty" && ReadUnsigned(in, u) && ReadUnsigned(in, v) && ReadUnsigned(in, w)) {
      PutU8(payload, kDifficulty, static_cast<uint8_t>(u));
      PutU8(payload, kDifficulty + 1, static_cast<uint8_t>(v));
      PutU8(payload, kDifficulty + 2, static_cast<uint8_t>(w));
    } else if (key == "levels" && ReadFloat(in, f) && ReadFloat(in, g)) {
      PutF32(payload, kCELevelWords, f);
      PutF32(payload, kCELevelWords + 4, g);
    } else if (key == "expr") {
      while (in >> word) expr.push_back(word);
      // The list has run to the end of the line, so `expr` must be the last field; one after it
      // would be taken as list names. The flag is set even for an empty list, which CheckPostfix
      // then refuses.
      has_expr = true;
    } else {
      return fail("bad or incomplete field '" + key + "'");
    }
  }
  // Checked after the loop because the subject may stand anywhere on the line.
  if (NeedsSubject(kind) && !has_subject) return fail("a " + kind_text + " trigger needs its subject");
  if (kind == CrcStringConst("Expression")) {
    if (!has_expr) return fail("an Expression trigger needs its list (expr ...)");
    std::string why;
    if (!CheckPostfix(expr, &why)) return fail(why);
    PendingList pending{fail.where, {}};
    for (size_t i = 0; i < expr.size(); ++i) {
      // One word per token: "A B &" fills kPostfix, +4 and +8, and the closing 0 goes to +12.
      // Operators are left out of the pending names, as they refer to no trigger.
      PutU32(payload, kPostfix + 4 * static_cast<uint32_t>(i), PostfixToken(expr[i]));
      if (expr[i] != "&" && expr[i] != "|" && expr[i] != "!") pending.names.push_back(expr[i]);
    }
    // The zero word ends the list; DumpMissionChunks stops at it.
    PutU32(payload, kPostfix + 4 * static_cast<uint32_t>(expr.size()), 0);
    lists.push_back(pending);
  } else if (has_expr) {
    return fail("only an Expression trigger has a list");
  }
  // Pads a record whose last fields were left out to the least length of its kind. It only ever
  // grows: a field given as 0 past that length keeps the record longer, and the dump uses this to
  // write the field again.
  if (payload.size() < LevelTriggerMinimumLength(kind)) payload.resize(LevelTriggerMinimumLength(kind), 0);
  return true;
}

// Reads the rest of a `box` line. The axes and the centre are gathered in local arrays and written
// once after the loop, so the defaults apply whenever a field is absent.
bool CompileBox(std::istringstream& in, const MissionFail& fail, std::vector<uint8_t>& payload, std::set<uint32_t>& names,
                std::string& name) {
  std::string kind_text;
  if (!(in >> kind_text >> name)) return fail("a box needs a kind and a name");
  if (!names.insert(MissionHashOf(name)).second) return fail("the name '" + name + "' is given twice");
  // A box record has a fixed length, unlike a trigger's, so it starts at full size with zeros.
  payload.assign(CLevelBoxRecord::kLength, 0);
  // With neither `yaw` nor `axes` the box is unturned. When both are given, the later one on the
  // line wins.
  float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The `centre` branch has an empty body because its condition already reads into this array.
  float centre[3] = {0, 0, 0};
  const uint32_t kind = BoxKindHash(kind_text);
  bool has_target = false;
  std::string key;
  while (in >> key) {
    std::string word;
    float f = 0.0f;
    uint32_t u = 0;
    if (key == "target" && in >> word) {
      PutU32(payload, CLevelBoxRecord::kTargetOffset, MissionHashOf(word));
      has_target = true;
    } else if (key == "word" && in >> word) {
      PutU32(payload, CLevelBoxRecord::kSubjectOffset, MissionHashOf(word));
    } else if (key == "centre" && ReadFloat(in, centre[0]) && ReadFloat(in, centre[1]) && ReadFloat(in, centre[2])) {
    } else if (key == "half" && ReadFloat(in, f)) {
      // Stored before the second size is read, because both go through the same variable.
      PutF32(payload, CLevelBoxRecord::kHalfSize0Offset, f);
      if (!ReadFloat(in, f)) return fail("half needs two sizes");
      PutF32(payload, CLevelBoxRecord::kHalfSize2Offset, f);
    } else if (key == "yaw" && ReadFloat(in, f)) {
      // Turns the box about the vertical axis.
      const double radians = static_cast<double>(f) * 3.14159265358979323846 / 180.0;
      const float c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
      // Row by row: a yaw of 90 gives about (0, 0, -1), (0, 1, 0), (1, 0, 0). The middle row never
      // changes, as that is the axis of the turn.
      const float turned[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
      std::memcpy(axes, turned, sizeof axes);
    } else if (key == "axes") {
      for (float& axis : axes)
        if (!ReadFloat(in, axis)) return fail("axes needs nine numbers");
    } else if (key == "latch" && ReadUnsigned(in, u)) {
      PutU8(payload, CLevelBoxRecord::kLatchOffset, static_cast<uint8_t>(u));
    } else {
      return fail("bad or incomplete field '" + key + "'");
    }
  }
  // The GPS kind alone may go without a target, which then stays 0.
  if (kind != box_kind::kGPS && !has_target) return fail("a " + kind_text + " box needs its target");
  // Rows start 16 bytes apart while only three floats are set, so the fourth word of each stays 0.
  // Row 2, column 1 is axes[7] and lands at 2 * 16 + 1 * 4 = 36.
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t column = 0; column < 3; ++column) PutF32(payload, row * 16 + column * 4, axes[row * 3 + column]);
  for (uint32_t i = 0; i < 3; ++i) PutF32(payload, 48 + i * 4, centre[i]);
  // Completes the 4 by 4 matrix: the centre is its last row, at 48 to 59, and this is the corner
  // element.
  PutF32(payload, 60, 1.0f);
  PutU32(payload, CLevelBoxRecord::kNameOffset, MissionHashOf(name));
  PutU32(payload, CLevelBoxRecord::kKindOffset, kind);
  return true;
}

}  // namespace

// Works line by line in two states: outside a script a line starts a record, inside one it is a
// parameter until `end`. It stops at the first fault, and `chunks` then still holds what was built
// so far, so use it only when the result is true.
bool CompileMissionSource(const std::string& text, const std::string& file_name, std::vector<MissionChunk>* chunks,
                          std::string* error) {
  chunks->clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  std::set<uint32_t> trigger_names;
  std::vector<PendingList> lists;
  // Points into the payload of the last chunk. It stays valid because no chunk is added while a
  // script is open: each pass through that state continues or returns before the push.
  std::vector<uint8_t>* script = nullptr;  // the open script record
  std::string header;                      // and its header
  // When this is null, or has no reads_key, the parameter keys are not checked.
  const ScriptKindEntry* kind = nullptr;   // its kind, when this program has it
  // Filled as the lines are read, so a `testkind` line must come before the first script that uses
  // its header.
  std::set<uint32_t> test_kinds;
  // The trigger and box names given as text, in the source's order.
  std::vector<std::string> text_names;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const MissionFail fail{error, file_name + ":" + std::to_string(number)};
    // Runs before comments are skipped, so it covers them too. A zero byte inside a parameter
    // would split it in two, since a script record is a row of zero-terminated strings.
    for (const char c : line)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return fail("the line holds a control byte");
    const size_t first = line.find_first_not_of(" \t");
    // `#` marks a comment only as the first character after the indent, inside scripts as well;
    // further along it belongs to the line.
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream in(line.substr(first));
    std::string keyword;
    in >> keyword;
    // Tested before the keywords, so a parameter whose key is `box` or `trigger` does not start a
    // new record.
    if (script != nullptr) {
      if (keyword == "end") {
        const char end[] = "/end";
        // sizeof counts the terminating zero, so five bytes go in and the mark ends like the other
        // strings.
        script->insert(script->end(), end, end + sizeof end);
        script = nullptr;
        continue;
      }
      // A parameter line: "KEY = VALUE".
      std::string equals;
      // The equals sign must stand as a word of its own: "Key = 3" passes, "Key=3" does not.
      if (!(in >> equals) || equals != "=") return fail("a parameter line is 'KEY = VALUE'");
      if (kind != nullptr && kind->reads_key != nullptr && kind->reads_key(keyword.c_str()) == 0)
        return fail("the kind " + header + " reads no key '" + keyword + "'");
      // These two keys carry flags after the name and match in any case. The other trigger keys,
      // with a small "t", carry a name alone.
      if (strcasecmp(keyword.c_str(), "Trigger") == 0 || strcasecmp(keyword.c_str(), "TriggerList") == 0) {
        std::string name;
        uint32_t flags = 0;
        if (!(in >> name) || !ReadUnsigned(in, flags) || flags > 255)
          return fail(keyword + " needs a trigger name and its flags (0 to 255)");
        lists.push_back(PendingList{fail.where, {name}});
      } else if (NamesATrigger(keyword)) {
        std::string name;
        if (!(in >> name)) return fail(keyword + " needs a trigger name");
        // "<None>" and "none" stand for no trigger, so there is nothing to look up later.
        if (name != "<None>" && strcasecmp(name.c_str(), "none") != 0) lists.push_back(PendingList{fail.where, {name}});
      }
      // The parameter is kept as written from its first visible character on, inner and trailing
      // blanks included; only the indent is dropped.
      const std::string content = line.substr(first);
      script->insert(script->end(), content.begin(), content.end());
      script->push_back('\0');
      continue;
    }
    if (keyword == "testkind") {
      std::string declared;
      if (!(in >> declared) || declared.size() < 3 || declared.front() != '[' || declared.back() != ']')
        return fail("a test kind is 'testkind [HEADER]'");
      // A known header must not be declared a test kind, since that would switch off the check of
      // its keys.
      if (FindBehaviourHeader(CrcString(0, declared.c_str())) != nullptr)
        return fail("the test kind " + declared + " is a known header");
      test_kinds.insert(CrcString(0, declared.c_str()));
      continue;
    }
    chunks->push_back(MissionChunk{});
    MissionChunk& chunk = chunks->back();
    if (keyword == "script") {
      std::string name;
      uint32_t enable = 0;
      if (!(in >> header >> name) || !ReadUnsigned(in, enable) || header.size() < 3 || header.front() != '[' ||
          header.back() != ']')
        return fail("a script is 'script [HEADER] NAME ENABLE'");
      const uint32_t header_hash = CrcString(0, header.c_str());
      const bool test_kind = test_kinds.count(header_hash) != 0;
      if (!test_kind && FindBehaviourHeader(header_hash) == nullptr)
        return fail("the header " + header + " names no record kind (a kind only tests have is declared by 'testkind')");
      kind = test_kind ? nullptr : FindScriptDescriptor(header_hash);
      chunk.tag = kMissionScriptTag;
      // Each '\0' is added as a character because a literal would stop at it. "script [X] Gate 1"
      // starts its record with the strings "[X]", "Name = Gate" and "Enabled = 1", and the dump
      // reads them back in that order.
      const std::string head = header + '\0' + "Name = " + name + '\0' + "Enabled = " + std::to_string(enable) + '\0';
      chunk.payload.assign(head.begin(), head.end());
      script = &chunk.payload;
    } else if (keyword == "trigger" || keyword == "box") {
      std::string name;
      if (keyword == "trigger") {
        chunk.tag = kMissionTriggerTag;
        if (!CompileTrigger(in, fail, chunk.payload, lists, trigger_names, name)) return false;
      } else {
        chunk.tag = kMissionBoxTag;
        if (!CompileBox(in, fail, chunk.payload, trigger_names, name)) return false;
      }
      // A name given as a hash has no text to keep, so it gets no entry in the names chunk.
      if (!IsHexHash(name)) {
        if (name.size() > kMaxTriggerNameLength) return fail("the name '" + name + "' is longer than 255 bytes");
        text_names.push_back(name);
      }
    } else {
      return fail("unknown keyword '" + keyword + "'");
    }
  }
  if (script != nullptr) return MissionFail{error, file_name}("the last script has no 'end'");
  // Needs the complete set of names, hence after the loop. Hashes are compared, so a reference may
  // use hex where the record has a name, and a box's name satisfies it as well.
  for (const PendingList& list : lists)
    for (const std::string& name : list.names)
      if (trigger_names.count(MissionHashOf(name)) == 0)
        return MissionFail{error, list.where}("the trigger '" + name + "' is not in the source");
  // The names chunk comes last and is left out when no record has a name in text.
  if (!text_names.empty()) {
    MissionChunk names{kMissionTriggerNamesTag, {}};
    PutU32(names.payload, 0, static_cast<uint32_t>(text_names.size()));
    for (const std::string& name : text_names) {
      // Taken anew for each name, as entries vary in size: four bytes of hash, one of length, then
      // the characters without a terminator. With the count in front, the single name "Gate" makes
      // 4 + 4 + 1 + 4 = 13 bytes.
      const uint32_t at = static_cast<uint32_t>(names.payload.size());
      PutU32(names.payload, at, MissionHashOf(name));
      PutU8(names.payload, at + 4, static_cast<uint8_t>(name.size()));
      names.payload.insert(names.payload.end(), name.begin(), name.end());
    }
    chunks->push_back(std::move(names));
  }
  return true;
}

// Goes over the chunks twice: first for the names, which the compiler puts behind the records that
// use them, then for the text. Names chunks get no line of their own, because compiling the text
// builds them again.
std::string DumpMissionChunks(const std::vector<MissionChunk>& chunks) {
  using namespace level_trigger_field;
  std::string out;
  std::set<uint32_t> test_kinds;
  // A record's name is written as text when the names chunk gives it.
  std::map<uint32_t, std::string> names;
  for (const MissionChunk& chunk : chunks)
    if (chunk.tag == kMissionTriggerNamesTag)
      ReadLevelTriggerNames(chunk.payload.data(), static_cast<uint32_t>(chunk.payload.size()),
                              [&names](uint32_t hash, const std::string& text) { names.emplace(hash, text); },
                              nullptr);
  auto name_of = [&names](uint32_t hash) {
    const auto found = names.find(hash);
    return found != names.end() ? found->second : Hex(hash);
  };
  for (const MissionChunk& chunk : chunks) {
    const std::vector<uint8_t>& p = chunk.payload;
    if (chunk.tag == kMissionScriptTag) {
      std::vector<std::string> lines;
      // Splits the payload at its zero bytes; the end of the payload also closes a last string
      // that has none.
      for (size_t start = 0; start < p.size();) {
        size_t end = start;
        while (end < p.size() && p[end] != 0) ++end;
        lines.emplace_back(p.begin() + static_cast<long>(start), p.begin() + static_cast<long>(end));
        start = end + 1;
      }
      // Picks the value out of "Name = Gate", where the words are the key, the equals sign and the
      // value.
      auto third = [](const std::string& line) {
        std::istringstream in(line);
        std::string a, b, c;
        in >> a >> b >> c;
        return c;
      };
      // A record without its header, name and enable strings cannot form a script line, so it is
      // passed over.
      if (lines.size() < 3) continue;
      // A kind outside the table is one only the tests have.
      const uint32_t header_hash = CrcString(0, lines[0].c_str());
      // The insert succeeds only the first time, so a header is declared once, ahead of the first
      // script that uses it, as the compiler needs.
      if (FindBehaviourHeader(header_hash) == nullptr && test_kinds.insert(header_hash).second)
        out += "testkind " + lines[0] + "\n";
      out += "script " + lines[0] + " " + third(lines[1]) + " " + third(lines[2]) + "\n";
      for (size_t i = 3; i < lines.size() && lines[i] != "/end"; ++i) out += "  " + lines[i] + "\n";
      out += "end\n";
    } else if (chunk.tag == kMissionTriggerTag) {
      const uint32_t kind = GetU32(p, kKind);
      const char* kind_name = LevelTriggerKindName(kind);
      // The temporary from Hex lives until the end of the whole statement, so its c_str() is still
      // valid when appended.
      out += std::string("trigger ") + (kind_name != nullptr ? kind_name : Hex(kind).c_str()) + " " +
             name_of(GetU32(p, kName));
      // A field is written when it holds a value, and also when it is one of
      // those that made the record longer than its kind needs (a field given
      // as 0 in the source), so that the text compiles to the same length.
      const uint32_t needed = LevelTriggerMinimumLength(kind);
      // Say the kind needs 40 bytes and the record has 44: a zero field at 40 is still written, as
      // 44 > 40 and it lies within the record. Without it the text would compile to 40 bytes.
      auto shown = [&](uint32_t offset, uint32_t width) {
        for (uint32_t i = offset; i < offset + width; ++i)
          if (GetU8(p, i) != 0) return true;
        return offset + width > needed && offset + width <= p.size();
      };
      // Written even when 0 for kinds that need a subject, because CompileTrigger refuses the line
      // without it.
      if (shown(kSubject, 4) || NeedsSubject(kind)) out += " subject " + Hex(GetU32(p, kSubject));
      if (shown(kSecondParty, 4)) out += " second " + Hex(GetU32(p, kSecondParty));
      if (shown(kRadius, 4)) out += " radius " + MissionFloatText(GetF32(p, kRadius));
      if (shown(kDuration, 4)) out += " duration " + MissionFloatText(GetF32(p, kDuration));
      if (shown(kTimerFlags, 4)) out += " timerflags " + std::to_string(GetU32(p, kTimerFlags));
      if (shown(kCoverValue, 4)) out += " cover " + std::to_string(GetU32(p, kCoverValue));
      if (shown(kInitialValue, 1)) out += " initial " + std::to_string(GetU8(p, kInitialValue));
      if (shown(kLatch, 1)) out += " latch " + std::to_string(GetU8(p, kLatch));
      if (shown(kDifficulty, 3))
        out += " difficulty " + std::to_string(GetU8(p, kDifficulty)) + " " +
               std::to_string(GetU8(p, kDifficulty + 1)) + " " + std::to_string(GetU8(p, kDifficulty + 2));
      if (shown(kCELevelWords, 8))
        out += " levels " + MissionFloatText(GetF32(p, kCELevelWords)) + " " + MissionFloatText(GetF32(p, kCELevelWords + 4));
      if (kind == CrcStringConst("Expression")) {
        // Comes after the other fields, since the compiler takes everything behind `expr` as part
        // of the list.
        out += " expr";
        for (uint32_t offset = kPostfix; offset + 4 <= p.size(); offset += 4) {
          const uint32_t token = GetU32(p, offset);
          if (token == 0) break;
          out += token == kPostfixAnd ? " &" : token == kPostfixOr ? " |" : token == kPostfixNot ? " !" : " " + Hex(token);
        }
      }
      out += "\n";
    } else if (chunk.tag == kMissionBoxTag) {
      out += "box " + BoxKindText(GetU32(p, CLevelBoxRecord::kKindOffset)) + " " +
             name_of(GetU32(p, CLevelBoxRecord::kNameOffset));
      if (GetU32(p, CLevelBoxRecord::kSubjectOffset) != 0)
        out += " word " + Hex(GetU32(p, CLevelBoxRecord::kSubjectOffset));
      // Written even when 0, as the compiler asks for it on every kind but GPS.
      out += " target " + Hex(GetU32(p, CLevelBoxRecord::kTargetOffset));
      out += " centre " + MissionFloatText(GetF32(p, 48)) + " " + MissionFloatText(GetF32(p, 52)) + " " + MissionFloatText(GetF32(p, 56));
      out += " half " + MissionFloatText(GetF32(p, CLevelBoxRecord::kHalfSize0Offset)) + " " +
             MissionFloatText(GetF32(p, CLevelBoxRecord::kHalfSize2Offset));
      // The nine numbers are written rather than a yaw, so they return exactly, with no sine or
      // cosine in between.
      out += " axes";
      for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t column = 0; column < 3; ++column) out += " " + MissionFloatText(GetF32(p, row * 16 + column * 4));
      if (GetU8(p, CLevelBoxRecord::kLatchOffset) != 0)
        out += " latch " + std::to_string(GetU8(p, CLevelBoxRecord::kLatchOffset));
      out += "\n";
    }
  }
  return out;
}

// Adds each chunk as an eight-byte head, the tag and then the payload's size, followed by the
// payload with no padding. The size leaves out the head: a payload of 13 bytes adds 21 to the
// file.
void AppendMissionChunks(const std::vector<MissionChunk>& chunks, std::vector<uint8_t>* level_file) {
  for (const MissionChunk& chunk : chunks) {
    std::vector<uint8_t> head;
    PutU32(head, 0, chunk.tag);
    PutU32(head, 4, static_cast<uint32_t>(chunk.payload.size()));
    level_file->insert(level_file->end(), head.begin(), head.end());
    level_file->insert(level_file->end(), chunk.payload.begin(), chunk.payload.end());
  }
}
