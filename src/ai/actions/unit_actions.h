#pragma once
// The action classes of medics, civilians and vehicles. Until each class's
// behaviour is built it runs the base life cycle of CAIAction.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/civilian_follow_action.h"
#include "ai/actions/civilian_self_preservation_action.h"
#include "ai/actions/civilian_sorrow_action.h"
#include "ai/actions/civilian_throw_action.h"
#include "ai/actions/medic_casevac_action.h"
#include "ai/actions/medic_treat_action.h"
#include "ai/actions/soldier_action_requests.h"

class CAIVehiclePathAction final : public TAIAction<CAIVehiclePathAction, CAIVehiclePathActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAIVehiclePathAction";
  CAIAction* AsVehiclePath() override { return this; }
};

// A vehicle fires one of its turret weapons at a point (or, tracking, at
// its primary threat): the turret is turned onto the aim and a shot is
// fired each pause; the action is over after its shot count (0: until it
// is finished from outside). The request's value 1 is the weapon slot,
// value 2 the shot count, floats 0 and 1 the burst length and the pause,
// flag 1 tracking and flag 2 the turret steered at the start.
class CAIVehiclePointFireAction final
    : public TAIAction<CAIVehiclePointFireAction, CAIVehiclePointFireActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAIVehiclePointFireAction";
  CAIAction* AsVehiclePointFire() override { return this; }
  bool Start() override;
  bool Update(float dt) override;
  // Passes 4 / 5: the shots fired and the time to the next shot.
  bool SerializeOwn(CBitStream& stream, int pass);
  // The point aimed at now: the primary threat's position when tracking
  // (the request's point without one), else the request's point.
  Vector3 CurrentAimPoint() const;

  uint32_t shots_fired = 0;
  float next_shot = 0.0f;
};
