#pragma once
// A fire team's (or buddy team's) casualty-evacuation order: the team goes
// to a casualty-evacuation drop of its faction. The action is queued for the
// drop the order names; gathering at the drop, delivering casualties and
// restocking come with the action's own behaviour, and until then it runs
// the base life cycle.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"

// The restock's ammunition flow: nothing moves in the first 2.2 seconds of
// the restock clips; then the due amount flows in over the next 2.8 seconds
// (0.3571429 of it a second, truncated toward 0), and never more than is
// due: 28 due give 0 at 2.2 s, 14 at 3.6 s and all 28 from 5.0 s on.
inline constexpr float kRestockDelay = 2.2f;
inline constexpr float kRestockRate = 0.3571429f;
int32_t CasevacRestockTarget(int32_t due, float clock);

class CAITeamCASEVACAction final : public TAIAction<CAITeamCASEVACAction, CAITeamCASEVACActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamCASEVACAction";
  // The owner team must resolve and the drop must be listed by its id
  // (CCasevacManager::FindDrop); else the request is refused.
  bool Setup();
};
