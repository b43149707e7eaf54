#pragma once
// Answers of the two costly cover questions kept for reuse: the cover level
// of a point against a threat point (100 exposure records) and the cover
// segments near a point (15 segment-list records). Units that stand still ask
// the same questions frame after frame. A full table replaces its least
// recently stamped record; stamps come from a counter raised at every store
// and use, so replacement is the same on every console. The records point at
// the level's cover segments: the level teardown clears them.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"

class CCoverSegment;

// The soldier a query is made for, as the cache keys it: its id and its
// protection depth at the time.
struct CoverQuerySoldier {
  bool present = false;
  uint32_t id = 0;
  float depth = 0.0f;
};

class CCoverQueryCache {
 public:
  static constexpr int kExposureRecords = 100;
  static constexpr int kSegmentListRecords = 15;
  // The statistics' period (the value the statistics reset stores).
  static constexpr float kStatisticsPeriod = 3.0f;

  struct ExposureRecord {
    Vector3 point{0.0f, 0.0f, 0.0f};
    Vector3 threat{0.0f, 0.0f, 0.0f};
    CoverQuerySoldier soldier;
    // Whether the answer took the ray between the points into account: a
    // ray query is never answered from a record made without it, nor the
    // other way round.
    bool ray = false;
    CCoverSegment* segment = nullptr;
    int32_t level = 1;
    int64_t stamp = 0;
    bool used = false;
  };
  struct SegmentListRecord {
    Vector3 point{0.0f, 0.0f, 0.0f};
    CList<CCoverSegment*> segments;
    float radius = 0.0f;
    int64_t stamp = 0;
    bool used = false;
  };

  // The program's cache, built on first use; destroyed at exit.
  static CCoverQueryCache& Get();
  ~CCoverQueryCache();
  CCoverQueryCache(const CCoverQueryCache&) = delete;
  CCoverQueryCache& operator=(const CCoverQueryCache&) = delete;

  // The first used record with exactly this point and threat point, the same
  // soldier (or none) and, for a soldier, its current depth, made with the
  // same ray flag: its segment and level, and true. A peek leaves the
  // record's stamp and the hit count.
  bool FindExposure(const Vector4* point, const Vector4* threat, const CoverQuerySoldier& soldier, bool ray,
                    CCoverSegment** segment, int32_t* level, bool peek);
  // Fills the first unused record, or the least recently stamped one.
  void StoreExposure(const Vector4* point, const Vector4* threat, const CoverQuerySoldier& soldier, bool ray,
                     CCoverSegment* segment, int32_t level);
  // The first used record with exactly this radius and a point within 0.01
  // per axis: its segments pushed to the front of `out` (so they come back
  // in the order they were stored), and true.
  bool FindSegmentList(CList<CCoverSegment*>& out, const Vector4* point, float radius, bool peek);
  void StoreSegmentList(const Vector4* point, float radius, const CList<CCoverSegment*>& segments);
  // Every record unused, every segment list emptied, the stamp counter 0.
  void Clear();
  // The level teardown's name for Clear.
  void Reset();
  // The four counters 0, the statistics' timer 3.0.
  void ResetStatistics();
  // Game frame: lowers the statistics' timer by the step; at 0 or below the
  // statistics start again.
  void Age(float step_seconds);

  const ExposureRecord& Exposure(int index) const { return exposures_[index]; }
  const SegmentListRecord& SegmentList(int index) const { return segment_lists_[index]; }

  float timer = 0.0f;
  uint32_t exposure_lookups = 0;
  uint32_t exposure_hits = 0;
  uint32_t segment_list_lookups = 0;
  uint32_t segment_list_hits = 0;
  // With a table switched off every look-up misses, counts nothing, and
  // nothing is stored.
  bool exposures_enabled = true;
  bool segment_lists_enabled = true;

 private:
  CCoverQueryCache() = default;
  int64_t NextStamp() { return ++clock_; }
  template <class Record, int N>
  static Record& PickRecord(Record (&records)[N]);

  ExposureRecord exposures_[kExposureRecords];
  SegmentListRecord segment_lists_[kSegmentListRecords];
  int64_t clock_ = 0;
};
