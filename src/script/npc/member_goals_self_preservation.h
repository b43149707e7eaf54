#pragma once
// The self-preservation branch of a group soldier's goal tree: under an order
// whose self-preservation mode is "Normal" the soldier saves himself from an
// enemy flanking him and from a live enemy grenade falling near him. Without
// a path in the order he takes cover near his anchor from the flanker, or
// away from where the grenade was thrown; with one he falls back to a point
// of that path. The children are chosen once, from the order, when the tree
// is built.
#include <cstdint>

#include "core/math/math_types.h"
#include "script/npc/member_goal.h"

class CAIActor;
class CProjectile;

class CMemberGoalSelfPreservation final : public CMemberGoal {
 public:
  // "Normal": without the order's path the flanker cover, then the grenade
  // evasion; with it the fall-back and the evasion along the path. Any other
  // mode: no children, never applies.
  void Init(CMemberSoldier* owner, const COrderParams& order) override;
  const char* Name() const override { return "CMemberGoalSelfPreservation"; }
};

// The soldier's flanker (the unit his flanked trigger names) as an AI
// soldier, when he also has a threatening enemy; null otherwise.
CAIActor* MemberFlankingSoldier(CMemberSoldier* owner);

// Cover round the anchor from the flanker's eye, a place from which the
// soldier can fire at him.
class CMemberGoalCoverFromFlanker final : public CMemberGoalMove {
 public:
  float Evaluate(uint8_t* conditions) override;
  // The move; a decision once he is not busy or an enemy comes close.
  void Execute() override;
  const char* Name() const override { return "CMemberGoalCoverFromFlanker"; }
};

// A falling enemy grenade closer than 20.0: the soldier drops what he does
// and takes cover from the point it was thrown at, then decides again 2.0
// to 6.0 s after he stops being busy (or when an enemy comes close).
class CMemberGoalEvadeGrenade final : public CMemberGoal {
 public:
  // Marks the grenade condition whether or not one is found.
  float Evaluate(uint8_t* conditions) override;
  void Execute() override;
  const char* Name() const override { return "CMemberGoalEvadeGrenade"; }
  // The delay the last Execute drew, in seconds.
  float LastDelay() const { return delay_; }
  // The evasion delay of a draw r in [0, 1): (2r - 1) x 2 + 4.
  static float DelayOfDraw(float r) { return (2.0f * r - 1.0f) * 2.0f + 4.0f; }

 private:
  const CProjectile* grenade_ = nullptr;
  float delay_ = 0.0f;
};

// With a flanker: back to the nearest covered, free point of the order's
// path, facing the way he came.
class CMemberGoalFallBackFromFlanker final : public CMemberGoalMove {
 public:
  float Evaluate(uint8_t* conditions) override;
  void Execute() override;
  const char* Name() const override { return "CMemberGoalFallBackFromFlanker"; }
};

// With a grenade falling near: to the nearest covered, free point of the
// order's path more than 10.0 away across.
class CMemberGoalEvadeGrenadeOnPath final : public CMemberGoalMove {
 public:
  // Marks the grenade condition whether or not one is found.
  float Evaluate(uint8_t* conditions) override;
  void Execute() override;
  const char* Name() const override { return "CMemberGoalEvadeGrenadeOnPath"; }
};
