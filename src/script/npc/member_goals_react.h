#pragma once
// The react branch of a group soldier's goal tree, always built and first
// in priority: soldiers standing on each other step apart, and a soldier
// that any hostile unit has in its line of sight takes cover.
#include <cstdint>

#include "core/math/math_types.h"
#include "script/npc/member_goal.h"

class CMemberGoalReact final : public CMemberGoal {
 public:
  // Builds the unstack goal, then the take-cover goal.
  void Init(CMemberSoldier* owner, const COrderParams& order) override;
  const char* Name() const override { return "CMemberGoalReact"; }
};

// Of two soldiers of live groups standing within 0.5 of each other across,
// the one whose AI soldier's name hash is the smaller moves: to the nearest
// covered, free point of the order's path more than 1.0 away, or else to
// the cover a probe finds in front of him.
class CMemberGoalUnstack final : public CMemberGoalMove {
 public:
  float Evaluate(uint8_t* conditions) override;
  // The move, then a decision once he is not busy.
  void Execute() override;
  const char* Name() const override { return "CMemberGoalUnstack"; }
};

// The first hostile unit, up and in line of sight of the soldier, however
// far: the soldier takes cover from it.
class CMemberGoalTakeCover final : public CMemberGoal {
 public:
  float Evaluate(uint8_t* conditions) override;
  // A take-cover move within 20.0 of him away from the enemy (the member's
  // own take-cover when none can be made), then a decision 1.0 s after he
  // stops being busy.
  void Execute() override;
  const char* Name() const override { return "CMemberGoalTakeCover"; }
  // The enemy found by the last Evaluate, by entity id.
  uint32_t EnemyId() const { return enemy_; }
  // The place the last Execute's take-cover action chose, when it made one.
  bool GetDestination(Vector3& out) const override {
    out = destination_;
    return has_destination_;
  }

 private:
  uint32_t enemy_ = 0;
  Vector3 destination_{0.0f, 0.0f, 0.0f};
  bool has_destination_ = false;
};
