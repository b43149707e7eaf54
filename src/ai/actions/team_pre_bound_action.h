#pragma once
// A fire team gets ready to bound past the corner of a wall: it splits into
// its buddy teams; the first (chosen by the request) takes a spot behind the
// corner when its leader already stands there, and the other moves up close
// to the corner to fire round it. Both moves are buddy-team moves under this
// action, which ends when they have.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"

class CAITeam;
struct AICornerEdge;

class CAITeamPreBoundAction final
    : public TAIAction<CAITeamPreBoundAction, CAITeamPreBoundActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamPreBoundAction";
  // How near the corner the first buddy team's leader must stand to move.
  static constexpr float kCornerReach = 1.0f;
  // The second buddy team's spot: this far out from the wall and back from
  // the corner.
  static constexpr float kNearOffset = 0.5f;
  // The move mode of both buddy-team moves.
  static constexpr uint32_t kMoveMode = 2;

  // Whether the team may bound past the corner nearest its leading soldier
  // toward the target: the navigation finds a wall end there (class 1), the
  // target's kind is not 1 and it does not keep its buddy split (0x40), and
  // the target lies ahead along the wall from the corner.
  static bool CanPreBound(CAITeam* team, const CAITarget& target);

  bool Start() override;
  // The spots the start chose, for the log and the tests (a spot not taken
  // stays (0, 0, 0)).
  Vector3 first_spot{0.0f, 0.0f, 0.0f};
  Vector3 second_spot{0.0f, 0.0f, 0.0f};
};

// The corner the team would bound past: the nearest wall end of the
// navigation at its leading soldier. D is the wall's direction toward the
// end found, S its side direction. False when the leading soldier stands
// near no wall end.
bool AIPreBoundCorner(CAITeam* fire_team, AICornerEdge& edge, Vector3& along, Vector3& side);

// The two spots round the corner: the first buddy team's, the snap distance
// plus the spacing out from the wall and twice the spacing back from the
// corner; the second's, 0.5 out and 0.5 back.
void AIPreBoundSpots(const Vector3& corner, const Vector3& along, const Vector3& side, float snap, float spacing,
                     Vector3& first, Vector3& second);

// The team a team action addresses: the fire team of its owner team for a
// negative buddy index, else that fire team's buddy team with the index
// (null for an index other than 0 or 1, or when the owner team is gone).
CAITeam* AIActionGetTargetTeam(const CAIAction* action, int32_t buddy_index);
