#pragma once
// Two buddy teams change places: the point man of each marks a spot (where
// he stands, or half a step along the wall he fires round), each buddy team
// drops what it does and gets a move order to the other one's spot. All of
// it happens when the action starts; the action then ends, and the moves run
// as the teams' own actions.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"

class CAISoldier;
class CAITeam;

class CAIBuddyTeamSwapAction final
    : public TAIAction<CAIBuddyTeamSwapAction, CAIBuddyTeamSwapActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAIBuddyTeamSwapAction";
  // The point men's second flag-word bits while the orders are given.
  static constexpr uint32_t kSwapMarks = 0x200 | 0x400;
  // How far along the wall a point man firing round its end marks his spot.
  static constexpr float kCornerShift = 0.5f;

  bool Setup();
  bool Start() override;
  // Passes 4 / 5: the state word.
  bool SerializeOwn(CBitStream& stream, int pass);

  uint32_t state = 0;
  // What the start decided, for the log and the tests: the two spots and
  // whether the swap split the team itself.
  Vector3 first_spot{0.0f, 0.0f, 0.0f};
  Vector3 second_spot{0.0f, 0.0f, 0.0f};
  bool split_here = false;
};

// The spot a point man marks for a swap: his body position, moved half a
// step along the wall when he fires round its end (forward when his fire
// leans out from the wall's end side).
Vector3 AISwapSpot(const CAISoldier* point_man);
