/*
 * Keeps two fixed tables of earlier answers, searched from the front and stamped from one shared
 * counter. A caller looks up first and stores after a miss; storing does not check for a record
 * with the same key. The segments are borrowed pointers, so the tables must be cleared before the
 * segments go away.
 */
#include "rules/cover_query_cache.h"

#include <cmath>

#include "core/debug/call_trace.h"

namespace {

constexpr float kSegmentListReach = 0.01f;

// For two queries without a soldier, id and depth are not compared.
bool SameSoldier(const CoverQuerySoldier& stored, const CoverQuerySoldier& asked) {
  if (stored.present != asked.present) return false;
  return !asked.present || (stored.id == asked.id && stored.depth == asked.depth);
}

// Exact on purpose: a level belongs to this very pair of points, while a segment list tolerates
// the small drift that Near allows.
bool Equal(const Vector3& stored, const Vector4* point) {
  return stored.x == point->x && stored.y == point->y && stored.z == point->z;
}

bool Near(const Vector3& stored, const Vector4* point) {
  return std::fabs(stored.x - point->x) <= kSegmentListReach &&
         std::fabs(stored.y - point->y) <= kSegmentListReach &&
         std::fabs(stored.z - point->z) <= kSegmentListReach;
}

Vector3 ToVector3(const Vector4* point) { return Vector3{point->x, point->y, point->z}; }

}  // namespace

CCoverQueryCache& CCoverQueryCache::Get() {
  static CCoverQueryCache cache;
  return cache;
}

CCoverQueryCache::~CCoverQueryCache() {
  for (SegmentListRecord& record : segment_lists_) record.segments.Clear();
}

template <class Record, int N>
Record& CCoverQueryCache::PickRecord(Record (&records)[N]) {
  for (Record& record : records)
    if (!record.used) return record;
  // Reached when each record is in use. On equal stamps the lower index is replaced.
  Record* oldest = &records[0];
  for (Record& record : records)
    if (record.stamp < oldest->stamp) oldest = &record;
  return *oldest;
}

bool CCoverQueryCache::FindExposure(const Vector4* point, const Vector4* threat,
                                    const CoverQuerySoldier& soldier, bool ray, CCoverSegment** segment,
                                    int32_t* level, bool peek) {
  if (!exposures_enabled) return false;
  ++exposure_lookups;
  for (ExposureRecord& record : exposures_) {
    if (!record.used || !Equal(record.point, point) || !Equal(record.threat, threat) ||
        !SameSoldier(record.soldier, soldier) || record.ray != ray)
      continue;
    *segment = record.segment;
    *level = record.level;
    // A peek must not renew the record, or display queries would change which one is replaced
    // next.
    if (!peek) {
      record.stamp = NextStamp();
      ++exposure_hits;
    }
    return true;
  }
  return false;
}

void CCoverQueryCache::StoreExposure(const Vector4* point, const Vector4* threat,
                                     const CoverQuerySoldier& soldier, bool ray, CCoverSegment* segment,
                                     int32_t level) {
  if (!exposures_enabled) return;
  ExposureRecord& record = PickRecord(exposures_);
  record.point = ToVector3(point);
  record.threat = ToVector3(threat);
  record.soldier = soldier.present ? soldier : CoverQuerySoldier{};
  record.ray = ray;
  record.segment = segment;
  record.level = level;
  record.used = true;
  record.stamp = NextStamp();
}

bool CCoverQueryCache::FindSegmentList(CList<CCoverSegment*>& out, const Vector4* point, float radius,
                                       bool peek) {
  if (!segment_lists_enabled) return false;
  ++segment_list_lookups;
  for (SegmentListRecord& record : segment_lists_) {
    if (!record.used || record.radius != radius || !Near(record.point, point)) continue;
    // The stored list is in reverse order, and pushing to the front turns it round again: A, B, C
    // is kept as C, B, A and comes out as A, B, C.
    for (CCoverSegment* segment : record.segments) out.PushFront(segment);
    if (!peek) record.stamp = NextStamp();
    ++segment_list_hits;
    return true;
  }
  return false;
}

void CCoverQueryCache::StoreSegmentList(const Vector4* point, float radius,
                                        const CList<CCoverSegment*>& segments) {
  if (!segment_lists_enabled) return;
  SegmentListRecord& record = PickRecord(segment_lists_);
  record.point = ToVector3(point);
  record.radius = radius;
  // The record may be a replaced one that still holds the segments of another point.
  record.segments.Clear();
  for (CCoverSegment* segment : segments) record.segments.PushFront(segment);
  record.used = true;
  record.stamp = NextStamp();
}

void CCoverQueryCache::Clear() {
  for (ExposureRecord& record : exposures_) record.used = false;
  for (SegmentListRecord& record : segment_lists_) {
    record.used = false;
    record.segments.Clear();
  }
  // Old stamps can stay in the records: stamps are compared once the whole table is in use again,
  // and by then each record has a new one.
  clock_ = 0;
}

void CCoverQueryCache::Reset() {
  TraceCall("CCoverQueryCache::Reset");
  Clear();
}

void CCoverQueryCache::ResetStatistics() {
  exposure_lookups = 0;
  exposure_hits = 0;
  segment_list_lookups = 0;
  segment_list_hits = 0;
  timer = kStatisticsPeriod;
}

// The timer starts at 0, so the first positive step resets the counters. After that they restart
// about every 3 seconds; the overshoot is dropped, not carried over.
void CCoverQueryCache::Age(float step_seconds) {
  timer -= step_seconds;
  if (timer <= 0.0f) ResetStatistics();
}
