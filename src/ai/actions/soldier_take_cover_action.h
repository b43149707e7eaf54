#pragma once
// A soldier's take-cover action. Its own issue builds the search and the
// move into cover; until then its initialisation finds the nearest wall of
// the navigation near the search point that no squad-mate has claimed, as
// its cover point, and its life cycle is the base one.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldierTakeCoverAction final
    : public TAIAction<CAISoldierTakeCoverAction, CAISoldierTakeCoverActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierTakeCoverAction";
  // State word: a cover point to go to was found.
  static constexpr uint32_t kCoverFound = 0x8;

  bool Setup();

  uint32_t state = 0;
  Vector3 cover_point{0.0f, 0.0f, 0.0f};
};
