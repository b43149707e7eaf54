#pragma once
// Paths: what CNavWorld::FindPath answers (an ordered list of points from the
// start to the end, owned by the caller), the one shared record of the
// current search, and the zones a soldier's path bends round.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"

class CAIActor;
class CBitStream;
class CCore;
class CNavCell;

namespace nav_path_flag {
// Never removed by simplification, never moved or used as a detour end by
// the avoidance pass.
inline constexpr uint16_t kPinned = 0x1;
}  // namespace nav_path_flag

struct CNavPathPoint {
  Vector3 position{0.0f, 0.0f, 0.0f};
  uint16_t flags = 0;
};

// One end of a path. FindPath writes the position only; the cell and the
// index belong to the path's users and travel with the path when saved.
struct CNavPathEnd {
  Vector3 position{0.0f, 0.0f, 0.0f};
  CNavCell* cell = nullptr;
  uint16_t index = 0xFFFF;
};

class CNavPath {
 public:
  CNavPath() = default;
  CNavPath(const CNavPath&) = delete;
  CNavPath& operator=(const CNavPath&) = delete;

  // Empties all three lists.
  static void Release(CNavPath* path);
  // Appends every point's position, in order.
  static void CopyPositions(const CNavPath* path, CList<Vector3>& out);
  // Appends src's points to dest (dest's start taking src's first point when
  // dest has none) and gives dest src's end.
  static void Append(CNavPath* dest, const CNavPath* src);
  static void AppendLeg(CNavPath* dest, const CNavPath* src) { Append(dest, src); }
  // Both ends and the points (when the two differ).
  static void CopyFrom(CNavPath* dest, const CNavPath* src);
  // The points as given (flags 0), with the actor's position in front.
  static void SetFromPoints(CNavPath* path, const CAIActor* actor, const CList<Vector3>& points);
  static void FromWaypoints(CNavPath* path, const CAIActor* actor, const CList<Vector3>& points) {
    SetFromPoints(path, actor, points);
  }
  // Saved form: pass 2 the point count (16 bits); pass 3 as many empty
  // points; pass 4 each point's x, y, z and flags (32 bits each), then both
  // ends (x, y, z, cell id, index 16); pass 5 reads them back (cell id 0: no
  // cell). False when a read is refused: a count that the bits left cannot
  // hold (nothing changed), or a cell id no cell has.
  static bool Serialize(CNavPath* path, CBitStream& stream, int pass);
  // The nearest wall cell of each point before one that lies in a region with
  // flag bit 3; true when any.
  static bool CollectFlag3Walls(const CNavPath* path, CList<CNavCell*>& out);
  static bool CollectHoldEntries(const CNavPath* path, CList<CNavCell*>& out) {
    return CollectFlag3Walls(path, out);
  }

  CNavPathEnd start;
  CNavPathEnd end;
  CList<CNavPathPoint> points;
  // Kept with the path by its users; FindPath empties the first.
  CList<CNavPathPoint> extra1;
  CList<CNavPathPoint> extra2;
};

namespace nav_search_flag {
// The default edge filter lets a search cross between cells that differ in
// being indoors.
inline constexpr uint32_t kCrossKinds = 0x1;
}  // namespace nav_search_flag

// The parameters of the current search: one record, built on first use, that
// every caller of FindPath passes and every search overwrites. The requester
// is forgotten at each level's end (Reset).
class CNavSearchParams {
 public:
  static CNavSearchParams& Get();
  // Back to a new record: all 0 but crossKinds.
  void Reset();

  const CCore* requester = nullptr;
  Vector3 point{0.0f, 0.0f, 0.0f};
  float width = 0.0f;
  uint32_t tag = 0;
  uint32_t flags = nav_search_flag::kCrossKinds;

 private:
  CNavSearchParams() = default;
};

namespace nav_zone_flag {
// The zone causes no (further) detour.
inline constexpr uint32_t kHandled = 0x1;
}  // namespace nav_zone_flag

// A place a soldier's path goes round: a sphere round a point, or a capsule
// from the position along the direction.
struct CNavAvoidZone {
  static constexpr uint32_t kSphere = 0;
  static constexpr uint32_t kCapsule = 1;

  uint32_t kind = kSphere;
  Vector3 position{0.0f, 0.0f, 0.0f};
  // A capsule's axis (its length the capsule's); a sphere's preferred side.
  Vector3 direction{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  // Scratch of the pass, saved with the zone.
  float fraction = 0.0f;
  float distance = 0.0f;
  // The object the zone belongs to, by object id (0 none).
  uint32_t owner = 0;
  // Marked handled too when this zone causes a detour; null for none.
  CNavAvoidZone* linked = nullptr;
  uint32_t flags = 0;

  static bool Contains(const CNavAvoidZone* zone, const Vector4* point);
  // Saved form: pass 2 the owner as an object reference (pass 3 reads it);
  // pass 4 kind, position, direction, radius, fraction, distance and flags
  // (32 bits each; pass 5 reads them). False when a read is refused (a kind
  // other than 0 or 1, or a float that is not finite); the zone is then
  // unchanged.
  static bool Serialize(CNavAvoidZone* zone, CBitStream& stream, int pass);
  // A caller's zone list: pass 2 the count (16 bits) and pass 3 as many new
  // zones; every pass each zone's own form, and in passes 4 and 5 each zone's
  // linked zone as its position in the list (16 bits, 0xFFFF none). False
  // when a read is refused; the list is then as it was before pass 3 or
  // emptied of what pass 3 added.
  static bool SerializeList(CList<CNavAvoidZone>& zones, CBitStream& stream, int pass);
};
