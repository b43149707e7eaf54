#pragma once
// A soldier's grenade throw: it turns to face the throw, kneels, waits until
// its body faces the throw direction, then hands the throw to its character,
// which plays it and lets the grenade go; once the throw is over the soldier
// looks where it looked before.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;

class CAISoldierGrenadeAction final
    : public TAIAction<CAISoldierGrenadeAction, CAISoldierGrenadeActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierGrenadeAction";
  using Request = CAISoldierGrenadeActionRequest;
  // Throw bits: handed to the character; the facing restored.
  static constexpr uint32_t kThrown = 0x1;
  static constexpr uint32_t kFacingRestored = 0x2;
  static constexpr uint32_t kThrowBits = 0x3;
  // The team leader's call for a fragmentation grenade.
  static constexpr uint32_t kVOFragOut = 0x09ADA598u;
  // Poses: kneeling, kneeling while carrying.
  static constexpr int32_t kPoseKneel = 2;
  static constexpr int32_t kPoseKneelCarry = 23;

  // The throw variant of a throw mode: 1 for 0, 2 for -1, 3 otherwise.
  static int32_t ThrowVariant(int32_t throw_mode);
  // Only a team leader calls out, and only a fragmentation grenade.
  static bool CallsOut(int32_t grenade_kind, bool team_leader) { return grenade_kind == Request::kFrag && team_leader; }

  bool Setup();
  // Saves the look direction, turns towards the throw and kneels.
  bool Start() override;
  bool Update(float dt) override;
  // An ordinary end (0 or 2) turns the soldier back first and waits while
  // the character animates; a cut (1) ends at once.
  bool Finish(int interrupted) override;
  CAIAction* AsSoldierGrenade() override { return this; }
  // Passes 4 / 5: the saved look direction and the throw bits.
  bool SerializeOwn(CBitStream& stream, int pass);

  CAISoldier* Soldier() const;

  Vector3 saved_look{0.0f, 0.0f, 0.0f};
  uint32_t throw_bits = 0;
  // What the character answered to the throw (not saved).
  bool throw_accepted = false;
};
