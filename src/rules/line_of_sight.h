#pragma once
// The cheap short-range sighting test: whether a unit at one point and a unit
// at another notice each other, decided from the navigation data alone (the
// regions that hold the points, their sight flags and the sight-blocking
// walls near them) and the reach RANGE_LDR of the tuning, without casting a
// ray. The region and the nearest wall found for a point are remembered in
// two position caches of 67 entries, one per argument position, so that units
// standing still cost no navigation query. The caches hold pointers into the
// level's navigation: the level teardown empties them.
#include <cstdint>

#include "core/math/math_types.h"

class CNavCell;
class CNavRegion;
class CSideRelations;

// True when b can be sensed from a: neither lies in a sight-group region the
// other does not share, neither region blocks sight, neither point stands
// within 3.0 of a sight-blocking wall of its (plain) region, and the points
// lie within 1.5 in height and RANGE_LDR horizontally (both inclusive). A
// point in no region leaves only the reach to decide.
bool CheckLineOfSight(const Vector4* a, const CSideRelations& rules, const Vector4* b);
// The same with the arguments in the order (rules, from, to).
inline bool CheckLineOfSight(const CSideRelations& rules, const Vector4* from, const Vector4* to) {
  return CheckLineOfSight(from, rules, to);
}

// Empties both caches (every entry's position becomes one no point matches)
// and clears the counters.
void ResetPointRegionCaches();

inline constexpr int kPointRegionCacheEntries = 67;

struct PointRegionCacheEntry {
  CNavRegion* region = nullptr;
  CNavCell* edge = nullptr;
  Vector3 position{-3.4028235e38f, 3.4028235e38f, -3.4028235e38f};
  uint8_t edge_known = 0;
};

// The statistics of one cache; nothing in the game reads them.
struct PointRegionCacheCounters {
  uint32_t primary_hits = 0;
  uint32_t secondary_hits = 0;
  uint32_t misses = 0;
  uint32_t edge_reuses = 0;
  uint32_t edge_lookups = 0;
  uint32_t unused = 0;
};

struct PointRegionCaches {
  PointRegionCacheEntry first[kPointRegionCacheEntries];
  PointRegionCacheEntry second[kPointRegionCacheEntries];
  // first-point cache, second-point cache
  PointRegionCacheCounters counters[2];
  // With the caches off every call looks regions and walls up afresh.
  bool enabled = true;
};
PointRegionCaches& GetPointRegionCaches();

// A point's entry in either cache: the raw bits of x, y and z XORed, modulo
// 67.
uint32_t PointRegionCacheIndex(const Vector4* point);
