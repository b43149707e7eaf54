#pragma once
// Rooms: groups of indoor navigation regions joined by open cells, with
// their walls, windows and doorways and, for each doorway and window, the
// places just inside it where soldiers may stand. Built once per level from
// the navigation world by the AI's level set-up, read-only while the level
// runs, emptied at its teardown.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/math_types.h"

class CNavCell;
class CNavRegion;

// A doorway's or a window's standing places, in the order made.
struct CAIRoomEntrySet {
  CNavCell* cell = nullptr;
  std::vector<Vector3> positions;
};

class CAIRoom {
 public:
  // A region of the room holds the point.
  bool ContainsPoint(const Vector3& point) const;
  // The first entry set of the cell; null when none.
  const CAIRoomEntrySet* FindEntrySet(const CNavCell* cell) const;
  // The first doorway whose far side lies in the other room; null when none.
  CNavCell* FindDoorwayTo(const CAIRoom* other) const;
  // The entry set of the window or doorway nearest to the point (windows
  // first, the first of equals kept) that holds a place within 0.5 of the
  // point in x and in z; that place's index goes to `out_index`. Null when
  // no such place is found.
  const CAIRoomEntrySet* FindEntryPosition(const Vector3& point, int* out_index) const;

  std::vector<CNavRegion*> regions;  // flood-fill order
  std::vector<CNavCell*> walls;
  std::vector<CNavCell*> windows;
  std::vector<CNavCell*> doorways;
  // One per doorway (in doorway order), then one per window.
  std::vector<CAIRoomEntrySet> entry_sets;
};

class CAIRoomManager {
 public:
  static CAIRoomManager& Get();

  // Every room of the navigation world's level regions: each indoor region
  // not yet in a room starts one, filled across open cells into the indoor
  // regions beyond; then their entry places. Replaces any earlier rooms.
  void BuildRooms();
  void Clear() { rooms_.clear(); }

  // The first room that lists the region; null when none.
  CAIRoom* FindRoomOfRegion(const CNavRegion* region) const;
  // The room of the region at the point (height tolerance 2.0); null when
  // there is no region there or it is in no room.
  CAIRoom* FindRoomAtPoint(const Vector3& point) const;
  // The room of the region that owns the cell's twin on the far side; null
  // for a solid cell or a far side in no room.
  CAIRoom* FindRoomBeyond(const CNavCell* cell) const;
  const std::vector<std::unique_ptr<CAIRoom>>& Rooms() const { return rooms_; }
  int RoomCount() const { return static_cast<int>(rooms_.size()); }

 private:
  // Which regions are taken is kept here rather than in the regions' visit
  // marks, which the navigation queries stamp for their own walks.
  void AddRegion(CAIRoom& room, CNavRegion* region, std::vector<const CNavRegion*>& taken);
  static void BuildEntryPositions(CAIRoom& room);

  std::vector<std::unique_ptr<CAIRoom>> rooms_;
};
