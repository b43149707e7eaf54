/*
 * Turns a level's text records into mission scripts, and creates scripts by type hash for actors.
 * Registration fills two lists of kinds keyed by CrcString; the loader splits a record into lines,
 * finds the header among the descriptors, creates the script and passes it the parameter lines.
 * The token readers share one cursor and cut the text with NULs as they go, so they need a
 * writable buffer. Trigger lists, read into parallel lists of names and flags, are later folded
 * into one trigger from the manager's level records.
 */
#include "script/script_records.h"

#include <strings.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

#include "ai/ai_actor.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "script/behaviour_kinds.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/script_registries.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Entries are kept in registration order; a hash already present refuses
// the newcomer, so the search order does not matter.
std::vector<ScriptKindEntry>& Descriptors() {
  // Built on the first call, so a registration made by another source file's static initialiser
  // finds the list ready, whatever order the files are initialised in.
  static std::vector<ScriptKindEntry> entries;
  return entries;
}

std::vector<ScriptKindEntry>& Types() {
  static std::vector<ScriptKindEntry> entries;
  return entries;
}

const ScriptKindEntry* FindIn(const std::vector<ScriptKindEntry>& entries, uint32_t hash) {
  // From the newest entry back, as the lists search from their head.
  for (size_t i = entries.size(); i-- > 0;)
    if (entries[i].hash == hash) return &entries[i];
  return nullptr;
}

// A refused newcomer still gets its hash back, so the answer does not tell whether the entry was
// added; the clash is only noted for later.
uint32_t Register(std::vector<ScriptKindEntry>& entries, const ScriptKindEntry& entry) {
  if (const ScriptKindEntry* kept = FindIn(entries, entry.hash)) {
    NoteScriptRegistryClash(kept->name, entry.name);
    return entry.hash;
  }
  // Growing the vector can move its entries, so a pointer from a find call must not be held across
  // a later registration.
  entries.push_back(entry);
  return entry.hash;
}

}  // namespace

// --- tokens ----------------------------------------------------------------------

void ScriptSkipBlanks(char*& cursor) {
  while (IsBlank(*cursor)) ++cursor;
}

// Four calls on `Name = "Red Team" 3` give Name, =, Red Team and 3. The tokens point into the line
// itself and live only as long as its buffer.
char* ScriptNextToken(char*& cursor) {
  ScriptSkipBlanks(cursor);
  char* token = cursor;
  if (*cursor == '"') {
    token = ++cursor;
    while (*cursor != '\0' && *cursor != '"') ++cursor;
    if (*cursor == '"') *cursor++ = '\0';
  } else {
    while (static_cast<signed char>(*cursor) > 0x20) ++cursor;
    // A control byte or a byte from 0x80 up that stands where a token should start gives an empty
    // token, but is consumed here, so the cursor still moves on.
    if (*cursor != '\0') *cursor++ = '\0';
  }
  ScriptSkipBlanks(cursor);
  return token;
}

uint32_t ScriptReadHashToken(char*& cursor) {
  const char* token = ScriptNextToken(cursor);
  // The empty token is answered without hashing; CreateScriptByType takes a type hash of 0 as no
  // type.
  return *token == '\0' ? 0 : CrcString(0, token);
}

int32_t ScriptReadIntToken(char*& cursor) {
  // A quoted token keeps the blanks after its opening quote, so they are skipped separately before
  // the sign.
  const char* p = ScriptNextToken(cursor);
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Saturates at the 32-bit range instead of overflowing.
  int64_t value = 0;
  // One above the largest int32_t, 2147483648, so that the smallest value can still be reached
  // once the sign is applied.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    // Clamping after each digit keeps the next multiplication far inside 64 bits, however long the
    // digit run is.
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  // Only the positive side needs this last cut: "3000000000" stops at 2147483648 and becomes
  // 2147483647, while "-3000000000" becomes -2147483648, which fits.
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

float ScriptReadFloatToken(char*& cursor) {
  const char* p = ScriptNextToken(cursor);
  while (IsBlank(*p)) ++p;
  // from_chars accepts a leading minus but not a plus.
  if (*p == '+') ++p;
  // from_chars reads the "C" form whatever the process's locale.
  float value = 0.0f;
  const std::from_chars_result result = std::from_chars(p, p + std::strlen(p), value);
  // from_chars leaves its output untouched on a range error, so the text is read again as a
  // double; 1e50, for example, fits one.
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a float: the sign's infinity or zero, as the
    // runtime's conversion gives.
    double wide = 0.0;
    std::from_chars(p, p + std::strlen(p), wide);
    return static_cast<float>(wide);
  }
  // Text that does not start with a number gives 0; text after a number is ignored, so "1.5x"
  // gives 1.5.
  return result.ec == std::errc() ? value : 0.0f;
}

void ScriptReadHashListEntry(char*& cursor, CList<uint32_t>& list) { list.PushBack(ScriptReadHashToken(cursor)); }

// --- trigger lists ---------------------------------------------------------------

void ScriptReadTriggerListEntry(char*& cursor, CList<uint32_t>& names, CList<uint8_t>& flags) {
  // The name comes before its flag in the text, and one push to each list keeps them in step, as
  // BuildTriggerFromList pairs them by position.
  names.PushBack(ScriptReadHashToken(cursor));
  flags.PushBack(static_cast<uint8_t>(ScriptReadIntToken(cursor)));
}

namespace {

// The trigger of one entry: the level record's, negated when asked; a name
// no record has is a never-true operand, NOT bit or not.
CExpressionRef EntryTrigger(uint32_t name, uint8_t flag, uint32_t owner_name) {
  CScriptManager& manager = CScriptManager::Get();
  if (manager.FindLevelTriggerRecord(name) == nullptr) {
    LOG_WARN(logcat::kScript, "trigger list of 0x%08X names 0x%08X, which no level trigger has: it is never true", owner_name,
             name);
    return CExpressionRef();
  }
  const CTrigger trigger = manager.GetTrigger(name);
  CExpressionRef ref(trigger.Get());
  if ((flag & kTriggerListNot) != 0) ref = MakeNotExpressionRef(ref);
  return ref;
}

}  // namespace

CTrigger BuildTriggerFromList(const CList<uint32_t>& names, const CList<uint8_t>& flags, bool& had_entries,
                              uint32_t owner_name) {
  had_entries = false;
  if (names.IsEmpty() || flags.IsEmpty()) return CManualTrigger::Create(true, true, 0);
  had_entries = true;
  const CList<uint32_t>::Node* name = names.Head();
  const CList<uint8_t>::Node* flag = flags.Head();
  // Nothing stands before the first entry, so only its NOT bit counts; its AND and OR bits have no
  // effect.
  CExpressionRef result = EntryTrigger(name->value, flag->value, owner_name);
  for (name = name->next, flag = flag->next; name != nullptr && flag != nullptr;
       name = name->next, flag = flag->next) {
    const uint8_t bits = flag->value;
    // An entry with neither joining bit, such as flag 1, is passed over before its name is looked
    // up, so an unknown name in it is not logged.
    if ((bits & (kTriggerListAnd | kTriggerListOr)) == 0) continue;  // dropped
    const CExpressionRef next = EntryTrigger(name->value, bits, owner_name);
    // AND wins when both bits are set: flag 6 joins with AND, and flag 3 gives result AND NOT
    // next.
    if ((bits & kTriggerListAnd) != 0) {
      result = MakeAndExpressionRefs(result, next);
    } else {
      result = MakeOrExpressionRef(result, next);
    }
  }
  return CTrigger(result);
}

// --- registries ------------------------------------------------------------------

uint32_t RegisterScriptDescriptor(const char* header, ScriptDescriptorCreate create,
                                  ScriptDescriptorReadsKey reads_key) {
  // The entry keeps the header pointer, not a copy, so the text must live as long as the registry,
  // as a string literal does.
  return Register(Descriptors(), ScriptKindEntry{CrcString(0, header), header, create, nullptr, reads_key});
}

// Answers a reference so that DescribedScriptReadsKey can put its own probe in place and restore
// the outer one afterwards. It is null while no probe runs, and each thread has its own.
ParamKeyProbe*& CurrentParamKeyProbe() {
  static thread_local ParamKeyProbe* probe = nullptr;
  return probe;
}

void NoteParamKey(bool consulted, bool matched) {
  ParamKeyProbe* probe = CurrentParamKeyProbe();
  if (probe == nullptr) return;
  // The flags only ever go up, so a key table that misses cannot undo an earlier match when a
  // script asks several.
  probe->consulted = probe->consulted || consulted;
  probe->matched = probe->matched || matched;
}

uint32_t RegisterScriptType(const char* type_name, ScriptTypeCreate create) {
  return Register(Types(), ScriptKindEntry{CrcString(0, type_name), type_name, nullptr, create});
}

const ScriptKindEntry* FindScriptDescriptor(uint32_t header_hash) { return FindIn(Descriptors(), header_hash); }
const ScriptKindEntry* FindScriptType(uint32_t type_hash) { return FindIn(Types(), type_hash); }
size_t ScriptDescriptorCount() { return Descriptors().size(); }
const ScriptKindEntry* ScriptDescriptorAt(size_t index) {
  return index < Descriptors().size() ? &Descriptors()[index] : nullptr;
}
size_t ScriptTypeCount() { return Types().size(); }

CScript* InitTypedScript(CScript* script, const CScriptCreationRecord& record) {
  script->Init(record);
  return script;
}

// --- creation --------------------------------------------------------------------

CScript* ScriptLoadRecord(const uint8_t* record, uint32_t length, uint32_t index) {
  TraceCall("ScriptLoadRecord");
  if (record == nullptr) {
    LOG_ERROR(logcat::kScript, "script record %u refused: it has no bytes", index);
    return nullptr;
  }
  // A writable copy that ends with a NUL of its own: a last line without its
  // NUL ends at the record's end.
  std::vector<char> text(record, record + length);
  // This must come before the line pointers are taken, since push_back may move the buffer. It
  // also stops the strlen calls below at the record's end.
  text.push_back('\0');
  std::vector<char*> lines;
  // Each step passes one line and its NUL, so an empty line counts as a line. For the four bytes
  // A, B, NUL, C the starts are 0 and 3, and the next, 5, ends the loop.
  for (size_t start = 0; start < length;) {
    lines.push_back(text.data() + start);
    start += std::strlen(text.data() + start) + 1;
  }
  if (lines.size() < 3) {
    LOG_ERROR(logcat::kScript, "script record %u refused: %zu of its three leading lines are there (%u bytes)", index,
              lines.size(), length);
    return nullptr;
  }
  const char* header = lines[0];
  const uint32_t header_hash = CrcString(0, header);
  // The first two tokens, a key and its equals sign in "key = value", are stepped over unchecked;
  // only the third is used.
  char* cursor = lines[1];
  ScriptNextToken(cursor);
  ScriptNextToken(cursor);
  const uint32_t name_hash = ScriptReadHashToken(cursor);
  cursor = lines[2];
  ScriptNextToken(cursor);
  ScriptNextToken(cursor);
  const bool enabled = ScriptReadIntToken(cursor) != 0;

  const ScriptKindEntry* descriptor = FindScriptDescriptor(header_hash);
  if (descriptor == nullptr || descriptor->create_descriptor == nullptr) {
    // This lookup only chooses the log level: a header known as a behaviour is reported as
    // information, any other as a warning, and both answer null.
    if (FindBehaviourHeader(header_hash) != nullptr) {
      LOG_INFO(logcat::kScript, "script record %u: %s name 0x%08X: a kind not built here, skipped (not registered, nothing created)",
               index, header, name_hash);
    } else {
      LOG_WARN(logcat::kScript, "script record %u: %s name 0x%08X refused: an unknown header (not registered, nothing created)",
               index, header, name_hash);
    }
    return nullptr;
  }
  CScript* script = descriptor->create_descriptor(name_hash, enabled);
  if (script == nullptr) {
    LOG_ERROR(logcat::kScript, "script record %u: %s could not create its script", index, header);
    return nullptr;
  }
  size_t parameters = 0;
  for (size_t i = 3; i < lines.size(); ++i) {
    // The whole line must match, so "/end" with a trailing blank would go to the script as a
    // parameter.
    if (strcasecmp(lines[i], "/end") == 0) break;
    cursor = lines[i];
    script->ReadParamLine(cursor);
    ++parameters;
  }
  // A disabled script is still created, given its parameters and returned; it only misses this
  // call.
  if (enabled) script->OnLoaded();
  LOG_INFO(logcat::kScript, "script record %u: %s name 0x%08X %s: created with %zu parameters (script id %d)", index, header,
           name_hash, enabled ? "enabled" : "disabled", parameters, script->ScriptId());
  return script;
}

CScript* CreateScriptByType(uint32_t type_hash, uint32_t name_hash, CAIActor* owner, uint8_t enable) {
  if (type_hash == 0) return nullptr;
  const ScriptKindEntry* type = FindScriptType(type_hash);
  if (type == nullptr || type->create_type == nullptr) return nullptr;
  // The registered factory also runs Init with this record, so the script already has its name,
  // owner and enable value when it comes back.
  CScript* script = type->create_type(CScriptCreationRecord{name_hash, owner, enable});
  if (script == nullptr) {
    LOG_ERROR(logcat::kScript, "script type %s name %08X: could not create its script", type->name, name_hash);
    return nullptr;
  }
  // Every unit's script, whichever path made its unit.
  LOG_DEBUG(logcat::kScript, "unit script %s (type %s) name %08X: id %d, actor %u", script->GetClassName(), type->name,
            name_hash, script->ScriptId(), owner != nullptr ? CSerializable::GetId(owner) : 0u);
  return script;
}
