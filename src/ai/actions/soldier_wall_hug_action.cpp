/*
 * Sends a soldier along a wall by settling the wall, the side and the movement kind in turn, then
 * queueing a path action as its child for the walk itself. The order matters, since the side test
 * needs the wall and a movement kind taken from the wall needs both. When a step fails, the action
 * finishes at once and queues no walk.
 */
#include "ai/actions/soldier_wall_hug_action.h"

#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/wall_element_search.h"
#include "ai/ai_soldier.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "world/game_object.h"

CAISoldier* CAISoldierWallHugAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  // The type is settled here, before the static_cast below; a missing or non-soldier owner gives
  // null, which callers must test for.
  actor = actor != nullptr ? actor->AsSoldier() : nullptr;
  return static_cast<CAISoldier*>(actor);
}

int32_t CAISoldierWallHugAction::ComputeWallMoveKind(const Vector3& facing, const CNavCell* wall, bool side) {
  if (wall == nullptr) return 0;
  Vector3 direction = SegmentDirection(wall);
  // The segment direction runs towards the wall's end, so going back negates it: (1, 0, 0) becomes
  // (-1, 0, 0).
  if (!side) direction = vec3::Scale(direction, -1.0f);
  return CAISoldier::ClassifyMoveDirection(facing, direction, false);
}

bool CAISoldierWallHugAction::Start() {
  const bool first = IsFirstStart();
  CAIAction::Start();
  // A later start runs only the base part; going on would queue a second walk.
  if (!first) return true;
  const uint32_t unit = owner_unit != nullptr ? CSerializable::GetId(owner_unit) : 0u;
  CAISoldier* soldier = Soldier();
  const CAISoldierWallHugActionRequest& request = GetRequest();
  wall = request.element_a != nullptr ? request.element_a : (soldier != nullptr ? soldier->nav_cell : nullptr);
  if (soldier == nullptr || wall == nullptr) {
    LOG_DEBUG("ai", "wall hug: unit %u has no wall to follow, finished with 1", unit);
    Finish(kFinishInterrupted);
    return true;
  }
  // A side given by the request wins and skips the wall test, so that test cannot end the action
  // here.
  if ((request.options & CAISoldierWallHugActionRequest::kByteGiven) != 0) {
    side = request.byte != 0;
  } else if (!CNavWorld::TestWallSide(CNavWorld::Get(), wall, soldier->GetBodyPosition(), request.destination,
                                      request.element_b, kSideLimit, true, true, side)) {
    LOG_DEBUG("ai", "wall hug: unit %u finds no way along wall %u, finished", unit, wall->Id());
    Finish(kFinishNormal);
    return true;
  }
  move_kind = request.locomotion;
  if ((request.options & CAISoldierWallHugActionRequest::kOption4) != 0)
    move_kind = ComputeWallMoveKind(request.facing, wall, side);
  const uint32_t team_obstacles = (request.options & CAISoldierWallHugActionRequest::kOption1) != 0 ? 1u : 0u;
  CAISoldierPathActionRequest path(soldier, request.destination, request.facing, move_kind, request.arrival_pose, 0,
                                   &request.wait_for, nullptr, team_obstacles, 0, 0, 0, 0, 1, nullptr, 0.0f);
  const CAIActionHandle handle = CAISoldierPathAction::Queue(path);
  // The handle is looked up before it is made a child, so a walk that was not queued ends the
  // action instead of leaving it without one.
  if (CAIActionManager::Get().Find(handle) == nullptr) {
    LOG_DEBUG("ai", "wall hug: unit %u cannot queue its walk, finished with 1", unit);
    Finish(kFinishInterrupted);
    return true;
  }
  AIAddChildInFront(soldier, this, handle);
  LOG_DEBUG("ai", "wall hug: unit %u goes along wall %u (%s side, kind %d) to (%.2f, %.2f, %.2f)", unit, wall->Id(),
            side ? "end" : "start", move_kind, request.destination.x, request.destination.y, request.destination.z);
  return true;
}

void CAISoldierWallHugAction::OnFinish(int interrupted) {
  const CAISoldier* soldier = Soldier();
  // Both can be null, because Start finishes the action when either is missing.
  if (soldier == nullptr || wall == nullptr) return;
  const Vector3 at = soldier->GetBodyPosition();
  const Vector4 point = vec3::Point(at);
  LOG_DEBUG("ai", "wall hug: unit %u ends at (%.2f, %.2f, %.2f), %.2f from wall %u (result %d)",
            CSerializable::GetId(owner_unit), at.x, at.y, at.z, CNavCell::DistanceToPoint(&point, wall, nullptr),
            wall->Id(), interrupted);
}
