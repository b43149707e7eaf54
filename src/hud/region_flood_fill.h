#pragma once
// A breadth-first flood over the navigation regions around a point: every
// region reached through passable edges, with an edge point within the
// radius, gets the visited mark (bit 7 of its flag word). The marks are the
// result; they stay until the next Start or ClearRegionVisitedFlags.
#include <cstdint>

#include "core/math/math_types.h"

class CNavRegion;

class CRegionFloodFill {
 public:
  static constexpr int kQueue = 64;
  // Empties the queue, keeps the centre and radius, clears every region's
  // mark, and queues the start region (marked) when it holds no gate.
  void Start(const Vector3& centre, float radius, CNavRegion* start);
  // Expands the oldest queued region; nothing when the queue is empty.
  void Step();
  // Steps until the queue is empty; the number of regions expanded.
  int Run();
  // Queues the region when fewer than 64 are queued, else drops it.
  void Push(CNavRegion* region);
  void Pop();
  int Queued() const { return count_; }
  // Regions the full queue dropped since the start.
  int Dropped() const { return dropped_; }
  // Whether the region is the outline of a placed "CAnimGate".
  static bool HoldsGate(const CNavRegion* region);

 private:
  CNavRegion* ring_[kQueue] = {};
  int oldest_ = 0;
  int count_ = 0;
  int dropped_ = 0;
  Vector3 centre_{0.0f, 0.0f, 0.0f};
  float radius_squared_ = 0.0f;
};

// Clears the visited mark of every region of the navigation world.
void ClearRegionVisitedFlags();
// Marks the regions the controlled unit can reach: the flood from its
// region with no radius limit (the command cursor places itself only in
// marked regions, and floods again when the unit's region changes).
void MarkReachableRegions(CNavRegion* unit_region);
