/*
 * Supplies what the goals of a soldier's tree have in common: ownership of the children, the
 * choice of a course, and the steps that turn that choice into queued actions. A decision goes
 * down the tree twice. Evaluate picks a child at a composite and keeps it in selected_, then
 * Execute follows those pointers, so Evaluate has to run first. A leaf works through owner_: it
 * stops the soldier, queues an action, gives it to him, claims the destination and schedules the
 * triggers that bring the next decision.
 */
#include "script/npc/member_goal.h"

#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/actions/take_cover_request.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/math/vector_ops.h"
#include "script/npc/group_manager.h"
#include "script/npc/member_goals_advance.h"
#include "script/npc/member_goals_flee.h"
#include "script/npc/member_goals_idle.h"
#include "script/npc/member_goals_react.h"
#include "script/npc/member_goals_search.h"
#include "script/npc/member_goals_self_preservation.h"
#include "script/npc/member_soldier.h"
#include "script/timer_trigger.h"
#include "script/trigger.h"
#include "world/core.h"

Vector3 HorizontalDirection(const Vector3& from, const Vector3& to) {
  // Height is dropped before normalising, so the result has length 1 across the ground even on a
  // slope: from (0, 0, 0) to (3, 9, 4) gives (0.6, 0, 0.8).
  Vector3 direction{to.x - from.x, 0.0f, to.z - from.z};
  Vec3NormalizeInPlace(&direction);
  return direction;
}

float HorizontalDistance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

CAIActionHandle QueueMemberTakeCover(CAIActor* actor, const MemberCoverRequest& r) {
  if (actor == nullptr) return CAIActionHandle::None();
  // The two points go in as pointers, null unless their flag is set, so a nearPoint or threatPoint
  // filled in without its flag has no effect.
  CAISoldierTakeCoverActionRequest request(
      actor, r.area, r.chooseOnly ? 1 : 0, r.hasNearPoint ? &r.nearPoint : nullptr, nullptr,
      CAISoldierTakeCoverActionRequest::kAnyCover, 0, r.arriveStanding ? 1 : 0, r.fallbackIsSuccess ? 1 : 0, nullptr,
      nullptr, 0, r.mustFireAt ? 1 : 0, r.hasThreatPoint ? &r.threatPoint : nullptr, r.directionMode,
      r.hiddenFromAll ? 1 : 0, r.maxDistance, r.constraintMask);
  return CAISoldierTakeCoverAction::Queue(request);
}

void RecordGoalDestination(CCore* unit, const Vector3& point) {
  if (unit == nullptr) return;
  CGroupAI* group = unit->GetSpawnState() == kCoreInWorld ? unit->group_ai : nullptr;
  if (group == nullptr) return;
  group->RecordGoalDestination(unit, point);
  CAIActor* actor = unit->GetAISoldier();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  // The group files its claim under the unit, the squad under the soldier's unique_id. A unit with
  // no AI soldier or no team keeps the group's claim alone.
  if (team != nullptr) CAITeam::ReservePosition(team->GetSquad(), soldier->unique_id, point);
}

// --- The base and the composite rule ---

CMemberGoal::~CMemberGoal() {
  while (!children_.IsEmpty()) {
    CMemberGoal* child = children_.Head()->value;
    // Unlinked before it is deleted, so the list holds no dead pointer while the child's
    // destructor takes down its own subtree.
    children_.Remove(child);
    delete child;
  }
}

void CMemberGoal::Init(CMemberSoldier* owner, const COrderParams& order) {
  (void)order;
  owner_ = owner;
}

float CMemberGoal::Evaluate(uint8_t* conditions) {
  // Cleared first, so that when no child applies Execute does nothing instead of repeating the
  // last decision's course.
  selected_ = nullptr;
  float result = 0.0f;
  for (CMemberGoal* child : children_) {
    // The first score above zero wins, not the highest: 0.0, 0.4, 1.0 selects the second child.
    // The third is not evaluated, so its probes and random draws do not happen either.
    if (selected_ != nullptr) break;
    const float score = child->Evaluate(conditions);
    if (score > result) {
      selected_ = child;
      result = score;
    }
  }
  return result;
}

void CMemberGoal::Execute() {
  if (selected_ != nullptr) selected_->Execute();
}

const CMemberGoal* CMemberGoal::SelectedLeaf() const {
  const CMemberGoal* goal = this;
  // An empty child list is what marks a leaf, so a composite whose order gave it no children
  // answers itself and not null.
  while (!goal->children_.IsEmpty()) {
    if (goal->selected_ == nullptr) return nullptr;
    goal = goal->selected_;
  }
  return goal;
}

void CMemberGoal::Describe(std::string& out, int depth) const {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += Name();
  out += '\n';
  for (const CMemberGoal* child : children_) {
    // The child appends its whole subtree, so the start of its line is remembered. The character
    // there is an indent space, since a child's depth is at least 1, and the star overwrites no
    // part of the name.
    const size_t start = out.size();
    child->Describe(out, depth + 1);
    if (child == selected_) out[start] = '*';
  }
}

// --- The shared steps ---

void CMemberGoal::StopSoldier() {
  if (CAIActor* actor = owner_->GetActor()) actor->CancelActions(true, nullptr, false, 0, 1);
}

bool CMemberGoal::QueueWalk(const Vector3& destination, const Vector3& facing, int32_t locomotion,
                            int32_t arrival_pose) {
  CAIActor* actor = owner_->GetActor();
  if (actor == nullptr) return false;
  CAISoldierPathActionRequest request(actor, destination, facing, locomotion, arrival_pose, 0, nullptr, nullptr, 0, 0,
                                      0, 0, 0, 0, nullptr, 0.0f);
  return GiveAction(CAISoldierPathAction::Queue(request));
}

void CMemberGoal::StartMove(const Vector3& destination, const Vector3& facing) {
  // Stopping comes before the walk is queued; done afterwards, the cancel would be aimed at the
  // new walk too.
  StopSoldier();
  QueueWalk(destination, facing, 1, 2);
  if (owner_->GetGroupAI() != nullptr) RecordGoalDestination(owner_->GetUnit(), destination);
}

void CMemberGoal::ScheduleUpdate(const CTrigger& trigger, float delay) {
  owner_->ScheduleCallback(CMemberSoldier::kUpdateGoalCallback, trigger, delay);
}

void CMemberGoal::ScheduleDecisionTimer(float seconds) {
  // The wait lies in the timer itself and the callback's delay stays 0.0, otherwise the seconds
  // would count twice.
  ScheduleUpdate(CTimerTrigger::Create(seconds, false, true, false), 0.0f);
}

bool CMemberGoal::GiveAction(const CAIActionHandle& handle) {
  CAIActor* actor = owner_->GetActor();
  // The none handle of a refused queue is turned away here, so callers can pass on a Queue result
  // unchecked.
  if (actor == nullptr || handle.IsNone()) return false;
  return actor->AddAction(handle, kChannelKindCode, nullptr, false) != kNoActionList;
}

bool CMemberGoalKeepAction::ActionExists() const { return CAIActionManager::Get().Find(action_) != nullptr; }

bool CMemberGoal::ProbeCover(const MemberCoverRequest& request, Vector3& out) {
  const CAIActionHandle handle = QueueMemberTakeCover(owner_->Soldier(), request);
  CAIActionManager& table = CAIActionManager::Get();
  const auto* action = static_cast<const CAISoldierTakeCoverAction*>(table.Find(handle));
  if (action == nullptr) return false;
  // Copied out before the discard, after which the action must not be read.
  out = action->cover_point;
  // The probe is never given to the soldier: its slot is free again at once,
  // so many decisions in one frame cannot fill the table.
  table.Discard(handle);
  return true;
}

// --- The root ---

void CMemberGoalRoot::Init(CMemberSoldier* owner, const COrderParams& order) {
  // The base has to run first: AddChild passes owner_ on to the children, and until then it is
  // null.
  CMemberGoal::Init(owner, order);
  AddChild<CMemberGoalReact>(order);
  AddChild<CMemberGoalSelfPreservation>(order);
  AddChild<CMemberGoalFlee>(order);
  AddChild<CMemberGoalAdvance>(order);
  AddChild<CMemberGoalSearch>(order);
  AddChild<CMemberGoalIdle>(order);
}

