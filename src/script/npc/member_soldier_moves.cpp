// The member soldier's moves into cover and the point, target, path,
// projectile and threat queries his reactions and goals share.
#include <cmath>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/soldier_peek_action.h"
#include "ai/ai_manager.h"
#include "ai/nav/nav_path.h"
#include "ai/nav/nav_world.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/math/vector3_arith.h"
#include "core/time/game_random.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "script/npc/group_manager.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/projectile.h"
#include "world/world_services.h"

namespace {

// The take-cover action the handle names (null when none was created).
CAISoldierTakeCoverAction* CoverAction(CAIActionHandle handle) {
  // The cast is unchecked, so the handle must come from QueueMemberTakeCover; a handle to another
  // kind of action would be read as the wrong type.
  return static_cast<CAISoldierTakeCoverAction*>(CAIActionManager::Get().Find(handle));
}

// The cover moves return this, so their result tells whether cover was found, not whether an
// action was added: they can answer false after the action has already gone to the soldier's
// channel.
bool ChosePlace(const CAISoldierTakeCoverAction* action) {
  return (action->state & CAISoldierTakeCoverAction::kCoverFound) != 0;
}

}  // namespace

// A threatened member outside his order's area keeps to his own ground
// unless he sprints.
bool CMemberSoldier::MayUseArea(const COrderParams& order) const {
  CAIActor* actor = GetActor();
  // A threat on his own list or a target found through his group is enough to count as threatened,
  // so a member who has noticed nobody himself can still be held back by what his group knows.
  const bool threatened =
      (actor != nullptr && actor->threat_list.GetPrimaryTargetAny() != nullptr) ||
      (GetGroupAI() != nullptr && GetGroupAI()->FindGroupTarget(GetUnit()) != nullptr);
  // One true term is enough. A threatened member standing outside the area and not sprinting fails
  // all four, and the callers then fall back to his own position or a circle search.
  return order.hasArea == 0 || order.AreaContains(GetPosition()) || order.moveType == order_move::kSprint ||
         !threatened;
}

// Gives the point that cover searches start from: the centre of the order's area when he may use
// it, else where he stands. It makes the same area test as GetCoverSearchArea, and the two must
// agree, or a request would pair a box in one place with a near point in another.
Vector3 CMemberSoldier::GetAnchorPosition(bool use_area) const {
  COrderParams order;
  GetOrder(order);
  if (use_area && order.hasArea != 0 && MayUseArea(order)) {
    // Row 3 of the area transform holds its translation, which is the centre of the box.
    const float* centre = order.areaTransform.Row(3);
    return Vector3{centre[0], centre[1], centre[2]};
  }
  const CAIActor* actor = GetActor();
  return actor != nullptr ? actor->GetPosition() : GetPosition();
}

// Yields either the order's box or a circle, never a mix. The caller's wish to use the area is not
// enough: the order must have one and MayUseArea must allow it.
CCoverSearchArea CMemberSoldier::GetCoverSearchArea(bool use_area, bool scale_by_guts) const {
  COrderParams order;
  GetOrder(order);
  CCoverSearchArea area;
  if (use_area && order.hasArea != 0 && MayUseArea(order)) {
    area.MakeBox(order.areaTransform, order.areaHalfExtents.x, order.areaHalfExtents.y, order.areaHalfExtents.z);
    // The box is bounded by its half extents alone, so the radius is cleared.
    area.radius = 0.0f;
    return area;
  }
  const CAIActor* actor = GetActor();
  // The radius follows the member's guts only when that is asked for and he has an actor;
  // otherwise it is a fixed 25 units.
  area = CCoverSearchArea::Circle(scale_by_guts && actor != nullptr ? actor->CoverSearchRadius(GetGuts()) : 25.0f);
  return area;
}

// Builds the request without queueing anything. The count does double duty: it is passed on as the
// direction mode and it also picks the distance limit, so changing a caller's count changes both.
MemberCoverRequest CMemberSoldier::TakeCoverRequest(const Vector3& threat, int32_t count, bool arrive_standing,
                                                    bool use_area) const {
  MemberCoverRequest request;
  request.area = GetCoverSearchArea(use_area, true);
  request.hasNearPoint = true;
  request.nearPoint = GetAnchorPosition(use_area);
  request.hiddenFromAll = true;
  request.arriveStanding = arrive_standing;
  request.hasThreatPoint = true;
  request.threatPoint = threat;
  request.directionMode = static_cast<uint32_t>(count);
  request.mustFireAt = true;
  // A count of 2 gives 6 units, 1 gives 8, and any other value, such as the 0 used when he is
  // flanked, gives 0.
  request.maxDistance = count == 2 ? 6.0f : count == 1 ? 8.0f : 0.0f;
  return request;
}

// Runs in a fixed order: cancel what he is doing, queue the request, read the place it chose, test
// that place, and only then put the action on the soldier channel. His current actions are gone
// even when the move is refused. Unlike the two moves further down, it does not ask whether an
// enemy sees the place.
bool CMemberSoldier::TakeCover(const Vector3& threat, int32_t count, bool arrive_standing, bool use_area,
                               bool check_guts) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  actor->CancelActions(true, nullptr, false, 0, 1);
  const MemberCoverRequest request = TakeCoverRequest(threat, count, arrive_standing, use_area);
  const CAIActionHandle handle = QueueMemberTakeCover(Soldier(), request);
  CAISoldierTakeCoverAction* action = CoverAction(handle);
  if (action == nullptr) return false;
  const Vector3 place = action->cover_point;
  // The guts test needs the chosen place, so it can only come after queueing. It must also come
  // before AddAction, so that a refused move never starts.
  if (check_guts && !IsMoveWithinGuts(place)) {
    actor->CancelActions(true, nullptr, false, 0, 1);
    return false;
  }
  actor->AddAction(handle, kChannelSoldier, nullptr, false);
  // Reached only by an accepted move, so a place refused by the guts test is not recorded as his
  // destination. Members without a group skip the record.
  if (GetGroupAI() != nullptr) RecordGoalDestination(GetUnit(), place);
  return ChosePlace(action);
}

namespace {

// The shared body of the two cover moves round a point or along a heading:
// refused when an enemy sees the chosen place.
bool TakeCoverRefusingSeen(CMemberSoldier& member, const MemberCoverRequest& request) {
  CAIActor* actor = member.GetActor();
  if (actor == nullptr) return false;
  actor->CancelActions(true, nullptr, false, 0, 1);
  const CAIActionHandle handle = QueueMemberTakeCover(member.Soldier(), request);
  CAISoldierTakeCoverAction* action = CoverAction(handle);
  if (action == nullptr) return false;
  const Vector3 place = action->cover_point;
  // Visibility is tested before SetDestination, so a refused place leaves the destination he had
  // before.
  if (member.IsPointVisibleToEnemy(place)) {
    actor->CancelActions(true, nullptr, false, 0, 1);
    return false;
  }
  member.SetDestination(place);
  actor->AddAction(handle, kChannelSoldier, nullptr, false);
  return ChosePlace(action);
}

}  // namespace

// Looks for cover within the radius of a given point rather than round the soldier, and ignores
// the order's area. Callers such as SearchToward use it when they want him near a place he has not
// reached yet.
bool CMemberSoldier::TakeCoverAround(const Vector3& near, const Vector3& threat, float radius) {
  MemberCoverRequest request;
  request.area = CCoverSearchArea::Circle(radius);
  request.hasNearPoint = true;
  request.nearPoint = near;
  request.hiddenFromAll = true;
  request.arriveStanding = true;
  request.hasThreatPoint = true;
  request.threatPoint = threat;
  request.directionMode = 6;
  return TakeCoverRefusingSeen(*this, request);
}

// Differs from TakeCoverAround in searching a slab along the heading, with no near point set and a
// distance limit of 2.
bool CMemberSoldier::TakeCoverAlong(const Vector3& heading, const Vector3& threat) {
  MemberCoverRequest request;
  request.area.MakeSlab(heading, 8.0f);
  request.hiddenFromAll = true;
  request.arriveStanding = true;
  request.hasThreatPoint = true;
  request.threatPoint = threat;
  request.directionMode = 4;
  request.maxDistance = 2.0f;
  return TakeCoverRefusingSeen(*this, request);
}

// Finds the first path point where he should stop and look round, or -1 when there is none. It
// needs a wall end and more than 5 units walked. With points at 3, 6 and 9 units classed 1, -1 and
// -1, the first is too near, but its class carries on and index 1 is returned at 6 units.
int32_t SearchWalkStop(const Vector3& start, const Vector3* points, const int32_t* classes, int32_t count,
                       int32_t* last) {
  constexpr float kLookPastWalk = 5.0f;
  constexpr float kLongestWalk = 30.0f;
  constexpr int32_t kWallEnd = 1;
  Vector3 prev = start;
  float length = 0.0f;
  int32_t current = -1;
  if (last != nullptr) *last = -1;
  for (int32_t i = 0; i < count; ++i) {
    length = length + vec3::Length(vec3::Sub(points[i], prev));
    // A negative class means no wall was found there, so the last known class stays in force; any
    // other class replaces it.
    if (classes[i] >= 0) current = classes[i];
    // Stored before the length test, so it also names the point that broke the limit. For points
    // at 28 and 33 units the walk gives up with last at index 1. It stays -1 only when there are
    // no points.
    if (last != nullptr) *last = i;
    if (length > kLongestWalk) return -1;
    if (current == kWallEnd && length > kLookPastWalk) return i;
    prev = points[i];
  }
  return -1;
}

// Walks along the path to a corner and looks round there. True means the walk was put on one of
// his action lists, or that the fallback cover move found cover. His current actions are cancelled
// first, so a false result still leaves him stopped and the caller must give him something else to
// do.
bool CMemberSoldier::SearchToward(const Vector3& point) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  actor->CancelActions(true, nullptr, false, 0, 1);
  Vector3 look = actor->GetEyePosition();
  COrderParams order;
  GetOrder(order);
  // The look point serves only as the threat for the fallback cover move. The order's hostile
  // locator, raised by 3 units, replaces his own eye position when it exists.
  if (const CNamedPoint* locator = CScriptManager::Get().FindNamedRecord(order.hostileLocator))
    look = Vector3{locator->position.x, locator->position.y + 3.0f, locator->position.z};
  const Vector3 start = GetPosition();
  const Vector4 from = vec3::Point(start);
  const Vector4 to = vec3::Point(point);
  CNavPath path;
  const uint32_t result = CNavWorld::FindPath(&CNavSearchParams::Get(), &from, &path, GetUnit(), true, false, nullptr,
                                              nullptr, 0.0f, 0, true, nullptr, nullptr, &to);
  std::vector<Vector3> points;
  std::vector<int32_t> classes;
  std::vector<AICornerEdge> edges;
  // The three vectors grow together, one entry per path point, so the stop index found below is
  // valid in both points and edges.
  for (const CNavPathPoint& at : path.points) {
    AICornerEdge edge;
    int32_t code = -1;
    int found_code = 0;
    // The found code counts only when the wall has a cell; otherwise -1 is kept, which
    // SearchWalkStop reads as no news.
    if (AINearestWallAt(at.position, edge, found_code) && edge.cell != nullptr) code = found_code;
    points.push_back(at.position);
    classes.push_back(code);
    edges.push_back(edge);
  }
  // The positions have been copied out by now, so the path can be released before any of the
  // returns below.
  CNavPath::Release(&path);
  int32_t last = -1;
  const int32_t stop =
      SearchWalkStop(start, points.data(), classes.data(), static_cast<int32_t>(points.size()), &last);
  if (stop < 0) {
    // With an empty path the walked point is the target itself. Its distance is then 0, and the
    // test below returns false instead of trying cover there.
    const Vector3 walked = last >= 0 ? points[static_cast<size_t>(last)] : point;
    LOG_DEBUG(logcat::kScript, "member soldier %08X: no place to look round on the way to (%.2f, %.2f, %.2f)",
              NameHash(), static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z));
    // The cover move is tried only when the walk ended at least 10 units short of the point;
    // nearer than that he has as good as arrived.
    if (result == 2 || vec3::Length(vec3::Sub(walked, point)) < 10.0f) return false;
    return TakeCoverAround(walked, look, 15.0f);
  }
  Vector3 stand = points[static_cast<size_t>(stop)];
  const AICornerEdge& edge = edges[static_cast<size_t>(stop)];
  // This facing along x remains only when the chosen corner has no wall cell.
  Vector3 facing{1.0f, 0.0f, 0.0f};
  if (edge.cell != nullptr) {
    facing = SegmentDirection(edge.cell);
    // The wall's direction runs one way only, so it is reversed when the corner is not at the
    // wall's end.
    if (!edge.at_end) facing = Vector3{-facing.x, -facing.y, -facing.z};
  }
  // The destination is set from the path point itself, before the position is adjusted to its
  // region for the walk.
  SetDestination(stand);
  const Vector4 stand4 = vec3::Point(stand);
  AIAdjustPositionToRegion(stand, CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &stand4, nullptr, 2.0f));
  actor->CancelActions(true, nullptr, false, 0, 1);
  CAISoldierPathActionRequest walk(actor, stand, facing, 1, 2, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0.0f);
  const CAIActionHandle walk_handle = CAISoldierPathAction::Queue(walk);
  // The search counts as under way only once the walk is on one of the
  // soldier's lists; the look round follows it on that list.
  const int list = walk_handle.IsNone() ? kNoActionList : actor->AddAction(walk_handle, kChannelKindCode, nullptr, false);
  if (list == kNoActionList) return false;
  CAISoldierPeekActionRequest look_round(actor, stand);
  const CAIActionHandle peek = CAISoldierPeekAction::Queue(look_round);
  // A look round that cannot be queued does not fail the search, since the walk is already on its
  // list.
  if (!peek.IsNone()) actor->AddAction(peek, list, nullptr, false);
  LOG_DEBUG(logcat::kScript, "member soldier %08X searches toward (%.2f, %.2f, %.2f): looks round from (%.2f, %.2f, %.2f)",
            NameHash(), static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z),
            static_cast<double>(stand.x), static_cast<double>(stand.y), static_cast<double>(stand.z));
  return true;
}

// Tests the point only against threats on his own list, using their present positions. With no
// actor or an empty list it answers true, so true means that no known threat rules the point out.
bool CMemberSoldier::IsPointSafe(const Vector3& point) const {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return true;
  const Vector4 p{point.x, point.y, point.z, 1.0f};
  for (const CAIThreatEntry& entry : actor->threat_list.Entries()) {
    const CAIActor* other = entry.TargetActor();
    if (other == nullptr) continue;
    const Vector3 at = other->GetPosition();
    const Vector4 t{at.x, at.y, at.z, 1.0f};
    const int32_t level = EvaluatePointExposure(&p, CSideRelations::Get(), &t, Soldier(), nullptr, false, false);
    // Exposure levels 1 and 2 rule the point out at the first threat that gives them; other levels
    // let the loop go on.
    if (level == 1 || level == 2) return false;
  }
  return true;
}

// Refreshes the remembered target from the threat list. The stricter primary query is tried first
// and the wider one only when it finds nothing.
void CMemberSoldier::UpdateTarget() {
  CAIActor* actor = GetActor();
  if (actor == nullptr) {
    target_core_ = 0;
    return;
  }
  CAIThreatEntry* entry = actor->threat_list.GetPrimaryTarget();
  if (entry == nullptr) entry = actor->threat_list.GetPrimaryTargetAny();
  if (entry != nullptr) {
    const CCore* unit = entry->TargetCore();
    const CAIActor* other = unit != nullptr ? unit->GetAIActor() : nullptr;
    // An entry that is not a soldier leaves the remembered target alone: it neither replaces nor
    // clears it.
    if (other != nullptr && other->AsSoldier() != nullptr) target_core_ = unit->entity_id;
    return;
  }
  const CCore* remembered = TargetCore();
  const CAIActor* other = remembered != nullptr ? remembered->GetAIActor() : nullptr;
  if (other == nullptr || other->AsSoldier() == nullptr) return;
  // With no threat left he still remembers his last soldier, and forgets him only once that
  // soldier is inactive or incapacitated.
  if ((other->actor_flags & kActorActive) == 0 || other->IsIncapacitated()) target_core_ = 0;
}

// The target is kept as an entity id and looked up on each call, so no pointer is held between
// decisions. Zero means none, and callers must check for null.
CCore* CMemberSoldier::TargetCore() const {
  return target_core_ != 0 ? CSpawnManager::Get().FindCore(target_core_) : nullptr;
}

// Compares squared distances on the ground plane, so height does not count. The limit is
// inclusive: with radius 5, a point 3 and 4 units away gives 25 and still qualifies. On a tie the
// earlier point wins; -1 means none is in reach.
int32_t CMemberSoldier::FindNearestPathPoint(const CWaypointPath* path, float radius) const {
  const CAIActor* actor = GetActor();
  if (path == nullptr || actor == nullptr) return -1;
  const Vector3 at = actor->GetPosition();
  const float limit = radius * radius;
  int32_t best = -1;
  float best_squared = 0.0f;
  for (int32_t i = 0; i < path->WaypointCount(); ++i) {
    const Vector3& point = path->waypoints[static_cast<size_t>(i)].position;
    const float dx = point.x - at.x;
    const float dz = point.z - at.z;
    const float squared = dx * dx + dz * dz;
    if (squared > limit || (best >= 0 && !(squared < best_squared))) continue;
    best = i;
    best_squared = squared;
  }
  return best;
}

// Returns a pointer into the caller's list, good only while that list is unchanged. Distance
// includes height here, and there is no upper limit on it.
const Vector3* CMemberSoldier::FindNearestFreePoint(const CList<Vector3>* points, const Vector3& target) const {
  if (points == nullptr) return nullptr;
  const CAIActor* actor = GetActor();
  const Vector3 at = actor != nullptr ? actor->GetPosition() : GetPosition();
  const Vector3* best = nullptr;
  float best_distance = 0.0f;
  for (const Vector3& point : *points) {
    if (!IsPointCovered(point) || !IsDestinationFree(point) || !CanFireFrom(point, target)) continue;
    const float distance = vec3::Length(vec3::Sub(point, at));
    if (best != nullptr && !(distance < best_distance)) continue;
    best = &point;
    best_distance = distance;
  }
  return best;
}

const Vector3* CMemberSoldier::PickRandomFreePoint(const CList<Vector3>* points, const Vector3& target) const {
  if (points == nullptr) return nullptr;
  std::vector<const Vector3*> qualifying;
  for (const Vector3& point : *points) {
    // Only the firing test uses the point raised by half a unit; cover and occupancy are tested at
    // the point itself.
    const Vector3 raised{point.x, point.y + 0.5f, point.z};
    if (IsPointCovered(point) && IsDestinationFree(point) && CanFireFrom(raised, target)) qualifying.push_back(&point);
  }
  // The draw below needs at least one candidate, as there is no index to pick below zero.
  if (qualifying.empty()) return nullptr;
  const uint32_t index =
      CGameRandom::Get().Generator(CGameRandom::kScripts).NextBelow(static_cast<uint32_t>(qualifying.size()));
  return qualifying[index];
}

// Finds the nearest falling projectile of kinds 1 to 3 held by an enemy soldier, or null.
const CProjectile* CMemberSoldier::FindIncomingProjectile() const {
  CAIActor* own = Soldier();
  if (own == nullptr) return nullptr;
  const Vector3 at = own->GetPosition();
  const CProjectile* best = nullptr;
  // The starting value doubles as the range limit: the strict comparison below rejects anything at
  // 20 units or more.
  float best_distance = 20.0f;
  for (const CProjectile* projectile : CProjectileManager::Get().live) {
    if (projectile == nullptr || projectile->holder == nullptr) continue;
    CAIActor* owner_actor = projectile->holder->GetAIActor();
    CAIActor* thrower = owner_actor != nullptr ? owner_actor->AsSoldier() : nullptr;
    if (thrower == nullptr || projectile->kind < 1 || projectile->kind > 3) continue;
    if (!own->IsEnemyOf(thrower)) continue;
    // Projectiles still rising or flying level are passed over, so one that is lobbed counts only
    // after its peak.
    if (!(projectile->velocity.y < 0.0f) || (projectile->flags & (1u << 11)) != 0) continue;
    const float distance = vec3::Length(vec3::Sub(projectile->position, at));
    if (!(distance < best_distance)) continue;
    best = projectile;
    best_distance = distance;
  }
  return best;
}

// Copies into his own threat list the primary target of each group member, where he himself is
// hostile to it.
void CMemberSoldier::ShareGroupThreats() {
  const CGroupAI* group = GetGroupAI();
  CAIActor* own = GetActor();
  CCore* unit = GetUnit();
  if (group == nullptr || own == nullptr || unit == nullptr) return;
  for (const CCore* member : group->MemberUnits()) {
    CAIActor* soldier = member->GetAISoldier();
    CAIThreatEntry* primary = soldier != nullptr ? soldier->threat_list.GetPrimaryTarget() : nullptr;
    CCore* target = primary != nullptr ? primary->TargetCore() : nullptr;
    CAIActor* target_actor = target != nullptr ? target->GetAIActor() : nullptr;
    if (target_actor == nullptr || !own->IsHostileTo(target_actor)) continue;
    // Targets he already knows are skipped, which keeps his own entries as they are and prevents
    // duplicates when several members share a target.
    if (own->threat_list.FindEntryForActor(target_actor) != nullptr) continue;
    CAIThreatEntry entry;
    entry.Init(unit, target);
    entry.Refresh(0.0f);
    own->threat_list.InsertAndShare(entry);
  }
}
