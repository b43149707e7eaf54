#pragma once
// The search branch of a group soldier's goal tree, after advance: under an
// order whose search mode is "AimAtLast" it keeps the soldier's weapon on
// the enemy. A soldier without a target turns toward the enemy a nearby
// comrade fights, once that enemy knows of him; a soldier with a target
// (his own or his live group's) goes where he can fire at it and holds
// cover there. Under any other search mode the branch has no children and
// never applies.
#include <cstdint>

#include "core/math/math_types.h"
#include "script/npc/member_goal.h"

// Comrades count up to this distance between navigation positions, the
// distance itself included.
inline constexpr float kSquadThreatReach = 50.0f;

class CMemberGoalSearch final : public CMemberGoal {
 public:
  // Face-squad-threat, then aim-at-target, only for "AimAtLast".
  void Init(CMemberSoldier* owner, const COrderParams& order) override;
  const char* Name() const override { return "CMemberGoalSearch"; }
};

// A soldier with no target of his own, near a comrade of his faction colour
// whose target knows of him, turns on the spot toward that enemy.
class CMemberGoalFaceSquadThreat final : public CMemberGoal {
 public:
  float Evaluate(uint8_t* conditions) override;
  // The turn (a walk to where he stands, facing the enemy), then a decision
  // half a second after he stops being busy.
  void Execute() override;
  const char* Name() const override { return "CMemberGoalFaceSquadThreat"; }
  const Vector3& Facing() const { return facing_; }

 private:
  Vector3 facing_{0.0f, 0.0f, 0.0f};
};

// A soldier with ammunition and a target fires from where he stands when he
// can; otherwise he goes to the first point of his order's path from which
// he can, or, without a path, to the cover a probe finds round his anchor
// from which the target's eye is in his line of fire.
class CMemberGoalAimAtTarget final : public CMemberGoalMove {
 public:
  float Evaluate(uint8_t* conditions) override;
  // Every earlier callback of the soldier is cancelled; then either the
  // use-cover action where he stands and a decision after 5 s, or the walk
  // to the destination, a decision a second after he stops being busy, and
  // the destination claimed in his live group.
  void Execute() override;
  const char* Name() const override { return "CMemberGoalAimAtTarget"; }
  bool CanFireHere() const { return can_fire_here_; }
  bool GetDestination(Vector3& out) const override {
    out = destination_;
    return !can_fire_here_;
  }

 private:
  bool can_fire_here_ = false;
};
