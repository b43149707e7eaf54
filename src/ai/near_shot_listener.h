#pragma once
// What the near-shot notices ask of the AI soldiers, the side relations and
// the HUD. Soldiers and actors are named by their unique ids and looked up on
// use, so a soldier that is gone is simply not found. The AI installs its
// implementation; without one nobody is notified.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/messages/message.h"

// The record an AI soldier's near-shot reaction receives.
struct NearShotNotice {
  Vector3 nearestPoint;  // the point of the shot nearest to the soldier
  uint32_t shooter;      // the shooter's AI actor
  uint32_t actor;        // the soldier's AI actor
  float value1;
  float value2;  // suppression scale
};

// Message type 34: the HUD controller learns that a shot passed near a
// soldier.
inline constexpr uint32_t kNearShotHudMessageType = 34;
struct NearShotHudMessage : CMessage {
  uint32_t soldierId = 0;
  uint32_t unused[6] = {};
};
static_assert(sizeof(NearShotHudMessage) == 56, "the size the message type table gives type 34");

class CNearShotListener {
 public:
  virtual ~CNearShotListener() = default;

  // The AI actor of the soldier with this id; 0 when it has none or is gone.
  virtual uint32_t ActorOfSoldier(uint32_t soldierId) = 0;
  // The actor's out-of-action test (true for an actor that is down).
  virtual bool IsOutOfAction(uint32_t actor) = 0;
  // The squared distance between the two actors' units (AIUnitsDistanceSquared).
  virtual float UnitsDistanceSquared(uint32_t actorA, uint32_t actorB) = 0;
  virtual Vector3 ActorPosition(uint32_t actor) = 0;
  // The near-shot radius of the side relations.
  virtual float NearShotRadius() = 0;
  // The soldier's near-shot reaction.
  virtual void OnNearShot(uint32_t soldierId, const NearShotNotice& notice) = 0;
  // The receiver id of the HUD controller; 0 when there is none.
  virtual uint32_t HudReceiverId() = 0;
};

// Installs the listener (null removes it); returns the previous one.
CNearShotListener* SetNearShotListener(CNearShotListener* listener);
CNearShotListener* NearShotListener();
