/*
 * Answers script questions about one unit by resolving a stored entity id at each evaluation, so a
 * trigger never holds a pointer to a core, actor or vehicle that may disappear. Create turns a
 * core or script into an id and wraps the new expression in a CTrigger; Evaluate follows the id to
 * the core, its AI actor and then the soldier or vehicle, answering false when a link is missing.
 * For a load, CreateForLoad makes a blank trigger and the odd Serialize passes fill in what the
 * even passes wrote.
 */
#include "script/unit_state_triggers.h"

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_vehicle.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "physics/vehicle.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/script.h"
#include "script/script_registries.h"
#include "script/script_utilities.h"
#include "world/core.h"

REGISTER_EXPRESSION_FACTORY(CBusyTrigger)
REGISTER_EXPRESSION_FACTORY(CIdleTrigger)
REGISTER_EXPRESSION_FACTORY(CMovingTrigger)
REGISTER_EXPRESSION_FACTORY(COutOfAmmoTrigger)
REGISTER_EXPRESSION_FACTORY(CDetectedTrigger)
REGISTER_EXPRESSION_FACTORY(CGesticulatingTrigger)
REGISTER_EXPRESSION_FACTORY(CCoreActiveTrigger)
REGISTER_EXPRESSION_FACTORY(CInRoleTrigger)
REGISTER_EXPRESSION_FACTORY(CVehicleStreamTrigger)

namespace {

// Null for a null actor and for one that is no vehicle, so callers can pass a lookup result
// straight in and test only the final pointer.
CVehicle* ActorVehicle(CAIActor* actor) {
  CAIActor* vehicle = actor != nullptr ? actor->AsVehicle() : nullptr;
  return vehicle != nullptr ? static_cast<CAIVehicle*>(vehicle)->GetVehicle() : nullptr;
}

// The soldier counterpart of ActorVehicle, with the same null results; AsSoldier has to succeed
// before the cast is valid.
CSoldier* ActorCharacter(CAIActor* actor) {
  CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
  return soldier != nullptr ? static_cast<CAISoldier*>(soldier)->SoldierCharacter() : nullptr;
}

}  // namespace

bool IsVehicleIdle(const CGameObject* object) {
  // The type test must come before the cast below, since callers may pass any game object or null.
  if (object == nullptr || !object->IsType(kTypeCVehicle)) return false;
  const auto* vehicle = static_cast<const CVehicle*>(object);
  if (vehicle->IsDriving()) return false;
  return vehicle->destruction_state == 0;
}

CCore* CUnitStateTrigger::GetWatchedCore() const { return FindUnitCore(unit_); }

// The value write_pass selects the pair of passes that carries the unit: 2 writes in pass 2 and
// reads in pass 3, 4 writes in pass 4 and reads in pass 5. The base class data is handled in every
// pass, ahead of the unit.
void CUnitStateTrigger::SerializeUnit(CBitStream& stream, int pass, int write_pass) {
  CExpression::Serialize(stream, pass);
  SerializeUnitRef(stream, pass, write_pass, unit_);
}

// --- busy ---------------------------------------------------------------------------

CTrigger CBusyTrigger::Create(const CCore* core, bool include_team) {
  return CTrigger(new CBusyTrigger(UnitIdOf(core), include_team));
}

// Unit 0 and the flag are placeholders until the read passes replace them.
CExpression* CBusyTrigger::CreateForLoad(CBitStream&) { return new CBusyTrigger(0, true); }

bool CBusyTrigger::Evaluate(float) {
  const CAIActor* actor = FindUnitActor(unit_);
  if (actor == nullptr) return false;
  // A live action of the team makes every member busy, even one with no action of his own. When
  // the team has none, or the actor is no soldier, the actor's own action decides.
  if (include_team_ != 0 && actor->AsSoldier() != nullptr) {
    const CAITeam* team = static_cast<const CAISoldier*>(actor->AsSoldier())->GetTeam();
    if (team != nullptr && team->HasLiveAction()) return true;
  }
  return actor->HasLiveAction();
}

// The team flag travels with the unit: a trigger made to follow the soldier
// alone must not come back following his team after a load.
void CBusyTrigger::Serialize(CBitStream& stream, int pass) {
  // Unit and flag share passes 4 and 5, so the unit has to come first both when writing and when
  // reading.
  SerializeUnit(stream, pass, 4);
  if (pass == 4) {
    stream.WriteBool(include_team_ != 0);
  } else if (pass == 5) {
    include_team_ = stream.ReadBool() ? 1 : 0;
  }
}

// Returns to the state CreateForLoad starts from: no unit, team included. The base Reset would
// leave the flag as it was.
void CBusyTrigger::Reset() {
  unit_ = 0;
  include_team_ = 1;
}

// --- idle ---------------------------------------------------------------------------

CTrigger CIdleTrigger::Create(const CCore* core, bool accept_idle_commands) {
  return CTrigger(new CIdleTrigger(UnitIdOf(core), accept_idle_commands));
}

CExpression* CIdleTrigger::CreateForLoad(CBitStream&) { return new CIdleTrigger(0, true); }

bool CIdleTrigger::Evaluate(float) {
  const CCore* core = GetWatchedCore();
  // The actor is needed only as a sign of life here; the answer itself comes from the human or the
  // vehicle.
  if (core == nullptr || core->GetAIActor() == nullptr || !IsCoreSpawned(core)) return false;
  switch (core->control_kind) {
    case kCoreControlCivilian:
    case kCoreControlSoldier: {
      const CHuman* human = core->GetHuman();
      if (human == nullptr) return false;
      // An empty queue is idle whatever the flag says. With something queued, the flag decides
      // whether action kinds 10 and 11 still count as idle; any other kind gives false.
      if (human->QueueHead() == nullptr) return true;
      if (accept_idle_commands_ == 0) return false;
      return human->IsActionKind10() || human->IsActionKind11();
    }
    case kCoreControlVehicle: return IsVehicleIdle(core->GetVehicle());
    default: return false;
  }
}

void CIdleTrigger::Serialize(CBitStream& stream, int pass) {
  // The unit goes in passes 2 and 3 while the flag waits for 4 and 5, unlike CBusyTrigger, which
  // puts both in the later pair.
  SerializeUnit(stream, pass, 2);
  if (pass == 4) {
    stream.WriteBool(accept_idle_commands_ != 0);
  } else if (pass == 5) {
    accept_idle_commands_ = stream.ReadBool() ? 1 : 0;
  }
}

void CIdleTrigger::Reset() {
  unit_ = 0;
  accept_idle_commands_ = 1;
}

// --- moving, out of ammunition, detected --------------------------------------------

CTrigger CMovingTrigger::Create(const CCore* core) { return CTrigger(new CMovingTrigger(UnitIdOf(core))); }

CExpression* CMovingTrigger::CreateForLoad(CBitStream&) { return new CMovingTrigger(0); }

bool CMovingTrigger::Evaluate(float) {
  CAIActor* actor = FindUnitActor(unit_);
  if (actor == nullptr) return false;
  // A soldier is judged by the kSoldierBusy bit of flag_a alone and never reaches the vehicle test
  // below.
  if (const CAIActor* soldier = actor->AsSoldier())
    return (static_cast<const CAISoldier*>(soldier)->flag_a & kSoldierBusy) != 0;
  const CVehicle* vehicle = ActorVehicle(actor);
  return vehicle != nullptr && vehicle->IsMoving();
}

CTrigger COutOfAmmoTrigger::Create(const CCore* core) { return CTrigger(new COutOfAmmoTrigger(UnitIdOf(core))); }

CExpression* COutOfAmmoTrigger::CreateForLoad(CBitStream&) { return new COutOfAmmoTrigger(0); }

bool COutOfAmmoTrigger::Evaluate(float) {
  // A vehicle, a missing unit and a soldier without a character all yield null here, and so count
  // as not out of ammunition.
  const CSoldier* character = ActorCharacter(FindUnitActor(unit_));
  return character != nullptr && character->IsOutOfAmmo();
}

CTrigger CDetectedTrigger::Create(const CCore* core) { return CTrigger(new CDetectedTrigger(UnitIdOf(core))); }

CExpression* CDetectedTrigger::CreateForLoad(CBitStream&) { return new CDetectedTrigger(0); }

bool CDetectedTrigger::Evaluate(float) {
  CAIActor* actor = FindUnitActor(unit_);
  if (actor == nullptr) return false;
  // The trigger's own stored answer tells which half of the cycle this is. With the flag set and a
  // stored false, the evaluation returns true and leaves the flag alone; once that true is stored,
  // the next evaluation clears the flag and returns false. Further detections before that clearing
  // merge into the same one.
  const bool taking = IsTrue();
  if (actor->AsSoldier() != nullptr) {
    CSoldier* character = ActorCharacter(actor);
    if (character == nullptr) return false;
    if (!taking) return character->IsDetected();
    character->SetDetected(false);
    return false;
  }
  CVehicle* vehicle = ActorVehicle(actor);
  if (vehicle == nullptr) return false;
  if (!taking) return (vehicle->vehicle_flags & CVehicle::kFlagDetected) != 0;
  // The flag belongs to the vehicle, not to the trigger, so clearing it also changes what other
  // triggers on the same vehicle see.
  vehicle->vehicle_flags &= ~CVehicle::kFlagDetected;
  return false;
}

// --- gesticulating ------------------------------------------------------------------

CTrigger CGesticulatingTrigger::Create(int32_t script_id) {
  const CEntityScript* script = SendUnitQueryEvent(script_id);
  if (script != nullptr && script->GetActor() == nullptr) return CTrigger();
  // After the test above, a null actor can only mean that no script was found, which leads to the
  // manual trigger and not to an empty one.
  CAIActor* actor = script != nullptr ? script->GetActor() : nullptr;
  if (actor == nullptr || actor->AsSoldier() == nullptr || actor->core == nullptr)
    return CManualTrigger::Create(false, true, 0);
  return CTrigger(new CGesticulatingTrigger(actor->core->entity_id));
}

CExpression* CGesticulatingTrigger::CreateForLoad(CBitStream&) { return new CGesticulatingTrigger(0); }

bool CGesticulatingTrigger::Evaluate(float) {
  const CAISoldier* soldier = CoreSoldier(GetWatchedCore());
  if (soldier == nullptr) return false;
  // The companion is busy while it starts or plays a gesture.
  const CAIHandSignalQueue& gestures = soldier->hand_signals;
  if (gestures.state == CAIHandSignalQueue::kRequested || gestures.state == CAIHandSignalQueue::kPlaying) return false;
  // True means that gestures are waiting, not that one is being played; an empty queue gives
  // false.
  return gestures.entries.Count() != 0;
}

// Does not use SerializeUnit because the stream refers to the AI soldier and not to the core.
// Reading therefore goes back from the soldier to his core's id, and a soldier that could not be
// resolved loads as unit 0.
void CGesticulatingTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 2) {
    WriteObjectRef(stream, CoreSoldier(GetWatchedCore()));
  } else if (pass == 3) {
    const CAISoldier* soldier = ReadObjectRefAs<CAISoldier>(stream);
    unit_ = soldier != nullptr ? UnitIdOf(soldier->core) : 0u;
  }
}

// Mixes in the soldier's own checksum where the base class would use the unit id, so the value can
// change with the soldier's state. A missing soldier contributes 0.
uint32_t CGesticulatingTrigger::GetChecksum() const {
  const CAISoldier* soldier = CoreSoldier(GetWatchedCore());
  return CExpression::GetChecksum() ^ (soldier != nullptr ? soldier->GetChecksum() : 0u);
}

// --- core active --------------------------------------------------------------------

CTrigger CCoreActiveTrigger::Create(const CCore* core, bool require_ready) {
  return CTrigger(new CCoreActiveTrigger(UnitIdOf(core), require_ready));
}

CExpression* CCoreActiveTrigger::CreateForLoad(CBitStream&) { return new CCoreActiveTrigger(0, false); }

bool CCoreActiveTrigger::Evaluate(float) {
  const CCore* core = GetWatchedCore();
  if (core == nullptr) return false;
  const bool spawned = IsCoreSpawned(core);
  // Without the ready flag, being spawned is the whole answer; an unspawned core is false either
  // way and skips the checks below.
  if (!spawned || require_ready_ == 0) return spawned;
  // Ready: its member script has finished spawning it and its actor stands.
  if (core->GetGroupMemberScript() == nullptr || core->spawning != 0) return false;
  const CAIActor* actor = core->GetAIActor();
  return actor != nullptr && !actor->IsDownOrDead();
}

void CCoreActiveTrigger::Serialize(CBitStream& stream, int pass) {
  SerializeUnit(stream, pass, 2);
  if (pass == 4) {
    stream.WriteBool(require_ready_ != 0);
  } else if (pass == 5) {
    require_ready_ = stream.ReadBool() ? 1 : 0;
  }
}

// --- in role ------------------------------------------------------------------------

int8_t CInRoleTrigger::RoleCodeOf(uint32_t role_hash) {
  // CrcStringConst has to be a compile-time constant to serve as a case label; the other two roles
  // are given directly by their hashes.
  switch (role_hash) {
    case CrcStringConst("rifleman"): return 1;
    case CrcStringConst("grenadier"): return 2;
    case 0x52F3E3ECu: return 3;
    case 0x69E3BC5Au: return 4;
    default: return 0;
  }
}

CTrigger CInRoleTrigger::Create(uint32_t entity_id, uint32_t role_hash) {
  // Looking the core up first turns an id that has no core into 0, and such a trigger stays false.
  return CTrigger(new CInRoleTrigger(UnitIdOf(FindUnitCore(entity_id)), role_hash));
}

CExpression* CInRoleTrigger::CreateForLoad(CBitStream&) { return new CInRoleTrigger(0, 0); }

bool CInRoleTrigger::Evaluate(float) {
  const CCore* core = GetWatchedCore();
  const CAISoldier* soldier = CoreSoldier(core);
  if (soldier == nullptr || soldier->IsDownOrDead()) return false;
  // The slot is compared first and spares the lookup by name: for "grenadier" the code is 2, so a
  // living soldier in slot 2 passes at once. Otherwise the special unit found for the role's hash
  // must be this very core.
  if (soldier->fire_team_slot == role_code_) return true;
  return core != nullptr && ScriptCollectSpecialUnits(role_hash_) == core;
}

void CInRoleTrigger::Serialize(CBitStream& stream, int pass) {
  // Unit, 8-bit code and 32-bit hash must be read in the order written. The code is saved although
  // it derives from the hash, because CreateForLoad builds the trigger with hash 0 and the read
  // passes do not call RoleCodeOf again.
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    WriteUnitRef(stream, unit_);
    stream.WriteBits(static_cast<uint8_t>(role_code_), 8);
    stream.WriteBits(role_hash_, 32);
  } else if (pass == 5) {
    unit_ = ReadUnitRef(stream);
    role_code_ = static_cast<int8_t>(stream.ReadBits(8));
    role_hash_ = stream.ReadBits(32);
  }
}

// --- vehicle stream -----------------------------------------------------------------

CTrigger CVehicleStreamTrigger::Create(const CCore* core) {
  return CTrigger(new CVehicleStreamTrigger(UnitIdOf(core)));
}

CExpression* CVehicleStreamTrigger::CreateForLoad(CBitStream&) { return new CVehicleStreamTrigger(0); }

bool CVehicleStreamTrigger::Evaluate(float) {
  if (unit_ == 0) return false;
  // Goes through the unit's script and not through the core's actor as CMovingTrigger does: the
  // entity id is first mapped to the id that the query event takes. A soldier's script gives no
  // vehicle, hence false.
  const CEntityScript* script = SendUnitQueryEvent(GlobalIdMap::Find(unit_));
  if (script == nullptr) return false;
  const CVehicle* vehicle = ActorVehicle(script->GetActor());
  return vehicle != nullptr && vehicle->IsMoving();
}
