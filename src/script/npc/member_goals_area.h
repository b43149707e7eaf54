#pragma once
// The area-of-control leaves that come first in the advance branch: back
// into the order's area for a soldier that left it, and a free mounted
// weapon inside the area manned and used from cover.
#include <cstdint>

#include "core/math/math_types.h"
#include "script/npc/member_goal.h"

class CProp;

// The threat point of the area goal: the place the order's hostile locator
// names, else the soldier's eye.
Vector3 AreaThreatPoint(CMemberSoldier* owner);

// Applies while the soldier stands outside his order's area and either
// sprints or knows no enemy at all (none of his own, none his group shares).
class CMemberGoalReturnToArea final : public CMemberGoal {
 public:
  float Evaluate(uint8_t* conditions) override;
  // A sprinter takes cover from the threat (or round his anchor); any other
  // soldier searches toward cover inside the area's box (or takes cover).
  // Every course ends with a decision when an enemy comes close and once he
  // is not busy, 2.5 s after (5.0 s after a failed cover), so he never stays
  // without one.
  void Execute() override;
  const char* Name() const override { return "CMemberGoalReturnToArea"; }
  // The wait of the last Execute, in seconds.
  float LastWait() const { return wait_; }

 private:
  float wait_ = 0.0f;
};

// The first mounted weapon, in ascending order of name hash, that is not
// hidden and whose gunner position lies in the order's area, is free,
// covered and within guts; null for none.
CProp* FindUsableEmplacedWeapon(CMemberSoldier* owner, Vector3& gunner_position);

// Applies while the soldier mans a weapon, or when a usable one exists: he
// walks to it and takes it, then holds it from cover, deciding again every
// 10.0 s at the latest.
class CMemberGoalUseEmplacedWeapon final : public CMemberGoalKeepAction {
 public:
  float Evaluate(uint8_t* conditions) override;
  void Execute() override;
  const char* Name() const override { return "CMemberGoalUseEmplacedWeapon"; }
  bool GetDestination(Vector3& out) const override {
    out = gunner_position_;
    return weapon_name_ != 0;
  }
  uint32_t WeaponName() const { return weapon_name_; }

 private:
  Vector3 gunner_position_{0.0f, 0.0f, 0.0f};
  uint32_t weapon_name_ = 0;
};
