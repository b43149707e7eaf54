/*
 * Tells scripts when units, groups, objects or cover are lost, damaged or threatened. Most of
 * these triggers poll: they store an id, look the unit up again on each Evaluate and read its
 * present state, so a unit that has gone is met as a null lookup. CSoldierDamageTrigger works the
 * other way round, latching an event until a cancel message clears it. The near-downed and flanked
 * triggers also record whom they found, which scripts fetch through GetUnit after an evaluation.
 * Serialize handles unit references in a separate pass from plain values, and its reads must keep
 * the order of its writes.
 */
#include "script/down_triggers.h"

#include <bit>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_vehicle.h"
#include "characters/soldier.h"
#include "core/serial/bit_stream.h"
#include "physics/vehicle.h"
#include "rules/cover_integrity.h"
#include "script/script_manager.h"
#include "script/script_messages.h"
#include "script/script_registries.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/prop.h"
#include "world/world_services.h"

REGISTER_EXPRESSION_FACTORY(CDownTrigger)
REGISTER_EXPRESSION_FACTORY(CVehicleDamageTrigger)
REGISTER_EXPRESSION_FACTORY(CSoldierDamageTrigger)
REGISTER_EXPRESSION_FACTORY(CNearDownedTrigger)
REGISTER_EXPRESSION_FACTORY(CCoverTrigger)
REGISTER_EXPRESSION_FACTORY(CFlankedTrigger)

namespace {

// Yields null for a null actor as well as for one that is not a vehicle, so callers need a single
// check. The cast is valid because AsVehicle has already confirmed the kind.
const CVehicle* VehicleOfActor(CAIActor* actor) {
  CAIActor* vehicle = actor != nullptr ? actor->AsVehicle() : nullptr;
  return vehicle != nullptr ? static_cast<CAIVehicle*>(vehicle)->GetVehicle() : nullptr;
}

}  // namespace

// --- down ---------------------------------------------------------------------------

CTrigger CDownTrigger::CreateForCore(const CCore* core) { return CTrigger(new CDownTrigger(UnitIdOf(core), 0, 0)); }

CTrigger CDownTrigger::CreateForGroup(uint32_t group_id) { return CTrigger(new CDownTrigger(0, group_id, 0)); }

CTrigger CDownTrigger::CreateForObject(uint32_t object_hash) {
  return CTrigger(new CDownTrigger(0, 0, object_hash));
}

CExpression* CDownTrigger::CreateForLoad(CBitStream&) { return new CDownTrigger(0, 0, 0); }

bool CDownTrigger::Evaluate(float) {
  // An id of 0 means that the kind is unused. Each factory fills one id at most; were several set,
  // the core would win over the group and the group over the object.
  if (core_ != 0) return IsCoreDown();
  if (group_ != 0) return IsGroupDown();
  return IsObjectDown();
}

bool CDownTrigger::IsCoreDown() {
  CAIActor* actor = FindUnitActor(core_);
  if (actor != nullptr && actor->AsSoldier() != nullptr) return actor->IsDownOrDead();
  if (actor != nullptr && actor->AsVehicle() != nullptr) {
    // A vehicle counts as down in either of two ways: its AI actor says so, or its physical
    // vehicle has no hit points left.
    if (actor->IsDownOrDead()) return true;
    const CVehicle* vehicle = VehicleOfActor(actor);
    return vehicle != nullptr && vehicle->HitPoints() == 0;
  }
  return GetValue();
}

bool CDownTrigger::IsGroupDown() {
  const CScriptGroup* group = FindScriptGroup(group_);
  // An unknown group is not down. In a known group one member still standing settles the answer,
  // null entries are passed over, and a group with no members left to check counts as down.
  if (group == nullptr) return false;
  for (const CCore* member : group->units) {
    if (member == nullptr) continue;
    const CAIActor* actor = member->GetAIActor();
    // A member without an AI actor is down only if it has spawned before or is marked lost. One
    // with spawn_count 0 and lost 0 is still to come, so it keeps the group from counting as down.
    const bool down = actor != nullptr ? actor->IsDownOrDead() : member->spawn_count != 0 || member->lost != 0;
    if (!down) return false;
  }
  return true;
}

bool CDownTrigger::IsObjectDown() {
  if (object_hash_ == 0) return false;
  const CGameObject* object = CWorldRegistry::Get().FindObject(object_hash_);
  if (object == nullptr) return false;
  // When the object has an AI actor, that actor alone decides and the hit points are not read.
  if (const CAIActor* actor = object->GetAIActor()) return actor->IsDownOrDead();
  return object->HitPoints() == 0;
}

void CDownTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeUnitRef(stream, pass, 2, core_);
  if (pass == 4) {
    // The group id and object hash are plain numbers, so they travel in the value passes, while
    // the core goes through SerializeUnitRef.
    stream.WriteBits(object_hash_, 32);
    stream.WriteBits(group_, 32);
  } else if (pass == 5) {
    object_hash_ = stream.ReadBits(32);
    group_ = stream.ReadBits(32);
  }
}

void CDownTrigger::Reset() {
  core_ = 0;
  group_ = 0;
  object_hash_ = 0;
}

// --- vehicle damage -----------------------------------------------------------------

CTrigger CVehicleDamageTrigger::Create(const CCore* core, int32_t threshold1, int32_t threshold2, int32_t threshold3) {
  return CTrigger(new CVehicleDamageTrigger(UnitIdOf(core), threshold1, threshold2, threshold3));
}

CExpression* CVehicleDamageTrigger::CreateForLoad(CBitStream&) { return new CVehicleDamageTrigger(0, 0, 0, 0); }

bool CVehicleDamageTrigger::Evaluate(float) {
  const CVehicle* vehicle = VehicleOfActor(FindUnitActor(core_));
  if (vehicle == nullptr) return false;
  // The enabled tallies are added first, and the total is then held against each enabled
  // threshold, so the lowest one decides. Thresholds {10, -1, 30} with tallies {4, 50, 7} give 4 +
  // 7 = 11; the 50 is left out, and 10 <= 11 answers true. With all three negative the answer is
  // false.
  int32_t sum = 0;
  for (int i = 0; i < 3; ++i)
    if (thresholds_[i] >= 0) sum += vehicle->damage_tallies[i];
  for (int i = 0; i < 3; ++i)
    if (thresholds_[i] >= 0 && thresholds_[i] <= sum) return true;
  return false;
}

void CVehicleDamageTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeUnitRef(stream, pass, 2, core_);
  if (pass == 4) {
    for (int32_t threshold : thresholds_) stream.WriteBits(static_cast<uint32_t>(threshold) & 0xFFFFu, 16);
  } else if (pass == 5) {
    // The cast through int16_t restores the sign: -1 is written as 0xFFFF and must come back as
    // -1, or a disabled tally would turn into an enabled threshold of 65535.
    for (int32_t& threshold : thresholds_) threshold = static_cast<int16_t>(stream.ReadBits(16));
  }
}

// The core and thresholds are mixed in, so triggers of the same class with different settings can
// be told apart.
uint32_t CVehicleDamageTrigger::GetChecksum() const {
  uint32_t sum = CExpression::GetChecksum() ^ core_;
  for (int32_t threshold : thresholds_) sum ^= static_cast<uint32_t>(threshold);
  return sum;
}

void CVehicleDamageTrigger::Reset() {
  for (int32_t& threshold : thresholds_) threshold = 0;
}

// --- soldier damage -----------------------------------------------------------------

CTrigger CSoldierDamageTrigger::Create(uint32_t watched_side) {
  return CTrigger(new CSoldierDamageTrigger(watched_side));
}

CExpression* CSoldierDamageTrigger::CreateForLoad(CBitStream&) { return new CSoldierDamageTrigger(0); }

void CSoldierDamageTrigger::OnAIUnitEvent(const CAIUnitEventMessage& message) {
  // Events of other sides are ignored and leave the latch as it was. A match sets it until a
  // cancel message or a Reset, and a later match replaces the remembered unit.
  if (message.side != watched_side_) return;
  const CAISoldier* soldier = GetUnitAISoldier(message.unit);
  // If the unit has no AI soldier, the event still counts, but the unit is stored as 0.
  unit_ = soldier != nullptr ? UnitIdOf(soldier->core) : 0u;
  event_side_ = message.side;
  received_ = 1;
}

void CSoldierDamageTrigger::OnActorCancelled(const AIActionsCancelledMessage&) { received_ = 0; }

void CSoldierDamageTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBool(received_ != 0);
    stream.WriteBits(watched_side_, 32);
  } else if (pass == 5) {
    received_ = stream.ReadBool() ? 1 : 0;
    watched_side_ = stream.ReadBits(32);
  }
}

void CSoldierDamageTrigger::Reset() {
  received_ = 0;
  watched_side_ = 0;
  OnActorCancelled(AIActionsCancelledMessage{});
}

// --- near downed --------------------------------------------------------------------

CTrigger CNearDownedTrigger::Create(const CCore* core, float radius, uint16_t side) {
  return CTrigger(new CNearDownedTrigger(UnitIdOf(core), radius, side));
}

CExpression* CNearDownedTrigger::CreateForLoad(CBitStream&) { return new CNearDownedTrigger(0, 0.0f, 0); }

bool CNearDownedTrigger::Evaluate(float) {
  const CCore* core = FindUnitCore(core_);
  // The search needs a centre, so the unit must be spawned and have an AI actor to give a body
  // position.
  if (!IsCoreSpawned(core) || core->GetAIActor() == nullptr) return false;
  const Vector3 centre = core->GetAIActor()->GetBodyPosition();
  // The list is rebuilt on each search; without the clear, soldiers who have since been revived or
  // moved away would stay in it.
  found_.Clear();
  const float squared = radius_ * radius_;
  for (const CSerializable* unit : CScriptManager::Get().ScriptUnits()) {
    const CAISoldier* soldier = GetUnitAISoldier(unit);
    // The cheap tests on the AI soldier come first. The side wanted is the trigger's own side_,
    // not the side of the unit at the centre.
    if (soldier == nullptr || !soldier->IsDownOrDead() || soldier->side != side_) continue;
    if ((soldier->flag_a & kSoldierCarried) != 0 || soldier->GetCharacterFlag()) continue;
    // The AI state alone is not enough, since IsDownOrDead also accepts the dead; the character
    // itself must report its down state.
    const CSoldier* character = soldier->SoldierCharacter();
    if (character == nullptr || !character->IsDownState()) continue;
    // Distance is compared in squared form: with a radius of 5 the limit is 25, so a soldier
    // offset by 3 and 4 on the flat measures exactly 25 and is kept.
    if (FlatDistanceSquared(soldier->GetBodyPosition(), centre) > squared) continue;
    found_.Add(soldier->core);
  }
  return !found_.IsEmpty();
}

void CNearDownedTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeUnitRef(stream, pass, 2, core_);
  if (pass == 4) {
    // The float's bit pattern is written unchanged, so the loaded radius is exactly the saved one.
    stream.WriteBits(std::bit_cast<uint32_t>(radius_), 32);
    stream.WriteBits(side_, 16);
  } else if (pass == 5) {
    radius_ = std::bit_cast<float>(stream.ReadBits(32));
    side_ = static_cast<uint16_t>(stream.ReadBits(16));
  }
}

void CNearDownedTrigger::Reset() {
  radius_ = 0.0f;
  found_.Clear();
}

// --- cover --------------------------------------------------------------------------

CTrigger CCoverTrigger::Create(const CCore* core, float threshold_percent) {
  return CTrigger(new CCoverTrigger(UnitIdOf(core), threshold_percent));
}

CExpression* CCoverTrigger::CreateForLoad(CBitStream&) { return new CCoverTrigger(0, 0.0f); }

bool CCoverTrigger::Evaluate(float) {
  const CAISoldier* soldier = CoreSoldier(FindUnitCore(core_));
  if (soldier == nullptr) return false;
  // The structure comes from the soldier's present nav region, so the answer follows him as he
  // moves. A region without a structure answers false.
  const CGameObject* structure = RegionStructure(soldier->nav_region);
  if (structure == nullptr) return false;
  // The fraction is scaled to match a threshold in percent. With a threshold of 30, an integrity
  // of 0.25 gives 25 and answers true, while 0.4 gives 40 and answers false.
  return threshold_ > CoverIntegrityFraction(*structure) * 100.0f;
}

void CCoverTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeUnitRef(stream, pass, 2, core_);
  if (pass == 4) {
    stream.WriteBits(std::bit_cast<uint32_t>(threshold_), 32);
  } else if (pass == 5) {
    threshold_ = std::bit_cast<float>(stream.ReadBits(32));
  }
}

void CCoverTrigger::Reset() {
  core_ = 0;
  threshold_ = 0.0f;
}

// --- flanked ------------------------------------------------------------------------

CTrigger CFlankedTrigger::Create(const CCore* core) { return CTrigger(new CFlankedTrigger(UnitIdOf(core))); }

CExpression* CFlankedTrigger::CreateForLoad(CBitStream&) { return new CFlankedTrigger(0); }

bool CFlankedTrigger::Evaluate(float step_seconds) {
  const CAIActor* actor = FindUnitActor(core_);
  if (actor == nullptr || actor->AsSoldier() == nullptr) return false;
  // The enemy search runs only when the countdown runs out. With steps of 0.25 s, 0.4 falls to
  // 0.15 and then to -0.1, so the second call searches. The countdown runs only while the actor
  // exists and is a soldier.
  countdown_ = countdown_ - step_seconds;
  if (countdown_ > 0.0f) {
    // Between searches the answer is false and the flanker is forgotten, so a true result lasts
    // for one evaluation. A script must read GetUnit before the next one.
    flanker_ = 0;
    return false;
  }
  // Starts a full period again; time overshot by the last step is not carried over.
  countdown_ = period_;
  const CGameObject* enemy = actor->FindThreateningEnemy();
  const CAIActor* enemy_actor = enemy != nullptr ? enemy->GetAIActor() : nullptr;
  // An enemy without an AI actor still makes the trigger true, but the flanker is then 0.
  flanker_ = enemy_actor != nullptr ? UnitIdOf(enemy_actor->core) : 0u;
  return enemy != nullptr;
}

void CFlankedTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeUnitRef(stream, pass, 2, core_);
  if (pass == 4) {
    stream.WriteBits(std::bit_cast<uint32_t>(countdown_), 32);
    stream.WriteBits(std::bit_cast<uint32_t>(period_), 32);
  } else if (pass == 5) {
    countdown_ = std::bit_cast<float>(stream.ReadBits(32));
    period_ = std::bit_cast<float>(stream.ReadBits(32));
  }
}

void CFlankedTrigger::Reset() {
  // Both timers return to the default period, so the next search again waits for the full
  // countdown.
  countdown_ = kPeriod;
  period_ = kPeriod;
  core_ = 0;
  flanker_ = 0;
}
