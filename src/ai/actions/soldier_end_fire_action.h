#pragma once
// A soldier's way back from a firing stance at a wall corner, once its fire
// action has handed over to it: it ducks back at the corner, or, when a
// standing soldier's corner is no fit place to stand, walks to a point
// beside it, and then settles in the kneeling aim pose.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;
class CAISoldierFireAction;

class CAISoldierEndFireAction final
    : public TAIAction<CAISoldierEndFireAction, CAISoldierEndFireActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAISoldierEndFireAction";
  enum State : uint32_t {
    kLeaveStance = 0,
    kRecover = 1,
    kSettle = 2,
  };
  // The clip from the recover pose into the kneeling sight.
  static constexpr uint32_t kRecoverClip = CrcStringConst("sld1_Rec_S_to_knlSight_S");
  // The least distance of a standing place from a wall.
  static constexpr float kWallClearance = 0.2f;

  bool Setup();
  // The base start, as the class has none of its own.
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  CAIAction* AsSoldierEndFire() override { return this; }
  // The walk beside the corner that ended well leaves the child list, so
  // the recovery goes on to watch the soldier's pose rather than end with
  // its only child.
  void OnChildFinished(CAIAction* child, int interrupted) override;
  // Passes 4 / 5: the state and the reserved word.
  bool SerializeOwn(CBitStream& stream, int pass);

  CAISoldier* Soldier() const;
  // The fire action that handed over (the parent), or null.
  CAISoldierFireAction* FireAction() const;

  uint32_t state = kLeaveStance;
  uint32_t reserved = 0;
  // The path beside the corner, when one was queued ({-1, 0} none); for the
  // console and the tests, not saved.
  CAIActionHandle corner_path;

 private:
  void LeaveStance(CAISoldier* soldier);
};
