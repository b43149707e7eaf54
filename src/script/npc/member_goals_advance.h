#pragma once
// The advance branch of a group soldier's goal tree: back into the order's
// area, manning an emplaced weapon, advancing on the enemy as the order's
// advance mode says and engaging him as its engage mode says. The branch's
// children are chosen once, from the order, when the tree is built.
#include <cstdint>

#include "core/math/math_types.h"
#include "script/npc/member_goal.h"

class CAIActor;

inline constexpr uint32_t kAdvanceRandom = CrcStringConst("RandomAdvance");
inline constexpr uint32_t kAdvanceSequential = CrcStringConst("SequentialAdvance");
inline constexpr uint32_t kEngageSniper = CrcStringConst("Sniper");
inline constexpr uint32_t kEngageNoFire = CrcStringConst("NoFire");
static_assert(kAdvanceRandom == 0x8A277402u && kAdvanceSequential == 0x59C72E82u);
static_assert(kEngageSniper == 0x41F47CE8u && kEngageNoFire == 0x92478AB8u);

class CMemberGoalAdvance final : public CMemberGoal {
 public:
  // In order: return to the area (the order has one), the emplaced weapon
  // (the order allows it), the advance children of the advance mode and of
  // whether the order's path exists, the engage child of the engage mode.
  void Init(CMemberSoldier* owner, const COrderParams& order) override;
  const char* Name() const override { return "CMemberGoalAdvance"; }
};

// The soldier's target (his threat list's primary target of any kind) as an
// AI soldier; null when he has none or it is no soldier.
CAIActor* MemberTargetSoldier(CMemberSoldier* owner);
// Whether the target soldier stands in full cover (level 4) from the
// soldier's eye.
bool IsTargetFullyCovered(CMemberSoldier* owner, const CAIActor* target);

// Toward a fully covered target from cover to cover: a probe round the
// anchor (direction mode 2, 6.0), and when it finds nothing and the
// soldier cannot fire at the target from where he stands, a short one
// (mode 0, 1.0).
class CMemberGoalAdvanceToCover final : public CMemberGoalMove {
 public:
  float Evaluate(uint8_t* conditions) override;
  // The move; a decision once he is not busy or an enemy comes close.
  void Execute() override;
  const char* Name() const override { return "CMemberGoalAdvanceToCover"; }
};

// In 15 evaluations of 100 (a draw of 0.85 or more from the scripts'
// generator, made first at every evaluation), one probe (mode 0, 6.0) and a
// move after which the soldier stays 8.0 + 4.0 r seconds unless flanked or
// approached.
class CMemberGoalRandomAdvanceToCover final : public CMemberGoalMove {
 public:
  float Evaluate(uint8_t* conditions) override;
  void Execute() override;
  const char* Name() const override { return "CMemberGoalRandomAdvanceToCover"; }
  // The stay after the last Execute's move, in seconds.
  float LastStay() const { return stay_; }

 private:
  float stay_ = 0.0f;
};
