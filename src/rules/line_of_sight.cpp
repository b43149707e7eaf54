/*
 * Decides a sighting in steps, from region flags through nearby walls to plain distance, and stops
 * at the first that forbids it. Each point is first resolved to a cache entry holding its region,
 * and the wall test adds the nearest edge to that entry when it may be kept. With the caches off,
 * the same tests run on fresh lookups. Entries hold plain pointers into the navigation data, so
 * the caches must be reset before that data goes away.
 */
#include "rules/line_of_sight.h"

#include <bit>
#include <cmath>

#include "ai/nav/nav_world.h"
#include "core/debug/call_trace.h"
#include "rules/side_relations.h"

namespace {

constexpr float kSamePoint = 0.00001f;
constexpr float kRegionTolerance = 2.0f;
// A sight-blocking wall nearer than this to a point blocks its sight.
constexpr float kBlockingWallReach = 3.0f;
constexpr float kMaxHeightDifference = 1.5f;

PointRegionCaches g_caches;

// Compared axis by axis, so a point with a NaN coordinate never matches and is looked up on each
// call.
bool Holds(const PointRegionCacheEntry& entry, const Vector4* point) {
  return std::fabs(entry.position.x - point->x) <= kSamePoint &&
         std::fabs(entry.position.y - point->y) <= kSamePoint &&
         std::fabs(entry.position.z - point->z) <= kSamePoint;
}

CNavRegion* FindRegion(const Vector4* point) {
  return CNavWorld::FindRegionAtPoint(CNavWorld::Get(), point, nullptr, kRegionTolerance);
}

// The entry of the point: its own cache's entry at the index, else (unless
// both points share the index) the other cache's, else its own cache's entry
// filled afresh.
PointRegionCacheEntry& Resolve(const Vector4* point, uint32_t index, bool same_index,
                               PointRegionCacheEntry* own, PointRegionCacheEntry* other,
                               PointRegionCacheCounters& counters) {
  PointRegionCacheEntry& entry = own[index];
  if (Holds(entry, point)) {
    ++counters.primary_hits;
    return entry;
  }
  // The shared index is excluded because the first point could then hold the very entry that a
  // miss of the second refills, and its region would change under it. With different indexes the
  // two entries are always distinct.
  if (!same_index && Holds(other[index], point)) {
    ++counters.secondary_hits;
    return other[index];
  }
  ++counters.misses;
  entry.position = Vector3{point->x, point->y, point->z};
  // A null result is remembered too, so a point outside all regions costs one search while its
  // entry lasts.
  entry.region = FindRegion(point);
  entry.edge = nullptr;
  entry.edge_known = 0;
  return entry;
}

void ForgetEdge(PointRegionCacheEntry& entry) {
  entry.edge = nullptr;
  entry.edge_known = 0;
}

// The limit is exclusive: a blocking wall at 2.9 counts, one at exactly 3 does not.
bool NearBlockingWall(const CNavCell* edge, const Vector4* point) {
  return edge != nullptr && (edge->CellFlags() & nav_cell_flag::kSightBlock) != 0 &&
         edge->HorizontalDistance(point, nullptr) < kBlockingWallReach;
}

CNavCell* NearestEdge(const CNavRegion* region, const Vector4* point) {
  return region->FindNearestEdge(point, true, nullptr, nullptr, true);
}

// The wall test of one point with its entry (null with the caches off).
bool BlockedByWall(PointRegionCacheEntry* entry, CNavRegion* region, const Vector4* point, bool same_index,
                   PointRegionCacheCounters* counters) {
  // Callers have already compared the group flags, so when one point skips the wall test here, the
  // other does as well.
  if (region->HasSightGroupFlag()) {
    if (entry != nullptr) ForgetEdge(*entry);
    return false;
  }
  CNavCell* edge;
  if (entry != nullptr && entry->edge_known != 0) {
    ++counters->edge_reuses;
    edge = entry->edge;
  } else {
    edge = NearestEdge(region, point);
    if (entry != nullptr) {
      ++counters->edge_lookups;
      // When both points share an index the edge is used once and not kept, so the next call
      // searches again.
      if (!same_index) {
        entry->edge = edge;
        entry->edge_known = 1;
      }
    }
  }
  return NearBlockingWall(edge, point);
}

// Height is judged apart from the level distance: offsets of 3 and 4 make 5, which passes if
// range_ldr is at least 5.
bool WithinReach(const Vector4* a, const CSideRelations& rules, const Vector4* b) {
  const float dx = a->x - b->x;
  const float dz = a->z - b->z;
  return std::fabs(a->y - b->y) <= kMaxHeightDifference &&
         std::sqrt(dx * dx + dz * dz) <= rules.rules.range_ldr;
}

// Regions whose sight flags keep the two points apart.
bool RegionsBlock(const CNavRegion* ra, const CNavRegion* rb) {
  // Only the presence of the group flag is compared, so two flagged regions pass this part.
  return ra->HasSightGroupFlag() != rb->HasSightGroupFlag() || ra->HasSightBlockFlag() ||
         rb->HasSightBlockFlag();
}

bool CheckUncached(const Vector4* a, const CSideRelations& rules, const Vector4* b) {
  CNavRegion* ra = FindRegion(a);
  CNavRegion* rb = FindRegion(b);
  if (ra != nullptr && rb != nullptr) {
    if (RegionsBlock(ra, rb)) return false;
    if (BlockedByWall(nullptr, ra, a, false, nullptr) || BlockedByWall(nullptr, rb, b, false, nullptr))
      return false;
  }
  return WithinReach(a, rules, b);
}

}  // namespace

PointRegionCaches& GetPointRegionCaches() { return g_caches; }

uint32_t PointRegionCacheIndex(const Vector4* point) {
  // Equal coordinates cancel out: (1, 1, 0) gives index 0. Points with swapped coordinates share
  // an index, and the position check tells them apart.
  const uint32_t bits = std::bit_cast<uint32_t>(point->x) ^ std::bit_cast<uint32_t>(point->y) ^
                        std::bit_cast<uint32_t>(point->z);
  return bits % kPointRegionCacheEntries;
}

// The enabled switch keeps its setting.
void ResetPointRegionCaches() {
  TraceCall("ResetPointRegionCaches");
  for (PointRegionCacheEntry& entry : g_caches.first) entry = PointRegionCacheEntry{};
  for (PointRegionCacheEntry& entry : g_caches.second) entry = PointRegionCacheEntry{};
  g_caches.counters[0] = PointRegionCacheCounters{};
  g_caches.counters[1] = PointRegionCacheCounters{};
}

bool CheckLineOfSight(const Vector4* a, const CSideRelations& rules, const Vector4* b) {
  if (!g_caches.enabled) return CheckUncached(a, rules, b);
  const uint32_t ia = PointRegionCacheIndex(a);
  const uint32_t ib = PointRegionCacheIndex(b);
  const bool same_index = ia == ib;
  PointRegionCacheCounters& counters_a = g_caches.counters[0];
  PointRegionCacheCounters& counters_b = g_caches.counters[1];
  PointRegionCacheEntry& e = Resolve(a, ia, same_index, g_caches.first, g_caches.second, counters_a);
  PointRegionCacheEntry& f = Resolve(b, ib, same_index, g_caches.second, g_caches.first, counters_b);
  CNavRegion* ra = e.region;
  CNavRegion* rb = f.region;
  // Without both regions there are no flags or walls to weigh; the entries keep their regions but
  // drop their edges.
  if (ra == nullptr || rb == nullptr) {
    ForgetEdge(e);
    ForgetEdge(f);
    return WithinReach(a, rules, b);
  }
  if (RegionsBlock(ra, rb)) {
    ForgetEdge(e);
    ForgetEdge(f);
    return false;
  }
  // A block at the first point returns before the second point's wall is searched, so that edge
  // stays unknown until a later call needs it.
  if (BlockedByWall(&e, ra, a, same_index, &counters_a)) return false;
  if (BlockedByWall(&f, rb, b, same_index, &counters_b)) return false;
  return WithinReach(a, rules, b);
}
