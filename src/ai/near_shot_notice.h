#pragma once
// What a soldier learns of a shot that passed near it (the near-shot
// notices of the shot geometry), and the message that tells the HUD.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/messages/message.h"

class CAIActor;

// The record an AI soldier's near-shot reaction receives.
struct NearShotNotice {
  Vector3 nearestPoint;     // the point of the shot nearest to the soldier
  const CAIActor* shooter;  // the shooter's AI actor, or null
  const CAIActor* actor;    // the soldier's AI actor
  float value1;
  float value2;  // suppression scale
};

// Message type 34: the HUD controller learns that a shot passed near a
// soldier.
inline constexpr uint32_t kNearShotHudMessageType = 34;
struct NearShotHudMessage : CMessage {
  uint32_t soldierId = 0;  // the soldier's unique id
  uint32_t unused[6] = {};
};
static_assert(sizeof(NearShotHudMessage) == 56, "the size the message type table gives type 34");
