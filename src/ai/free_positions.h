#pragma once
// The free-position test the soldiers' searches share, and the cone width
// the line-of-fire tests use.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"

class CAISoldier;
class CNavRegion;

// With d the horizontal distance of a and b: -1.5 below 0.1, else
// cos(atan(0.4 / d)).
float AIConeCosineForWidth(const Vector3& a, const Vector3& b);

// A friend whose eye is at `e` stands in the line of fire from the reference
// point to the target: within 4.5 of the reference and inside the cone of
// AIConeCosineForWidth - 0.1 about the shot's horizontal direction.
bool AIIsInLineOfFire(const Vector3& reference, const Vector3& target, const Vector3& e);

// Whether the candidate is a free place for the soldier, seen from the
// origin: on the navigation data (not in a closed region, nor a steep one
// unless allowed); the origin itself always is; at least the edge clearance
// from the nearest wall; on the origin's floor unless any level is allowed;
// reachable in a straight walk with the path check; with the occupant check
// away from the reserved points and from every other able soldier (the
// excluded one aside, and the own fire team when it is ignored).
bool AIIsPositionFree(const Vector3& origin, const CAISoldier* soldier, const Vector3& candidate, bool any_level,
                      const CAISoldier* excluded, const CList<Vector3>* reserved, float edge_clearance,
                      bool check_occupants, bool check_path, bool ignore_own_fire_team, float occupant_radius,
                      bool allow_steep);
// Whether the point lies closer than `min_distance` to the nearest wall of
// the region's navigation data.
bool AIIsNearWall(CNavRegion* region, const Vector3& point, float min_distance);
// The given pose is IDLE_STD, IDLE_KNL or a pass pose.
bool AIIsBasicPose(int32_t pose);

// The turn clip code from facing a to facing b: with a cell flag byte by the
// angle between them, else by the turn of heading (wrapped into [0, 2 pi));
// 12 (single) or 14 for no turn.
int32_t AITurnCode(const uint8_t* cell_flag, const Vector3& a, const Vector3& b, bool single);
int32_t AITurnCodeForHeading(float turn, bool single);
