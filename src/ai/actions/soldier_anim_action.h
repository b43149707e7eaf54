#pragma once
// A soldier's single clip: it turns to a facing (unless told not to), then
// plays an action clip by name hash or a weapon clip of its pose, and ends
// when its character is back at rest.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_motion_requests.h"

class CSoldier;

class CAISoldierAnimAction final : public TAIAction<CAISoldierAnimAction, CAISoldierAnimActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAISoldierAnimAction";
  // Anim bits: the soldier was turned to the facing.
  static constexpr uint32_t kTurned = 0x1;

  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // Passes 4 / 5: the remaining time and the anim bits.
  bool SerializeOwn(CBitStream& stream, int pass);

  float remaining = 0.0f;
  uint32_t anim_bits = 0;

 private:
  CSoldier* Character() const;
};
