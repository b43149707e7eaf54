#pragma once
// A soldier's line-of-sight action: the soldier gets where it can see a
// target point and reports where it stands to its team's line-of-sight
// action. Until the search for a spot is built the soldier keeps the
// position it holds: it reports that position, waits its stagger delay and
// ends.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldierGetLOSAction final
    : public TAIAction<CAISoldierGetLOSAction, CAISoldierGetLOSActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierGetLOSAction";
  // Request option bits the action reads.
  static constexpr uint32_t kFacingGiven = 0x20;
  static constexpr uint32_t kKeepGivenFacing = 0x800;
  static constexpr uint32_t kNoLineTests = 0x1000;
  // State bits: a position was chosen; the decision is made (also set when
  // the action ends).
  static constexpr uint32_t kPositionChosen = 0x1;
  static constexpr uint32_t kDecided = 0x2;

  // The soldier's stagger delay; nothing decided.
  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  bool IsReported() const { return (state & kDecided) != 0; }

  // The walk to the chosen spot ({-1, 0}: none).
  CAIActionHandle move_action;
  float delay = 0.0f;
  uint32_t state = 0;

 protected:
  void OnFinish(int interrupted) override;
};
