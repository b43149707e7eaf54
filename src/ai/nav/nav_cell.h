#pragma once
// Cells of the navigation regions. A plain cell answers from the region that
// owns it; an obstacle cell also keeps the list of regions it crosses (its
// links) and answers from them first.
//
// Virtual operations in slot order: IsIndoor, GetRegion, IsObstacleCell,
// IsInRegion. IsFlagged, RegionAt and IsLinkedTo are the same operations
// under the names the link queries use.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"

class CNavRegion;
class CNavCellRegion;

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

  CNavRegion* Region() const { return region_; }
  uint8_t Index() const { return index_; }
  uint8_t TwinIndex() const { return twin_index_; }
  uint16_t CellFlags() const { return flags_; }
  float HeightValue() const { return height_value_; }
  uint32_t Id() const { return id_; }
  void SetId(uint32_t id) { id_ = id; }

  // The number of cells constructed so far.
  static uint32_t ConstructedCount();

 private:
  Vector3 start_{0.0f, 0.0f, 0.0f};
  Vector3 end_{0.0f, 0.0f, 0.0f};
  CNavRegion* region_ = nullptr;
  CNavCell* neighbour_ = nullptr;
  void* wall_group_ = nullptr;
  uint8_t index_ = 0;
  uint8_t twin_index_ = 255;
  uint16_t flags_ = 0;
  float height_value_ = 0.0f;
  uint32_t group_id_ = 0;
  uint32_t id_ = 0;
};

// A cell of an obstacle's region (a CNavCellRegion), with the list of
// regions it crosses.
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
  void AddCrossedRegion(CNavRegion* region) { crossed_.PushBack(region); }
  void ClearCrossedRegions() { crossed_.Clear(); }
  // The crossed regions under the name the link queries use.
  const CList<CNavRegion*>& Links() const { return crossed_; }

 private:
  CList<CNavRegion*> crossed_;
};
