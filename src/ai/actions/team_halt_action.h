#pragma once
// Stops a team where it stands: its running actions cleared, the halt called
// over the voice-over, the members brought to rest one after another, then
// cover (when it was firing under an order that asks for it) or a formation
// round its leader.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"

// Voice-over events of the halt: a member was in the middle of a burst, and
// the halt call itself.
inline constexpr uint32_t kVOHaltBurst = 0xEDEBE2AAu;
inline constexpr uint32_t kVOHalt = 0x5D8E2787u;

class CAITeamHaltAction final : public TAIAction<CAITeamHaltAction, CAITeamHaltActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamHaltAction";
  // State word.
  static constexpr uint32_t kUpdated = 0x1;
  static constexpr uint32_t kCleared = 0x2;
  static constexpr uint32_t kFollowUpDecided = 0x4;
  // The members come to rest over this long.
  static constexpr float kRestTime = 1.0f;
  // The settling formation must fit within this.
  static constexpr float kFitRadius = 6.0f;

  CAIAction* AsTeamHalt() override { return this; }
  // Refused while the team holds a blocking action.
  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  bool SerializeOwn(CBitStream& stream, int pass);

  float elapsed = 0.0f;
  uint32_t state = 0;
};

// Posts a voice-over event for the team (its actor handle as the payload's
// actor, its leader's position).
void PostTeamVO(const class CAITeam* team, uint32_t event);
