#pragma once
// Every idle member of a team plays one clip together: at its start the
// action gives each member soldier without an active action a soldier anim
// action of that clip as its own child, then lives until they are all over.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"

class CAITeamAnimAction final : public TAIAction<CAITeamAnimAction, CAITeamAnimActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamAnimAction";

  // Queues the members' anim actions (played at once, at the clip's own
  // speed) and adds each to its soldier with this action as parent. It
  // neither marks itself started nor tells the owner. An owner handle that
  // names no team finishes the action with 1.
  bool Start() override;

 protected:
  // Says in the log that the team's clip is over.
  void OnFinish(int interrupted) override;
};
