#pragma once
// Script records: the mission script's text records of a level ("BEHV"
// chunks), the tokenizer that scripts read their parameters with, the two
// registries of script kinds (the behaviour descriptors, by the CrcString of
// their header line, and the script types attached to characters, by the
// CrcString of their type name) and the trigger lists that "Trigger" and
// "TriggerList" parameters build.
//
// A record is a run of NUL-ended lines: the header ("[CSomethingDescriptor]"),
// a line whose third token is the script's name, a line whose third token is
// its enable value, then parameter lines "key = value" up to "/end" (any
// case) or the record's end. The loader works on a writable copy of the
// record that it ends with a NUL of its own, so no line is read beyond the
// record's bytes.
//
// The registries live on the runtime heap for the whole program and are
// filled by static registration before the main function. A second entry
// with a hash already present is refused and reported by the start-up check.
#include <cstddef>
#include <cstdint>

#include "core/containers/list.h"
#include "script/trigger.h"

class CAIActor;
class CScript;

// --- tokens ----------------------------------------------------------------------

// Skips blanks (0x20) and tabs.
void ScriptSkipBlanks(char*& cursor);
// The next token of the line the cursor is in (an empty token at its end). A
// quoted token runs to the next double quote, or to the line's end when none
// follows; any other token runs while its bytes are above 0x20 as signed
// bytes. The byte that ends a token is overwritten by a NUL (not the line's
// own NUL, on which the cursor then stays); blanks after it are skipped.
char* ScriptNextToken(char*& cursor);
// The CrcString of the next token; 0 for an empty token.
uint32_t ScriptReadHashToken(char*& cursor);
// The next token as a decimal integer (leading blanks, a sign, digits),
// saturated to the 32-bit range; 0 for an empty token.
int32_t ScriptReadIntToken(char*& cursor);
// The next token as a number in the "C" locale; 0 for an empty token.
float ScriptReadFloatToken(char*& cursor);
// Appends the hash of the next token (0 for an empty one).
void ScriptReadHashListEntry(char*& cursor, CList<uint32_t>& list);

// --- trigger lists ---------------------------------------------------------------

// Flag bits of a trigger-list entry.
inline constexpr uint8_t kTriggerListNot = 1;
inline constexpr uint8_t kTriggerListAnd = 2;
inline constexpr uint8_t kTriggerListOr = 4;

// Appends the hash of the next token to `names` and the token after it, read
// as an integer and cut to 8 bits, to `flags`.
void ScriptReadTriggerListEntry(char*& cursor, CList<uint32_t>& names, CList<uint8_t>& flags);
// One trigger from the list, combined from the first entry on without
// precedence: [A, B(4), C(2)] is (A OR B) AND C. An empty list gives a true,
// unnamed manual trigger and `had_entries` false. A name that no level
// trigger record has is a never-true operand whatever its NOT bit (an AND
// with it is false, an OR gives the other operand), and is logged.
CTrigger BuildTriggerFromList(const CList<uint32_t>& names, const CList<uint8_t>& flags, bool& had_entries,
                              uint32_t owner_name = 0);

// --- registries ------------------------------------------------------------------

using ScriptDescriptorCreate = CScript* (*)(uint32_t name_hash, bool enabled);
// Whether a kind reads a parameter key: 1 it does, 0 it does not, -1 the
// kind's reader cannot tell (it reads its keys without a key table).
using ScriptDescriptorReadsKey = int (*)(const char* key);

struct CScriptCreationRecord;
using ScriptTypeCreate = CScript* (*)(const CScriptCreationRecord& record);

struct ScriptKindEntry {
  uint32_t hash = 0;
  const char* name = nullptr;
  ScriptDescriptorCreate create_descriptor = nullptr;
  ScriptTypeCreate create_type = nullptr;
  ScriptDescriptorReadsKey reads_key = nullptr;
};

// Registers a behaviour descriptor under the CrcString of its header line;
// answers the hash.
uint32_t RegisterScriptDescriptor(const char* header, ScriptDescriptorCreate create,
                                  ScriptDescriptorReadsKey reads_key = nullptr);
// Registers a script type under the CrcString of its type name.
uint32_t RegisterScriptType(const char* type_name, ScriptTypeCreate create);
const ScriptKindEntry* FindScriptDescriptor(uint32_t header_hash);
const ScriptKindEntry* FindScriptType(uint32_t type_hash);
size_t ScriptDescriptorCount();
// The descriptor registered `index`-th, or null past the end.
const ScriptKindEntry* ScriptDescriptorAt(size_t index);
size_t ScriptTypeCount();

// The factory of a descriptor: allocates the script, constructs it and gives
// it its identity (CScript::InitByHash).
template <class Script>
CScript* CreateDescribedScript(uint32_t name_hash, bool enabled) {
  auto* script = new Script();
  script->InitByHash(name_hash, enabled ? 1 : 0);
  return script;
}
// The question the data tool asks a kind: a script of the kind, built
// without an identity, reads the key with an empty value while the key
// tables note whether one of them knows it (ParamKeyProbe).
struct ParamKeyProbe {
  bool consulted = false;  // a key table was asked
  bool matched = false;    // a key table, or a reader's key test, knew it
};
ParamKeyProbe*& CurrentParamKeyProbe();
// Called by the key tables and key tests while a probe runs.
void NoteParamKey(bool consulted, bool matched);
template <class Script>
int DescribedScriptReadsKey(const char* key) {
  ParamKeyProbe probe;
  ParamKeyProbe* outer = CurrentParamKeyProbe();
  CurrentParamKeyProbe() = &probe;
  {
    Script script;
    script.ReadParam(key, "");
  }
  CurrentParamKeyProbe() = outer;
  return probe.matched ? 1 : probe.consulted ? 0 : -1;
}

// The factory of a script type: allocates, constructs and initialises the
// script from the creation record (CScript::Init).
CScript* InitTypedScript(CScript* script, const CScriptCreationRecord& record);
template <class Script>
CScript* CreateTypedScript(const CScriptCreationRecord& record) {
  return InitTypedScript(new Script(), record);
}

#define REGISTER_SCRIPT_DESCRIPTOR(Class, header)                  \
  namespace {                                                      \
  [[maybe_unused]] const uint32_t k##Class##DescriptorHash =       \
      RegisterScriptDescriptor(header, &CreateDescribedScript<Class>, &DescribedScriptReadsKey<Class>); \
  }
#define REGISTER_SCRIPT_TYPE(Class, type_name)                \
  namespace {                                                 \
  [[maybe_unused]] const uint32_t k##Class##TypeHash =        \
      RegisterScriptType(type_name, &CreateTypedScript<Class>); \
  }

// --- creation --------------------------------------------------------------------

// Reads one "BEHV" record and creates its script through the descriptor of
// its header (null when none is registered, or the record is unreadable:
// fewer than three lines). An enabled script is told it is loaded after its
// parameters. `index` names the record in the messages (its place among the
// level's script records).
CScript* ScriptLoadRecord(const uint8_t* record, uint32_t length, uint32_t index = 0);
// A new script of the registered type; null for type 0 or an unregistered one.
CScript* CreateScriptByType(uint32_t type_hash, uint32_t name_hash, CAIActor* owner, uint8_t enable);
