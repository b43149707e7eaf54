#pragma once
// Regions of the navigation world, as far as the cells' link operations use
// them: the flag word with its indoor bit, the containment query, and the
// attached-region list of a region made of cells.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"

class CNavRegion {
 public:
  // Flags are stored with bit 0 (changed) set.
  CNavRegion(uint32_t flags, uint16_t index, float height);
  CNavRegion() : CNavRegion(0, 0, 0.0f) {}
  virtual ~CNavRegion() = default;
  CNavRegion(const CNavRegion&) = delete;
  CNavRegion& operator=(const CNavRegion&) = delete;

  // Flag bit 1.
  virtual bool IsIndoor() const { return (flags_ & 0x2u) != 0; }
  virtual bool IsObstacleRegion() const { return false; }
  // True when the region contains the point; the navigation world's regions
  // define it.
  virtual bool ContainsPoint(const Vector4* point, bool checkObstacles, const CNavRegion* exclude,
                             int ignored, float tolerance) const = 0;

  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  uint16_t GetIndex() const { return index_; }
  float GetHeight() const { return height_; }

 private:
  uint32_t flags_;
  uint16_t index_;
  float height_;
};

// A region made of cells (an obstacle's region): keeps the list of other
// regions attached to it, in the order they were attached.
class CNavCellRegion : public CNavRegion {
 public:
  using CNavRegion::CNavRegion;

  bool IsObstacleRegion() const override { return true; }

  const CList<CNavRegion*>& AttachedRegions() const { return attached_; }
  void AttachRegion(CNavRegion* region) { attached_.PushBack(region); }
  void ClearAttachedRegions() { attached_.Clear(); }

 private:
  CList<CNavRegion*> attached_;
};
