#pragma once
// The script base: every object of the mission script (behaviours, the
// scripts of characters and vehicles, the level's default script) is a
// CScript. It has a name hash, a script id unique within the level, a message
// listener answering the script-object query, an enabled state that is saved,
// and reference counting.
//
// Script ids map to listener ids through the listener table; the script
// behind an id is found by sending the id's listener the query message
// (CScript::FromId), so others can name a script without holding a pointer.
// Ids restart at 1 at each level start (the default script takes 1). The
// table grows with the ids a level hands out.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/math/math_types.h"
#include "core/messages/message_handler.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "render/scene_node.h"

class CAIActor;
class CBehavior;
class CPendingCallback;
class CTrigger;

// What a script is created from: its name hash, its owner (the AI actor the
// script is made for, or null) and the enable flag of its record.
struct CScriptCreationRecord {
  uint32_t name_hash = 0;
  CAIActor* owner = nullptr;
  uint8_t enable = 0;
};

class CScript : public VornUnknown, public CSerializable {
 public:
  CScript();
  // With a valid id the listener id leaves the AI manager's listener
  // registry; the query listener leaves the dispatcher.
  ~CScript() override;

  // Engine objects.
  bool IsType(uint32_t type_hash) const override;
  uint32_t GetType() const override;

  // The serialisable part: passes 2 and 3 the held conditions
  // (SerializeHeldConditions); pass 4 writes the enabled state as one bit,
  // pass 5 reads it into both the enabled state and the enable flag.
  void Serialize(CBitStream& stream, int pass) override;
  // The conditions the script keeps between its callbacks, in a fixed order.
  // One it waited on may stay held after its callback ran, with nothing else
  // holding it: saving it is what keeps the expression alive in the loaded
  // game. None here.
  virtual std::vector<CTrigger*> HeldConditions() { return {}; }
  // Pass 2 writes each held condition as an object reference, pass 3 reads
  // them back: the loaded script holds the very expressions the saved one
  // held. A reference to something not an expression, or a cut stream,
  // reads as none and is a script load fault.
  void SerializeHeldConditions(CBitStream& stream, int pass);
  const char* GetClassName() const override { return "CScript"; }
  int GetClassIndex() const override { return -1; }

  // Schedules the registered method `name_hash` of this script on the trigger
  // and a delay (the record takes its own reference); null when nothing was
  // scheduled.
  virtual CPendingCallback* ScheduleCallback(uint32_t name_hash, const CTrigger& trigger, float delay);
  virtual bool IsEnabled() const { return enabled_ != 0; }
  // On a change, stores it and runs OnEnabledChanged.
  virtual void SetEnabled(bool enabled);
  // Disables, then enables.
  virtual void Restart();
  // Scripts with a character pass these on to it.
  virtual void TurnTowards(float, float, float) {}
  virtual void PositionCommand(float, float, float) {}
  // The null vector for scripts without a unit.
  virtual Vector3 GetPosition() const { return Vector3{0.0f, 0.0f, 0.0f}; }
  virtual CBehavior* AsBehavior() { return nullptr; }
  // The last step of Init.
  virtual void OnInit() {}
  // Behaviours store the value and run their activation.
  virtual void Activate(bool) {}
  // True activates; false does nothing here.
  virtual void OnEnabledChanged(bool enabled);
  // Takes the id, the listener, the name mapping and the place in the
  // manager's script list (one more reference); the script stays disabled.
  virtual void Init(const CScriptCreationRecord& record);
  // After an enabled record's parameters are read.
  virtual void OnLoaded() {}
  // After a whole snapshot is read (the script manager's post-load list, in
  // script-id order): rebuilds what the script built when it was enabled
  // and did not save (held triggers, by name), scheduling and drawing
  // nothing. Nothing here.
  virtual void OnAfterLoad() {}
  // One parameter of the script's record; each class reads its own keys.
  virtual void ReadParam(const char*, const char*) {}
  // One parameter line of a record (written into): the key token, one
  // skipped token (the equals sign), and the rest of the line after its
  // blanks go to ReadParam.
  void ReadParamLine(char*& cursor);
  virtual void InitByHash(uint32_t name_hash, uint8_t enable);

  // Adds the listener id to the manager's listener group and a reference.
  void AddRef();
  // Removes the listener id from the group and drops a reference
  // (destroying the script at 0).
  void ReleaseFromGroup();
  // ReleaseFromGroup, then leaves the manager's script list and drops the
  // list's reference; writes the script id to `out_id`.
  void Release(int32_t& out_id);
  // The level's end: Release; a script that an owner holds also loses the
  // owner's reference, since every owner ends with the level.
  virtual void ReleaseAtLevelEnd() {
    int32_t id = -1;
    Release(id);
  }
  // Clears the enable flag and the enabled state.
  void ClearEnableFlags() {
    enable_flag_ = 0;
    enabled_ = 0;
  }

  int32_t ScriptId() const { return script_id_; }
  // Moves this script to the free id `script_id` (one whose script is gone),
  // keeping its listener and its pending callbacks: the id then answers with
  // this script. Takes the name too when the script has none. False, and
  // nothing changes, for an
  // id that is negative, never handed out or still held by a live script.
  bool TakeScriptId(int32_t script_id, uint32_t name_hash);
  // Gives a script that has no name (one a snapshot made again) the name
  // `name_hash`, which then answers with its id. False, and nothing
  // changes, when the script has a name or no id, or `name_hash` is 0.
  bool AdoptName(uint32_t name_hash);
  // Gives the script id up: the id no longer answers and the script's
  // listeners are gone; the script itself lives on until released.
  void DropScriptId();
  uint8_t EnableFlag() const { return enable_flag_; }
  uint32_t ListenerId() const;

  // The script behind a script id, or null (nobody answers the query).
  static CScript* FromId(int32_t script_id);

  // For the query listener.
  uint32_t MessageReceiverId() const { return ListenerId(); }
  int OnQuery(CMessage& message);

 private:
  void TakeIdentity(uint32_t name_hash, uint8_t enable);

  TMessageHandler<CScript> listener_;
  int32_t script_id_ = -1;
  uint8_t enable_flag_ = 0;
  uint8_t enabled_ = 0;
};

// A class's held conditions after its base's.
inline std::vector<CTrigger*> HeldConditionsOf(std::vector<CTrigger*> base, std::initializer_list<CTrigger*> own) {
  base.insert(base.end(), own.begin(), own.end());
  return base;
}

inline constexpr uint32_t kScriptTypeHash = CrcStringConst("CScript");

// True when the id is not negative and a listener id was handed out for it
// (also for a script destroyed since, until the table is emptied).
bool ScriptIdIsValid(int32_t script_id);
// The listener id of the id (entry 0 for a negative id, 0 when none).
uint32_t ScriptIdToListenerId(int32_t script_id);
// The script id registered under the name (the first script of a name), or -1.
int32_t FindNamedIndex(uint32_t name_hash);
// Same look-up; -1 for hash 0.
int32_t FindScriptIdByName(uint32_t name_hash);
// Builds the query message, delivers it at once and answers what the
// listener wrote (null when nobody answered).
CScript* SendScriptQuery(uint32_t from_listener_id, uint32_t to_listener_id);

// The script tables of the level.
namespace script_ids {
// The next script id becomes 1 (level start).
void RestartIds();
// The id the next initialised script takes.
int32_t NextId();
// The most script ids a level hands out; a saved next id beyond it is
// refused.
inline constexpr int32_t kIdLimit = 65536;
// After a load: the next id continues from the saved game's (`saved_next`),
// or past the highest id a live script holds when that is higher, so a
// script made after the load takes the id it took in the game that was
// saved.
void ContinueIdsFrom(int32_t saved_next);
// Empties the name map and the listener table (level teardown).
void ClearTables();
// Entries of the listener table (script ids 0 to size - 1).
size_t ListenerTableSize();
// The live script that took the id in this level, or null (never taken, or
// destroyed since); a direct look-up for the script core's own bindings.
CScript* LiveScript(int32_t script_id);
}  // namespace script_ids

namespace GlobalIdMap {
inline int32_t Find(uint32_t name_hash) { return FindNamedIndex(name_hash); }
}  // namespace GlobalIdMap
