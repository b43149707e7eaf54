#pragma once
// The flee branch of a group soldier's goal tree. Its only mode,
// "FromVehicleAim", gets a soldier out of the line of a hostile vehicle's
// turret: to the first covered point of his order's path that is out of
// its aim, or, without a path, to cover the take-cover search finds near
// him. The branch comes before the advance, so a soldier under a turret's
// aim neither advances nor engages while he has somewhere to go.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "script/npc/member_goal.h"

inline constexpr uint32_t kFleeFromVehicleAim = CrcStringConst("FromVehicleAim");
static_assert(kFleeFromVehicleAim == 0x9C83368Fu);

class CMemberGoalFlee final : public CMemberGoal {
 public:
  // "FromVehicleAim": one child, the flight from a turret's aim; any other
  // mode: no children, never applies.
  void Init(CMemberSoldier* owner, const COrderParams& order) override;
  const char* Name() const override { return "CMemberGoalFlee"; }
};

class CMemberGoalFleeVehicleAim final : public CMemberGoalMove {
 public:
  // Applies when a hostile turret aims at him and a place was found; he
  // arrives facing back the way he came.
  float Evaluate(uint8_t* conditions) override;
  // The move; a decision once he is not busy or an enemy comes close.
  void Execute() override;
  const char* Name() const override { return "CMemberGoalFleeVehicleAim"; }
};
