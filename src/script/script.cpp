/*
 * Gives each script an integer id and a message listener, and finds scripts by id or name.
 * TakeIdentity hands out the next id, fills the shared tables, registers the query handler, runs
 * OnInit and adds the script to the manager. FromId turns an id into a listener id and sends it a
 * query, which OnQuery answers with the script's pointer. Serialize moves the held conditions in
 * passes 2 and 3 and the enabled state in 4 and 5.
 */
#include "script/script.h"

#include <algorithm>
#include <map>
#include <vector>

#include "ai/ai_services.h"
#include "core/debug/log.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/unique_id.h"
#include "core/serial/bit_stream.h"
#include "script/npc/entity_script.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/script_messages.h"
#include "script/trigger.h"

namespace {

// Both vectors are indexed by script id. A listener entry stays when its script is destroyed or
// drops its id, while the live entry is cleared, so a valid id says only that it was given out.
struct ScriptTables {
  // Listener ids by script id; entry 0 stands for every negative id.
  std::vector<uint32_t> listeners;
  // The live script of each id; a script's destructor clears its entry.
  std::vector<CScript*> live;
  // Filled with emplace, which keeps an existing entry: when two scripts share a name, the first
  // one's id is found.
  std::map<uint32_t, int32_t> names;
  int32_t next_id = 1;
};

ScriptTables& Tables() {
  static ScriptTables tables;
  return tables;
}

}  // namespace

namespace script_ids {
void RestartIds() { Tables().next_id = 1; }
int32_t NextId() { return Tables().next_id; }
// Picks the larger of the saved counter and one past the highest live id, so no live script's id
// is given out again. With 15 as the highest live id, a saved 12 gives 16 and a saved 20 stays 20.
void ContinueIdsFrom(int32_t saved_next) {
  ScriptTables& tables = Tables();
  int32_t next = saved_next > 0 ? saved_next : 1;
  for (size_t i = tables.live.size(); i-- > 0;) {
    if (tables.live[i] == nullptr) continue;
    next = std::max(next, static_cast<int32_t>(i) + 1);
    break;
  }
  tables.next_id = next;
}
void ClearTables() {
  Tables().listeners.clear();
  Tables().live.clear();
  Tables().names.clear();
}
size_t ListenerTableSize() { return Tables().listeners.size(); }
CScript* LiveScript(int32_t script_id) {
  const std::vector<CScript*>& live = Tables().live;
  return script_id >= 0 && static_cast<size_t>(script_id) < live.size() ? live[static_cast<size_t>(script_id)]
                                                                        : nullptr;
}
}  // namespace script_ids

bool ScriptIdIsValid(int32_t script_id) {
  if (script_id < 0) return false;
  const std::vector<uint32_t>& listeners = Tables().listeners;
  return static_cast<size_t>(script_id) < listeners.size() && listeners[static_cast<size_t>(script_id)] != 0;
}

uint32_t ScriptIdToListenerId(int32_t script_id) {
  const std::vector<uint32_t>& listeners = Tables().listeners;
  // Ids are given out from 1, so entry 0 keeps its 0 fill and a negative id resolves to no
  // listener.
  const size_t index = script_id < 0 ? 0 : static_cast<size_t>(script_id);
  return index < listeners.size() ? listeners[index] : 0;
}

int32_t FindNamedIndex(uint32_t name_hash) {
  const auto it = Tables().names.find(name_hash);
  return it == Tables().names.end() ? -1 : it->second;
}

// Nameless scripts are entered under name 0 too, so a search for 0 is answered here before it can
// find one of them.
int32_t FindScriptIdByName(uint32_t name_hash) { return name_hash == 0 ? -1 : FindNamedIndex(name_hash); }

CScript* SendScriptQuery(uint32_t from_listener_id, uint32_t to_listener_id) {
  auto message =
      MakeScriptMessage<CScriptQueryMessage>(kScriptQueryMessageType, to_listener_id, from_listener_id);
  CMessageDispatcher::Get().Dispatch(message);
  // Read straight after Dispatch, so the query depends on the handler running within that call.
  return message.answer;
}

// The listener is only bound to the script here; TakeIdentity registers it, so queries cannot
// reach the script before then.
CScript::CScript() : listener_(this, kScriptQueryMessageType, &CScript::OnQuery) {}

CScript::~CScript() {
  if (!ScriptIdIsValid(script_id_)) return;
  CAIManager::Get().RemoveListener(ListenerId());
  std::vector<CScript*>& live = Tables().live;
  const size_t index = static_cast<size_t>(script_id_);
  // Another script may have taken the id in the meantime, so the entry is cleared only if it still
  // points here.
  if (index < live.size() && live[index] == this) live[index] = nullptr;
}

bool CScript::IsType(uint32_t type_hash) const {
  return type_hash == kScriptTypeHash || VornUnknown::IsType(type_hash);
}

uint32_t CScript::GetType() const { return kScriptTypeHash; }

void CScript::Serialize(CBitStream& stream, int pass) {
  if (pass == 2 || pass == 3) {
    SerializeHeldConditions(stream, pass);
  } else if (pass == 4) {
    stream.WriteBool(enabled_ != 0);
  } else if (pass == 5) {
    // Set directly and not through SetEnabled, so loading the state does not call
    // OnEnabledChanged.
    enabled_ = stream.ReadBool() ? 1 : 0;
    enable_flag_ = enabled_;
  }
}

void CScript::SerializeHeldConditions(CBitStream& stream, int pass) {
  if (pass != 2 && pass != 3) return;
  for (CTrigger* held : HeldConditions()) {
    if (pass == 2) {
      held->Serialize(stream, pass);
      continue;
    }
    // A reference is its presence bit and, when set, an id: a stream cut
    // before either, or an id that names no expression, reads as none.
    const uint32_t start = stream.GetPosition();
    const bool present = start < stream.GetSize() && stream.ReadBits(1) != 0;
    // The sum is made in 64 bits so that it cannot wrap. With start 100 and an id width of 16, the
    // presence bit moves the position to 101 and the stream must hold at least 117 bits.
    const bool whole = start < stream.GetSize() &&
                       (!present || uint64_t{stream.GetPosition()} + CSerializable::IdWidth() <= stream.GetSize());
    // The look ahead is undone because the condition's own Serialize reads the presence bit again.
    stream.SetPosition(start);
    if (!whole) {
      *held = CTrigger();
      // From the end of the stream each remaining condition also fails the test and reads as none,
      // so no leftover bits are taken for an id.
      stream.SetPosition(stream.GetSize());
      NoteScriptLoadFault(GetClassName());
      continue;
    }
    held->Serialize(stream, pass);
    if (present && held->IsEmpty()) NoteScriptLoadFault(GetClassName());
  }
}

CPendingCallback* CScript::ScheduleCallback(uint32_t name_hash, const CTrigger& trigger, float delay) {
  return CScriptManager::Get().ScheduleCallback(this, name_hash, trigger, delay);
}

void CScript::SetEnabled(bool enabled) {
  // An unchanged state returns early, so OnEnabledChanged runs only on a real change.
  if (IsEnabled() == enabled) return;
  enabled_ = enabled ? 1 : 0;
  OnEnabledChanged(enabled);
}

void CScript::Restart() {
  // Switching off first makes the second call a change, so an enabled script is activated again. A
  // disabled one skips this call and simply ends up enabled.
  SetEnabled(false);
  SetEnabled(true);
}

void CScript::OnEnabledChanged(bool enabled) {
  if (enabled) Activate(true);
}

void CScript::TakeIdentity(uint32_t name_hash, uint8_t enable) {
  // A script that survived a level teardown is initialised again for the
  // new level: its old listener goes first.
  if (ScriptIdIsValid(script_id_)) {
    // This has to happen while script_id_ still holds the old id, since ListenerId looks the
    // listener up by it.
    CMessageDispatcher::Get().UnregisterHandler(listener_, kScriptQueryMessageType.Id());
    CAIManager::Get().RemoveListener(ListenerId());
    if (script_ids::LiveScript(script_id_) == this) Tables().live[static_cast<size_t>(script_id_)] = nullptr;
  }
  SetNameHash(name_hash);
  enable_flag_ = enable;
  ScriptTables& tables = Tables();
  script_id_ = tables.next_id++;
  const size_t index = static_cast<size_t>(script_id_);
  // Entries created by the growth are filled with 0 here and null below, which the lookups read as
  // no script.
  if (index >= tables.listeners.size()) tables.listeners.resize(index + 1, 0);
  if (index >= tables.live.size()) tables.live.resize(index + 1, nullptr);
  tables.live[index] = this;
  uint32_t listener_id = 0;
  MakeUniqueId(listener_id, kDefaultIdSource);
  tables.listeners[index] = listener_id;
  tables.names.emplace(name_hash, script_id_);
  CMessageDispatcher::Get().RegisterHandler(listener_, kScriptQueryMessageType.Id());
  // The id, name and query handler are in place by now, so OnInit can use them, but the manager
  // has not been given the script yet.
  OnInit();
  CAIManager::Get().AddListener(listener_id);
  // The base AddRef counts the script list's reference alone; CScript::AddRef would also subscribe
  // the script to the listener group.
  if (CScriptManager::Get().AddScript(this)) VornUnknown::AddRef();
}

bool CScript::TakeScriptId(int32_t script_id, uint32_t name_hash) {
  ScriptTables& tables = Tables();
  // The wanted id must have been given out before and, by the next test, have no live script.
  if (!ScriptIdIsValid(script_id) || !ScriptIdIsValid(script_id_) || script_id == script_id_) return false;
  if (script_ids::LiveScript(script_id) != nullptr) return false;
  const size_t from = static_cast<size_t>(script_id_);
  const size_t to = static_cast<size_t>(script_id);
  if (to >= tables.live.size()) tables.live.resize(to + 1, nullptr);
  // The listener id moves with the script, so its registration stays good. If script 7 takes id 3,
  // entry 3 gets 7's listener and entry 7 becomes 0, which makes id 7 invalid.
  tables.listeners[to] = tables.listeners[from];
  tables.listeners[from] = 0;
  tables.live[to] = this;
  if (from < tables.live.size() && tables.live[from] == this) tables.live[from] = nullptr;
  // The callbacks the script has pending (a loaded script's, restored before
  // it took the id) stay its own.
  CScriptManager::Get().MovePendingCallbacks(script_id_, script_id);
  script_id_ = script_id;
  if (NameHash() == 0 && name_hash != 0) SetNameHash(name_hash);
  tables.names.emplace(NameHash(), script_id_);
  return true;
}

bool CScript::AdoptName(uint32_t name_hash) {
  if (name_hash == 0 || NameHash() != 0 || !ScriptIdIsValid(script_id_)) return false;
  ScriptTables& tables = Tables();
  const auto nameless = tables.names.find(0);
  // The name 0 entry belongs to the first nameless script entered, so it is erased only when that
  // is this one.
  if (nameless != tables.names.end() && nameless->second == script_id_) tables.names.erase(nameless);
  SetNameHash(name_hash);
  tables.names.emplace(name_hash, script_id_);
  return true;
}

void CScript::DropScriptId() {
  if (!ScriptIdIsValid(script_id_)) return;
  CMessageDispatcher::Get().UnregisterHandler(listener_, kScriptQueryMessageType.Id());
  CAIManager::Get().RemoveListener(ListenerId());
  if (script_ids::LiveScript(script_id_) == this) Tables().live[static_cast<size_t>(script_id_)] = nullptr;
  // Cleared last because the steps above need the id. The listener entry stays, so the id counts
  // as given out but not live, as TakeScriptId requires.
  script_id_ = -1;
}

void CScript::Init(const CScriptCreationRecord& record) { TakeIdentity(record.name_hash, record.enable); }

void CScript::InitByHash(uint32_t name_hash, uint8_t enable) { TakeIdentity(name_hash, enable); }

void CScript::ReadParamLine(char*& cursor) {
  const char* key = ScriptNextToken(cursor);
  // The token between key and value is read and dropped, so ReadParam gets the cursor at the start
  // of the value.
  ScriptNextToken(cursor);
  ScriptSkipBlanks(cursor);
  ReadParam(key, cursor);
}

void CScript::AddRef() {
  CScriptManager::Get().ListenerGroup().Subscribe(ListenerId(), false);
  VornUnknown::AddRef();
}

void CScript::ReleaseFromGroup() {
  // Unsubscribing comes first, as the release may destroy the script and ListenerId needs it.
  CScriptManager::Get().ListenerGroup().Unsubscribe(ListenerId());
  VornUnknown::Release();
}

void CScript::Release(int32_t& out_id) {
  // The id is copied out first, since the script may no longer exist when the releases are done.
  out_id = script_id_;
  CScriptManager::Get().ListenerGroup().Unsubscribe(ListenerId());
  CScriptManager::Get().RemoveFromScriptList(this);
  // The group's reference, then the list's; the script may go with either.
  if (VornUnknown::Release() > 0) VornUnknown::Release();
}

uint32_t CScript::ListenerId() const { return script_id_ < 0 ? 0 : ScriptIdToListenerId(script_id_); }

CScript* CScript::FromId(int32_t script_id) {
  const uint32_t listener_id = ScriptIdToListenerId(script_id);
  if (listener_id == 0) return nullptr;
  return SendScriptQuery(0, listener_id);
}

int CScript::OnQuery(CMessage& message) {
  // The cast relies on this handler being registered for the query message type alone.
  static_cast<CScriptQueryMessage&>(message).answer = this;
  return 4;
}
