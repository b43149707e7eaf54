// Avoidance zones: a soldier's path bent round the spheres and capsules it
// crosses, then simplified again without cutting the detours' corners.
#include <cmath>

#include "ai/ai_tuning.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_vectors.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/math/segment_tests.h"
#include "core/math/vector3_arith.h"
#include "core/math/vector_ops.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "rules/cover_segment.h"

namespace {

// Both detour functions check this limit again, because an earlier zone on the same segment may
// already have moved its start close to its end.
constexpr float kShortSegment = 0.25f;
// AvoidZones skips segments of this length or shorter, which also keeps the division by the length
// in AvoidZonesOnSegment away from zero.
constexpr float kWalkedSegment = 0.5f;
// Added to the radius so that a sphere's detour point lands just outside it: with radius 2 the
// point is 2.01 from the centre, and Contains no longer counts it.
constexpr float kSideMargin = 0.01f;
constexpr float kTie = 0.01f;
constexpr float kDetourMinDot = -0.2f;



bool Pinned(const CNavPathPoint& point) { return (point.flags & nav_path_flag::kPinned) != 0; }
bool Handled(const CNavAvoidZone* zone) { return (zone->flags & nav_zone_flag::kHandled) != 0; }
// The mark lives in the zone's own flags, so it holds for the remaining segments of the path and
// is written out with the zone by Serialize.
void MarkHandled(CNavAvoidZone* zone) { zone->flags |= nav_zone_flag::kHandled; }

// A detour point must lie in a region without flag bit 2, far enough from
// its nearest wall; the region goes to `out_region`.
bool IsDetourCandidate(const Vector4* point, CNavRegion** out_region) {
  CNavWorld* world = CNavWorld::Get();
  CNavRegion* region = CNavWorld::FindRegionAtPoint(world, point, nullptr, kNavRegionTolerance);
  if (region == nullptr) return false;
  float distance = 0.0f;
  if (!CNavWorld::FindNearestPoint(world, region, point, nullptr, nullptr, nullptr, &distance, nullptr, nullptr,
                                   nullptr, nullptr))
    return false;
  if (region->IsFlag2()) return false;
  // The caller's region pointer is written only after this last test, so a refused point leaves it
  // as it was.
  if (distance < CAITuning::Get().Float(kAITuningFormationEdgeSelectionSnapDistance)) return false;
  *out_region = region;
  return true;
}

// True means the walk is blocked. The test starts in the region found at `from`, so the two ends
// are not interchangeable: callers pass the detour point first, which IsDetourCandidate has
// already placed in a region.
bool WalkHits(const Vector4* from, const Vector4* to, const CCore* requester, CNavCell** hit) {
  CNavWorld* world = CNavWorld::Get();
  CNavRegion* region = CNavWorld::FindRegionAtPoint(world, from, nullptr, kNavRegionTolerance);
  return world->TestSegment(from, to, hit, false, nullptr, nullptr, requester, false, nullptr, nullptr, region);
}

}  // namespace

// A capsule's axis starts one radius behind `position` and ends at position + direction. With
// position 0, direction (4, 0, 0) and radius 1 it runs from x = -1 to x = 4, so x = -1.5 is
// inside. A capsule without a direction contains nothing. A point at exactly the radius is
// outside.
bool CNavAvoidZone::Contains(const CNavAvoidZone* zone, const Vector4* p) {
  const Vector4 position = NavPoint4(zone->position);
  if (zone->kind == kSphere) return Vec3Distance(p, &position) < zone->radius;
  const Vector4 direction = NavPoint4(zone->direction);
  if (Vec3Length(&direction) == 0.0f) return false;
  Vector4 unit{0.0f, 0.0f, 0.0f, 1.0f};
  Vec3FlatUnitVector(&unit, &direction);
  const Vector4 from{position.x - zone->radius * unit.x, position.y - zone->radius * unit.y,
                     position.z - zone->radius * unit.z, 1.0f};
  const Vector4 to{position.x + direction.x, position.y + direction.y, position.z + direction.z, 1.0f};
  Vector4 closest;
  ClosestPointOnSegment(&closest, &from, p, &to);
  return Vec3Distance(p, &closest) < zone->radius;
}

// Works in pairs of passes: 2 writes and 3 reads the owner reference, 4 writes and 5 reads the
// values. The fields of a pair must stay in the same order, since the stream carries no names.
// Other passes succeed without touching the stream.
bool CNavAvoidZone::Serialize(CNavAvoidZone* zone, CBitStream& stream, int pass) {
  switch (pass) {
    case 2: {
      // The zone keeps its owner as an id, so an owner that can no longer be found is written as a
      // null reference and comes back as id 0.
      CSerializable* owner = zone->owner != 0 ? CSerializable::FindById(zone->owner) : nullptr;
      WriteObjectRef(stream, owner);
      return true;
    }
    case 3: {
      const CSerializable* owner = ReadObjectRef(stream);
      zone->owner = owner != nullptr ? CSerializable::GetId(owner) : 0;
      return true;
    }
    case 4:
      stream.WriteBits(zone->kind, 32);
      for (const Vector3* v : {&zone->position, &zone->direction}) {
        stream.WriteFloat(v->x);
        stream.WriteFloat(v->y);
        stream.WriteFloat(v->z);
      }
      stream.WriteFloat(zone->radius);
      stream.WriteFloat(zone->fraction);
      stream.WriteFloat(zone->distance);
      stream.WriteBits(zone->flags, 32);
      return true;
    case 5: {
      // Read into a copy, so that a refused zone keeps its old values. The copy also carries over
      // the owner set in pass 3, which this pass does not read.
      CNavAvoidZone read = *zone;
      read.kind = stream.ReadBits(32);
      for (Vector3* v : {&read.position, &read.direction}) {
        v->x = stream.ReadFloat();
        v->y = stream.ReadFloat();
        v->z = stream.ReadFloat();
      }
      read.radius = stream.ReadFloat();
      read.fraction = stream.ReadFloat();
      read.distance = stream.ReadFloat();
      read.flags = stream.ReadBits(32);
      if (read.kind > kCapsule || !vec3::IsFinite(read.position) || !vec3::IsFinite(read.direction) || !std::isfinite(read.radius) ||
          !std::isfinite(read.fraction) || !std::isfinite(read.distance)) {
        LOG_ERROR(kNavLog, "saved avoidance zone refused: kind %u or a value that is not a number", read.kind);
        return false;
      }
      *zone = read;
      return true;
    }
    default: return true;
  }
}

// Pass 3 must come before pass 5: it creates the zones that the later pass fills in and that the
// linked pointers refer to. The links are raw pointers into this list and travel as 16-bit
// positions, with 0xFFFF for no link.
bool CNavAvoidZone::SerializeList(CList<CNavAvoidZone>& zones, CBitStream& stream, int pass) {
  if (pass == 2) {
    const uint32_t count = zones.Count() > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(zones.Count());
    stream.WriteBits(count, 16);
  } else if (pass == 3) {
    const uint32_t count = stream.ReadBits(16);
    const uint32_t size = stream.GetSize(), position = stream.GetPosition();
    // Each zone takes at least its reference bit here.
    if (count > (position < size ? size - position : 0)) {
      LOG_ERROR(kNavLog, "saved avoidance zones refused: %u zones do not fit in what is left", count);
      return false;
    }
    // Default zones are enough here; the loop below reads their owners in this pass and their
    // values in pass 5.
    zones.Clear();
    for (uint32_t i = 0; i < count; ++i) zones.PushBack(CNavAvoidZone{});
  }
  int written = 0;
  for (CNavAvoidZone& zone : zones) {
    if (pass == 2 && written++ == 0xFFFF) break;
    if (!Serialize(&zone, stream, pass)) return false;
    if (pass == 4) {
      // The linked zone by its position in the list.
      uint32_t index = 0xFFFF, i = 0;
      for (const CNavAvoidZone& other : zones) {
        if (&other == zone.linked) index = i;
        ++i;
      }
      stream.WriteBits(index, 16);
    } else if (pass == 5) {
      const uint32_t index = stream.ReadBits(16);
      if (index != 0xFFFF && index >= static_cast<uint32_t>(zones.Count())) {
        LOG_ERROR(kNavLog, "saved avoidance zone refused: its linked zone %u is not in the list", index);
        return false;
      }
      zone.linked = nullptr;
      uint32_t i = 0;
      // The position was checked against the count above, so it finds a zone unless it is 0xFFFF.
      // The list holds at most 65535 zones after pass 3, so that value matches none and the link
      // stays null.
      for (CNavAvoidZone& other : zones)
        if (i++ == index) zone.linked = &other;
    }
  }
  return true;
}

// Zones around the path's start or end cannot be walked round, so they are marked handled first
// and both detour functions then leave them alone. Each segment is bent in turn, and the whole
// path is simplified once at the end.
void CNavWorld::AvoidZones(CNavSearchParams* params, CNavPath* path, CList<CNavAvoidZone>& zones) {
  bool capsules_allowed = true;
  const Vector4 start = NavPoint4(path->start.position), end = NavPoint4(path->end.position);
  for (CNavAvoidZone& zone : zones) {
    if (!CNavAvoidZone::Contains(&zone, &end) && !CNavAvoidZone::Contains(&zone, &start)) continue;
    MarkHandled(&zone);
    // One capsule around either end switches off the capsule detours for the whole path, not just
    // its own; spheres are still avoided.
    if (zone.kind == CNavAvoidZone::kCapsule) capsules_allowed = false;
  }
  PathPointNode* previous = nullptr;
  for (PathPointNode* p = path->points.Head(); p != nullptr && p->next != nullptr;) {
    PathPointNode* q = p->next;
    const Vector4 a = NavPoint4(p->value.position), b = NavPoint4(q->value.position);
    if (Vec3Distance(&a, &b) > kWalkedSegment)
      AvoidZonesOnSegment(params, path->points, p, q, previous, q->next == nullptr, capsules_allowed, zones);
    // Detours are inserted in front of `q`, so its predecessor may now be a new point rather than
    // the old `p`. The next segment starts at `q` and needs that neighbour for the turn-back test
    // in DetourSphere.
    previous = q->prev;
    p = q;
  }
  // The simplified path is built apart because `path` is its source; it is copied back before the
  // temporary one is released.
  CNavPath fresh;
  const float min_dot = kDetourMinDot;
  SimplifyPath(&fresh, path, params, true, &min_dot);
  CNavPath::CopyFrom(path, &fresh);
  CNavPath::Release(&fresh);
}

// Sorts the zones by where they lie along the segment, then lets each bend it. `start` is a
// reference that moves on to every inserted detour, so a later zone is tested against the rest of
// the segment only; this is why the zones must be taken from start to end.
void CNavWorld::AvoidZonesOnSegment(CNavSearchParams* params, CList<CNavPathPoint>& points, PathPointNode*& start,
                                    PathPointNode*& end, PathPointNode*& previous, bool lastSegment,
                                    bool capsulesAllowed, CList<CNavAvoidZone>& zones) {
  const Vector4 p = NavPoint4(start->value.position), q = NavPoint4(end->value.position);
  const float length = Vec3Distance(&p, &q);
  CList<CNavAvoidZone*> order;
  for (CNavAvoidZone& zone : zones) {
    const Vector4 position = NavPoint4(zone.position);
    Vector4 closest;
    ClosestPointOnSegment(&closest, &p, &position, &q);
    // Distance and fraction are working values, overwritten for each segment. They are measured on
    // the segment as it was before any detour, so the order stays fixed while the points move.
    zone.distance = Vec3Distance(&position, &closest);
    zone.fraction = Vec3Distance(&p, &closest) / length;
    const CNavAvoidZone* n = &zone;
    auto* before = order.Head();
    for (; before != nullptr; before = before->next) {
      const CNavAvoidZone* e = before->value;
      bool goes_before;
      // Near ties are settled by kind: a capsule goes before a sphere, and of two spheres the one
      // closer to the segment goes first. A sphere at 0.400 and a capsule at 0.405 differ by less
      // than 0.01, so the capsule comes first although it lies farther along.
      if (std::fabs(e->fraction - n->fraction) < kTie) {
        const bool e_sphere = e->kind == CNavAvoidZone::kSphere, n_sphere = n->kind == CNavAvoidZone::kSphere;
        goes_before = (e_sphere && !n_sphere) || (e_sphere && n_sphere && e->distance > n->distance) ||
                      (!e_sphere && !n_sphere && e->fraction > n->fraction);
      } else {
        goes_before = e->fraction > n->fraction;
      }
      if (goes_before) break;
    }
    // The zone goes right in front of the first entry that must follow it, or at the tail when
    // there is none.
    order.InsertAfter(before != nullptr ? before->prev : order.Tail())->value = &zone;
  }
  for (CNavAvoidZone* zone : order) {
    bool changed = false;
    if (zone->kind == CNavAvoidZone::kSphere)
      changed = DetourSphere(params, points, start, end, previous, zone);
    else if (capsulesAllowed)
      changed = DetourCapsule(params, points, start, end, lastSegment, zone);
    // Once one zone of a linked pair has bent the path, the other is not to bend it again.
    if (changed && zone->linked != nullptr) MarkHandled(zone->linked);
  }
}

// Bends the segment sideways round a sphere. Returns true only if a point was moved or inserted;
// each refusal comes before the zone is marked, so a later segment may still try it.
bool CNavWorld::DetourSphere(CNavSearchParams* params, CList<CNavPathPoint>& points, PathPointNode*& start,
                             PathPointNode*& end, PathPointNode*& previous, CNavAvoidZone* zone) {
  const Vector4 p = NavPoint4(start->value.position), q = NavPoint4(end->value.position);
  if (Vec3Distance(&p, &q) < kShortSegment) return false;
  const bool start_inside = CNavAvoidZone::Contains(zone, &p);
  const Vector4 centre = NavPoint4(zone->position);
  Vector4 closest;
  ClosestPointOnSegment(&closest, &p, &centre, &q);
  if (Vec3Distance(&centre, &closest) > zone->radius) return false;
  // Capsule detours are pinned, so once one has become the segment's start or end, spheres no
  // longer move that segment.
  if (Pinned(start->value) || Pinned(end->value) || Handled(zone)) return false;
  const bool end_inside = !start_inside && CNavAvoidZone::Contains(zone, &q);
  const Vector4 d = NavFlatUnit(p, q);
  const float reach = zone->radius + kSideMargin;
  // A right angle to the path on the ground: for a path along +x and radius 2 this is (0, 0,
  // -2.01). It is flipped to the side the zone's direction points to, and that side is tried
  // first, the opposite one second.
  Vector4 off{reach * d.z, 0.0f, -reach * d.x, 1.0f};
  if (zone->direction.x * off.x + zone->direction.y * off.y + zone->direction.z * off.z < 0.0f)
    off = Vector4{-off.x, -off.y, -off.z, 1.0f};
  const CCore* requester = params != nullptr ? params->requester : nullptr;
  Vector4 detour{};
  bool found = false;
  for (const float sign : {1.0f, -1.0f}) {
    detour = Vector4{centre.x + sign * off.x, centre.y + sign * off.y, centre.z + sign * off.z, 1.0f};
    CNavRegion* region = nullptr;
    if (!IsDetourCandidate(&detour, &region)) continue;
    // The detour point must have a clear walk to the spot where the path passes closest to the
    // centre, otherwise it lies behind a wall from the path.
    if (Get()->TestSegment(&detour, &closest, nullptr, false, nullptr, nullptr, requester, false, nullptr, nullptr,
                           region))
      continue;
    found = true;
    break;
  }
  if (!found) return false;
  if (!start_inside && !end_inside && previous != nullptr) {
    // A detour that turns back toward the point before is refused.
    const Vector4 before = NavPoint4(previous->value.position);
    // With the point before at x = 0, `p` at x = 5 and a detour at (4, 0, 3), the product is about
    // 0.32, so the path would fold back on itself and the detour is refused.
    const Vector4 u = NavFlatUnit(p, detour), v = NavFlatUnit(p, before);
    if (u.x * v.x + u.z * v.z > 0.0f) return false;
  }
  MarkHandled(zone);
  // A point inside the sphere is moved out of it and keeps its flags; only when both ends are
  // outside does the path gain a point.
  if (end_inside) {
    end->value.position = NavPoint3(detour);
  } else if (start_inside) {
    start->value.position = NavPoint3(detour);
  } else {
    PathPointNode* inserted = points.InsertAfter(start);
    inserted->value = CNavPathPoint{NavPoint3(detour), 0};
    // The old start becomes the point before, so the next zone's turn-back test looks at the
    // segment just walked.
    previous = start;
    start = inserted;
  }
  return true;
}

// Leads the path round the back end of a capsule. Unlike a sphere there is one candidate point and
// no second side, and the new point is pinned.
bool CNavWorld::DetourCapsule(CNavSearchParams* params, CList<CNavPathPoint>& points, PathPointNode*& start,
                              PathPointNode*& end, bool lastSegment, CNavAvoidZone* zone) {
  const Vector4 p = NavPoint4(start->value.position), q = NavPoint4(end->value.position);
  if (Vec3Distance(&p, &q) < kShortSegment) return false;
  const bool start_inside = CNavAvoidZone::Contains(zone, &p);
  const Vector4 position = NavPoint4(zone->position), direction = NavPoint4(zone->direction);
  Vector4 unit{0.0f, 0.0f, 0.0f, 1.0f};
  Vec3FlatUnitVector(&unit, &direction);
  const Vector4 near_end{position.x - zone->radius * unit.x, position.y - zone->radius * unit.y,
                         position.z - zone->radius * unit.z, 1.0f};
  const Vector4 far_end{position.x + direction.x, position.y + direction.y, position.z + direction.z, 1.0f};
  Vector4 on_axis, on_path;
  // The point on the second segment comes out first, so the axis point precedes the path point
  // here.
  SegmentClosestPoints(&p, &q, &near_end, &far_end, &on_axis, &on_path);
  if (Vec3Distance(&on_path, &on_axis) > zone->radius) return false;
  if (Handled(zone)) return false;
  bool end_inside = false;
  if (!start_inside && CNavAvoidZone::Contains(zone, &q)) {
    // The last point of the path is the goal and must not be moved.
    if (lastSegment) return false;
    end_inside = true;
  }
  const Vector4 detour = near_end;
  CNavRegion* region = nullptr;
  if (!IsDetourCandidate(&detour, &region)) return false;
  const CCore* requester = params != nullptr ? params->requester : nullptr;
  CNavCell* hit = nullptr;
  if (WalkHits(&detour, &on_path, requester, &hit)) {
    // An obstacle whose own wall reaches the zone does not hide the path.
    const CCoverSegment* group = hit != nullptr && hit->IsObstacleCell() ? hit->CoverSegment() : nullptr;
    if (group == nullptr || !WallGroupReachesPoint(group, &position, nullptr, 0.0f)) return false;
  }
  // Both legs of the detour must be clear, since the path will run from `p` to it and on to `q`.
  // These two tests pass no requester, unlike the one above.
  if (WalkHits(&detour, &p, nullptr, nullptr) || WalkHits(&detour, &q, nullptr, nullptr)) return false;
  MarkHandled(zone);
  if (end_inside) {
    // The whole value is replaced, so the point's earlier flags are dropped and only the pin
    // remains.
    end->value = CNavPathPoint{NavPoint3(detour), nav_path_flag::kPinned};
  } else if (start_inside) {
    start->value = CNavPathPoint{NavPoint3(detour), nav_path_flag::kPinned};
  } else {
    PathPointNode* inserted = points.InsertAfter(start);
    inserted->value = CNavPathPoint{NavPoint3(detour), nav_path_flag::kPinned};
    start = inserted;
  }
  return true;
}
