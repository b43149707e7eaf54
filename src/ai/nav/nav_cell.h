#pragma once
// Cells: the straight boundary segments of navigation regions. A cell either
// closes its region (a wall) or leads into a neighbour region (a portal). The
// direction from A to B fixes the inside: for every point P of the region,
// (B.x - A.x)(P.z - A.z) - (B.z - A.z)(P.x - A.x) is 0 or more.
//
// A plain cell answers from the region that owns it; an obstacle cell (a cell
// of an obstacle region) also keeps the level regions its segment crosses and
// answers from them first.
//
// Virtual operations in slot order: IsIndoor, GetRegion, IsObstacleCell,
// IsInRegion. IsFlagged, RegionAt and IsLinkedTo are the same operations under
// the names the cell-link queries use; Links is the crossed-region list.
#include <cstdint>

#include "ai/nav/nav_flags.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"

class CCoverSegment;
class CNavRegion;
class CNavCellRegion;
class CNavWorld;

class CNavCell {
 public:
  // Region, neighbour and wall group null; index 0; twin index 255; flags,
  // height value and group id 0. Counts the cell.
  CNavCell();
  // As the default with these fields set. Counts the cell.
  CNavCell(uint8_t index, CNavRegion* region, uint16_t flags, float heightValue);
  // Copies every field; does not count.
  CNavCell(const CNavCell&) = default;
  CNavCell& operator=(const CNavCell&) = default;
  virtual ~CNavCell() = default;

  // The owning region's indoor flag.
  virtual bool IsIndoor() const;
  // The owning region, whatever the point.
  virtual CNavRegion* GetRegion(const Vector4* point) const;
  virtual bool IsObstacleCell() const { return false; }
  // True when the owning region is the given one.
  virtual bool IsInRegion(const CNavRegion* region) const;

  bool IsFlagged() const { return IsIndoor(); }
  CNavRegion* RegionAt(const Vector4* point) const { return GetRegion(point); }
  bool IsLinkedTo(const CNavRegion* region) const { return IsInRegion(region); }

  // Sets index, region, flags and height value; the group id becomes 0 and
  // the cover segment link null.
  void SetFields(uint8_t index, CNavRegion* region, uint16_t flags, float heightValue);

  const Vector3& A() const { return a_; }
  const Vector3& B() const { return b_; }
  void SetEnds(const Vector3& a, const Vector3& b) {
    a_ = a;
    b_ = b;
  }
  CNavRegion* Region() const { return region_; }
  CNavRegion* Neighbour() const { return neighbour_; }
  void SetNeighbour(CNavRegion* neighbour) { neighbour_ = neighbour; }
  uint8_t Index() const { return index_; }
  void SetIndex(uint8_t index) { index_ = index; }
  uint8_t TwinIndex() const { return twin_index_; }
  void SetTwinIndex(uint8_t index) { twin_index_ = index; }
  uint32_t Id() const { return id_; }
  void SetId(uint32_t id) { id_ = id; }
  uint16_t CellFlags() const { return flags_; }
  void SetCellFlags(uint16_t flags) { flags_ = flags; }
  float HeightValue() const { return height_value_; }
  // The script group for which the portal is closed, or the barrier value;
  // 0 when none.
  uint32_t GroupId() const { return group_id_; }
  void SetGroupId(uint32_t id) { group_id_ = id; }
  // The owning region's floor height (0 without a region).
  float GetHeight() const;

  // The cell opens onto a staircase.
  bool IsStairPortal() const { return (flags_ & nav_cell_flag::kStair) != 0; }
  // A cell without a neighbour, or with a neighbour and a flag word other than
  // 0 that carries no passage bit.
  bool IsWallCell() const;
  // Any other cell with a neighbour.
  bool IsPassablePortal() const { return neighbour_ != nullptr && !IsWallCell(); }
  // Flag bit 6 with a height value below 9.9.
  bool IsLowWall() const;
  // Cover of a wall with flag bit 6: full (tall) cover from a height value of
  // 10.0, high (medium) cover strictly between 1.0 and 9.9.
  bool IsFullWall() const { return (flags_ & nav_cell_flag::kLowWall) != 0 && height_value_ >= 10.0f; }
  bool IsHighCover() const {
    return (flags_ & nav_cell_flag::kLowWall) != 0 && height_value_ > 1.0f && height_value_ < 9.9f;
  }
  bool HasTallCover() const { return IsFullWall(); }
  bool HasMediumCover() const { return IsHighCover(); }
  // The cover segment that took this cell, or null; set by the cover
  // segments' builder, which the level's rules run.
  CCoverSegment* CoverSegment() const { return cover_segment_; }
  void SetCoverSegment(CCoverSegment* segment) { cover_segment_ = segment; }

  // The unit direction from A to B, and the inward normal (-u.z, 0, u.x),
  // which points into the owning region.
  void Direction(Vector4* out) const;
  void InwardNormal(Vector4* out) const;

  // The closest point of the segment to (P.x, region height, P.z).
  void ClosestPoint(const Vector4* point, Vector4* out) const;
  // The x-z distance from the point to ClosestPoint; writes that point when
  // asked.
  static float DistanceToPoint(const Vector4* point, const CNavCell* cell, Vector4* closest);
  float HorizontalDistance(const Vector4* point, Vector4* closest) const {
    return DistanceToPoint(point, this, closest);
  }
  // The nearer end in 3-D: A (end 0) when B is strictly farther, else B
  // (end 1), with its distance.
  void NearestEndPoint(const Vector4* point, float* distance, const Vector3** endPoint, int* end) const;
  // The turn from this cell's direction (A to B) to the next cell's reversed
  // direction (B to A), in [0, 2 pi); the rest of a full turn unless forward.
  float AngleBetween(const CNavCell* next, bool forward) const;
  // Whether the wall bends or ends where this cell meets the next, seen from
  // end A (atA) or end B.
  bool IsCornerBreak(const CNavCell* next, bool atA) const;
  // A point `distance` inside both walls at their joint (next's end B when
  // atB, else its end A, for walls in line).
  void CornerPoint(const CNavCell* next, bool atB, float distance, Vector4* out) const;
  // Turns a direction that points more than half a turn away from the cell
  // onto the cell's line (keeping its y); true when it changed.
  bool AlignDirection(Vector4* direction) const;
  // True when the direction from the point to the cell's middle goes the way
  // of the cell (A to B).
  bool IsAheadOf(const Vector4* point) const;

  // The crossing of the segment S-E with the vertical plane through the cell
  // (A, B and A raised by 2.0); false when parallel or outside the segment.
  bool IntersectSegment(const Vector4* start, const Vector4* end, Vector4* out) const;
  // The cell and the segment come closer than the radius.
  bool IsNearSegment(const Vector4* start, const Vector4* end, float radius) const;
  void GetMidpoint(Vector4* out) const;
  // The x-z direction from the point to the middle, dotted with the inward
  // normal; IsFacing when above 0.
  float FacingValue(const Vector4* point) const;
  bool IsFacing(const Vector4* point) const { return FacingValue(point) > 0.0f; }
  // False for a passable portal; otherwise true when anyWall is set, else for
  // a wall cell with flag bit 2 or no passage bit and without flag bit 8.
  bool IsBlocking(bool anyWall) const;
  // This cell lacks flag bit 8 and the other has it.
  bool EntersMark8(const CNavCell* other) const;
  // The point's closest point on the cell lies off both ends (by more than
  // 0.01 in some coordinate) and less than 2.0 from the point.
  bool IsBesideInterior(const Vector4* point) const;

  // Wall contours. The next wall cell along the contour from `cell` in
  // `region` (forward: the next index, else the previous, wrapping), crossing
  // open portals into neighbour regions; null when the contour comes back to
  // the starting region or a twin is missing. With a point, a corridor from
  // it to the corner that a wide test finds blocked gives the starting cell.
  static CNavCell* StepEdge(CNavWorld* world, bool forward, CNavRegion* region, CNavCell* cell,
                            CNavRegion** outRegion = nullptr, const Vector4* point = nullptr);
  // The class code of a point near the wall cell (see the table in the
  // source); the next wall of the contour goes to outCell where a row asks
  // for it.
  static int ClassifyPoint(CNavWorld* world, bool forward, CNavRegion* region, CNavCell* cell, float distance,
                           float endDistance, CNavCell** outCell);

  // The number of cells constructed so far.
  static uint32_t ConstructedCount();

 private:
  Vector3 a_{0.0f, 0.0f, 0.0f};
  Vector3 b_{0.0f, 0.0f, 0.0f};
  CNavRegion* region_ = nullptr;
  CNavRegion* neighbour_ = nullptr;
  uint8_t index_ = 0;
  uint8_t twin_index_ = 255;
  uint32_t id_ = 0;
  uint16_t flags_ = 0;
  float height_value_ = 0.0f;
  uint32_t group_id_ = 0;
  CCoverSegment* cover_segment_ = nullptr;
};

// Another piece's name for a cell.
using CNavEdge = CNavCell;

// A cell of an obstacle region (a CNavCellRegion), with the level regions its
// segment crosses.
class CNavObstacleCell : public CNavCell {
 public:
  CNavObstacleCell() = default;
  CNavObstacleCell(uint8_t index, CNavCellRegion* region, uint16_t flags, float heightValue);
  // A copy starts with an empty crossed-region list.
  CNavObstacleCell(const CNavObstacleCell& other) : CNavCell(other) {}
  CNavObstacleCell& operator=(const CNavObstacleCell& other) {
    CNavCell::operator=(other);
    return *this;
  }

  // True when any crossed region is indoor; otherwise the owning region's
  // flag.
  bool IsIndoor() const override;
  // Null point: the owning region. Otherwise the first region of the owning
  // obstacle's attached-region list that contains the point, else the
  // navigation world's look-up.
  CNavRegion* GetRegion(const Vector4* point) const override;
  bool IsObstacleCell() const override { return true; }
  // True when the region is one of the crossed regions.
  bool IsInRegion(const CNavRegion* region) const override;

  const CList<CNavRegion*>& CrossedRegions() const { return crossed_; }
  void AddCrossedRegion(CNavRegion* region) { crossed_.PushFront(region); }
  void ClearCrossedRegions() { crossed_.Clear(); }
  const CList<CNavRegion*>& Links() const { return crossed_; }

 private:
  CList<CNavRegion*> crossed_;
};
