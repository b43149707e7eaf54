#pragma once
// A fire team's (or buddy team's) casualty-evacuation order: the team goes
// to a casualty-evacuation drop of its faction. The action is queued for the
// drop the order names; gathering at the drop, delivering casualties and
// restocking come with the action's own behaviour, and until then it runs
// the base life cycle.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"

class CAITeamCASEVACAction final : public TAIAction<CAITeamCASEVACAction, CAITeamCASEVACActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamCASEVACAction";
  // The owner team must resolve and the drop must be listed by its id
  // (CCasevacManager::FindDrop); else the request is refused.
  bool Setup();
};
