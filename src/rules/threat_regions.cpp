/*
 * Picks the wall cell of a cover segment nearest to a point and tests whether a line crosses that
 * cell's edge.
 */
#include "rules/threat_regions.h"

#include "ai/nav/nav_cell.h"
#include "core/math/ground_plane_tests.h"
#include "rules/cover_segment.h"

CNavCell* FindNearestThreatRegion(const CCoverSegment* threat, const Vector4* point) {
  return threat != nullptr ? threat->FindNearestEdge(point) : nullptr;
}

bool TestThreatWindowLine(const CCoverSegment* threat, const Vector4* from, const Vector4* to) {
  // Only the cell nearest to the start is tested, so swapping the ends can change the answer.
  const CNavCell* region = FindNearestThreatRegion(threat, from);
  if (region == nullptr) return false;
  const Vector4 a{region->A().x, region->A().y, region->A().z, 1.0f};
  const Vector4 b{region->B().x, region->B().y, region->B().z, 1.0f};
  Vector4 crossing = *from;
  return SegmentsIntersectXZ(from, to, &a, &b, &crossing);
}
