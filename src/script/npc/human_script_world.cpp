// The threat, team and world operations of the human script: threat-list
// queries and edits between two units, AI team moves, hits from one unit on
// another, the soldiers near a line, the dummy parts of a world object, the
// character's point records and the debug sweep of the player's enemies.
#include <cmath>
#include <vector>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "render/scene_node.h"
#include "script/npc/human_script.h"
#include "world/core.h"
#include "world/firing.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

CAIActor* ActorOfScript(int32_t id) {
  const CEntityScript* script = SendUnitQueryEvent(id);
  return script != nullptr ? script->GetActor() : nullptr;
}

// Walks from script to actor to AsSoldier and gives null as soon as one is missing. An actor that
// is no soldier also ends as null, so team moves and hits skip such units quietly.
CAISoldier* SoldierOfScript(const CEntityScript* script) {
  CAIActor* actor = script != nullptr ? script->GetActor() : nullptr;
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

// Exact compare: a timer of 0.01 already counts as not zero. IsThreatRemembered and
// IsThreatCurrent split on this test.
bool TimerZero(const CAIThreatEntry& entry) { return entry.lost_timer == 0.0f; }
bool Bit0(const CAIThreatEntry& entry) { return (entry.flags & 0x1u) != 0; }
bool Bit1(const CAIThreatEntry& entry) { return (entry.flags & 0x2u) != 0; }

// The children of a world object that the scripts hide.
constexpr const char* kDummyNames[] = {"dummy1", "dummy2", "dummy3", "dummy4"};

}  // namespace

// The null result covers three cases the callers can't tell apart: no actor here, no actor behind
// other_id, or no entry for it in this unit's list.
const CAIThreatEntry* CHumanScript::ThreatEntryFor(int32_t other_id) const {
  CAIActor* actor = GetActor();
  const CAIActor* other = ActorOfScript(other_id);
  if (actor == nullptr || other == nullptr) return nullptr;
  return actor->threat_list.FindEntryForActor(other);
}

// Adds an entry only for a pair not yet listed: a second call for the same other_id returns false
// and leaves the existing entry alone. The entry is built from the two cores, not the actors, so
// both actors must be found in the core registry.
bool CHumanScript::AddThreat(int32_t other_id) {
  CAIActor* actor = GetActor();
  CAIActor* other = ActorOfScript(other_id);
  if (actor == nullptr || other == nullptr) return false;
  if (actor->threat_list.FindEntryForActor(other) != nullptr) return false;
  const CCore* own_core = CCoreRegistry::FindByActor(actor);
  const CCore* other_core = CCoreRegistry::FindByActor(other);
  if (own_core == nullptr || other_core == nullptr) return false;
  CAIThreatEntry entry;
  entry.Init(own_core, other_core);
  // Into the unit's list and, with a team, the team's.
  actor->threat_list.InsertAndShare(entry);
  return true;
}

bool CHumanScript::HasThreat(int32_t other_id) const { return ThreatEntryFor(other_id) != nullptr; }

// For a listed unit exactly one of IsThreatFlag1Set, IsThreatRemembered and IsThreatCurrent is
// true; for an unlisted one none is. Bit 1 wins over the rest: flags 0x3 answer here, whatever the
// timer says.
bool CHumanScript::IsThreatFlag1Set(int32_t other_id) const {
  const CAIThreatEntry* entry = ThreatEntryFor(other_id);
  return entry != nullptr && Bit1(*entry);
}

// Flags 0 with a timer of 2.5 pass, and so do flags 0x1 with a timer of 0. Flags 0 with a timer of
// 0 belong to IsThreatCurrent, whose test must change together with this one, or an entry could
// satisfy both or neither.
bool CHumanScript::IsThreatRemembered(int32_t other_id) const {
  const CAIThreatEntry* entry = ThreatEntryFor(other_id);
  return entry != nullptr && !Bit1(*entry) && (!TimerZero(*entry) || Bit0(*entry));
}

bool CHumanScript::IsThreatCurrent(int32_t other_id) const {
  const CAIThreatEntry* entry = ThreatEntryFor(other_id);
  return entry != nullptr && TimerZero(*entry) && !Bit0(*entry) && !Bit1(*entry);
}

// Passes on the entry this unit itself holds on other_id, so a unit missing from its own list
// can't be shared and gives false. With all three at hand the result is ShareWith's.
bool CHumanScript::ShareThreat(int32_t to_id, int32_t other_id) {
  CAIActor* actor = GetActor();
  const CAIThreatEntry* entry = ThreatEntryFor(other_id);
  CAIActor* recipient = ActorOfScript(to_id);
  if (actor == nullptr || entry == nullptr || recipient == nullptr) return false;
  return actor->threat_list.ShareWith(recipient, *entry);
}

bool CHumanScript::HasThreatById(int32_t id, int32_t other_id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr && script->HasThreat(other_id);
}

bool CHumanScript::IsThreatFlag1SetById(int32_t id, int32_t other_id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr && script->IsThreatFlag1Set(other_id);
}

bool CHumanScript::IsThreatRememberedById(int32_t id, int32_t other_id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr && script->IsThreatRemembered(other_id);
}

bool CHumanScript::IsThreatCurrentById(int32_t id, int32_t other_id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr && script->IsThreatCurrent(other_id);
}

bool CHumanScript::ShareThreatById(int32_t id, int32_t to_id, int32_t other_id) {
  CHumanScript* script = HumanOf(id);
  return script != nullptr && script->ShareThreat(to_id, other_id);
}

void CHumanScript::JoinTeam(uint32_t team_name) {
  CAISoldier* soldier = SoldierOfScript(this);
  if (soldier == nullptr) return;
  CAIManager::Get().AddSoldierToTeam(soldier, team_name, true, false, false);
  LOG_DEBUG(logcat::kScript, "JoinTeam puts unit script %d into AI team %08X", ScriptId(), team_name);
}

void CHumanScript::LeaveTeam() {
  CAISoldier* soldier = SoldierOfScript(this);
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team == nullptr) return;
  team->RemoveMember(soldier, true, false);
  LOG_DEBUG(logcat::kScript, "LeaveTeam takes unit script %d out of its AI team", ScriptId());
}

void CHumanScript::JoinTeamById(int32_t id, uint32_t team_name) {
  if (CHumanScript* script = HumanOf(id)) script->JoinTeam(team_name);
}

void CHumanScript::LeaveTeamById(int32_t id) {
  if (CHumanScript* script = HumanOf(id)) script->LeaveTeam();
}

// Returns -1 for a team name of 0, which is not looked up, for an unknown team, for a slot without
// a member and for a member without a script id. Every negative answer of the query is folded into
// -1, so callers can test for that one value.
int32_t CHumanScript::ScriptIdOfTeamSlot(uint32_t team_name, int32_t slot) {
  CAITeam* team = team_name != 0 ? CAIManager::Get().FindTeamByName(team_name) : nullptr;
  CAISoldier* member = team != nullptr ? team->FindMemberBySlot(slot, true) : nullptr;
  if (member == nullptr) return -1;
  const int32_t id = SendScriptUnitQueryEvent(member);
  return id >= 0 ? id : -1;
}

// Tests each soldier's position C twice: the angle at A between AB and AC, by its cosine, and the
// distance to the segment AB. With A (0,0,0), B (10,0,0) and C (5,1,0), t is 50 / 100 = 0.5, the
// nearest point (5,0,0), r is 1 and the cosine 5 / 5.099 = 0.98, so a limit of 0.9 and a radius of
// 2 give true. Both limits are strict.
bool CHumanScript::AnySoldierInCone(const Vector3& a, const Vector3& b, float cosine_limit, float radius) {
  // A = B makes the direction 0 / 0: every comparison below fails.
  const Vector3 ab{b.x - a.x, b.y - a.y, b.z - a.z};
  const float ab_length = std::sqrt(ab.x * ab.x + ab.y * ab.y + ab.z * ab.z);
  const Vector3 u{ab.x / ab_length, ab.y / ab_length, ab.z / ab_length};
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  for (CGameObject* unit : units) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    const auto* soldier = actor != nullptr ? static_cast<const CAISoldier*>(actor->AsSoldier()) : nullptr;
    const CHuman* character = soldier != nullptr ? soldier->Character() : nullptr;
    if (character == nullptr) continue;
    const Vector3 c = character->Position();
    // The closest point of the segment, clamped to its ends.
    const Vector3 ac{c.x - a.x, c.y - a.y, c.z - a.z};
    float t = ab_length > 0.0f ? (ac.x * ab.x + ac.y * ab.y + ac.z * ab.z) / (ab_length * ab_length) : 0.0f;
    // Past B the distance is taken from B, so a soldier there counts only within radius of that
    // end. Behind A it is taken from A, and the cosine turns negative.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const Vector3 q{a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t};
    const float rx = c.x - q.x;
    const float ry = c.y - q.y;
    const float rz = c.z - q.z;
    const float r = std::sqrt(rx * rx + ry * ry + rz * rz);
    const float ac_length = std::sqrt(ac.x * ac.x + ac.y * ac.y + ac.z * ac.z);
    // A soldier exactly at A has no direction. The zero vector gives a cosine of 0 instead of a
    // NaN, so he can count only when cosine_limit is negative.
    const Vector3 n = ac_length > 0.0f ? Vector3{ac.x / ac_length, ac.y / ac_length, ac.z / ac_length}
                                       : Vector3{0.0f, 0.0f, 0.0f};
    const float cosine = n.x * u.x + n.y * u.y + n.z * u.z;
    if (cosine > cosine_limit && r < radius) return true;
  }
  return false;
}

// Returns how many dummies were found, 0 to 4, including any that were hidden before. 0 stands
// both for an unknown object and for one without such children.
int CHumanScript::HideDummies(uint32_t object_name) {
  CProp* object = CWorldRegistry::Get().FindObject(object_name);
  if (object == nullptr) return 0;
  int hidden = 0;
  for (const char* name : kDummyNames) {
    if (VornObject* child = object->FindInSubtree(CrcString(0, name))) {
      child->SetHidden(true);
      ++hidden;
    }
  }
  return hidden;
}

// Writes position and script_id only on success; on false they keep the caller's values. The
// position is the one stored in the threat entry, not asked of the target. An entry with a
// non-zero timer or bit 0 set is refused, as is a target without a script id.
bool CHumanScript::GetPrimaryTarget(Vector3& position, int32_t& script_id) const {
  CAIActor* actor = GetActor();
  const CAIThreatEntry* entry = actor != nullptr ? actor->threat_list.GetPrimaryTarget() : nullptr;
  if (entry == nullptr || !TimerZero(*entry) || Bit0(*entry)) return false;
  const CAIActor* target = entry->TargetActor();
  const int32_t id = target != nullptr ? SendScriptUnitQueryEvent(target) : -1;
  if (id < 0) return false;
  position = entry->position;
  script_id = id;
  return true;
}

bool CHumanScript::GetPrimaryTargetById(int32_t id, Vector3& position, int32_t& script_id) {
  const CHumanScript* script = HumanOf(id);
  return script != nullptr && script->GetPrimaryTarget(position, script_id);
}

// The victim must be a soldier, but the attacker may be missing at any stage: each missing link
// only takes the unit or the weapon out of the hit, and the damage is still applied.
void CHumanScript::HitBy(const CCore* attacker, bool flag) {
  CAISoldier* victim = SoldierOfScript(this);
  if (victim == nullptr) return;
  // No core: no attacker and no weapon. A core without an AI soldier hits
  // with its unit and no weapon.
  CAIActor* attacker_soldier = attacker != nullptr ? attacker->GetAISoldier() : nullptr;
  CGameObject* attacker_unit = attacker_soldier != nullptr ? attacker_soldier->GetUnit() : nullptr;
  if (attacker_unit == nullptr && attacker != nullptr) attacker_unit = attacker->GetHuman();
  const auto* soldier = attacker_soldier != nullptr ? static_cast<const CAISoldier*>(attacker_soldier->AsSoldier())
                                                    : nullptr;
  const CSoldier* character = soldier != nullptr ? soldier->SoldierCharacter() : nullptr;
  CWeapon* weapon = character != nullptr ? character->Weapon() : nullptr;
  LOG_DEBUG(logcat::kScript, "HitBy: unit script %d hit by %08X%s", ScriptId(),
            attacker != nullptr ? attacker->entity_id : 0u, weapon != nullptr ? " with its weapon" : "");
  ApplyImpactDamage(victim, attacker_unit, weapon, flag ? 1u : 0u, nullptr, 0);
}

// An attacker id that leads to no core does not stop the hit: HitBy then gets null.
void CHumanScript::HitByScript(int32_t attacker_id, bool flag) {
  const CEntityScript* attacker = SendUnitQueryEvent(attacker_id);
  const CAIActor* actor = attacker != nullptr ? attacker->GetActor() : nullptr;
  HitBy(actor != nullptr ? CCoreRegistry::FindByActor(actor) : nullptr, flag);
}

void CHumanScript::HitByScriptById(int32_t id, int32_t attacker_id, bool flag) {
  if (CHumanScript* script = HumanOf(id)) script->HitByScript(attacker_id, flag);
}

void CHumanScript::HitByScriptAlwaysById(int32_t id, int32_t attacker_id) {
  if (CHumanScript* script = HumanOf(id)) script->HitByScriptAlways(attacker_id);
}

// Clears the list first, so a false result leaves it empty. Points keep the order of the record
// chain, and each record's six values are split in two: 0 to 2 go into first, 3 to 5 into second.
bool CHumanScript::CopyCharacterPoints(const CHumanScript* script, CList<CCharacterPoint>& list) {
  list.Clear();
  const CHuman* character = script != nullptr ? script->Character() : nullptr;
  if (character == nullptr) return false;
  for (const HumanPathRecord* record = character->PathHead(); record != nullptr; record = record->next) {
    CCharacterPoint point;
    point.first = Vector3{record->values[0], record->values[1], record->values[2]};
    point.second = Vector3{record->values[3], record->values[4], record->values[5]};
    point.word = 0;
    list.PushBack(point);
  }
  return !list.IsEmpty();
}

// Hostility is asked from the player's side. Soldiers who are incapacitated or not active are
// passed over, so the result counts only those this call sends to SetHealthState.
int CHumanScript::KillHostilesOfPlayer() {
  const CCore* player = CHUDController::Get().ControlledUnit();
  const CAIActor* player_actor = player != nullptr ? player->GetAIActor() : nullptr;
  if (player_actor == nullptr) return 0;
  // The list changes while the soldiers die: a copy is walked.
  const std::vector<CAIActor*> units = CSpawnManager::Get().live_actors;
  int killed = 0;
  for (CAIActor* actor : units) {
    auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
    if (soldier == nullptr || soldier->IsIncapacitated() || !soldier->IsActive()) continue;
    if (!player_actor->IsHostileTo(soldier)) continue;
    soldier->SetHealthState(4, nullptr, true, 7);
    ++killed;
  }
  LOG_INFO(logcat::kScript, "KillHostilesOfPlayer: %d hostile soldiers sent to their death", killed);
  return killed;
}
