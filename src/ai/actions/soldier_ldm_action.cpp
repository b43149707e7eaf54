/*
 * Moves a soldier to a destination in bounds between points near walls. Start plans the route
 * once, filters it into parallel lists of points and facings, and appends the destination. Update
 * then steps through phases: one tests arrival and threat and queues a walk, one waits for the
 * child action, and one keeps him in cover until the threat drops. The shared index moves on only
 * in the next-bound phase, so a bound broken off is taken up again at the same point.
 */
#include "ai/actions/soldier_ldm_action.h"

#include "ai/actions/action_geometry.h"
#include "ai/actions/action_records.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/soldier_peek_action.h"
#include "ai/actions/soldier_use_cover_action.h"
#include "ai/actions/wall_element_search.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_path.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "script/npc/group_member_script.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {
// The nearest-point class of a usable edge point.
constexpr int kLdmUsableEdgePoint = 1;

uint32_t LdmUnitId(const CAIAction* action) {
  return action->owner_unit != nullptr ? CSerializable::GetId(action->owner_unit) : 0u;
}

// An index past the end gives the origin, which a caller cannot tell from a real point there.
Vector3 PointAt(const AIPointList& list, int32_t index) {
  int32_t k = 0;
  for (const AIPoint& point : list) {
    if (k++ == index) return Vector3{point.x, point.y, point.z};
  }
  return Vector3{0.0f, 0.0f, 0.0f};
}

// One leg of the route, its points after the start appended.
bool AppendLeg(const CAISoldier* soldier, const Vector3& from, const Vector3& to, CList<Vector3>& route) {
  const Vector4 start = vec3::Point(from);
  const Vector4 end = vec3::Point(to);
  CNavPath path;
  const uint32_t goal = 0;
  const uint32_t result = CNavWorld::FindPath(&CNavSearchParams::Get(), &start, &path, soldier->core, true, false,
                                              nullptr, nullptr, 0.0f, 0, true, &goal, nullptr, &end);
  bool first = true;
  if (result != 0) {
    for (const CNavPathPoint& point : path.points) {
      if (!first) route.PushBack(point.position);
      first = false;
    }
  }
  CNavPath::Release(&path);
  return result != 0;
}
}  // namespace

CAISoldierLDMAction::~CAISoldierLDMAction() {
  bound_points.Clear();
  bound_facings.Clear();
}

CAISoldier* CAISoldierLDMAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  actor = actor != nullptr ? actor->AsSoldier() : nullptr;
  return static_cast<CAISoldier*>(actor);
}

bool CAISoldierLDMAction::PlanRoute(CAISoldier* soldier, CList<Vector3>& route) const {
  const CAISoldierLDMActionRequest& request = GetRequest();
  if (!request.through_points) return AppendLeg(soldier, soldier->GetPosition(), request.destination, route);
  Vector3 from = soldier->GetBodyPosition();
  for (const AIPoint& point : request.points) {
    const Vector3 to{point.x, point.y, point.z};
    // Legs are chained, and the first that fails ends the route. What was found before it still
    // counts: if the second of three legs fails, the points of the first are kept.
    if (!AppendLeg(soldier, from, to, route)) break;
    from = to;
  }
  return !route.IsEmpty();
}

void CAISoldierLDMAction::PickBoundPoints(const CList<Vector3>& route) {
  bound_points.Clear();
  bound_facings.Clear();
  // Set after a pick, so the route point right after a chosen one is passed over untested and two
  // neighbours are never both taken.
  bool skip = false;
  for (const Vector3& point : route) {
    if (skip) {
      skip = false;
      continue;
    }
    const CNavCell* wall = AINearestWallElement(point, AIWallElementKind::kFlaggedWalls);
    if (wall == nullptr) continue;
    AICornerEdge nearest;
    int code = 0;
    // The second search must land on the same wall as the first, and on a usable edge point, else
    // the route point is dropped.
    if (!AINearestWallAt(point, nearest, code) || nearest.cell != wall || code != kLdmUsableEdgePoint) continue;
    // The side: the point lies on the wall's inner side.
    const Vector3 along = vec3::Sub(wall->B(), wall->A());
    const Vector3 off = vec3::Sub(point, wall->A());
    // The sign of the horizontal cross product tells the side. With A (0, 0, 0) and B (2, 0, 0), a
    // point at (1, 0, 1) gives 2 * 1 - 0 * 1 = 2 and keeps the wall's direction; (1, 0, -1) gives
    // -2 and turns it round. A point on the line gives 0 and keeps it too.
    const bool side = along.x * off.z - along.z * off.x >= 0.0f;
    Vector3 facing = SegmentDirection(wall);
    if (!side) facing = vec3::Scale(facing, -1.0f);
    bound_points.PushBack(AIPoint{point.x, point.y, point.z});
    bound_facings.PushBack(AIPoint{facing.x, facing.y, facing.z});
    skip = true;
  }
}

bool CAISoldierLDMAction::Start() {
  const bool first = IsFirstStart();
  CAIAction::Start();
  if (!first) return true;
  CAISoldier* soldier = Soldier();
  const uint32_t unit = LdmUnitId(this);
  CList<Vector3> route;
  // The result can be ignored: a failed plan, like a missing soldier, leaves the route empty, and
  // then no bound point is picked.
  if (soldier != nullptr) PlanRoute(soldier, route);
  PickBoundPoints(route);
  route.Clear();
  // Tested before the destination is appended, since afterwards the list would never be empty.
  if (bound_points.IsEmpty()) {
    LOG_DEBUG("ai", "ldm: unit %u finds no wall to bound along, finished with 1", unit);
    Finish(kFinishInterrupted);
    return true;
  }
  const Vector3& destination = GetRequest().destination;
  bound_points.PushBack(AIPoint{destination.x, destination.y, destination.z});
  bound_facings.PushBack(AIPoint{1.0f, 0.0f, 0.0f});
  index = 0;
  phase = kNextBound;
  LOG_DEBUG("ai", "ldm: unit %u bounds over %d points to (%.2f, %.2f, %.2f)", unit, bound_points.Count(),
            destination.x, destination.y, destination.z);
  return true;
}

bool CAISoldierLDMAction::ThreatPasses(CAISoldier* soldier, const Vector3& to) {
  const CAISoldierLDMActionRequest& request = GetRequest();
  // A negative range switches the threat test off. Otherwise the measure must exceed the range:
  // with a range of 5, a threat of exactly 5 does not pass.
  if (request.range < 0.0f) return false;
  return soldier->MeasureThreatAlongMove(soldier->GetPosition(), to) > request.range;
}

void CAISoldierLDMAction::MeetThreat(uint32_t unit, const char* where) {
  if (!GetRequest().engage) {
    LOG_DEBUG("ai", "ldm: unit %u gives up %s bound %d (threat past the range)", unit, where, index);
    Finish(kFinishInterrupted);
    return;
  }
  LOG_DEBUG("ai", "ldm: unit %u engages %s bound %d", unit, where, index);
  phase = kEngaging;
  // The engaging phase queues cover only when the table does not find its child, so the handle of
  // the bound must not stay here.
  child.id = 0;
}

void CAISoldierLDMAction::QueueBound(CAISoldier* soldier) {
  const Vector3 point = PointAt(bound_points, index);
  const Vector3 facing = PointAt(bound_facings, index);
  CAISoldierPathActionRequest path(soldier, point, facing, kBoundLocomotion, kBoundPathValue, 0, nullptr, nullptr, 0,
                                   0, 0, 0, 0, 0, nullptr, 0.0f);
  child = CAISoldierPathAction::Queue(path);
  if (CAIActionManager::Get().Find(child) == nullptr) {
    LOG_DEBUG("ai", "ldm: unit %u cannot queue its bound, finished with 1", LdmUnitId(this));
    Finish(kFinishInterrupted);
    return;
  }
  const int list = soldier->AddAction(child, kChannelKindCode, nullptr, false);
  const bool last = index + 1 >= bound_points.Count();
  // The peek goes on the same list as the walk and replaces it as the child, so the bounding phase
  // waits for the peek; if it cannot be queued, the walk stays the child. With three points,
  // indexes 0 and 1 get a peek and index 2 none.
  if (!last) {
    CAISoldierPeekActionRequest peek(soldier, point);
    const CAIActionHandle handle = CAISoldierPeekAction::Queue(peek);
    if (CAIActionManager::Get().Find(handle) != nullptr) {
      child = handle;
      soldier->AddAction(handle, list, nullptr, false);
    }
  }
  LOG_DEBUG("ai", "ldm: unit %u bound %d to (%.2f, %.2f, %.2f)%s", LdmUnitId(this), index, point.x, point.y, point.z,
            last ? ", the last" : " with a peek");
  phase = kBounding;
}

bool CAISoldierLDMAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return true;
  const CAISoldierLDMActionRequest& request = GetRequest();
  CAIActionManager& table = CAIActionManager::Get();
  const uint32_t unit = LdmUnitId(this);
  if (phase == kNextBound) {
    // At most one point is passed per update. A soldier exactly 6.0 away counts as there; if a
    // bound ends with him 8.0 away, the index stays and the same point is tried again.
    if (AIDistance(soldier->GetPosition(), PointAt(bound_points, index)) <= kBoundReach) ++index;
    if (index >= bound_points.Count()) {
      LOG_DEBUG("ai", "ldm: unit %u is at its destination", unit);
      Finish(kFinishNormal);
      return true;
    }
    const Vector3 point = PointAt(bound_points, index);
    if (ThreatPasses(soldier, point)) {
      MeetThreat(unit, "before");
      return true;
    }
    CGroupMemberScript* member = soldier->core != nullptr ? soldier->core->GetGroupMemberScript() : nullptr;
    // Nothing is changed while the point is taken, so the soldier waits and the whole phase runs
    // again on the next update.
    if (member != nullptr && !member->IsDestinationFree(point)) return true;
    QueueBound(soldier);
    return true;
  }
  if (phase == kBounding) {
    const CAIAction* running = table.Find(child);
    if (running == nullptr || running->IsFinished()) {
      phase = kNextBound;
      return true;
    }
    if (request.range >= 0.0f && soldier->threat_list.GetPrimaryTarget() != nullptr &&
        ThreatPasses(soldier, PointAt(bound_points, index))) {
      MeetThreat(unit, "on");
    }
    return true;
  }
  // Engaging: cover against the primary target while the threat passes the
  // range.
  if (ThreatPasses(soldier, PointAt(bound_points, index))) {
    // While the threat lasts, cover is queued again whenever the earlier action has left the
    // table. Without a primary target, the soldier's own position is passed instead.
    if (table.Find(child) == nullptr) {
      const CAIThreatEntry* target = soldier->threat_list.GetPrimaryTarget();
      const Vector3 at = target != nullptr ? target->position : soldier->GetPosition();
      CAISoldierUseCoverActionRequest cover(soldier, &at, 0, 1, 0, 0, 0, 0, 0, -1);
      child = CAISoldierUseCoverAction::Queue(cover);
      if (table.Find(child) != nullptr) soldier->AddAction(child, kChannelKindCode, nullptr, false);
    }
    return true;
  }
  LOG_DEBUG("ai", "ldm: unit %u bounds on from %d (threat back within the range)", unit, index);
  phase = kNextBound;
  if (CAIAction* running = table.Find(child)) running->Finish(kFinishNormal);
  return true;
}

void CAISoldierLDMAction::OnFinish(int interrupted) {
  (void)interrupted;
  CAIAction* running = CAIActionManager::Get().Find(child);
  if (running != nullptr && !running->IsFinished()) running->Finish(kFinishNormal);
}

bool CAISoldierLDMAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!SerializePointList(bound_points, stream, pass)) return false;
  if (!SerializePointList(bound_facings, stream, pass)) return false;
  if (pass == 4) {
    child.Serialize(stream, 4);
    stream.WriteBits(phase, 32);
    stream.WriteBits(static_cast<uint32_t>(index), 32);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 4 * 32) return false;
    child.Serialize(stream, 5);
    const uint32_t read_phase = stream.ReadBits(32);
    const int32_t read_index = static_cast<int32_t>(stream.ReadBits(32));
    // The index is checked against the point list read above, so the lists must come first in the
    // stream. The count itself is allowed, because Update leaves the index there on reaching the
    // destination. A refusal leaves phase and index unchanged.
    if (read_phase > kBounding || read_index < 0 || read_index > bound_points.Count()) return false;
    phase = read_phase;
    index = read_index;
  }
  return true;
}
