#pragma once
// The corner test of a fire team: whether the line aimed from a point runs
// past a wall corner near the team's leader that a soldier can fire round.
#include "core/math/math_types.h"

class CAITeam;
class CNavCell;

struct AITeamCorner {
  bool holds = false;
  // A wall was met by the search (even when the test then failed) and the
  // one of class 1 that was used, with its end and its nearest point.
  bool cell_found = false;
  CNavCell* cell = nullptr;
  bool at_end = false;
  Vector3 nearest{0.0f, 0.0f, 0.0f};
  // The end of the peek past the corner, and where the peek starts (the
  // wall's end raised by 1.4 and 1.7 beyond it along the wall).
  Vector3 aim_point{0.0f, 0.0f, 0.0f};
  Vector3 corner_position{0.0f, 0.0f, 0.0f};
};

// From the leader's position (a slot-3 leader stands for its own team's
// leader), or from the ground below the point without a leader or with
// `from_formation`: the wall of class 1 near it (or 0.2 either side across
// the direction, or at the nearest wall point), within 5 of the first 10 of
// the aimed line, facing against the direction (CORNERFIRE_THRESHDOT), with
// an open peek of 100 past its end.
bool AITeamCornerTest(CAITeam& team, const Vector3& point, const Vector3& direction, bool from_formation,
                      AITeamCorner& out);
