#pragma once
// Directions of a navigation wall, the peek probe round one of its ends, and
// the corner search that fire and move orders share: the wall end near a
// point whose side faces against a direction.
#include "core/math/math_types.h"

class CNavCell;

// The unit direction from the wall's start to its end.
Vector3 SegmentDirection(const CNavCell* cell);
// The horizontal unit vector perpendicular to it, (-d.z, 0, d.x): into the
// wall's region.
Vector3 SegmentSideDirection(const CNavCell* cell);
// Peeks round one end of the wall (its end when `at_end`, else its start):
// from 1.4 above the end, 1.7 on past it, against the side direction, for
// `length`. The point reached goes to `out`; true when the way is open.
bool AIProbeSegmentEndPoint(bool at_end, const CNavCell* cell, Vector3& out, float length);

// A wall end found near a point: the wall, the end meant and the nearest
// point of the wall.
struct AICornerEdge {
  CNavCell* cell = nullptr;
  bool at_end = false;
  Vector3 point{0.0f, 0.0f, 0.0f};
};
// The nearest wall of the navigation at the point (region search 2.0): its
// cell (null without a wall), the end meant, the nearest point and the
// point's class in `code`. False when no region or no cells are there.
bool AINearestWallAt(const Vector3& at, AICornerEdge& out, int& code);
// The wall end of the navigation near `stand` (region search 2.0) whose
// nearest point classifies as a usable edge point; failing that, the same
// from `stand` moved 0.2 across `direction` either way, then 1.0 along it.
bool AIFindCornerEdge(const Vector3& stand, const Vector3& direction, AICornerEdge& out);
// Which end of the wall a soldier standing at `from` fires round: the end
// (1) when `from` lies within 0.8 of it on both horizontal axes, else the
// start (0) when `from` lies within 0.8 of it in three dimensions; -1 when
// near neither.
int AICornerFireEnd(const CNavCell* cell, const Vector3& from);
// The position a soldier fires from round that end of the wall: the corner
// moved out along the wall's side by FORMATION_EDGESELECTIONSNAPDISTANCE and
// on past the corner by half of FORMATION_LINEFORMATIONSPACING.
Vector3 GetCornerFirePosition(const CNavCell* cell, bool at_end);
// Where a soldier at `from` behind the wall fires at `target` from: the
// corner-fire position of the end he stands at. False when he stands at
// neither end, when the wall's side turns toward the target more than
// CORNERFIRE_THRESHDOT allows, or when the navigation has no usable edge
// point at `from`.
bool AICornerFireOrigin(const CNavCell* cell, const Vector3& from, const Vector3& target, Vector3& origin);
// The distance from the point to the segment from `a` to `b`.
float AIDistanceToSegment(const Vector3& point, const Vector3& a, const Vector3& b);
// The ground below the point: a ray (sight layer) from 0.5 above it to 20
// below that; false when it meets nothing.
bool AIGroundBelow(const Vector3& point, Vector3& out);
