#pragma once
// Regions of the navigation world: convex floor polygons bounded by cells.
// A level region comes from "level.cell"; an obstacle region (CNavCellRegion)
// is the outline of a placed object, wound the other way round and placed in
// the world by the object's transform.
//
// Virtual operations in slot order (the destructor is slot 0): LinkCell,
// AddOwnNode, AddCell, AttachObstacle, AddNode, AddWall, DetachObstacle,
// GetOwnNodes, GetNodes, SetTag, GetTag, GetCentre, GetBounds, GetIndex,
// IsChanged, MarkChanged, ClearChanged, IsIndoor, IsEnabled (19), IsFlag2,
// IsFlag3, IsFlag2Or3, IsFlag6, SetFlag6, ClearFlag6, IsFlag9, SetFlag9,
// ClearFlag9, SetId, GetId, SetFlag5, IsFlag5, GetHeight, BordersRegion,
// GetCell, GetCellCount, GetMark, IsObstacleRegion, GetObstacles, GetWalls,
// SetMark, ContainsPoint, TouchesSegment, FindNearestCell, FindCellAtVertex;
// CNavCellRegion adds BlocksPoint.
#include <cstdint>

#include "ai/nav/nav_flags.h"
#include "core/containers/array.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"

class CNavCell;
class CNavCellRegion;
namespace kit {
class RigidBody;
}
class CNavObstacleCell;

class CNavRegion {
 public:
  // Flags are stored with bit 0 (changed) set; mark and attach stamp 0.
  CNavRegion(uint32_t flags, uint16_t index, float height);
  CNavRegion() : CNavRegion(0, 0, 0.0f) {}
  // Empties the node, wall and obstacle lists and frees the cell array's
  // storage; the cells themselves belong to the world.
  virtual ~CNavRegion();
  CNavRegion(const CNavRegion&) = delete;
  CNavRegion& operator=(const CNavRegion&) = delete;

  // Finds the cell of `neighbour` that runs from this cell's B to its A
  // (exact x and z) and makes the two each other's neighbour and twin.
  virtual void LinkCell(CNavRegion* neighbour, CNavCell* cell);
  // Appends the node id to the own-node list and to the node list.
  virtual void AddOwnNode(uint16_t id);
  // Appends the cell to the cell array (its index is its position) and
  // pushes it onto the front of the wall list. False when the array is full
  // (255 cells).
  virtual bool AddCell(CNavCell* cell);
  virtual void AttachObstacle(CNavCellRegion* obstacle);
  virtual void AddNode(uint16_t id);
  virtual void AddWall(CNavCell* cell);
  // Removes the obstacle, its cells from the wall list and its own nodes from
  // the node list (first occurrences); marks the region changed.
  virtual void DetachObstacle(CNavCellRegion* obstacle);
  virtual CList<uint16_t>& GetOwnNodes() { return own_nodes_; }
  virtual CList<uint16_t>& GetNodes() { return nodes_; }
  virtual void SetTag(uint32_t tag) { tag_ = tag; }
  virtual uint32_t GetTag() const { return tag_; }
  // The mean of the x and of the z of the cells' A points; y the height.
  virtual void GetCentre(Vector4* out) const;
  // Minimum and maximum x and z of the cells' A points (from +1e36 and
  // -1e36); y 0.
  virtual void GetBounds(Vector4* min, Vector4* max) const;
  virtual uint16_t GetIndex() const { return index_; }
  virtual bool IsChanged() const { return (flags_ & nav_region_flag::kChanged) != 0; }
  virtual void MarkChanged() { flags_ |= nav_region_flag::kChanged; }
  virtual void ClearChanged() { flags_ &= ~nav_region_flag::kChanged; }
  virtual bool IsIndoor() const { return (flags_ & nav_region_flag::kIndoor) != 0; }
  // The sighting test's names: the indoor flag groups the regions that see
  // only each other; flag bit 3 blocks sight.
  bool HasSightGroupFlag() const { return IsIndoor(); }
  bool HasSightBlockFlag() const { return IsFlag3(); }
  virtual bool IsEnabled() const { return true; }
  virtual bool IsFlag2() const { return (flags_ & nav_region_flag::kFlag2) != 0; }
  virtual bool IsFlag3() const { return (flags_ & nav_region_flag::kFlag3) != 0; }
  virtual bool IsFlag2Or3() const { return IsFlag3() || IsFlag2(); }
  virtual bool IsFlag6() const { return (flags_ & nav_region_flag::kFlag6) != 0; }
  virtual void SetFlag6();
  virtual void ClearFlag6();
  virtual bool IsFlag9() const { return (flags_ & nav_region_flag::kFlag9) != 0; }
  virtual void SetFlag9() { flags_ |= nav_region_flag::kFlag9; }
  virtual void ClearFlag9() { flags_ &= ~nav_region_flag::kFlag9; }
  virtual void SetId(uint32_t id) { id_ = id; }
  virtual uint32_t* GetId(uint32_t* out) const;
  virtual void SetFlag5() { flags_ |= nav_region_flag::kFlag5; }
  virtual bool IsFlag5() const { return (flags_ & nav_region_flag::kFlag5) != 0; }
  virtual float GetHeight() const { return height_; }
  // True when some cell's neighbour is the other region.
  virtual bool BordersRegion(const CNavRegion* other) const;
  // The cell at the index, or null at or past the count (callers pass the
  // twin index 255 for "none").
  virtual CNavCell* GetCell(int index) const;
  virtual int GetCellCount() const { return cells_.Count(); }
  virtual uint32_t GetMark() const { return mark_; }
  virtual bool IsObstacleRegion() const { return false; }
  virtual CList<CNavCellRegion*>& GetObstacles() { return obstacles_; }
  virtual CList<CNavCell*>& GetWalls() { return walls_; }
  virtual void SetMark(uint32_t mark) { mark_ = mark; }
  // Whether the region holds the point: its height within the tolerance (twice
  // the tolerance with flag bit 3), no cell's side value below 0 (the
  // boundary counts as inside), and, when asked, no attached obstacle other
  // than `exclude` blocking it.
  virtual bool ContainsPoint(const Vector4* point, bool checkObstacles, const CNavRegion* exclude,
                             int ignored, float tolerance) const;
  // Whether the region holds either end (tolerance 2.0, no obstacles), or a
  // cell crosses the segment.
  virtual bool TouchesSegment(const Vector4* p, const Vector4* q) const;
  // The wall-list cell nearest to the point in x-z; see the source for which
  // cells take part.
  virtual CNavCell* FindNearestCell(const Vector4* point, bool includePortals,
                                    const CNavRegion* excludeRegion, const CNavCell* excludeCell,
                                    bool includeWalls) const;
  CNavCell* FindNearestEdge(const Vector4* point, bool includePortals, const CNavRegion* excludeRegion,
                            const CNavCell* excludeCell, bool includeWalls) const {
    return FindNearestCell(point, includePortals, excludeRegion, excludeCell, includeWalls);
  }
  // The first cell (array order) other than `exclude` with A or B equal to
  // the point in all three coordinates.
  virtual CNavCell* FindCellAtVertex(const CNavCell* exclude, const Vector4* point) const;

  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  uint32_t GetId() const { return id_; }
  uint32_t GetAttachStamp() const { return attach_stamp_; }
  void SetAttachStamp(uint32_t stamp) { attach_stamp_ = stamp; }
  // The HUD's reachability mark (flag bit 7); never marks the region changed.
  bool HasReachMark() const { return (flags_ & nav_region_flag::kReachMark) != 0; }
  void SetReachMark(bool on);
  // Flags (bit 0 set), index and height; mark and attach stamp 0.
  void Reinit(uint32_t flags, uint16_t index, float height);
  // The cell array in index order.
  CNavCell* const* Cells() const { return cells_.Data(); }

 protected:
  void SetHeight(float height) { height_ = height; }

 private:
  CList<uint16_t> own_nodes_;
  CList<uint16_t> nodes_;
  uint32_t tag_ = 0;
  uint32_t flags_ = 0;
  uint16_t index_ = 0;
  uint32_t id_ = 0;
  CList<CNavCellRegion*> obstacles_;
  CArray<CNavCell*, 8> cells_;
  CList<CNavCell*> walls_;
  float height_ = 0.0f;
  uint32_t mark_ = 0;
  uint32_t attach_stamp_ = 0;
};

// An obstacle region: the outline of a placed object. It keeps an untransformed
// copy of each cell's ends for placement, the level regions it is attached to,
// and an enabled flag (a disabled obstacle blocks nothing).
class CNavCellRegion : public CNavRegion {
 public:
  CNavCellRegion(uint32_t flags, uint16_t index, float height);
  CNavCellRegion() : CNavCellRegion(0, 0, 0.0f) {}
  ~CNavCellRegion() override;

  // Also keeps an untransformed copy of the cell's ends.
  bool AddCell(CNavCell* cell) override;
  bool IsObstacleRegion() const override { return true; }
  bool IsEnabled() const override { return enabled_ != 0; }
  // Whether the point lies inside the outline, edges included: false while
  // disabled (unless forced) and while the world's obstacle bypass is on for
  // a region with flag bit 9. An outline without cells blocks every point.
  virtual bool BlocksPoint(const Vector4* point, int ignored1, int ignored2, bool force) const;

  // Transforms the untransformed cells into the live cells (row vectors:
  // p' = p * M), gives every live end the height of the last cell's
  // transformed B, and marks the obstacle changed. With the owner's rigid
  // body, a transform whose up axis has tipped (height below 0.8) is first
  // made upright from the body's boxes; when it cannot be, the cells stay
  // where they were.
  void Place(const kit::RigidBody* owner, const Matrix44& transform);
  void Place(const Matrix44& transform) { Place(nullptr, transform); }
  // The same transform without marking the obstacle changed.
  void PlaceQuiet(const Matrix44& transform);
  // Places the obstacle unrotated at the point.
  void PlaceAt(const Vector4* point);
  // Marks the obstacle changed when the value differs, then stores it.
  void SetEnabled(bool enabled);
  void SetMode(bool enabled) { SetEnabled(enabled); }

  // Detaches, then attaches the obstacle to every level region its cells
  // cross (each region once); builds the corner nodes when asked.
  void Attach(bool buildNodes);
  void Detach();
  // The corner nodes, 0.5 outside each corner, in the region graph.
  void BuildNodes();
  void RemoveNodes();
  // Attach(true) when the obstacle is marked changed; the changed bit after.
  bool RefreshIfChanged();

  // The object the obstacle belongs to, by object id (0 for none); the
  // obstacle forgets it when the object is destroyed.
  void SetOwner(uint32_t object_id) { owner_ = object_id; }
  uint32_t GetOwner() const { return owner_; }
  void OnOwnerDestroyed() { owner_ = 0; }

  const CList<CNavRegion*>& AttachedRegions() const { return attached_; }
  void AttachRegion(CNavRegion* region) { attached_.PushFront(region); }
  void ClearAttachedRegions() { attached_.Clear(); }

 private:
  struct LocalEnds {
    Vector3 a;
    Vector3 b;
  };
  void Transform(const Matrix44& transform);

  CList<CNavRegion*> attached_;
  CArray<LocalEnds, 8> local_;
  uint8_t enabled_ = 1;
  uint32_t owner_ = 0;
};

// An upright transform for a body that tipped over: its centre (the mean of
// its box faces turned by M) and the yaw of its longer horizontal box axis.
// False, leaving M, when the body's shape is not a list of shapes.
bool MakeUprightTransform(const kit::RigidBody* body, Matrix44* transform);
