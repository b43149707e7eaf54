// The soldier's walk as its actions start and stop it, and the queries of
// its vehicle and weapon that the team actions ask.
#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/action_records.h"
#include "ai/actions/ai_action_request.h"
#include "ai/ai_ground_query.h"
#include "ai/ai_soldier.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "characters/civilian.h"
#include "characters/soldier.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

// A walk shorter than this, in all, is only a turn.
constexpr float kLeastWalk = 0.05f;
// The movement state of a character on a stationary weapon.
constexpr int32_t kOnStationaryWeaponState = 26;

}  // namespace

bool AIRegionIsStairs(const CNavRegion* region) {
  if (region == nullptr) return false;
  // A stair portal is marked on the floor's side: the region beyond it is
  // the staircase.
  for (int i = 0; i < region->GetCellCount(); ++i) {
    const CNavCell* cell = region->GetCell(i);
    const CNavRegion* beyond = cell != nullptr ? cell->Neighbour() : nullptr;
    if (beyond == nullptr || cell->TwinIndex() >= beyond->GetCellCount()) continue;
    const CNavCell* twin = beyond->GetCell(cell->TwinIndex());
    if (twin != nullptr && twin->IsStairPortal()) return true;
  }
  return false;
}

bool AIGroundIsStairs(const CAISoldier* soldier) {
  return soldier != nullptr && AIRegionIsStairs(soldier->nav_region);
}

bool CAISoldier::StartMove(const AIPointList& points, int32_t locomotion, int32_t new_movement_state,
                           const Vector3& facing, uint8_t flag) {
  (void)flag;
  facing_target = facing;
  previous_movement_state = movement_state;
  movement_state = new_movement_state;
  float total = 0.0f;
  Vector3 at = GetPosition();
  for (const AIPoint& point : points) {
    const Vector3 next{point.x, point.y, point.z};
    total += AIDistance(at, next);
    at = next;
  }
  // Of the movement states a move asks for, the character takes at the end
  // of its walk (or at once when it already stands there) the state on a
  // stationary weapon, the gunner's pose of its own; every other state
  // leaves the pose the walk makes.
  const int32_t end_pose = new_movement_state == kOnStationaryWeaponState ? new_movement_state : -1;
  if (total < kLeastWalk || GetUnit() == nullptr) {
    if (end_pose != -1) RefreshMoveState(end_pose, false);
    TurnToDirection(facing);
    return false;
  }
  // The character walks the points with its locomotion (a civilian in its
  // gait: walk, run, run covering or sorrowful walk).
  if (GetUnit()->IsType(kTypeCCivilian)) {
    Vector3 path[CCivilian::kMaxPathPoints];
    int32_t count = 0;
    for (const AIPoint& point : points) {
      if (count == CCivilian::kMaxPathPoints) break;
      path[count++] = Vector3{point.x, point.y, point.z};
    }
    const int32_t gait = locomotion >= 0 && locomotion < kCivilianGaitCount ? locomotion : 0;
    walking_path = static_cast<CCivilian*>(GetUnit())->SetPath(path, count, gait, -1, facing);
    return walking_path;
  }
  if (!GetUnit()->IsType(kTypeCSoldier)) {
    walking_path = true;
    return true;
  }
  SoldierPathPoint path[CHuman::kMaxReadPathRecords];
  int32_t count = 0;
  for (const AIPoint& point : points) {
    if (count == CHuman::kMaxReadPathRecords) break;
    path[count++] = SoldierPathPoint{point.x, point.y, point.z};
  }
  const int32_t kind = locomotion >= 0 && locomotion < CSoldier::kMovementKinds ? locomotion : 0;
  walking_path = static_cast<CSoldier*>(GetUnit())->SetPath(path, count, kind, end_pose, facing, false);
  return walking_path;
}

bool CAISoldier::IsWalkingPath() const {
  // A soldier character has finished when its locomotion has let go of
  // the path.
  const CGameObject* unit = GetUnit();
  if (walking_path && unit != nullptr && unit->IsType(kTypeCSoldier)) {
    return static_cast<const CSoldier*>(unit)->IsMoving();
  }
  if (walking_path && unit != nullptr && unit->IsType(kTypeCCivilian)) {
    return static_cast<const CCivilian*>(unit)->IsMoving();
  }
  return walking_path;
}

void CAISoldier::RefreshMoveState(int32_t kind) {
  previous_movement_state = movement_state;
  // Move kind 1 stands still where the soldier is; 3 keeps its crouch.
  movement_state = kind == 1 ? 0 : movement_state;
  walking_path = false;
}

void CAISoldier::TurnToDirection(const Vector3& direction) {
  if (direction.x == 0.0f && direction.z == 0.0f) return;
  body_yaw = std::atan2(direction.x, direction.z);
}

bool CAISoldier::IsAboardVehicle() const {
  return linked_object != nullptr && linked_object->GetAIActor() != nullptr &&
         linked_object->GetAIActor()->AsVehicle() != nullptr;
}

bool CAISoldier::IsCarrying() const {
  return linked_object != nullptr && linked_object->GetAIActor() != nullptr &&
         linked_object->GetAIActor()->AsSoldier() != nullptr;
}

bool CAISoldier::IsOnMountedWeapon() const {
  const CWeapon* weapon = GetCurrentWeapon();
  return IsAboardVehicle() && weapon != nullptr && weapon->IsMounted();
}

bool CAISoldier::HasMachineGun() const {
  const CWeapon* weapon = GetCurrentWeapon();
  return weapon != nullptr && weapon->record != nullptr && weapon->record->lightMgFlag != 0;
}

int32_t CAISoldier::ChooseLocomotionMode(const CAITarget& target) const {
  constexpr float kRunBeyond = 2.5f;
  const Vector3 at = GetPosition();
  const float dx = target.point.x - at.x;
  const float dy = target.point.y - at.y;
  const float dz = target.point.z - at.z;
  const float xx = dx * dx;
  const float yy = dy * dy;
  const float zz = dz * dz;
  return xx + yy + zz > kRunBeyond * kRunBeyond ? 1 : 0;
}
