#pragma once
// The goal tree of a group soldier. Each goal answers one question
// (Evaluate: above 0.0 it applies) and takes one course (Execute: it queues
// AI actions for the soldier and schedules his next decision). A composite
// goal passes both on to the first of its children, in creation order, that
// applies. The root is built from the soldier's order and has one branch per
// kind of situation, in priority order: react, self-preservation, flee,
// advance, search, idle.
//
// The tree lives in memory only: a soldier builds it again from his order
// whenever the order changes or he is loaded.
#include <cstdint>
#include <string>

#include "ai/actions/ai_action_handle.h"
#include "ai/actions/search_region.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/memory/allocator.h"
#include "script/npc/order_params.h"

class CAIActor;
class CCore;
class CMemberSoldier;
class CTrigger;

// The region a member's take-cover request searches in (a circle round the
// point it is used at, or the order's box).
using CCoverSearchArea = CAISearchRegion;

// A take-cover request as the member soldier builds it, by named fields.
struct MemberCoverRequest {
  CCoverSearchArea area;
  // Only the place is chosen: the action never moves the soldier.
  bool chooseOnly = false;
  // The point the search is made round; none: the soldier's position.
  bool hasNearPoint = false;
  Vector3 nearPoint{0.0f, 0.0f, 0.0f};
  // The soldier arrives standing at tall cover.
  bool arriveStanding = false;
  bool hasThreatPoint = false;
  Vector3 threatPoint{0.0f, 0.0f, 0.0f};
  // Which way from the threat the cover lies (the take-cover action's
  // direction modes: 1 away, 2 and 3 toward, 4 along the box, 6 scored from
  // the near point).
  uint32_t directionMode = 0;
  // The soldier must be able to fire at the threat from there.
  bool mustFireAt = false;
  // The place is hidden from every enemy.
  bool hiddenFromAll = false;
  // A fallback place counts as success.
  bool fallbackIsSuccess = false;
  float maxDistance = 0.0f;
  // The point tests the place must pass (CGroupMemberScript::CheckPoint's
  // bits: 0x01 covered, 0x02 free, 0x04 within guts, 0x80 in the area).
  uint32_t constraintMask = 0;
};

// Queues a take-cover action for the actor from the request; {-1, 0} when
// the action table had no room or the action refused.
CAIActionHandle QueueMemberTakeCover(CAIActor* actor, const MemberCoverRequest& request);

// Claims a destination for the unit: its live group's history gets the claim
// (the unit's earlier claims go) and its AI team reserves the point for it.
// Nothing for a null unit or a unit without a live group.
void RecordGoalDestination(CCore* unit, const Vector3& point);

// The unit vector from `from` toward `to` in the horizontal plane; the null
// vector when the two stand on one vertical.
Vector3 HorizontalDirection(const Vector3& from, const Vector3& to);
// The distance between the points across (x and z only).
float HorizontalDistance(const Vector3& a, const Vector3& b);

class CMemberGoal : public CMemObject {
 public:
  CMemberGoal() = default;
  CMemberGoal(const CMemberGoal&) = delete;
  CMemberGoal& operator=(const CMemberGoal&) = delete;
  // Deletes every child, head first.
  virtual ~CMemberGoal();

  // Stores the owner; a composite builds its children from the order here.
  virtual void Init(CMemberSoldier* owner, const COrderParams& order);
  // The composite rule: the first child, in list order, scoring strictly
  // above 0.0 is selected and its score answered (0.0 for none); the
  // children after it are not evaluated.
  virtual float Evaluate(uint8_t* conditions);
  // The selected child's Execute; nothing without one.
  virtual void Execute();
  // The goal's class name, for the log and the console.
  virtual const char* Name() const = 0;
  // Where the goal's last Execute sends the soldier, when it has a place.
  virtual bool GetDestination(Vector3& out) const {
    (void)out;
    return false;
  }
  // The action a goal keeps across decisions (the engage goals' and the
  // emplaced weapon's), saved with the member; null for a goal without one.
  virtual CAIActionHandle* KeptAction() { return nullptr; }

  // Builds a child of the class, initialises it and appends it.
  template <class Goal>
  Goal* AddChild(const COrderParams& order) {
    Goal* child = new Goal();
    child->Init(owner_, order);
    children_.PushBack(child);
    return child;
  }

  CMemberSoldier* Owner() const { return owner_; }
  CMemberGoal* Selected() const { return selected_; }
  const CList<CMemberGoal*>& Children() const { return children_; }
  // The selected leaf under this goal (this goal for a leaf); null when a
  // composite selected nothing.
  const CMemberGoal* SelectedLeaf() const;
  // One line per goal, indented by depth, the selected path marked "*".
  void Describe(std::string& out, int depth) const;

 protected:
  // Stops the soldier (his actions are cancelled unless one has begun),
  // walks him to the point with his facing there, and claims the point in
  // his live group.
  void StartMove(const Vector3& destination, const Vector3& facing);
  // The path request and its addition alone, with the request's two move
  // modes; false when nothing was queued.
  bool QueueWalk(const Vector3& destination, const Vector3& facing, int32_t locomotion, int32_t arrival_pose);
  // Schedules the soldier's next decision on the trigger after the delay.
  void ScheduleUpdate(const CTrigger& trigger, float delay);
  // The cover point a take-cover action would choose for the request; the
  // probing action is discarded at once. False when none was created.
  bool ProbeCover(const MemberCoverRequest& request, Vector3& out);
  // Cancels the soldier's actions (asking first, nothing spared, code 1).
  void StopSoldier();
  // Adds the queued action to the soldier on its own channel; false when
  // nothing was queued or no list took it.
  bool GiveAction(const CAIActionHandle& handle);
  // The path advances' shared step: the soldier stopped, then a walk to the
  // destination (facing there) when it is open to the viewer or the cover
  // edge nearest it lets him fire over or through it, else fire at his
  // target's last known place from there (the moving flag set once that
  // fire was given to him, and a decision 2.0 after it is clear). The
  // destination claimed in his live group; then a decision once he is not
  // busy (with `random_wait` after 8.0 to 12.0 s, or at once when flanked),
  // and when an enemy comes close. True when he fires.
  bool AdvanceOrFire(const Vector3& destination, const Vector3& facing, const Vector3& viewer, bool random_wait);
  // A decision after the seconds, on a timer that runs in cinematics too.
  void ScheduleDecisionTimer(float seconds);

  CList<CMemberGoal*> children_;
  CMemberSoldier* owner_ = nullptr;
  CMemberGoal* selected_ = nullptr;
};

// A leaf that sends the soldier to a place it found in its Evaluate,
// facing a direction there.
class CMemberGoalMove : public CMemberGoal {
 public:
  bool GetDestination(Vector3& out) const override {
    out = destination_;
    return true;
  }
  const Vector3& Facing() const { return facing_; }

 protected:
  Vector3 destination_{0.0f, 0.0f, 0.0f};
  Vector3 facing_{0.0f, 0.0f, 0.0f};
};

// A leaf that keeps one action across decisions: it queues a new one only
// once the last is gone from the action table.
class CMemberGoalKeepAction : public CMemberGoal {
 public:
  CAIActionHandle* KeptAction() override { return &action_; }
  const CAIActionHandle& Action() const { return action_; }
  // The kept action still resolves in the action table.
  bool ActionExists() const;

 protected:
  CAIActionHandle action_ = CAIActionHandle::None();
};

// The root of a soldier's tree.
class CMemberGoalRoot final : public CMemberGoal {
 public:
  void Init(CMemberSoldier* owner, const COrderParams& order) override;
  const char* Name() const override { return "CMemberGoalRoot"; }
};
