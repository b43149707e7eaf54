#pragma once
// A carrier puts the wounded soldier he carries down: two clips take the
// carried man off the shoulder and the carrier back to standing, and once
// the character's clips have played out the carried soldier is let go. A
// carrier who goes down or dies ends the action at once and lets go of
// nothing.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"
#include "core/text/crc_string.h"

class CAISoldier;

class CAISoldierDropAction final : public TAIAction<CAISoldierDropAction, CAISoldierDropActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAISoldierDropAction";
  // States: the clips are not queued yet; the clips play.
  static constexpr uint32_t kClipsPending = 0;
  static constexpr uint32_t kClipsQueued = 1;
  // The two clips, by the hash of their names.
  static constexpr uint32_t kSecureClip = CrcStringConst("sld1_carryKnl_toCarrySecure");
  static constexpr uint32_t kStandClip = CrcStringConst("sld1_carrySecure_toStd_W");

  // Takes the soldier the carrier holds; the clips are not queued yet.
  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  // Passes 2 / 3 the carried soldier (an object reference); passes 4 / 5
  // the state (a value other than 0 or 1 is refused).
  bool SerializeOwn(CBitStream& stream, int pass);

  // The carried soldier's unit by object id (0: none).
  uint32_t carried_id = 0;
  uint32_t state = kClipsPending;
};
