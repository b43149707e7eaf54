#pragma once
// A soldier's look past the end of the wall next to a point: a lean clip
// (weapon clip 40 at the wall's end, 41 at its start) when its team leans,
// then a look round from there; it reports when it sees nobody.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_motion_requests.h"

class CAISoldierPeekAction final : public TAIAction<CAISoldierPeekAction, CAISoldierPeekActionRequest, 4> {
 public:
  static constexpr const char* kClassName = "CAISoldierPeekAction";
  // Peek bits: lean out at the wall's start rather than its end.
  static constexpr uint32_t kAtStart = 0x1;
  // The lean clips.
  static constexpr int32_t kLeanClip = 40;
  // The team flag that makes its soldiers lean.
  static constexpr uint32_t kTeamLeans = 0x80;
  // The voice-over event of a look that found nobody.
  static constexpr uint32_t kVONothingSeen = 0xA6E2CC2Au;

  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // The look round from past the wall's end; posts the voice-over event
  // when the soldier still has no target.
  void Report();
  // Passes 4 / 5: the lean handle and the peek bits.
  bool SerializeOwn(CBitStream& stream, int pass);

  CAIActionHandle lean;
  uint32_t peek_bits = 0;
  // Reports posted (for the log and the console).
  uint32_t reports = 0;
};
