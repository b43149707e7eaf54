/*
 * Answers what a group member's unit, live group, order and team are, judges whether he may take a
 * point, and moves his soldier between AI teams. Nothing is cached: each question starts from
 * GetActor() and goes on through GetUnit() and GetGroupAI(), with a fallback answer when a link is
 * null. CheckPoint() combines the single point tests, and the path searches run it on waypoints.
 * GetGuts() and GetOrder() are virtual, so a rank's overrides change the results of these tests.
 * JoinTeam() decides whether a key means a fire team and leaves the transfer to
 * MoveSoldierToTeam().
 */
#include "script/npc/group_member_script.h"

#include <cmath>

#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_vehicle.h"
#include "core/math/vector3_arith.h"
#include "physics/vehicle.h"
#include "render/scene_node.h"
#include "characters/soldier.h"
#include "core/text/crc_string.h"
#include "script/npc/group_manager.h"
#include "world/core.h"
#include "core/debug/log.h"
#include "ai/ai_squad.h"
#include "core/time/clock.h"
#include "rules/cover_evaluation.h"
#include "rules/cover_segment.h"
#include "rules/line_of_sight.h"
#include "world/world_services.h"
#include "rules/side_relations.h"
#include "script/npc/unit_script_classes.h"
#include "script/script_records.h"
#include "script/waypoint_path.h"

REGISTER_SCRIPT_TYPE(CGroupMemberScript, "CGroupMemberScript")

int CGroupMemberScript::GetClassIndex() const { return UnitScriptClassIndex(kGroupMemberScriptClass); }

bool CGroupMemberScript::SetState(int32_t state) {
  // This test stands first, so a held member asked for held answers true even without an actor,
  // while held to normal is refused whatever the control mode.
  if (state == ai_state_) return true;
  if (ai_state_ == kAIStateHeld && state == kAIStateNormal) return false;
  if (GetActor() == nullptr || GetControlMode() != kControlDriven) return false;
  ai_state_ = state;
  return true;
}

void CGroupMemberScript::NotifyOrder() {
  LOG_DEBUG("script", "group member script %08X: an order reached its soldier", NameHash());
}

namespace {

// Exposure levels 1 and 2: the point is seen from there.
bool Exposed(const Vector3& point, const Vector3& threat, const CAIActor* soldier) {
  const Vector4 p{point.x, point.y, point.z, 1.0f};
  const Vector4 t{threat.x, threat.y, threat.z, 1.0f};
  const int32_t level = EvaluatePointExposure(&p, CSideRelations::Get(), &t, soldier, nullptr, false, false);
  return level == 1 || level == 2;
}

}  // namespace

bool CGroupMemberScript::CheckPoint(const Vector3& point, uint32_t mask) const {
  // The member's current target: its primary threat, hidden ones included.
  CAIActor* actor = GetActor();
  const CAIActor* target = nullptr;
  if (actor != nullptr) {
    if (CAIThreatEntry* entry = actor->threat_list.GetPrimaryTargetAny()) {
      const CAIActor* unit_actor = entry->TargetActor();
      // The threat must answer AsSoldier() to become the target. Otherwise target stays null, and
      // the 0x10 and 0x20 tests are skipped, which counts as passing.
      target = unit_actor != nullptr ? unit_actor->AsSoldier() : nullptr;
    }
  }
  // The first failing test ends the check. Mask 0x83 asks for cover, then a free destination, then
  // the order's area.
  if ((mask & 0x01u) != 0 && !IsPointCovered(point)) return false;
  if ((mask & 0x02u) != 0 && !IsDestinationFree(point)) return false;
  if ((mask & 0x04u) != 0 && !IsMoveWithinGuts(point)) return false;
  if ((mask & 0x10u) != 0 && target != nullptr && !IsPointHiddenFromTarget(target, point)) return false;
  if ((mask & 0x20u) != 0 && target != nullptr && !CanFireFrom(point, target->GetEyePosition())) return false;
  if ((mask & 0x40u) != 0 && !IsSafeFromVehicleAim(point)) return false;
  if ((mask & 0x80u) != 0 && !IsPointInOrderArea(point)) return false;
  return true;
}

bool CGroupMemberScript::IsDestinationFree(const Vector3& point) const {
  CAIActor* actor = GetActor();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  // A soldier without a team skips both team tests and goes straight to the group's.
  if (CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr) {
    if (CAITeam::IsPositionReserved(team->GetSquad(), soldier->unique_id, point, 0.9f)) return false;
    if (CAIIsPositionOccupied(point, team)) return false;
  }
  const CCore* unit = GetUnit();
  const CGroupAI* group = GetGroupAI();
  if (group != nullptr && group->AnyMemberWithin(point, unit, 0.9f)) return false;
  if (group != nullptr) {
    const float now = CClock::GetGameClock().GetTotalSeconds();
    for (const CGroupAI::HistoryRecord& record : group->history) {
      // unit may be read without a test, since GetGroupAI() answers non-null only when there is a
      // unit. The member's own claims do not block him.
      if (record.kind != CGroupAI::kClaimedDestination || record.unit == unit->entity_id) continue;
      // Height is left out, so a claim on another floor counts too: offsets of 0.5 and 0.7 give
      // about 0.86, which is within 0.9.
      const float dx = record.point.x - point.x;
      const float dz = record.point.z - point.z;
      const float flat = dx * dx + dz * dz;
      if (!(std::sqrt(flat) < 0.9f)) continue;
      const CCore* claimer = CSpawnManager::Get().FindCore(record.unit);
      const CAIActor* other = claimer != nullptr ? claimer->GetAISoldier() : nullptr;
      if (other == nullptr) continue;
      const uint32_t flags = static_cast<const CAISoldier*>(other)->flag_a;
      // An idle soldier's claim lapses with age: made at 11.8, it still blocks at 12.5 (0.7 s) but
      // not at 12.9 (1.1 s). While he is busy its age does not matter.
      if ((flags & kSoldierBusy) != 0 || now - record.time < 1.0f) return false;
    }
  }
  return !IsPointVisibleToEnemy(point);
}

// Looks through the live actors, not just the threats the member knows, and draws the line from
// the other's position. Without an actor there is no side to be hostile to, so the answer is
// false.
bool CGroupMemberScript::IsPointVisibleToEnemy(const Vector3& point) const {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  const Vector4 to{point.x, point.y, point.z, 1.0f};
  for (CAIActor* other : CSpawnManager::Get().live_actors) {
    if (other == nullptr || other->IsIncapacitated() || !other->IsHostileTo(actor)) continue;
    const Vector3 at = other->GetPosition();
    const Vector4 from{at.x, at.y, at.z, 1.0f};
    if (CheckLineOfSight(&from, CSideRelations::Get(), &to)) return true;
  }
  return false;
}

// Asks only about targets on the member's own threat list, so an empty list means covered. A
// missing actor also answers true.
bool CGroupMemberScript::IsPointCovered(const Vector3& point) const {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return true;
  for (const CAIThreatEntry& entry : actor->threat_list.Entries()) {
    const CAIActor* other = entry.TargetActor();
    if (other != nullptr && Exposed(point, other->GetPosition(), actor)) return false;
  }
  return true;
}

bool CGroupMemberScript::IsPointHiddenFromTarget(const CAIActor* target, const Vector3& point) const {
  // A direct call with no target answers false, whereas CheckPoint() skips the test and lets the
  // point pass.
  if (target == nullptr) return false;
  return !Exposed(point, target->GetPosition(), GetActor());
}

bool CGroupMemberScript::IsMoveWithinGuts(const Vector3& point) const {
  const CAIActor* actor = GetActor();
  if (actor == nullptr) return true;
  // Equality passes: guts of 0.6 accept a risk of 0.6. In ranks with an officer bonus, a point
  // accepted earlier may be refused once the officer falls.
  return GetGuts() >= actor->GetMoveRisk(point);
}

bool CGroupMemberScript::CanFireFrom(const Vector3& from, const Vector3& target) const {
  CAIActor* actor = GetActor();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  if (soldier == nullptr) return false;
  // How the point is covered against the target, and by which cover.
  const Vector4 point{from.x, from.y, from.z, 1.0f};
  const Vector4 threat{target.x, target.y, target.z, 1.0f};
  CCoverSegment* cover = nullptr;
  const int32_t level = EvaluatePointExposure(&point, CSideRelations::Get(), &threat, soldier, &cover, false, false);
  Vector3 origin = from;
  // Covered behind a wall too high to fire over: round its corner, from the
  // end he stands at. Covered without a wall to name, he fires from the
  // point itself.
  if (cover != nullptr) {
    const Vector3 here = GetPosition();
    const Vector4 at{here.x, here.y, here.z, 1.0f};
    const CNavCell* edge = cover->FindNearestEdge(&at);
    if (edge == nullptr) return false;
    // AICornerFireOrigin is reached, and can change origin, only for a covered point whose edge is
    // not usable cover. If it answers false, the point fails.
    if (level > kCoverExposed && !AIIsUsableCover(edge) && !AICornerFireOrigin(edge, from, target, origin))
      return false;
  }
  return soldier->CanFireAt(target, origin, 0);
}

bool CGroupMemberScript::IsSafeFromVehicleAim(const Vector3& point) const {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return true;
  // The first hostile vehicle up and about with a turret among the threats
  // decides: the point is unsafe when the turret points within about 21
  // degrees of it.
  for (const CAIThreatEntry& entry : actor->threat_list.Entries()) {
    CAIActor* other = entry.TargetActor();
    CAIActor* driver = other != nullptr ? other->AsVehicle() : nullptr;
    if (driver == nullptr || driver->IsIncapacitated() || !driver->IsHostileTo(actor)) continue;
    const CVehicle* vehicle = static_cast<const CAIVehicle*>(driver)->GetVehicle();
    if (vehicle == nullptr || !vehicle->HasTurretNode()) continue;
    const Matrix44& turret = vehicle->turret_node->ComputeWorldMatrix();
    const Vector3 aim{turret.At(0, 0), turret.At(0, 1), turret.At(0, 2)};
    const Vector3 to = vec3::Unit(vec3::Sub(point, Vector3{turret.At(3, 0), turret.At(3, 1), turret.At(3, 2)}));
    // 0.93 is the cosine of about 21.6 degrees: at 20 degrees off the dot is 0.94 and the point is
    // refused, at 25 it is 0.91 and passes. Returning here leaves later vehicles unexamined.
    return vec3::Dot(aim, to) < 0.93f;
  }
  return true;
}

bool CGroupMemberScript::IsPointInOrderArea(const Vector3& point) const {
  COrderParams order;
  GetOrder(order);
  // No area means no limit, so the point passes; IsInOrderArea() answers false in the same case.
  return order.hasArea == 0 || order.AreaContains(point);
}

int32_t CGroupMemberScript::FindNearestUsablePathPoint(const CWaypointPath& path, const Vector3& at,
                                                       uint32_t mask) const {
  int32_t best = -1;
  float best_distance = 0.0f;
  for (int32_t i = 0; i < path.WaypointCount(); ++i) {
    const Vector3& point = path.waypoints[static_cast<size_t>(i)].position;
    const float distance = vec3::Length(vec3::Sub(point, at));
    // A point no nearer than the best is dropped before CheckPoint() runs. Distances 5, 3, 3, all
    // usable, give index 1; if that point fails, index 2 is taken. The best >= 0 part lets the
    // first usable point in while best_distance is still 0.
    if (best >= 0 && !(distance < best_distance)) continue;
    if (!CheckPoint(point, mask)) continue;
    best = i;
    best_distance = distance;
  }
  return best;
}

int32_t CGroupMemberScript::FindFirstUsablePathPoint(const CWaypointPath& path, uint32_t mask) const {
  for (int32_t i = 0; i < path.WaypointCount(); ++i)
    if (CheckPoint(path.waypoints[static_cast<size_t>(i)].position, mask)) return i;
  return -1;
}

CAIActor* CGroupMemberScript::GetGroupTarget() const {
  const CGroupAI* group = GetGroupAI();
  return group != nullptr ? group->FindGroupTarget(GetUnit()) : nullptr;
}

bool CGroupMemberScript::IsInOrderArea() const {
  COrderParams order;
  GetOrder(order);
  return order.hasArea != 0 && order.AreaContains(GetPosition());
}

CCore* CGroupMemberScript::GetUnit() const {
  const CAIActor* actor = GetActor();
  return actor != nullptr ? actor->core : nullptr;
}

CGroupAI* CGroupMemberScript::GetGroupAI() const {
  const CCore* unit = GetUnit();
  // Until the unit is in the world its group_ai is ignored, so callers such as GetFireTeamKey()
  // treat him as having no group.
  return unit != nullptr && unit->spawn_state == kCoreInWorld ? unit->group_ai : nullptr;
}

COrderParams& CGroupMemberScript::GetOrder(COrderParams& out) const {
  // Either branch fills out, so overrides must make their changes after calling this.
  if (const CCore* unit = GetUnit())
    out = unit->order;
  else
    InitOrderParams(out);
  return out;
}

// NameHash() is the running value the suffix is hashed onto, so the name's text is not needed.
uint32_t CGroupMemberScript::OwnTeamKey() const { return CrcString(NameHash(), "_FT"); }

namespace {

// The fire-team script group the unit's record names, or null.
const CGroupManager::Group* RecordFireTeam(const CCore* unit) {
  const auto* core = dynamic_cast<const CSoldierCore*>(unit);
  const CGroupManager::Group* group = core != nullptr ? CGroupManager::Get().FindGroup(core->team_record) : nullptr;
  return group != nullptr && group->byte != 0 ? group : nullptr;
}

}  // namespace

CAITeam* CGroupMemberScript::CurrentFireTeam() const {
  CAIActor* actor = GetActor();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  // Just the first buddy slot is tested; a team with that one empty does not count.
  return team != nullptr && team->buddy_teams[0] != nullptr ? team : nullptr;
}

uint32_t CGroupMemberScript::GetFireTeamKey() const {
  const CGroupAI* group = GetGroupAI();
  // A live group that is no fire team leads straight to his own key; the record and the current
  // team are consulted only while there is no live group.
  if (group != nullptr && group->fireTeam != 0) return group->key;
  // Before his live group exists, a soldier of a fire team (his script
  // group's, or the one his side put him in) fights in that fire team.
  if (group == nullptr) {
    if (const CGroupManager::Group* fire_team = RecordFireTeam(GetUnit())) return fire_team->name_hash;
    if (CAITeam* team = CurrentFireTeam()) return team->name_hash;
  }
  return OwnTeamKey();
}

void CGroupMemberScript::JoinTeam(uint32_t key) {
  CAIActor* actor = GetActor();
  if (const_cast<CGroupMemberScript*>(this)->AsCivilianScript() != nullptr || actor == nullptr ||
      actor->IsIncapacitated())
    return;
  auto* soldier = static_cast<CAISoldier*>(actor->AsSoldier());
  CCore* unit = GetUnit();
  if (soldier == nullptr || unit == nullptr) return;
  const CGroupAI* group = GetGroupAI();
  const CGroupManager::Group* fire_team = RecordFireTeam(unit);
  const CAITeam* current = CurrentFireTeam();
  // Unlike in GetFireTeamKey(), all three sources are compared even when a live group exists, and
  // a key matching any one of them makes this a fire-team move.
  const bool into_fire_team = (group != nullptr && group->fireTeam != 0 && group->key == key) ||
                              (fire_team != nullptr && fire_team->name_hash == key) ||
                              (current != nullptr && current->name_hash == key);
  MoveSoldierToTeam(unit, soldier, key, into_fire_team);
}

// unit and soldier must not be null; JoinTeam() checks both before calling. When he is already in
// the team, his rounds, slot and flags stay as they were.
void MoveSoldierToTeam(CCore* unit, CAISoldier* soldier, uint32_t key, bool fire_team) {
  // A soldier already in the team stays where he is.
  if (const CAITeam* current = soldier->GetTeam(); current != nullptr && current->name_hash == key) return;
  // The soldier's record rounds leave his present team's pool with him and
  // arrive in the new team's.
  auto* core = dynamic_cast<CSoldierCore*>(unit);
  CHuman* human = unit->GetHuman();
  CSoldier* body = human != nullptr && human->IsType(kTypeCSoldier) ? static_cast<CSoldier*>(human) : nullptr;
  // Has to run before RemoveMember, while the old team is still his.
  if (body != nullptr && core != nullptr) body->TakeAmmunition(core->GetLoadout());
  if (CAITeam* team = soldier->GetTeam()) team->RemoveMember(soldier, true, false);
  // Set before AddSoldierToTeam, so the slot is in place when he enters the new team.
  if (core != nullptr) soldier->fire_team_slot = static_cast<int32_t>(core->team_slot);
  CAIManager::Get().AddSoldierToTeam(soldier, key, true, fire_team, fire_team);
  if (fire_team)
    soldier->actor_flags &= ~0x10000u;
  else
    soldier->actor_flags |= 0x10000u;
  unit->SetTeamHandle(soldier->team_handle);
  // The team is looked up again after the join: if he has none, the rounds are not handed over.
  if (body != nullptr && core != nullptr && soldier->GetTeam() != nullptr) body->GiveAmmunition(core->GetLoadout());
}
