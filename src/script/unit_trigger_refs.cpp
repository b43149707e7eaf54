/*
 * Translates between the entity ids that triggers store and the live objects behind them, and
 * moves such ids through the save stream. Id 0 stands for no unit throughout: lookups answer it
 * with null, and a null core turns back into 0. Since lookups run on every call, callers must
 * expect null for a unit that existed earlier.
 */
#include "script/unit_trigger_refs.h"

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "script/npc/entity_script.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/world_services.h"

uint32_t UnitIdOf(const CCore* core) { return core != nullptr ? core->entity_id : 0u; }

CCore* FindUnitCore(uint32_t entity_id) {
  return entity_id != 0 ? CSpawnManager::Get().FindCore(entity_id) : nullptr;
}

CAIActor* FindUnitActor(uint32_t entity_id) {
  const CCore* core = FindUnitCore(entity_id);
  return core != nullptr ? core->GetAIActor() : nullptr;
}

CAISoldier* CoreSoldier(const CCore* core) {
  if (core == nullptr || core->GetAIActor() == nullptr) return nullptr;
  // AsSoldier gives null for other kinds of actor, and the cast passes that null on.
  return static_cast<CAISoldier*>(core->GetAIActor()->AsSoldier());
}

bool IsCoreSpawned(const CCore* core) { return core != nullptr && core->spawn_state == CCore::kSpawned; }

const CScriptGroup* FindScriptGroup(uint32_t group_id) {
  return group_id != 0 ? CGroupManager::Get().FindGroup(group_id) : nullptr;
}

const CNamedPoint* FindScriptPoint(uint32_t name_hash) {
  return name_hash != 0 ? CScriptManager::Get().FindNamedRecord(name_hash) : nullptr;
}

bool IsActorOutOfAction(const CAIActor* actor) { return actor != nullptr && actor->IsOutOfAction(); }

// Ignores height and skips the square root, so compare it with a squared range: offsets of 3 in x
// and 4 in z give 25, whatever the y values.
float FlatDistanceSquared(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// A unit whose core is gone is written as a null reference, so its old id is not saved.
void WriteUnitRef(CBitStream& stream, uint32_t entity_id) { WriteObjectRef(stream, FindUnitCore(entity_id)); }

uint32_t ReadUnitRef(CBitStream& stream) { return UnitIdOf(ReadObjectRefAs<CCore>(stream)); }

uint32_t ReadUnitRef(CBitStream& stream, bool* written) {
  *written = stream.ReadBits(1) != 0;
  // The written flag lets the caller tell a null reference from one that was saved but does not
  // resolve to a core; both return 0.
  if (!*written) return 0;
  return UnitIdOf(dynamic_cast<CCore*>(CSerializable::FindById(stream.ReadBits(CSerializable::IdWidth()))));
}

void SerializeUnitRef(CBitStream& stream, int pass, int write_pass, uint32_t& entity_id) {
  if (pass == write_pass) {
    WriteUnitRef(stream, entity_id);
  } else if (pass == write_pass + 1) {
    entity_id = ReadUnitRef(stream);
  }
}

void WriteIdRef(CBitStream& stream, uint32_t id) {
  // Zero costs only the flag; ReadIdRef relies on this to know whether 32 bits follow.
  stream.WriteBool(id != 0);
  if (id != 0) stream.WriteBits(id, 32);
}

uint32_t ReadIdRef(CBitStream& stream) { return stream.ReadBool() ? stream.ReadBits(32) : 0u; }

void CUnitResultList::Add(const CCore* core) {
  if (core != nullptr) ids_.push_back(core->entity_id);
}

CCore* CUnitResultList::FirstCore() const { return FindUnitCore(First()); }

CList<CCore*>* CUnitResultList::Cores() {
  // The list is a member rebuilt on each call, so a pointer from an earlier call sees the new
  // contents. Ids whose core is gone are skipped, which can leave it shorter than the id list.
  cores_.Clear();
  for (uint32_t id : ids_)
    if (CCore* core = FindUnitCore(id)) cores_.PushBack(core);
  return &cores_;
}

int32_t TeamMemberScriptId(uint32_t team_name, int32_t slot) {
  CAITeam* team = team_name != 0 ? CAIManager::Get().FindTeamByName(team_name) : nullptr;
  const CAISoldier* soldier = team != nullptr ? team->FindMemberBySlot(slot, true) : nullptr;
  // Returns -1 for a zero name, an unknown team or a slot with no member found.
  return soldier != nullptr ? SendScriptUnitQueryEvent(soldier) : -1;
}
