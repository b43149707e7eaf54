/*
 * Gives script-named civilians their behaviour and, for the idle kind, decides what they do next,
 * where they walk and hide, whom they talk to and when they return. Names must be read as
 * parameters before OnActivate, which resolves them to units and points; Activate then ties the
 * units' scripts to the behaviour and arms the optional triggers. After that the civilian scripts
 * ask for activities and points, while callbacks carrying a unit drive respawning through its
 * record: quiet starts a timer, a disturbance cancels it, and its end spawns the unit.
 * Conversation groups are raw pointers owned here.
 */
#include "script/actions/civ_behaviour.h"

#include <algorithm>
#include <cstdio>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/time/game_random.h"
#include "rules/side_relations.h"
#include "script/actions/spawn_encounter_behaviours.h"
#include "script/behaviour_params.h"
#include "script/callback_arguments.h"
#include "script/explosion_trigger.h"
#include "script/gunfire_triggers.h"
#include "script/logical_expressions.h"
#include "script/npc/civilian_script.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/timer_trigger.h"
#include "script/unit_trigger_refs.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CCivIdle, "[CCivIdleDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCivIdle, OnSpawningDone);
SCRIPT_MEMBER_CALLBACK(CCivIdle, OnWaitForCalm);
SCRIPT_MEMBER_CALLBACK(CCivIdle, OnWaitForRespawn);
SCRIPT_MEMBER_CALLBACK(CCivIdle, OnRespawn);
SCRIPT_MEMBER_CALLBACK(CCivIdle, OnEndRespawning);
SCRIPT_MEMBER_CALLBACK(CCivIdle, OnDespawn);

namespace {

// Used squared against a squared distance, so 0.9 becomes 0.81, and a point at exactly that
// distance is still refused.
constexpr float kAvoidRadius = 0.9f;
// The search around a hiding point for a spot to stand on.
constexpr float kHideSearchRadius = 3.0f;
constexpr float kHideSearchStep = 1.0f;
constexpr uint32_t kSpawnStartEvent = CrcStringConst("SpawnStart");


}  // namespace

bool CivIsInWorld(const CCore* core) { return core != nullptr && core->spawn_state == kCoreInWorld; }

// Both draws advance the same generator, so adding, dropping or reordering one shifts what later
// draws return. The callers here check that their list is not empty first, which keeps the bound
// at 1 or more.
uint32_t CivDrawBelow(uint32_t bound) { return CGameRandom::Get().Generator(CGameRandom::kScripts).NextBelow(bound); }
float CivDrawFraction() { return CGameRandom::Get().Generator(CGameRandom::kScripts).NextFloat(); }

// --- CCivBehavior ----------------------------------------------------------------

void CCivBehavior::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CCivBehavior> kKeys[] = {
      {"Unit", ParamKind::kHash, BEHAVIOUR_PARAM(CCivBehavior, unit_name_)},
      {"Reactions", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CCivBehavior, reactions_)},
      {"Emotions", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CCivBehavior, emotions_)},
      {"Disrupt", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CCivBehavior, disrupt_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CCivBehavior::SetSettings(bool emotions, bool reactions, bool disrupt) {
  emotions_ = emotions ? 1 : 0;
  reactions_ = reactions ? 1 : 0;
  disrupt_ = disrupt ? 1 : 0;
}

bool CCivBehavior::OnActivate() {
  if (resolved_ != 0) return true;
  // Marked before the lookup, whatever that finds: a name that resolves to nothing is not looked
  // up again on a later activation.
  resolved_ = 1;
  units_.clear();
  auto take_group = [this](uint32_t group_name) {
    const CGroupManager::Group* group = CGroupManager::Get().FindGroup(group_name);
    if (group == nullptr) return false;
    // The pointers are copied out, so a unit that later joins or leaves the script group does not
    // change units_.
    for (const CCore* unit : group->units) units_.push_back(const_cast<CCore*>(unit));
    return true;
  };
  // The order settles a name clash: a core wins over a group, and a group over a script. A group
  // that exists but is empty still counts as found, so the script is not consulted then.
  if (CCore* core = CSpawnManager::Get().FindCore(unit_name_)) {
    units_.push_back(core);
  } else if (!take_group(unit_name_)) {
    const CScript* script = CScriptManager::Get().FindScriptByName(unit_name_);
    const auto* encounter = dynamic_cast<const CCreateSpawnEncounter*>(script);
    if (encounter != nullptr) take_group(encounter->Group());
  }
  LOG_INFO(logcat::kScript, "%s 0x%08X holds %zu unit(s)", GetClassName(), NameHash(), units_.size());
  return true;
}

void CCivBehavior::Activate(bool on) { CBehavior::Activate(on); }

// Walks units_, so it has no effect until OnActivate has resolved the units. A unit without a
// civilian script is skipped.
void CCivBehavior::AttachUnits() {
  for (CCore* unit : units_) {
    if (CCivilianScript* script = CivilianScriptOf(unit)) script->HandleReaction(this);
  }
}

bool CCivBehavior::ReleaseUnits() {
  for (CCore* unit : units_) {
    if (CCivilianScript* script = CivilianScriptOf(unit)) script->ReleaseBehavior(this);
  }
  return true;
}

// Entries passed over still count towards the index, so the result can be used on Units()
// directly: when only the third entry matches, the answer is 2.
int32_t CCivBehavior::FindUnitIndex(uint32_t entity_id) const {
  for (size_t i = 0; i < units_.size(); ++i)
    if (units_[i] != nullptr && units_[i]->ai_actor != nullptr && units_[i]->entity_id == entity_id)
      return static_cast<int32_t>(i);
  return -1;
}

void CCivBehavior::OnUnitJoined(CCore* core) {
  // A core that joins twice is listed once, which keeps the count of civilians held correct.
  if (core == nullptr || std::find(civilians_.begin(), civilians_.end(), core) != civilians_.end()) return;
  civilians_.push_back(core);
}

void CCivBehavior::OnUnitLeft(CCore* core) { std::erase(civilians_, core); }

CCivilianScript* CCivBehavior::FirstCivilian() const {
  CCore* first = FirstUnit();
  return CivIsInWorld(first) ? CivilianScriptOf(first) : nullptr;
}

void CCivBehavior::SpawnFirstUnitIfNeeded() const {
  CCore* first = FirstUnit();
  if (first == nullptr || first->spawn_state != kCoreIdle) return;
  SendSpawnStartEvent(first);
}

std::string CCivBehavior::DescribeState() const {
  char line[96];
  std::snprintf(line, sizeof line, "units %zu, holding %zu%s", units_.size(), civilians_.size(),
                IsActivated() ? ", active" : "");
  return line;
}

// --- CCivIdle --------------------------------------------------------------------

CCivIdle::CCivIdle() = default;

// The vector holds raw pointers, so its own destruction would neither free the groups nor release
// their events.
CCivIdle::~CCivIdle() { ClearGroups(); }

// The event handle lives inside the group, so it is released before the delete. Group pointers
// handed out earlier dangle after this call.
void CCivIdle::ClearGroups() {
  for (CCivConversationGroup* group : groups_) {
    CCinematicHandle::Release(group->event);
    delete group;
  }
  groups_.clear();
}

void CCivIdle::ReadParam(const char* key, const char* value) {
  CCivBehavior::ReadParam(key, value);
  // ThreatDistance becomes the radius of the sound and explosion triggers around a respawn spot.
  // RunWalk is weighed against a drawn fraction, so 0.3 lets about three path picks in ten be
  // runs.
  static const ParamKey<CCivIdle> kKeys[] = {
      {"IdleArea", ParamKind::kHash, BEHAVIOUR_PARAM(CCivIdle, idle_area_)},
      {"ThreatDistance", ParamKind::kFloat, BEHAVIOUR_PARAM(CCivIdle, threat_distance_)},
      {"IdlePath", ParamKind::kHash, BEHAVIOUR_PARAM(CCivIdle, idle_path_name_)},
      {"HidePath", ParamKind::kHash, BEHAVIOUR_PARAM(CCivIdle, hide_path_name_)},
      {"FriendlyTo", ParamKind::kInt, BEHAVIOUR_PARAM(CCivIdle, friendly_to_)},
      {"HaveConversation", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CCivIdle, have_conversation_)},
      {"UseCellphones", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CCivIdle, use_cellphones_)},
      {"Respawn", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CCivIdle, respawn_)},
      {"DeactivateTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CCivIdle, deactivate_trigger_)},
      {"DespawnTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CCivIdle, despawn_trigger_)},
      {"RunWalk", ParamKind::kFloat, BEHAVIOUR_PARAM(CCivIdle, run_probability_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CCivIdle::OnActivate() {
  CCivBehavior::OnActivate();
  const CScriptManager& manager = CScriptManager::Get();
  // Paths and points are looked up by name each time: a path's points are
  // copied, never held.
  auto load = [&manager](uint32_t name, std::vector<CCivPlacePoint>& into, uint8_t& is_path) {
    // Clearing drops points added earlier through AddIdlePoint or AddHidePoint, so such additions
    // have to follow activation. Flight points are not touched.
    into.clear();
    is_path = 0;
    if (const CWaypointPath* path = manager.FindPath(name)) {
      // Set as soon as a path is found, even one without waypoints; a named point of the same name
      // is then not tried.
      is_path = 1;
      for (const CWaypoint& waypoint : path->waypoints)
        into.push_back(CCivPlacePoint{waypoint.position, waypoint.direction});
    } else if (const CNamedPoint* point = manager.FindNamedRecord(name)) {
      into.push_back(CCivPlacePoint{point->position, point->direction});
    }
  };
  load(idle_path_name_, idle_points_, idle_is_path_);
  load(hide_path_name_, hide_points_, hide_is_path_);
  // Only a single point is settled here. For a path the flag stays 0 until PickIdlePoint makes its
  // first draw, as current_idle_ has not been chosen yet.
  has_idle_ = !idle_is_path_ && !idle_points_.empty() ? 1 : 0;
  if (has_idle_ != 0) current_idle_ = idle_points_.front();
  return true;
}

void CCivIdle::Activate(bool on) {
  CBehavior::Activate(on);
  AttachUnits();
  CScriptManager& manager = CScriptManager::Get();
  // Ending respawns matters only where "Respawn" is on, so this trigger depends on it; the despawn
  // trigger below does not. A zero name or an empty trigger arms nothing.
  if (respawn_ != 0 && deactivate_trigger_ != 0) {
    const CTrigger trigger = manager.GetTrigger(deactivate_trigger_);
    if (!trigger.IsEmpty()) ScheduleCallback(kOnEndRespawningCallback, trigger, 0.0f);
  }
  if (despawn_trigger_ != 0) {
    const CTrigger trigger = manager.GetTrigger(despawn_trigger_);
    if (!trigger.IsEmpty()) ScheduleCallback(kOnDespawnCallback, trigger, 0.0f);
  }
}

// Answers from the side relations and not from the base's stored mask, so SetSideMask does not
// change what an idle group returns.
uint32_t CCivIdle::GetHostileMask() const {
  return CSideRelations::Get().GetHostileMask(static_cast<uint32_t>(friendly_to_));
}

int32_t CCivIdle::IdleActivityFor(float r, bool have_conversation, bool use_cellphones) {
  if (r < 0.5f) return kWalk;
  const int n = (have_conversation ? 2 : 1) + (use_cellphones ? 1 : 0);
  const float step = 0.5f / static_cast<float>(n);
  if (have_conversation) {
    r = r - step;
    if (r <= 0.5f) return kConverse;
  }
  if (use_cellphones) {
    r = r - step;
    if (r <= 0.5f) return kPhone;
  }
  return kStayIdle;
}

int32_t CCivIdle::ChooseIdleActivity() {
  const int32_t activity = IdleActivityFor(CivDrawFraction(), have_conversation_ != 0, use_cellphones_ != 0);
  LOG_INFO(logcat::kScript, "idle behaviour 0x%08X chooses activity %d", NameHash(), activity);
  return activity;
}

// A path costs two draws for each call, first the point and then the gait, and the pick is kept in
// current_idle_. A single point draws nothing and leaves `run` untouched, so the caller must give
// it a value beforehand.
bool CCivIdle::PickIdlePoint(Vector3& point, Vector3& direction, bool& run) {
  if (idle_is_path_ != 0 && !idle_points_.empty()) {
    current_idle_ = idle_points_[CivDrawBelow(static_cast<uint32_t>(idle_points_.size()))];
    has_idle_ = 1;
    run = run_probability_ > CivDrawFraction();
  }
  if (has_idle_ == 0) return false;
  point = current_idle_.point;
  direction = current_idle_.direction;
  return true;
}

// Takes the hide points in list order and not by distance, unlike FindHidingSpot. The outputs are
// written only on success.
bool CCivIdle::PickHidePoint(CCivilianScript* civilian, Vector3& point, Vector3& direction, Vector3& free_spot) {
  CAISoldier* soldier = civilian != nullptr ? civilian->Soldier() : nullptr;
  if (soldier == nullptr) return false;
  for (const CCivPlacePoint& place : hide_points_) {
    // The search works on a copy, so `point` stays the listed place while `free_spot` receives the
    // position found near it.
    Vector3 spot = place.point;
    if (CAISoldier::FindFreePositionOnRings(spot, kHideSearchRadius, kHideSearchStep, nullptr, soldier)) {
      point = place.point;
      direction = place.direction;
      free_spot = spot;
      return true;
    }
    // Without a hide path only the first entry is tried.
    if (hide_is_path_ == 0) break;
  }
  return false;
}

const CGroupManager::Group* CCivIdle::FindUnitGroup() const {
  const auto* encounter = dynamic_cast<const CCreateSpawnEncounter*>(CScriptManager::Get().FindScriptByName(UnitName()));
  return encounter != nullptr ? CGroupManager::Get().FindGroup(encounter->Group()) : nullptr;
}

const CGroupManager::Group* CCivIdle::FindConversationPartner() const {
  if (const CGroupManager::Group* group = FindUnitGroup()) return group;
  return CGroupManager::Get().FindGroup(UnitName());
}

bool CCivIdle::PickEncounterPathStart(Vector3& point, Vector3& direction) const {
  const auto* encounter = dynamic_cast<const CCreateSpawnEncounter*>(CScriptManager::Get().FindScriptByName(UnitName()));
  // An empty list has to be turned away before the draw, whose bound would otherwise be 0.
  if (encounter == nullptr || encounter->Nodes().IsEmpty()) return false;
  const uint32_t index = CivDrawBelow(static_cast<uint32_t>(encounter->Nodes().Count()));
  const auto* node = encounter->Nodes().Head();
  // The list is walked link by link, so an index of 2 advances twice from the head. The node's
  // value is the name of a path, looked up next.
  for (uint32_t i = 0; i < index && node != nullptr; ++i) node = node->next;
  if (node == nullptr) return false;
  const CWaypointPath* path = CScriptManager::Get().FindPath(node->value);
  if (path == nullptr || path->waypoints.empty()) return false;
  point = path->waypoints.front().position;
  direction = path->waypoints.front().direction;
  return true;
}

// The new group belongs to groups_. The returned pointer is good until the last member leaves or
// the groups are cleared by a load or the destructor. Without an AI actor the position stays at
// the origin.
CCivConversationGroup* CCivIdle::StartConversation(CCore* civilian) {
  if (civilian == nullptr) return nullptr;
  auto* group = new CCivConversationGroup();
  group->members.push_back(civilian);
  if (civilian->ai_actor != nullptr) group->position = civilian->ai_actor->GetPosition();
  CSharedEvent::Acquire(group->event, kCivConversationEvent);
  groups_.push_back(group);
  LOG_INFO(logcat::kScript, "idle behaviour 0x%08X: civilian 0x%08X starts a conversation", NameHash(),
           civilian->entity_id);
  return group;
}

CCivConversationGroup* CCivIdle::FindConversationGroup(const CCore* civilian) {
  for (CCivConversationGroup* group : groups_)
    if (std::find(group->members.begin(), group->members.end(), civilian) != group->members.end()) return group;
  return nullptr;
}

// A group lives as long as it has a member: of two civilians, the first to go leaves a group of
// one, and the second ends it. The pointer is taken out of groups_ before the delete so that the
// list never holds a dead group.
void CCivIdle::LeaveConversation(CCore* civilian) {
  CCivConversationGroup* group = FindConversationGroup(civilian);
  if (group == nullptr) return;
  std::erase(group->members, civilian);
  if (!group->members.empty()) return;
  std::erase(groups_, group);
  CCinematicHandle::Release(group->event);
  delete group;
}

// --- Respawning --------------------------------------------------------------------

CCivRespawnRecord* CCivIdle::FindRespawnRecord(const CCore* unit) {
  // The earliest record of a unit wins. The result points into the vector, so adding or erasing
  // records can invalidate it; the callbacks copy the position out before they schedule anything.
  for (CCivRespawnRecord& record : respawns_)
    if (record.unit == unit) return &record;
  return nullptr;
}

CCore* CCivIdle::CurrentArgument() const { return CurrentCallbackCore(); }

// The unit travels as the callback's argument, so several civilians can have their own countdowns
// and one can be cancelled without touching the others.
void CCivIdle::ScheduleForUnit(uint32_t callback, const CTrigger& trigger, CCore* unit) {
  ScheduleCallbackWithArg(*this, callback, trigger, unit);
}

namespace {

// Fires on either kind of event within the radius.
CTrigger DisturbedAt(const Vector3& at, float radius) {
  return MakeOrExpression(CBulletSoundTrigger::Create(at, nullptr, radius),
                          CExplosionTrigger::CreateAtPoint(at, radius, static_cast<int32_t>(CCivIdle::kExplosionMask)));
}

// The negation of DisturbedAt: "neither a shot nor a blast" is "not a shot and not a blast". Both
// helpers must keep the same radius and explosion mask, or calm and disturbance would no longer be
// opposites.
CTrigger CalmAt(const Vector3& at, float radius) {
  return MakeAndExpressionRefs(
      MakeNotExpression(CBulletSoundTrigger::Create(at, nullptr, radius)),
      MakeNotExpression(CExplosionTrigger::CreateAtPoint(at, radius, static_cast<int32_t>(CCivIdle::kExplosionMask))));
}

}  // namespace

void CCivIdle::AddRespawnRecord(const Vector3& position, CCore* unit, uint8_t flag) {
  if (respawn_ == 0 || unit == nullptr) return;
  // The record goes in before the callback is armed, because OnWaitForRespawn does nothing for a
  // unit without one.
  respawns_.push_back(CCivRespawnRecord{unit, position, flag});
  ScheduleForUnit(kOnWaitForRespawnCallback, CalmAt(position, threat_distance_), unit);
}

// Reached once the spot is quiet. It arms two rivals, the 30-second timer and a watch for new
// disturbance, and the handler of whichever fires first cancels or outlives the other: OnRespawn
// ends the watch, OnWaitForCalm ends the timer.
bool CCivIdle::OnWaitForRespawn() {
  CCore* unit = CurrentArgument();
  const CCivRespawnRecord* record = FindRespawnRecord(unit);
  if (record == nullptr) return false;
  const Vector3 at = record->position;
  ScheduleForUnit(kOnRespawnCallback, CTimerTrigger::Create(kRespawnSeconds, false, false, false), unit);
  ScheduleForUnit(kOnWaitForCalmCallback, DisturbedAt(at, threat_distance_), unit);
  return false;
}

bool CCivIdle::OnWaitForCalm() {
  CCore* unit = CurrentArgument();
  const CCivRespawnRecord* record = FindRespawnRecord(unit);
  if (record == nullptr) return false;
  const Vector3 at = record->position;
  // The countdown is dropped and not paused: a shot after 20 of the 30 seconds means a full 30
  // again once calm returns.
  CScriptManager::Get().CancelCallbackWithArg(this, kOnRespawnCallback, unit);
  ScheduleForUnit(kOnWaitForRespawnCallback, CalmAt(at, threat_distance_), unit);
  return false;
}

bool CCivIdle::OnRespawn() {
  CCore* unit = CurrentArgument();
  CCivRespawnRecord* record = FindRespawnRecord(unit);
  if (record == nullptr) return false;
  // The disturbance watch is still armed at this point and would otherwise outlast the record it
  // serves.
  CScriptManager::Get().CancelCallbackWithArg(this, kOnWaitForCalmCallback, unit);
  CWaypoint start;
  start.position = record->position;
  // The civilian returns to the recorded position but takes its heading from the core as it is
  // now, with the vertical part set to zero.
  const Vector3 facing = unit->GetFlatFacing();
  start.direction = Vector3{facing.x, 0.0f, facing.z};
  start.name_hash = kSpawnStartEvent;
  LOG_INFO(logcat::kScript, "idle behaviour 0x%08X respawns 0x%08X", NameHash(), unit->entity_id);
  CSpawnManager::Get().SpawnCore(unit, start, nullptr, false, false);
  // Done after the position has been used, and by unit, so repeated records of the same civilian
  // go together.
  std::erase_if(respawns_, [unit](const CCivRespawnRecord& r) { return r.unit == unit; });
  return false;
}

bool CCivIdle::OnEndRespawning() {
  // Makes AddRespawnRecord refuse new records; the cancellations and the clear below then end the
  // waits already under way.
  respawn_ = 0;
  CScriptManager& manager = CScriptManager::Get();
  manager.CancelCallback(this, kOnRespawnCallback, true);
  manager.CancelCallback(this, kOnWaitForCalmCallback, true);
  manager.CancelCallback(this, kOnWaitForRespawnCallback, true);
  respawns_.clear();
  return false;
}

bool CCivIdle::OnDespawn() {
  // Respawning stops first, so that civilians sent away are not brought back by a waiting record.
  OnEndRespawning();
  for (CCore* unit : Units()) {
    CCivilianScript* script = CivilianScriptOf(unit);
    // Passes over units now under another behaviour and civilians already fleeing.
    if (script == nullptr || script->State().behavior != this || script->State().state == kCivFlee) continue;
    if (script->IsIdleInCivIdle()) {
      Vector3 point;
      Vector3 direction;
      LOG_INFO(logcat::kScript, "idle behaviour 0x%08X sends 0x%08X away", NameHash(), unit->entity_id);
      // Without a usable encounter path the script gets a null point.
      script->LeaveArea(PickEncounterPathStart(point, direction) ? &point : nullptr, direction);
    }
  }
  return false;
}

bool CCivIdle::OnSpawningDone() {
  CCore* unit = CurrentArgument();
  // The unit leaves the script group only; units_ still holds it.
  if (unit != nullptr) CGroupManager::Get().RemoveUnitFromGroup(UnitName(), unit);
  return false;
}

// --- Hiding and flight (the civilian script's questions) -------------------------

bool CCivIdle::FindHidingSpot(const CAISoldier* soldier, const CList<Vector3>& avoid, Vector3& point,
                              Vector3& direction) const {
  if (soldier == nullptr) return false;
  const Vector3 at = soldier->GetPosition();
  const CCivPlacePoint* best = nullptr;
  float best_distance = 0.0f;
  for (const CCivPlacePoint& place : hide_points_) {
    bool free = true;
    for (const Vector3& avoided : avoid)
      if (FlatDistanceSquared(avoided, place.point) <= kAvoidRadius * kAvoidRadius) free = false;
    if (!free) continue;
    const float distance = FlatDistanceSquared(at, place.point);
    // The strict comparison keeps the earlier point when two are equally near.
    if (best == nullptr || distance < best_distance) {
      best = &place;
      best_distance = distance;
    }
  }
  if (best == nullptr) return false;
  point = best->point;
  direction = best->direction;
  return true;
}

bool CCivIdle::ChooseFleePoint(const CCore* core, Vector3& point, Vector3& direction) const {
  const CAIActor* actor = core != nullptr ? core->ai_actor : nullptr;
  if (actor == nullptr || flee_points_.empty()) return false;
  const Vector3 at = actor->GetPosition();
  const CCivPlacePoint* best = nullptr;
  float best_distance = 0.0f;
  for (const CCivPlacePoint& place : flee_points_) {
    const float distance = FlatDistanceSquared(at, place.point);
    if (best == nullptr || distance > best_distance) {
      best = &place;
      best_distance = distance;
    }
  }
  // The list was checked for being empty, so the first pass has set `best`.
  point = best->point;
  direction = best->direction;
  return true;
}

// --- Saved state -----------------------------------------------------------------

void CCivIdle::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    // Pass 5 reads these fields in the same order and widths, and its minimum sizes are derived
    // from them, so both sides must change together.
    stream.WriteBits(static_cast<uint32_t>(respawns_.size()), 32);
    for (const CCivRespawnRecord& record : respawns_) {
      WriteObjectRef(stream, record.unit);
      stream.WriteFloat(record.position.x);
      stream.WriteFloat(record.position.y);
      stream.WriteFloat(record.position.z);
      stream.WriteBool(record.flag != 0);
    }
    stream.WriteBits(static_cast<uint32_t>(groups_.size()), 32);
    for (const CCivConversationGroup* group : groups_) {
      // The count takes 8 bits, and the loop below applies the same mask so that exactly as many
      // references follow as were announced.
      stream.WriteBits(static_cast<uint32_t>(group->members.size()) & 0xFFu, 8);
      for (size_t i = 0; i < (group->members.size() & 0xFFu); ++i) WriteObjectRef(stream, group->members[i]);
      stream.WriteFloat(group->position.x);
      stream.WriteFloat(group->position.y);
      stream.WriteFloat(group->position.z);
      CCinematicHandle::Write(group->event, stream);
    }
  } else if (pass == 5) {
    // Each count and field is checked against the bits left before it is
    // read, and the records and groups read replace the behaviour's own only
    // once the whole share has read: a refused share leaves them as they were.
    const auto fits = [&stream](uint64_t bits) { return object_ref_detail::CountFits(stream, bits, 1); };
    // A reference: its presence bit and, when set, a whole id.
    const auto read_unit = [&stream, &fits](CCore*& unit) {
      if (!fits(1)) return false;
      // Looks ahead at the presence bit and then rewinds, because ReadObjectRefAs has to start
      // from that bit.
      const uint32_t start = stream.GetPosition();
      const bool present = stream.ReadBits(1) != 0;
      const bool whole = !present || fits(CSerializable::IdWidth());
      stream.SetPosition(start);
      if (!whole) return false;
      unit = ReadObjectRefAs<CCore>(stream);
      return true;
    };
    // A count that cannot be read becomes the largest value, which the size check below then turns
    // down like any other impossible count.
    const uint32_t respawns = fits(32) ? stream.ReadBits(32) : 0xFFFFFFFFu;
    // The smallest record is 98 bits: 1 for an absent unit, 96 for three floats and 1 for the
    // flag. Ten records thus need at least 980 bits left, and the check also bounds the reserve
    // that follows.
    if (!object_ref_detail::CountFits(stream, respawns, 98)) {
      NoteScriptLoadFault("CCivIdle respawn records");
      return;
    }
    std::vector<CCivRespawnRecord> loaded_respawns;
    loaded_respawns.reserve(respawns);
    for (uint32_t i = 0; i < respawns; ++i) {
      CCivRespawnRecord record;
      // After the reference, 97 bits remain to be read: the three floats and the flag.
      if (!read_unit(record.unit) || !fits(97)) {
        NoteScriptLoadFault("CCivIdle respawn records");
        return;
      }
      record.position.x = stream.ReadFloat();
      record.position.y = stream.ReadFloat();
      record.position.z = stream.ReadFloat();
      record.flag = stream.ReadBool() ? 1 : 0;
      loaded_respawns.push_back(record);
    }
    const uint32_t groups = fits(32) ? stream.ReadBits(32) : 0xFFFFFFFFu;
    // The smallest group is 105 bits: an 8-bit count of zero, 96 for the position and 1 for an
    // absent event.
    if (!object_ref_detail::CountFits(stream, groups, 105)) {
      NoteScriptLoadFault("CCivIdle conversation groups");
      return;
    }
    std::vector<CCivConversationGroup*> loaded_groups;
    loaded_groups.reserve(groups);
    // Loaded groups are raw pointers until they are handed over, so each refusal has to release
    // their events and free them here.
    const auto refuse_groups = [&loaded_groups] {
      for (CCivConversationGroup* group : loaded_groups) {
        CCinematicHandle::Release(group->event);
        delete group;
      }
      NoteScriptLoadFault("CCivIdle conversation groups");
    };
    for (uint32_t i = 0; i < groups; ++i) {
      if (!fits(8)) return refuse_groups();
      const uint32_t members = stream.ReadBits(8);
      auto* group = new CCivConversationGroup();
      // Listed before its fields are read, so that refuse_groups also frees a group that is only
      // half loaded.
      loaded_groups.push_back(group);
      group->members.resize(members, nullptr);
      for (uint32_t m = 0; m < members; ++m)
        if (!read_unit(group->members[m])) return refuse_groups();
      if (!fits(97)) return refuse_groups();
      group->position.x = stream.ReadFloat();
      group->position.y = stream.ReadFloat();
      group->position.z = stream.ReadFloat();
      // The event's presence bit is read and rewound, since the handle's own Read starts there. A
      // present event needs 33 bits, that bit and 32 more.
      const uint32_t handle_at = stream.GetPosition();
      const bool has_event = stream.ReadBool();
      stream.SetPosition(handle_at);
      if (has_event && !fits(33)) return refuse_groups();
      CCinematicHandle::Read(group->event, stream);
    }
    // Nothing can be refused from here on. The old groups are released before the pointer list is
    // replaced, or they would be lost.
    respawns_ = std::move(loaded_respawns);
    ClearGroups();
    groups_ = std::move(loaded_groups);
  }
}

std::string CCivIdle::DescribeState() const {
  char line[160];
  // The base's text is a temporary that lives until this call ends, long enough for its c_str().
  // Longer output is cut to fit the buffer.
  std::snprintf(line, sizeof line, "%s; idle points %zu, hide points %zu, conversations %zu, respawns %zu",
                CCivBehavior::DescribeState().c_str(), idle_points_.size(), hide_points_.size(), groups_.size(),
                respawns_.size());
  return line;
}
