#pragma once
// A medic walks to one downed soldier, lifts him and drags him back to where
// the medic came from; a replacement is spawned for the casualty's fire team
// when the lift is done, and on arrival the casualty goes to the spawn
// manager.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/medic_carry.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;

class CAIMedicTreatAction final : public TAIAction<CAIMedicTreatAction, CAIMedicTreatActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAIMedicTreatAction";
  // States: approach, wait and lift, lift clips, carry.
  static constexpr int32_t kStateApproach = 0;
  static constexpr int32_t kStateWait = 1;
  static constexpr int32_t kStateLift = 2;
  static constexpr int32_t kStateCarry = 3;
  // A medic who keeps coming back to the approach stops trying after this
  // many new approaches (the casualty is given up).
  static constexpr int32_t kMaxApproaches = 8;

  bool Start() override;
  bool Update(float dt) override;
  // Passes 4 / 5: state, waypoint, direction, start position, the carry
  // event, timer, lift duration, the route, the replacement point and the
  // repath timer. False when a read is short or out of range.
  bool SerializeOwn(CBitStream& stream, int pass);

  CAISoldier* Medic() const;
  CAISoldier* Casualty() const;
  // The score event and, for a squad's group, the replacement at the
  // replacement point (the fire team's buddy teams merged meanwhile).
  void SpawnReplacement();

  int32_t state = kStateApproach;
  Vector3 start_position{0.0f, 0.0f, 0.0f};
  AIMedicCarry carry;
  float repath_timer = 0.0f;
  int32_t approaches = 0;

 protected:
  void OnFinish(int interrupted) override;

 private:
  bool StepApproach(float dt);
  bool StepWait();
  void StepCarry(float dt);
};
