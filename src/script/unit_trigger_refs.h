#pragma once
// What the unit triggers keep of the things they watch: never a pointer
// across frames. A unit is kept as its core's entity id, a script group as
// its id, a named point as its name hash; each is found again when the
// trigger is evaluated, and a unit that has gone reads as not spawned.
//
// In a saved stream a unit is an object reference to its core (a presence
// bit, then the core's object id), a group a presence bit and its id in 32
// bits, a named point a presence bit and its name hash in 32 bits.
//
// CUnitResultList is the list of units a trigger found in its last
// evaluation: entity ids, handed to scripts as cores on request.
#include <cstdint>
#include <vector>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "script/npc/group_manager.h"

class CAIActor;
class CAISoldier;
class CBitStream;
class CCore;
struct CNamedPoint;

using CScriptGroup = CGroupManager::Group;

// The class identity every trigger class declares: its class hash, the
// factory the load path calls and the two names.
#define TRIGGER_CLASS_IDENTITY(Class)                          \
  static constexpr uint32_t kTypeHash = CrcStringConst(#Class); \
  static CExpression* CreateForLoad(CBitStream& stream);        \
  const char* GetClassName() const override { return #Class; }  \
  uint32_t GetType() const override { return kTypeHash; }

// The core's entity id; 0 for none.
uint32_t UnitIdOf(const CCore* core);
// The core of the entity id, or null (id 0, or no such core).
CCore* FindUnitCore(uint32_t entity_id);
// The unit's AI actor, or null.
CAIActor* FindUnitActor(uint32_t entity_id);
// The core's AI actor as a soldier, or null.
CAISoldier* CoreSoldier(const CCore* core);
// Spawn state 2.
bool IsCoreSpawned(const CCore* core);
// The script group of the id, or null (id 0 or none).
const CScriptGroup* FindScriptGroup(uint32_t group_id);
// The named point of the hash, or null.
const CNamedPoint* FindScriptPoint(uint32_t name_hash);
// True when the actor is down or dead.
bool IsActorOutOfAction(const CAIActor* actor);
// The horizontal squared distance (x and z).
float FlatDistanceSquared(const Vector3& a, const Vector3& b);
// The script id of the soldier in the slot of the named fire team (buddy
// teams searched too); -1 for no team (name 0 included), member or script.
int32_t TeamMemberScriptId(uint32_t team_name, int32_t slot);

// Pass 2: the unit as a reference to its core (a gone unit writes null).
void WriteUnitRef(CBitStream& stream, uint32_t entity_id);
// Pass 3: the entity id of the core the reference names (0 for null or an
// object that is not a core).
uint32_t ReadUnitRef(CBitStream& stream);
// The same, telling whether the reference was written as present (whether
// or not it resolved): what the writer decided on, for fields written only
// with or only without the unit.
uint32_t ReadUnitRef(CBitStream& stream, bool* written);
// The unit reference written in `write_pass` and read in the pass after it.
void SerializeUnitRef(CBitStream& stream, int pass, int write_pass, uint32_t& entity_id);
// A presence bit and, when present, the 32-bit id or name hash.
void WriteIdRef(CBitStream& stream, uint32_t id);
uint32_t ReadIdRef(CBitStream& stream);

class CUnitResultList {
 public:
  void Clear() { ids_.clear(); }
  void Add(uint32_t entity_id) { ids_.push_back(entity_id); }
  void Add(const CCore* core);
  bool IsEmpty() const { return ids_.empty(); }
  size_t Count() const { return ids_.size(); }
  uint32_t First() const { return ids_.empty() ? 0u : ids_.front(); }
  const std::vector<uint32_t>& Ids() const { return ids_; }
  // The core of the first entry, or null.
  CCore* FirstCore() const;
  // The entries' cores as scripts read them (units gone are left out); the
  // list stays valid until the next call.
  CList<CCore*>* Cores();

 private:
  std::vector<uint32_t> ids_;
  CList<CCore*> cores_;
};
