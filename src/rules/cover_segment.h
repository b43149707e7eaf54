#pragma once
// Cover segments: straight pieces of wall taken from the navigation, each a
// run of consecutive wall cells of a region whose directions stay within
// about 18 degrees of the run's first cell, shortened by 0.2 at both ends.
// The level's rules build them once per level from every region; each cell
// that went into a segment links back to it. The front of a segment from S to
// E is the side its left normal L = (-t.z, 0, t.x) points to (t the
// horizontal direction from S to E): the inside of the region it came from.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/memory/allocator.h"

class CAIActor;
class CNavCell;
class CNavRegion;
class CSideRelations;

class CCoverSegment : public CMemObject {
 public:
  // `owner` is the object id of the destructible object the segment's region
  // belongs to, or 0.
  CCoverSegment(const Vector3& start, const Vector3& end, uint32_t owner);
  ~CCoverSegment() { edges.Clear(); }
  CCoverSegment(const CCoverSegment&) = delete;
  CCoverSegment& operator=(const CCoverSegment&) = delete;

  // The segment's cell nearest to the point horizontally (each cell's closest
  // point taken at its region's height); the earlier cell on a tie; null
  // without cells.
  CNavCell* FindNearestEdge(const Vector4* point) const;
  // It has an owner whose health fraction is exactly 0.
  bool IsOwnerDestroyed() const;

  Vector4 Start() const { return Vector4{start.x, start.y, start.z, 1.0f}; }
  Vector4 End() const { return Vector4{end.x, end.y, end.z, 1.0f}; }

  Vector3 start;
  Vector3 end;
  uint32_t owner;
  // The cells of the segment (not owned).
  CList<CNavCell*> edges;
  uint32_t flags = 0;
};

// The owner's health: (hit points x 100 - maximum + 1) / maximum (integer
// division) x 0.01, a negative hit-point count standing for the maximum; 1.0
// without an owner or with a maximum of 0, 0.0 when the owner is gone.
float GetHealthFraction(const CCoverSegment* segment);

// Builds the segments of every region of the navigation world into the
// rules' cover-segment list; the number built.
int BuildCoverSegments(CSideRelations& rules);
// The segments that start in one region; the number built.
int BuildRegionCoverSegments(CNavRegion* region, CSideRelations& rules);
// Grows one segment from a wall cell in both directions along the region's
// boundary; null when the walk meets no next wall, runs past 100 cells, finds
// no corner or spans less than 1.5.
CCoverSegment* BuildCoverSegmentFromEdge(CSideRelations& rules, CNavCell* first, uint32_t owner);

// Pushes onto `out` the segments of the region of the navigation cell nearest
// to the point that have the point in front of them (the radius counts only
// for segments of tall cover); cached by point and radius unless `no_store`
// (which also makes a cached answer a peek).
void CollectCoverSegments(CList<CCoverSegment*>* out, const CSideRelations& rules, const Vector4* point,
                          float radius, bool no_store);
// CollectCoverSegments at the soldier's position plus its cover offset, with
// its protection depth as the radius.
void CollectSoldierCoverSegments(const CAIActor* soldier, const CSideRelations& rules,
                                 CList<CCoverSegment*>* out, bool no_store);
// The segment of the navigation cell nearest to the point when the point lies
// in front of it within the radius; that cell goes to `out_edge` (null
// otherwise).
CCoverSegment* FindCoverSegmentAtPoint(const Vector4* point, float radius, CNavCell** out_edge);

// The navigation's name for a cover segment taken as a wall group: the point
// lies in front of the segment within the tolerance (IsPointInFrontOfSegment
// with the tolerance as the radius); its distance to `out_distance`.
bool WallGroupReachesPoint(const CCoverSegment* group, const Vector4* point, float* out_distance, float tolerance);

// The left normal (-t.z, 0, t.x) of the segment from a to b.
void SegmentLeftNormal(const Vector4* a, const Vector4* b, Vector4* out);
// The point lies square to the segment on its right side.
bool IsPointRightOfSegment(const Vector4* a, const Vector4* b, const Vector4* point);
// The point lies in front of the segment within reach: no farther than the
// radius plus COVER_PROXIMITYTHRESHOLD from it, and square to it or nearer
// than the radius to one of its ends. On true its distance goes to
// `out_distance`.
bool IsPointInFrontOfSegment(const Vector4* a, const Vector4* b, const Vector4* point, float* out_distance,
                             float radius);
