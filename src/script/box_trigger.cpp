/*
 * Decides whether the units that a level box names stand inside it. Bind copies kind, target and
 * latch from the box record; Evaluate finds that record again, empties inside_ and hands the test
 * to TestCore, TestGroup or TestPlayerUnits according to the kind. Those append the cores they
 * find to inside_, which also answers the any-member tests and feeds GetUnit, so it reflects the
 * latest evaluation that had a record. Beyond the base class's data a save holds just the box
 * name, and loading binds by it again.
 */
#include "script/box_trigger.h"

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "characters/human.h"
#include "core/serial/bit_stream.h"
#include "physics/vehicle.h"
#include "rules/faction_team_names.h"
#include "script/level_triggers.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "script/script_registries.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_EXPRESSION_FACTORY(CBoxTrigger)

namespace {

// Says which of the two fire-team groups a target covers and the two slots it accepts, either one
// being enough. The second row, for example, takes slots 2 and 1 in both groups; the third takes
// slots 4 and 3 in the first group alone.
struct PlayerUnitTarget {
  uint32_t hash;
  bool first_group;
  bool second_group;
  int32_t slots[2];
};

constexpr PlayerUnitTarget kPlayerUnitTargets[] = {
    {0xD7E8F4E7u, true, false, {2, 1}}, {0xD58EE180u, true, true, {2, 1}},  {0xD329E950u, true, false, {4, 3}},
    {0xD14FFC37u, true, true, {4, 3}},  {0xBB461639u, false, true, {2, 1}}, {0xBF870B8Eu, false, true, {4, 3}},
};

const PlayerUnitTarget* FindPlayerUnitTarget(uint32_t hash) {
  for (const PlayerUnitTarget& target : kPlayerUnitTargets)
    if (target.hash == hash) return &target;
  return nullptr;
}

// A vehicle member of a group reaches this far round its position.
constexpr float kGroupVehicleRadius = 4.0f;
// A faction box looks at no more than this many of the squad's members.
constexpr int kMaxFactionMembers = 128;

bool IsUp(const CAIActor* actor) { return actor != nullptr && !actor->IsOutOfAction() && actor->IsActive(); }

// The soldier's reach round its position: its character's collision radius.
float SoldierRadius(const CAIActor* actor) {
  // If any link from actor to character is missing the radius is 0, which leaves just the position
  // to be tested against the box.
  const auto* soldier = actor != nullptr ? static_cast<const CAISoldier*>(actor->AsSoldier()) : nullptr;
  const CHuman* character = soldier != nullptr ? soldier->Character() : nullptr;
  return character != nullptr ? character->GetCollisionRadius() : 0.0f;
}

// A vehicle of the "Vehicle" kind reaches as far round its position as its
// trigger margin (a rigged vehicle's, none without a rig).
float VehicleRadius(const CGameObject* object) {
  const auto* vehicle = dynamic_cast<const CVehicle*>(object);
  return vehicle != nullptr ? vehicle->GetTriggerMargin() : 0.0f;
}

}  // namespace

bool BoxTargetIsPlayerUnit(uint32_t target_hash) { return FindPlayerUnitTarget(target_hash) != nullptr; }

PlayerUnitSoldiers CollectPlayerUnitSoldiers(uint32_t target_hash) {
  PlayerUnitSoldiers result;
  const PlayerUnitTarget* target = FindPlayerUnitTarget(target_hash);
  if (target == nullptr) return result;
  const bool use[2] = {target->first_group, target->second_group};
  const uint32_t group_ids[2] = {use[0] ? FactionGetTeamName1() : 0, use[1] ? FactionGetTeamName2() : 0};
  const CSpawnManager& spawns = CSpawnManager::Get();
  for (int g = 0; g < 2; ++g) {
    const CGroupManager::Group* group = CGroupManager::Get().FindGroup(group_ids[g]);
    if (group == nullptr) continue;
    for (uint32_t member : group->members) {
      // Members without a core, or whose core has no AI soldier, enter neither the count nor the
      // candidates.
      CCore* core = spawns.FindCore(member);
      if (core == nullptr) continue;
      auto* soldier = static_cast<CAISoldier*>(core->GetAISoldier());
      if (soldier == nullptr) continue;
      if (soldier->fire_team_slot != target->slots[0] && soldier->fire_team_slot != target->slots[1]) continue;
      // Counted before the IsUp test on purpose of the all-members check: a soldier who is down
      // raises the count but is no candidate, so his group cannot be wholly inside.
      ++result.counts[g];
      if (IsUp(soldier)) result.candidates[g].push_back(core);
    }
  }
  return result;
}

// Compares AI soldiers, not cores, and looks through both groups. A soldier in the right slot who
// is down is not a candidate, so the answer for him is false.
bool PlayerUnitContainsActor(uint32_t target_hash, CAIActor* actor) {
  CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
  if (soldier == nullptr) return false;
  const PlayerUnitSoldiers soldiers = CollectPlayerUnitSoldiers(target_hash);
  for (const std::vector<CCore*>& list : soldiers.candidates)
    for (const CCore* core : list)
      if (core->GetAIActor() == soldier) return true;
  return false;
}

// --- the trigger ----------------------------------------------------------------

CTrigger CBoxTrigger::Create(uint32_t box_name_hash) {
  auto* trigger = new CBoxTrigger();
  trigger->Bind(box_name_hash);
  return CTrigger(trigger);
}

CExpression* CBoxTrigger::CreateForLoad(CBitStream&) { return new CBoxTrigger(); }

CBoxTrigger::~CBoxTrigger() { inside_.Clear(); }

const CLevelBoxRecord* CBoxTrigger::Record() const {
  if (!bound_) return nullptr;
  return dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(box_name_));
}

// Starts from a full Reset so that nothing of an earlier box remains. The name is kept even when
// no record is found, so an unbound trigger still saves it; kind, target and latch are set only
// from a record.
void CBoxTrigger::Bind(uint32_t box_name_hash) {
  Reset();
  box_name_ = box_name_hash;
  const auto* record =
      dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(box_name_hash));
  if (record == nullptr) return;
  bound_ = true;
  SetLatched(record->Latch());
  kind_ = record->BoxKind();
  target_hash_ = record->Target();
}

void CBoxTrigger::Reset() {
  box_name_ = 0;
  kind_ = 0;
  target_hash_ = 0;
  bound_ = false;
  inside_.Clear();
}

// Callers set exactly one of the two flags; it picks the soldier or the vehicle side of the core
// and the radius that goes with it. A hit is also appended to inside_, which is what the callers
// look at.
bool CBoxTrigger::TestCore(const CLevelBoxRecord& box, CCore* core, bool soldiers_only, bool vehicles_only) {
  if (core == nullptr) return false;
  CAIActor* actor = soldiers_only ? core->GetAISoldier() : nullptr;
  float radius = 0.0f;
  if (soldiers_only) {
    if (!IsUp(actor)) return false;
    radius = SoldierRadius(actor);
  } else if (vehicles_only) {
    actor = core->GetAIVehicle();
    if (!IsUp(actor) || core->GetVehicle() == nullptr) return false;
    radius = VehicleRadius(core->GetVehicle());
  }
  if (!BoxOverlapsCircle(box, actor->GetPosition(), radius)) return false;
  inside_.PushBack(core);
  return true;
}

bool CBoxTrigger::TestGroup(const CLevelBoxRecord& box, bool all_members) {
  const CGroupManager::Group* group = CGroupManager::Get().FindGroup(target_hash_);
  if (group == nullptr) return false;
  int counted = 0;
  int found = 0;
  const CSpawnManager& spawns = CSpawnManager::Get();
  for (uint32_t member : group->members) {
    // A member counts once its core is spawned.
    CCore* core = spawns.FindCore(member);
    if (core == nullptr) continue;
    // Counted before the test for being up. With five members, four of them spawned and one of
    // those down, counted is 4 and found at most 3, so the all-members test fails.
    ++counted;
    CAIActor* actor = core->GetAISoldier();
    float radius = 0.0f;
    if (actor != nullptr) {
      radius = SoldierRadius(actor);
    } else {
      // A core without an AI soldier is tried as a vehicle, with the fixed group radius instead of
      // the vehicle's own margin.
      actor = core->GetAIVehicle();
      radius = kGroupVehicleRadius;
    }
    if (!IsUp(actor) || !BoxOverlapsCircle(box, actor->GetPosition(), radius)) continue;
    inside_.PushBack(core);
    ++found;
  }
  // The counted > 0 test keeps a group with no spawned member from passing as 0 of 0.
  if (all_members) return counted > 0 && found == counted;
  return !inside_.IsEmpty();
}

// With all_members one complete group is enough: 2 of 2 inside from the first and 0 of 2 from the
// second gives true. Cores from both groups still land in inside_, including those of an
// incomplete group.
bool CBoxTrigger::TestPlayerUnits(const CLevelBoxRecord& box, bool all_members) {
  const PlayerUnitSoldiers soldiers = CollectPlayerUnitSoldiers(target_hash_);
  bool all_of_one_group = false;
  for (int g = 0; g < 2; ++g) {
    int found = 0;
    for (CCore* core : soldiers.candidates[g]) {
      CAIActor* soldier = core->GetAISoldier();
      if (!BoxOverlapsCircle(box, soldier->GetPosition(), SoldierRadius(soldier))) continue;
      inside_.PushBack(core);
      ++found;
    }
    if (soldiers.counts[g] > 0 && found == soldiers.counts[g]) all_of_one_group = true;
  }
  return all_members ? all_of_one_group : !inside_.IsEmpty();
}

bool CBoxTrigger::Evaluate(float) {
  // The record is found by its name once per evaluation.
  const CLevelBoxRecord* box = Record();
  // Returns before the list is cleared, so inside_ keeps what an earlier evaluation found.
  if (box == nullptr) return GetValue();
  // The tests below only append, and several answer by whether the list is empty; cores left from
  // the last evaluation would make them true.
  inside_.Clear();
  switch (kind_) {
    // True as soon as the record exists. No core is collected, so GetUnit gives null afterwards.
    case box_kind::kGPS: return true;
    case box_kind::kCharacter:
      TestCore(*box, CSpawnManager::Get().FindCore(target_hash_), true, false);
      return !inside_.IsEmpty();
    case box_kind::kVehicle:
      TestCore(*box, CSpawnManager::Get().FindCore(target_hash_), false, true);
      return !inside_.IsEmpty();
    case box_kind::kFaction: {
      // The faction's squad: each member core that has spawned and whose
      // soldier is up counts when inside.
      const CAISquad* squad = CAIManager::Get().FindSquadByName(target_hash_);
      if (squad == nullptr) return false;
      CCore* members[kMaxFactionMembers];
      const int count = squad->CollectMembers(members, kMaxFactionMembers);
      for (int i = 0; i < count; ++i)
        if (members[i]->GetSpawnState() != kCoreIdle) TestCore(*box, members[i], true, false);
      return !inside_.IsEmpty();
    }
    case box_kind::kGroup:
    case box_kind::kGroupAll: {
      const bool all = kind_ == box_kind::kGroupAll;
      // The target hash alone chooses between the player's fire teams and an ordinary script
      // group; both kinds work with either.
      return BoxTargetIsPlayerUnit(target_hash_) ? TestPlayerUnits(*box, all) : TestGroup(*box, all);
    }
    default: return false;
  }
}

// The comparison is strict, so of equal slots the earlier core in the list wins: slots 2, 4, 4
// give the first of the two with 4.
CCore* CBoxTrigger::GetUnit() const {
  CCore* best = nullptr;
  int32_t best_slot = -1;
  for (CCore* core : inside_) {
    const auto* soldier = static_cast<const CAISoldier*>(core->GetAISoldier());
    const int32_t slot = soldier != nullptr ? soldier->fire_team_slot : -1;
    if (slot > best_slot) {
      best = core;
      best_slot = slot;
    }
  }
  // Reached when no core has a slot above -1, as with vehicles that carry no AI soldier; the first
  // core found stands in. An empty list gives null.
  if (best == nullptr && !inside_.IsEmpty()) best = inside_.Head()->value;
  return best;
}

// Flips every bit of the base checksum, so the result always differs from the base class's value:
// 0 becomes 0xFFFFFFFF.
uint32_t CBoxTrigger::GetChecksum() const { return CExpression::GetChecksum() ^ 0xFFFFFFFFu; }

void CBoxTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(box_name_, 32);
  } else if (pass == 5) {
    // Binding looks the record up at once, so the level's box records must already be there in
    // this pass; otherwise the trigger stays unbound.
    Bind(stream.ReadBits(32));
  }
}
