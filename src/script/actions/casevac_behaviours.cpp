/*
 * Runs the evacuation of wounded units as three script behaviours. CActivateCasevac turns its
 * parameters into a drop record, lists it with CCasevacManager and takes it off again once its
 * unregister trigger has fired and the drop is no longer busy. CCASEVACHere sends a medic from a
 * nearby spawn node to a casualty, has him treat it and then takes him out of the world.
 * CCASEVACed follows one named unit and mirrors in manual triggers whether it is carried and when
 * it has been evacuated. Longer work is cut into callbacks waiting on triggers: one that returns
 * true stays and runs again, one that returns false is finished.
 */
#include "script/actions/casevac_behaviours.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <iterator>

#include "ai/actions/medic_treat_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/time/game_random.h"
#include "render/scene_node.h"
#include "script/action_trigger.h"
#include "script/behaviour_params.h"
#include "script/manual_trigger.h"
#include "script/npc/civilian_script.h"
#include "script/npc/entity_script.h"
#include "script/npc/medic_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/spawning_done_trigger.h"
#include "script/unit_state_triggers.h"
#include "script/unit_triggers.h"
#include "script/callback_arguments.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/prop.h"
#include "world/spawn_node.h"
#include "script/waypoint_path.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CActivateCasevac, "[CActivateCasevacDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateCasevac, OnUnregister);
SCRIPT_MEMBER_CALLBACK(CActivateCasevac, OnMedicIdleKneel);
REGISTER_SCRIPT_DESCRIPTOR(CCASEVACHere, "[CCASEVACHereDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCASEVACHere, OnMedicSpawned);
SCRIPT_MEMBER_CALLBACK(CCASEVACHere, OnMedicDone);
REGISTER_SCRIPT_DESCRIPTOR(CCASEVACed, "[CCASEVACedDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCASEVACed, OnCASEVACed);
SCRIPT_MEMBER_CALLBACK(CCASEVACed, OnCarried);
SCRIPT_MEMBER_CALLBACK(CCASEVACed, OnNotCarried);

namespace {

constexpr uint32_t kCasevacNoneWord = CrcStringConst("none");
constexpr uint32_t kCasevacNoneName = CrcStringConst("<None>");
constexpr uint32_t kCasevacMedicLocator = CrcStringConst("omc_medic_locator");
// The drop sits this far (plus its radius) behind a medic truck.
constexpr float kCasevacTruckDropDistance = 5.0f;

// Ammunition keys by drop slot; slots 14 to 17 have none.
constexpr const char* kCasevacAmmoKeys[] = {"M4AmmoCount", "AK47AmmoCount", "M24Count",    "HKPSG1Count", "FragCount",
                                     "SmokeCount",  "M4203Count",    "RPG7Count",   "RPG27Count",  "M82Count",
                                     "M1014Count",  "SMAWCount",     "MINI50Count", "SA7Count"};

// A world object of the name: a prop, else a vehicle; null.
CGameObject* FindWorldThing(uint32_t name) {
  // A parameter left unset is 0, so it finds nothing instead of being looked up.
  if (name == 0) return nullptr;
  CWorldRegistry& registry = CWorldRegistry::Get();
  // Props are searched first, so a prop hides a vehicle of the same name.
  if (CProp* prop = registry.FindObject(name)) return prop;
  return registry.FindVehicle(name);
}

// Null for a null unit, for one without an AI soldier and for one whose AI is of another class, so
// callers need a single check.
CAISoldier* CasevacSoldierOf(const CCore* core) {
  return core != nullptr ? dynamic_cast<CAISoldier*>(core->GetAISoldier()) : nullptr;
}

// Null maps to 0, which lets the drop record store "nothing found" without a separate flag.
uint32_t ObjectIdOf(const CSerializable* object) { return object != nullptr ? CSerializable::GetId(object) : 0; }

// A name hash read from the value, 0 for "none" (and "<None>" when asked).
uint32_t NameUnlessNone(const char* value, bool none_bracketed) {
  // The word starts at 0, so a value that cannot be read comes out as no name unless the reader
  // itself stores something.
  uint32_t word = 0;
  ReadParamValue(ParamKind::kHash, &word, 0, value);
  if (word == kCasevacNoneWord || (none_bracketed && word == kCasevacNoneName)) return 0;
  return word;
}

}  // namespace

// Tells the trucks that get special treatment: ResolvePosition moves the drop behind them and
// SeatMedicOnTruck places a medic on them. The cases are hashes worked out at compile time, so a
// new truck model needs its exact model name here.
bool IsMedicTruckType(uint32_t type_hash) {
  switch (type_hash) {
    case CrcStringConst("VH_drv_M923med_01"):
    case CrcStringConst("VH_drv_M923HH_01"):
    case CrcStringConst("VH_drv_M923Transport_01"):
    case CrcStringConst("VH_drv_M923Transport_02"): return true;
    default: return false;
  }
}

// --- CActivateCasevac --------------------------------------------------------------

CActivateCasevac::CActivateCasevac() { CCasevacManager::Get().level_point_present = 1; }

// The index in kCasevacAmmoKeys is the slot number, so the order of that table must match the
// drop's ammo arrays. Case is ignored: "fragcount" gives 4. An unknown or null key gives -1.
int CActivateCasevac::AmmoSlotOfKey(const char* key) {
  for (size_t i = 0; i < std::size(kCasevacAmmoKeys); ++i)
    if (key != nullptr && strcasecmp(key, kCasevacAmmoKeys[i]) == 0) return static_cast<int>(i);
  return -1;
}

// Plain fields go through the table; the keys below it need more than a store, either because
// "none" has a meaning or because a count lands in two arrays.
void CActivateCasevac::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CActivateCasevac> kKeys[] = {
      {"UnregisterTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCasevac, unregister_trigger_)},
      {"Faction", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCasevac, drop_.faction)},
      {"Location", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCasevac, location_)},
      {"fRadius", ParamKind::kFloat, BEHAVIOUR_PARAM(CActivateCasevac, drop_.radius)},
      {"Heals", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCasevac, heals_)},
      {"Medic", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCasevac, medic_)},
      {"AutoHeal", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCasevac, drop_.heals)},
      {"Vehicle", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCasevac, vehicle_)},
      {"VehicleSet", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCasevac, drop_.vehicle_set)},
      {"CasualtyDest", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCasevac, casualty_dest_)},
      {"SpawnLocation", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCasevac, spawn_location_)},
      {"GivesAmmo", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCasevac, gives_ammo_)},
      {"AmmoBox", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCasevac, ammo_box_)},
      {"AutoRefill", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCasevac, drop_.auto_refill)},
  };
  // A key the table took is done. The null test also guards the key and value comparisons that
  // follow.
  if (ReadParamTable(*this, kKeys, key, value) || key == nullptr || value == nullptr) return;
  if (ParamKeyIs(key, "AlphaCinema")) {
    // A value of "none" leaves the cinematic already in the drop untouched rather than clearing
    // it.
    if (const uint32_t name = NameUnlessNone(value, false)) drop_.replacement_cinematic = name;
  } else if (ParamKeyIs(key, "BravoCinema")) {
    if (const uint32_t name = NameUnlessNone(value, false)) drop_.second_cinematic = name;
  } else if (ParamKeyIs(key, "CASEVACInUse")) {
    // Here "<None>" counts as no name as well, unlike for the two cinematics.
    if (const uint32_t name = NameUnlessNone(value, true)) drop_.in_use_trigger = name;
  } else if (const int slot = AmmoSlotOfKey(key); slot >= 0 && ParamKeyIs(key, kCasevacAmmoKeys[slot])) {
    int32_t count = 0;
    ReadParamValue(ParamKind::kInt, &count, 0, value);
    // The cap holds from slot 4 (FragCount) upward; the four slots before it take whatever count
    // the script gives.
    if (slot >= 4 && count > kAmmoCap) count = kAmmoCap;
    // The configured amount and the current count start out equal.
    drop_.ammo_configured[slot] = count;
    drop_.ammo_counts[slot] = count;
  }
}

// Resolves the names read by ReadParam into the object ids and positions of drop_, the record
// Activate later lists. Names that match nothing leave the matching fields as they were, except
// for the vehicle and the supply, which are reset.
bool CActivateCasevac::OnActivate() {
  CSpawnManager& spawns = CSpawnManager::Get();
  CScriptManager& scripts = CScriptManager::Get();
  if (CCore* unit = spawns.FindCore(location_)) drop_.location_unit = ObjectIdOf(unit);
  if (heals_ != 0) {
    if (CCore* medic = spawns.FindCore(medic_)) drop_.medic_unit = ObjectIdOf(medic);
    // A named point wins over an object of the same name. A point gives just a position, while an
    // object also leaves its id in the drop.
    if (const CNamedPoint* point = scripts.FindNamedRecord(casualty_dest_)) {
      drop_.carry_point = point->position;
    } else if (CGameObject* object = FindWorldThing(casualty_dest_)) {
      drop_.casualty_object = ObjectIdOf(object);
      drop_.carry_point = object->GetPosition();
    }
    // Replacement is switched on only when the spawn location resolves, so a misspelt name leaves
    // replaces as it was.
    if (const CNamedPoint* point = scripts.FindNamedRecord(spawn_location_)) {
      drop_.replacement_spawn = point->position;
      drop_.replaces = 1;
    } else if (CGameObject* object = FindWorldThing(spawn_location_)) {
      drop_.spawn_object = ObjectIdOf(object);
      drop_.replacement_spawn = object->GetPosition();
      drop_.replaces = 1;
    }
  }
  // The vehicle the wounded are loaded into: a vehicle or prop of the name.
  if (CGameObject* vehicle = FindWorldThing(vehicle_)) {
    drop_.vehicle = ObjectIdOf(vehicle);
  } else {
    // A vehicle set has no use without its vehicle, so both are cleared together.
    drop_.vehicle = 0;
    drop_.vehicle_set = 0;
  }
  if (gives_ammo_ != 0) {
    CGameObject* supply = FindWorldThing(ammo_box_);
    // Units are searched only when no prop or vehicle has the name, so at most one of supply_prop
    // and ammo_carrier ends up non-zero.
    CCore* carrier = supply == nullptr ? spawns.FindCore(ammo_box_) : nullptr;
    drop_.supply_prop = ObjectIdOf(supply);
    drop_.ammo_carrier = ObjectIdOf(carrier);
    drop_.resupplies = 1;
  } else {
    // Automatic refill depends on the drop giving ammunition, so it is dropped even if the script
    // asked for it.
    drop_.auto_refill = 0;
  }
  return true;
}

// Tries the location name as a named point, then as a prop or vehicle, then as a soldier, and
// takes the first match. A named point keeps its own height; the other results are put at height
// 0.
Vector3 CActivateCasevac::ResolvePosition() const {
  if (const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(location_)) return point->position;
  if (const CGameObject* object = FindWorldThing(location_)) {
    Vector3 at = object->GetPosition();
    if (IsMedicTruckType(object->ModelHash())) {
      // Behind the truck along its own x axis, on the ground.
      const float along = -kCasevacTruckDropDistance - drop_.radius;
      // With a radius of 3, along is -8: a truck at (100, 2, 50) whose x axis is (0, 0, 1) puts
      // the drop at (100, 0, 42).
      at.x += object->world.m[0] * along;
      at.z += object->world.m[2] * along;
    }
    at.y = 0.0f;
    return at;
  }
  if (const CAISoldier* soldier = CasevacSoldierOf(CSpawnManager::Get().FindCore(location_))) {
    const Vector3 at = soldier->GetPosition();
    const Vector3 facing = soldier->GetFacing();
    // The extra metre keeps the soldier himself outside the circle: with a radius of 3 the centre
    // lies 4 ahead of him.
    const float ahead = drop_.radius + 1.0f;
    return Vector3{at.x + facing.x * ahead, 0.0f, at.z + facing.z * ahead};
  }
  // A level trigger's records hold no position: the origin, as for nothing.
  return Vector3{0.0f, 0.0f, 0.0f};
}

// Places the medic on the truck named by the casualty destination, not by the drop's location.
// Does nothing unless that object is a medic truck and the medic has a character, so Activate can
// call it for any medic.
void CActivateCasevac::SeatMedicOnTruck(CCore* medic) {
  const CGameObject* truck = FindWorldThing(casualty_dest_);
  CAISoldier* soldier = CasevacSoldierOf(medic);
  CHuman* character = soldier != nullptr ? soldier->Character() : nullptr;
  if (truck == nullptr || !IsMedicTruckType(truck->ModelHash()) || character == nullptr) return;
  Vector3 at = truck->GetPosition();
  Vector3 axis{truck->world.m[0], truck->world.m[1], truck->world.m[2]};
  auto* root = const_cast<VornBaseNode*>(static_cast<const VornBaseNode*>(truck));
  // The locator node, when the model has one, gives a more exact place and axis than the truck's
  // own matrix, which serves as the fallback.
  if (auto* locator = dynamic_cast<VornObject*>(root->FindByNameHash(kCasevacMedicLocator))) {
    const Matrix44& m = locator->ComputeWorldMatrix();
    at = Vector3{m.m[12], m.m[13], m.m[14]};
    axis = Vector3{m.m[0], m.m[1], m.m[2]};
  }
  // A quarter turn of the axis on the ground, so the medic faces across it: axis (1, 0, 0) gives
  // facing (0, 0, 1). The height part is dropped to keep him level.
  const Vector3 facing{-axis.z, 0.0f, axis.x};
  character->SetPositionAndHeading(at);
  soldier->TurnToDirection(facing);
  soldier->RefreshMoveState(3, false);
  LOG_INFO(logcat::kScript, "casevac drop 0x%08X: medic 0x%08X kneels on truck 0x%08X", NameHash(), medic->entity_id,
           casualty_dest_);
  // Waits for the medic to be idle before OnMedicIdleKneel runs.
  CPendingCallback* kneel = ScheduleCallback(kOnMedicIdleKneelCallback, CIdleTrigger::Create(medic, true), 0.0f);
  if (kneel != nullptr) kneel->attached = medic;
}

// Looks the drop up by id on each call instead of keeping a pointer, so a drop the manager no
// longer has simply reads as null. Uses and casualties are read from this listed record, not from
// drop_.
const CCasevacDrop* CActivateCasevac::ListedDrop() const {
  return listed_id_ >= 0 ? CCasevacManager::Get().FindDrop(static_cast<uint32_t>(listed_id_)) : nullptr;
}

// Brings the drop up to date and lists it. The position and the medic are settled before
// RegisterDrop because the manager is given drop_ at that moment. Only the listing depends on the
// argument; the remaining steps run for either value.
void CActivateCasevac::Activate(bool on) {
  CBehavior::Activate(on);
  drop_.position = ResolvePosition();
  CCore* medic = heals_ != 0 ? CSpawnManager::Get().FindCore(medic_) : nullptr;
  auto* medic_script = medic != nullptr ? dynamic_cast<CMedicScript*>(medic->GetScript()) : nullptr;
  if (heals_ != 0 && medic_script == nullptr) {
    // Only a medic treats: another unit is no medic of the drop.
    drop_.medic_unit = 0;
    medic = nullptr;
  }
  if (medic != nullptr) SeatMedicOnTruck(medic);
  drop_.active = 1;
  // Listed once: a second activation neither lists it again nor adds a use.
  CCasevacManager& manager = CCasevacManager::Get();
  if (on && ListedDrop() == nullptr) {
    // A negative result means the drop was not listed. ListedDrop then stays null, the medic gets
    // no post, and a later activation tries again.
    listed_id_ = manager.RegisterDrop(drop_);
    if (listed_id_ >= 0) drop_.id = static_cast<uint32_t>(listed_id_);
    LOG_INFO(logcat::kScript, "casevac drop 0x%08X: drop %d of faction %08X at (%.1f, %.1f, %.1f), radius %.1f",
             NameHash(), listed_id_, drop_.faction, drop_.position.x, drop_.position.y, drop_.position.z,
             drop_.radius);
  }
  // The medic learns the drop once it has its id.
  if (medic_script != nullptr && medic != nullptr && listed_id_ >= 0) medic_script->SetPost(listed_id_, nullptr, nullptr);
  // An earlier OnUnregister may have hidden the supply crate, so a drop that is activated again
  // shows it.
  SetSupplyHidden(false);
  supply_hidden_ = 0;
  // The old wait is cancelled first, otherwise a repeated activation would leave two of them
  // pending.
  CScriptManager::Get().CancelCallback(this, kOnUnregisterCallback, true);
  // Without a level trigger of that name no wait is set up, and this behaviour does not take the
  // drop off the map by itself.
  if (CScriptManager::Get().FindLevelTriggerRecord(unregister_trigger_) != nullptr)
    ScheduleCallback(kOnUnregisterCallback, CScriptManager::Get().GetTrigger(unregister_trigger_), 0.0f);
}

bool CActivateCasevac::OnMedicIdleKneel() {
  // The medic rides along: he stays where the truck put him.
  const CCore* medic = CurrentCallbackCore();
  if (CasevacSoldierOf(medic) != nullptr)
    LOG_INFO(logcat::kScript, "casevac drop 0x%08X: medic 0x%08X rides the truck", NameHash(), medic->entity_id);
  return false;
}

// Runs once the unregister trigger fires, and keeps returning true until the drop can go. A drop
// that is not listed needs nothing and ends the callback at once.
bool CActivateCasevac::OnUnregister() {
  const CCasevacDrop* listed = ListedDrop();
  if (listed == nullptr) return false;
  // More than one use is still counted on the drop, so it stays: with uses at 2 the callback
  // waits, at 1 it goes on to the medic check.
  if (listed->uses > 1) return true;
  // Its medic still has casualties to see to.
  const CAISoldier* medic = GetUnitAISoldier(CSerializable::FindById(listed->medic_unit));
  // A missing, downed or dead medic does not hold the drop up, even with casualties left on its
  // list.
  if (medic != nullptr && !medic->IsDownOrDead() && (listed->medic_assigned != 0 || !listed->casualties.empty()))
    return true;
  supply_hidden_ = SetSupplyHidden(true) ? 1 : 0;
  // The listed pointer must not be used after this call, since the record it points to has been
  // given up.
  CCasevacManager::Get().ReleaseDrop(listed->id);
  // Back to -1, so that a later Activate lists the drop anew.
  listed_id_ = -1;
  LOG_INFO(logcat::kScript, "casevac drop 0x%08X: taken off the map", NameHash());
  return false;
}

// Returns true only when a supply crate is now hidden; false covers both a crate that is shown and
// a supply that is no such crate. Callers store the result in supply_hidden_, so the flag is not
// set for a drop without a crate.
bool CActivateCasevac::SetSupplyHidden(bool hidden) {
  auto* supply = dynamic_cast<CProp*>(CSerializable::FindById(drop_.supply_prop));
  // Other props and vehicles can serve as supply too, but they stay visible.
  if (supply == nullptr || supply->ModelHash() != kSupplyCrateModel) return false;
  if (supply->IsHidden() != hidden) supply->SetHidden(hidden);
  return hidden;
}

// Pass 4 writes and pass 5 reads, in the same order: the hidden bit, the listed bit, then the drop
// record if there is one. Any change to one side must be made to the other, or everything read
// afterwards shifts.
void CActivateCasevac::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(supply_hidden_, 1);
    // The drop as the manager lists it (the manager saves none of them).
    CCasevacDrop* listed = const_cast<CCasevacDrop*>(ListedDrop());
    stream.WriteBits(listed != nullptr ? 1u : 0u, 1);
    if (listed != nullptr) listed->Serialize(stream, true);
  } else if (pass == 5) {
    // The two flag bits are the least a saved behaviour can hold here.
    if (StreamBitsLeft(stream) < 2) {
      NoteScriptLoadFault(GetClassName());
      return;
    }
    const bool hidden = stream.ReadBits(1) != 0;
    CCasevacDrop loaded;
    if (stream.ReadBits(1) != 0) {
      // Both a record that cannot be read and one the manager refuses count as a load fault, and
      // listed_id_ is then left alone.
      if (!loaded.Serialize(stream, false) || !CCasevacManager::Get().RestoreDrop(loaded)) {
        NoteScriptLoadFault(GetClassName());
        return;
      }
      // Only the id is taken back into drop_; the rest of the loaded record lives with the
      // manager.
      listed_id_ = static_cast<int32_t>(loaded.id);
      drop_.id = loaded.id;
    } else {
      listed_id_ = -1;
    }
    // Works from drop_.supply_prop, which therefore has to be filled in before this pass if the
    // crate is to be hidden again.
    supply_hidden_ = SetSupplyHidden(hidden) ? 1 : 0;
  }
}

std::string CActivateCasevac::DescribeState() const {
  char line[160];
  const CCasevacDrop* listed = ListedDrop();
  std::snprintf(line, sizeof line, "drop %d%s, faction %08X, radius %.1f%s%s", listed_id_,
                listed != nullptr ? " listed" : " not listed", drop_.faction, drop_.radius,
                heals_ != 0 ? ", heals" : "", supply_hidden_ != 0 ? ", supply hidden" : "");
  return line;
}

// --- CCASEVACHere ------------------------------------------------------------------

CCASEVACHere::CCASEVACHere() { CCasevacManager::Get().AddMedicRequestPoint(this); }

// The constructor gave the manager a pointer to this object, so it has to be withdrawn before the
// object goes.
CCASEVACHere::~CCASEVACHere() { CCasevacManager::Get().RemoveMedicRequestPoint(this); }

void CCASEVACHere::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CCASEVACHere> kKeys[] = {
      {"Faction", ParamKind::kHash, BEHAVIOUR_PARAM(CCASEVACHere, faction_)},
      {"Medic", ParamKind::kHash, BEHAVIOUR_PARAM(CCASEVACHere, medic_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Starts nothing by itself: a medic is sent when RequestMedic is called.
void CCASEVACHere::Activate(bool on) {
  CBehavior::Activate(on);
  active_ = on ? 1 : 0;
}

// Picks the path point the casualty is taken to, avoiding the first point, where the medic
// appears, whenever there is another. With four or more points the last is left out too: 6 points
// and a draw of 5 give 1 + 5 % 4 = 2, within 1 to 4. The early returns also keep the divisor above
// zero.
int CCASEVACHere::DestinationIndex(int point_count, uint32_t draw) {
  if (point_count <= 1) return 0;
  if (point_count <= 3) return 1;
  return 1 + static_cast<int>(draw % static_cast<uint32_t>(point_count - 2));
}

// Goes through all spawn nodes and returns the closest one that is unused, has a first waypoint
// and accepts the casualty's faction; null if none does.
CSpawnNode* CCASEVACHere::FindNearestFreeNode(const CCore* casualty) {
  const CAIActor* actor = casualty != nullptr ? casualty->ai_actor : nullptr;
  if (actor == nullptr) return nullptr;
  const Vector3 at = actor->GetPosition();
  CSpawnNode* nearest = nullptr;
  float best = kNodeSearchBound;
  for (CSpawnNode* node : CSpawnManager::Get().spawn_nodes) {
    // A node without points has nowhere to put the medic.
    if (node == nullptr || node->in_use || node->state != 0 || node->FirstWaypoint() == nullptr) continue;
    if (!node->AcceptsFaction(casualty)) continue;
    const Vector3 p = node->Position();
    // Distance is measured on the ground plane, so a node on another level counts as near if it
    // lies above or below.
    const float dx = p.x - at.x;
    const float dz = p.z - at.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    // The first suitable node is taken at whatever distance; later ones must be strictly closer,
    // so on a tie the earlier node stays.
    if (nearest == nullptr || distance < best) {
      nearest = node;
      best = distance;
    }
  }
  return nearest;
}

// Returns true only when a medic is on his way. All checks come before the spawn, and the point's
// own fields change after it, so a refused request leaves the point as it was.
bool CCASEVACHere::RequestMedic(CCore* casualty) {
  if (casualty == nullptr || casualty->spawn_state != kCoreInWorld) return false;
  const CAIActor* actor = casualty->ai_actor;
  // The casualty must be down or dead and belong to this point's faction.
  if (actor == nullptr || !actor->IsDownOrDead() || casualty->GetFaction() != faction_) return false;
  CSpawnManager& spawns = CSpawnManager::Get();
  CCore* medic = spawns.FindCore(medic_);
  // The medic has to be waiting outside the world; while he is out on one call, further requests
  // are refused.
  if (medic == nullptr || medic->spawn_state != kCoreIdle) return false;
  CSpawnNode* nearest = FindNearestFreeNode(casualty);
  if (nearest == nullptr) return false;
  if (!spawns.SpawnCore(medic, *nearest->FirstWaypoint(), nullptr, false, false)) return false;
  ScheduleCallback(kOnMedicSpawnedCallback, CSpawningDoneTrigger::Create(medic->entity_id), 0.0f);
  // Kept for OnMedicSpawned and OnMedicDone, which run later and get no arguments.
  casualty_ = casualty;
  node_ = nearest;
  LOG_INFO(logcat::kScript, "casevac here 0x%08X: medic 0x%08X sent for 0x%08X from node 0x%08X", NameHash(),
           medic->entity_id, casualty->entity_id, nearest->name_hash);
  return true;
}

// Second step, once the medic stands in the world: picks a destination on the node's path and
// queues the treatment. If either soldier or the node is gone by now, the chain ends here and the
// medic gets no order.
bool CCASEVACHere::OnMedicSpawned() {
  CCore* medic = CSpawnManager::Get().FindCore(medic_);
  CAISoldier* medic_soldier = CasevacSoldierOf(medic);
  CAISoldier* casualty = CasevacSoldierOf(casualty_);
  if (medic_soldier == nullptr || casualty == nullptr || node_ == nullptr) return false;
  // The script's control mode is switched before the action is queued, and only if it differs.
  if (auto* script = dynamic_cast<CEntityScript*>(medic->GetScript()))
    if (script->GetControlMode() != kControlDriven) script->SetControlMode(kControlDriven);
  const int count = node_->WaypointCount();
  // A number is drawn only when there is a real choice, so short paths do not advance the script
  // random sequence. With 6 points the draw is 0 to 3, which DestinationIndex turns into 1 to 4.
  const uint32_t draw = count > 3 ? CGameRandom::Get().Generator(CGameRandom::kScripts).NextBelow(
                                        static_cast<uint32_t>(count - 2))
                                  : 0;
  const CWaypoint* point = node_->path != nullptr && count > 0
                               ? &node_->path->waypoints[static_cast<size_t>(DestinationIndex(count, draw))]
                               : nullptr;
  // Without a usable path the node's own position is the destination.
  const Vector3 destination = point != nullptr ? point->position : node_->Position();
  CAIMedicTreatActionRequest request(medic_soldier, casualty->GetUnit(), medic_soldier->GetPosition(), destination);
  const CAIActionHandle handle = CAIMedicTreatAction::Queue(request);
  // A negative slot means that no action was queued, so there is none to hand over.
  if (handle.slot >= 0) medic_soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  LOG_INFO(logcat::kScript, "casevac here 0x%08X: medic 0x%08X treats 0x%08X", NameHash(), medic->entity_id,
           casualty_->entity_id);
  ScheduleCallback(kOnMedicDoneCallback, CActionTrigger::Create(handle), 0.0f);
  return false;
}

// Last step, when the treatment action has ended for whatever reason. A medic still on his feet in
// the world is despawned, and the casualty is then left as it is.
bool CCASEVACHere::OnMedicDone() {
  CCore* medic = CSpawnManager::Get().FindCore(medic_);
  const CAIActor* actor = medic != nullptr ? medic->ai_actor : nullptr;
  if (medic != nullptr && medic->spawn_state == kCoreInWorld && actor != nullptr && !actor->IsDownOrDead()) {
    LOG_INFO(logcat::kScript, "casevac here 0x%08X: medic 0x%08X done, taken out", NameHash(), medic->entity_id);
    CSpawnManager::Get().DespawnCore(medic);
    return false;
  }
  // The medic fell carrying the casualty: the casualty does not live.
  CAISoldier* casualty = CasevacSoldierOf(casualty_);
  CSoldier* body = casualty != nullptr ? casualty->SoldierCharacter() : nullptr;
  // Applies only if the casualty is still being carried; one already set down keeps its state.
  if (actor != nullptr && actor->IsDownOrDead() && body != nullptr && body->IsBeingCarried()) {
    body->SetIdlePose();
    casualty->SetHealthState(0, nullptr, true, 7);
    casualty->SetHealthState(4, nullptr, true, 7);
  }
  return false;
}

void CCASEVACHere::Serialize(CBitStream& stream, int pass) {
  // The behaviour's own state (its activation, its triggers) is read after a
  // load too, so it is saved before the point's fields.
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(active_, 1);
    WriteObjectRef(stream, casualty_);
    // The node is saved by name hash, with 0 for none, because a pointer would mean nothing after
    // a load.
    stream.WriteBits(node_ != nullptr ? node_->name_hash : 0u, 32);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 2) {
      NoteScriptLoadFault(GetClassName());
      return;
    }
    active_ = static_cast<uint8_t>(stream.ReadBits(1));
    CSerializable* casualty = ReadObjectRef(stream);
    // Checked again because the object reference has used up bits since the first test. On a fault
    // here casualty_ and node_ keep their former values.
    if (StreamBitsLeft(stream) < 32) {
      NoteScriptLoadFault(GetClassName());
      return;
    }
    const uint32_t node = stream.ReadBits(32);
    // A reference to some other kind of object becomes null, which OnMedicSpawned and OnMedicDone
    // both allow for.
    casualty_ = dynamic_cast<CCore*>(casualty);
    node_ = node != 0 ? CSpawnManager::Get().FindSpawnNode(node) : nullptr;
  }
}

std::string CCASEVACHere::DescribeState() const {
  char line[128];
  std::snprintf(line, sizeof line, "faction %08X, medic %08X%s, casualty %08X", faction_, medic_,
                active_ != 0 ? ", active" : "", casualty_ != nullptr ? casualty_->entity_id : 0u);
  return line;
}

// --- CCASEVACed --------------------------------------------------------------------

void CCASEVACed::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CCASEVACed> kKeys[] = {
      {"Aided", ParamKind::kHash, BEHAVIOUR_PARAM(CCASEVACed, aided_name_)},
      {"SetTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CCASEVACed, set_trigger_)},
  };
  if (ReadParamTable(*this, kKeys, key, value) || key == nullptr || value == nullptr) return;
  // In contrast to the drop's cinematics, "none" does clear this field, and 0 turns off the
  // carried watch in Activate.
  if (ParamKeyIs(key, "CarriedTrigger")) carried_trigger_ = NameUnlessNone(value, true);
}

// Succeeds even if the unit is not found; Activate then schedules nothing.
bool CCASEVACed::OnActivate() {
  aided_ = CSpawnManager::Get().FindCore(aided_name_);
  return true;
}

// False as well for a null unit or one without a soldier body, so the watchers treat a lost unit
// as not carried.
bool CCASEVACed::IsBeingCarried(const CCore* unit) {
  const CAISoldier* soldier = CasevacSoldierOf(unit);
  const CSoldier* body = soldier != nullptr ? soldier->SoldierCharacter() : nullptr;
  return body != nullptr && body->IsBeingCarried();
}

// Sets up the wait for the evacuation and, if a carried trigger is named, a watch on the unit. The
// trigger is first set to the present state, so the watch has to write to it only on a change.
void CCASEVACed::Activate(bool on) {
  CBehavior::Activate(on);
  if (aided_ == nullptr) return;
  ScheduleCallback(kOnCASEVACedCallback, CCasevacTrigger::Create(aided_), 0.0f);
  if (carried_trigger_ == 0) return;
  const bool carried = IsBeingCarried(aided_);
  CManualTrigger::SetByName(carried_trigger_, carried, 0);
  // Just one of the two watchers is started, the one that fits the present state. Its trigger is
  // always true, so the watcher itself does the test each time it runs.
  ScheduleCallback(carried ? kOnCarriedCallback : kOnNotCarriedCallback, CManualTrigger::GetAlwaysTrue(), 0.0f);
}

// Stays while the unit is carried. When it is put down, this watcher starts its opposite and ends,
// so the two take turns.
bool CCASEVACed::OnCarried() {
  if (IsBeingCarried(aided_)) return true;
  ScheduleCallback(kOnNotCarriedCallback, CManualTrigger::GetAlwaysTrue(), 0.0f);
  CManualTrigger::SetByName(carried_trigger_, false, 0);
  return false;
}

// Mirror image of OnCarried: waits for the unit to be picked up, sets the trigger and hands over.
bool CCASEVACed::OnNotCarried() {
  if (!IsBeingCarried(aided_)) return true;
  CManualTrigger::SetByName(carried_trigger_, true, 0);
  ScheduleCallback(kOnCarriedCallback, CManualTrigger::GetAlwaysTrue(), 0.0f);
  return false;
}

bool CCASEVACed::OnCASEVACed() {
  LOG_INFO(logcat::kScript, "casevaced 0x%08X: unit 0x%08X evacuated", NameHash(),
           aided_ != nullptr ? aided_->entity_id : 0u);
  CManualTrigger::SetByName(set_trigger_, true, 0);
  CScriptManager& manager = CScriptManager::Get();
  // Either watcher may be the one pending, so both are cancelled. The carried trigger keeps the
  // value it had last.
  manager.CancelCallback(this, kOnCarriedCallback, true);
  manager.CancelCallback(this, kOnNotCarriedCallback, true);
  return false;
}

std::string CCASEVACed::DescribeState() const {
  char line[96];
  std::snprintf(line, sizeof line, "aided %08X%s", aided_ != nullptr ? aided_->entity_id : 0u,
                aided_ != nullptr && IsBeingCarried(aided_) ? ", carried" : "");
  return line;
}
