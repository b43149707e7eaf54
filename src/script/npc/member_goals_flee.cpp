/*
 * Moves a soldier out of the aim of a hostile vehicle's turret. Evaluation picks the place and
 * stores it with a facing, and execution merely starts the move there, so it depends on an earlier
 * evaluation that returned 1.0. An order with another flee mode leaves the branch without
 * children.
 */
#include "script/npc/member_goals_flee.h"

#include "ai/ai_actor.h"
#include "script/logical_expressions.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"

void CMemberGoalFlee::Init(CMemberSoldier* owner, const COrderParams& order) {
  CMemberGoal::Init(owner, order);
  if (order.flee == kFleeFromVehicleAim) AddChild<CMemberGoalFleeVehicleAim>(order);
}

namespace {

// Covered, free, within guts and out of every hostile turret's aim.
constexpr uint32_t kFleePointMask = 0x47;
// The probe's constraint mask: covered, free, within guts, a line of fire
// at the target, out of the turrets' aim, in the area.
constexpr uint32_t kFleeProbeMask = 0xE7;

}  // namespace

float CMemberGoalFleeVehicleAim::Evaluate(uint8_t*) {
  CAIActor* soldier = owner_->Soldier();
  if (soldier == nullptr || owner_->IsSafeFromVehicleAim(soldier->GetNavPosition())) return 0.0f;
  const Vector3 at = soldier->GetPosition();
  COrderParams order;
  owner_->GetOrder(order);
  const CWaypointPath* path = CScriptManager::Get().FindPath(order.path);
  // An order that has a path is bound to it: when none of its points passes, the goal does not
  // apply, and no cover search is tried instead.
  if (path == nullptr) {
    MemberCoverRequest request;
    request.area = owner_->GetCoverSearchArea(false, true);
    request.chooseOnly = true;
    request.hasNearPoint = true;
    request.nearPoint = owner_->GetAnchorPosition(false);
    request.directionMode = 2;
    request.hiddenFromAll = true;
    request.maxDistance = 6.0f;
    // 0xE7 is the path mask 0x47 plus 0xA0, the two bits for a line of fire and for lying in the
    // area, so the search asks more of a place than the path does.
    request.constraintMask = kFleeProbeMask;
    Vector3 cover;
    if (!ProbeCover(request, cover)) return 0.0f;
    destination_ = cover;
  } else {
    const int32_t index = owner_->FindFirstUsablePathPoint(*path, kFleePointMask);
    if (index < 0) return 0.0f;
    destination_ = path->waypoints[static_cast<size_t>(index)].position;
  }
  facing_ = HorizontalDirection(destination_, at);
  return 1.0f;
}

void CMemberGoalFleeVehicleAim::Execute() {
  StartMove(destination_, facing_);
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 0.0f);
  ScheduleUpdate(owner_->EnemyCloseTrigger(), 0.0f);
}
