#pragma once
// A soldier kneeling over the map for as long as the action runs; it has no
// end of its own.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;

class CAISoldierMapAction final : public TAIAction<CAISoldierMapAction, CAISoldierMapActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAISoldierMapAction";
  // Map bits: the map pose has been asked for.
  static constexpr uint32_t kPoseAsked = 0x2;
  // Poses: over the map, kneeling, kneeling while carrying.
  static constexpr int32_t kPoseMap = 36;
  static constexpr int32_t kPoseKneel = 2;
  static constexpr int32_t kPoseKneelCarry = 23;

  bool Setup();
  // True only once the character's current animation command is of kind 0.
  bool Start() override;
  // Asks for the map pose (the carrying kneel while carrying) every update.
  bool Update(float dt) override;
  CAIAction* AsSoldierMap() override { return this; }
  // Passes 4 / 5: the map bits.
  bool SerializeOwn(CBitStream& stream, int pass);

  CAISoldier* Soldier() const;
  uint32_t map_bits = 0;

 protected:
  // Back to the kneel while the map pose is still wanted.
  void OnFinish(int interrupted) override;

 private:
  void AskForPose(int32_t pose);
};
