#pragma once
// Turns the members of a team to look at a point one after another: each
// member waits its stagger delay, then points its scanner at the point.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"

class CAITeamTurnAction final : public TAIAction<CAITeamTurnAction, CAITeamTurnActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamTurnAction";
  // A team has at most this many members.
  static constexpr int kMaxMembers = 5;

  // Each member's delay (member-list order) from its stagger delay.
  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  // Counts the delays down; a member whose delay ran out looks at the point
  // on every frame; finishes once nobody waits.
  bool Update(float dt) override;
  // Refused while a member still walks a path; then every member soldier is
  // marked rested.
  bool Finish(int interrupted) override;
  // The five delays (value passes).
  bool SerializeOwn(CBitStream& stream, int pass);

  float delays[kMaxMembers] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};
