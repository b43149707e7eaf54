#pragma once
// Body-part bursts: a record of the chunk prop thrown out and the seconds it
// stays.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/memory/allocator.h"

class VornObject;

struct GoreRecord : public CMemObject {
  VornObject* prop = nullptr;  // counted reference; may be null
  float seconds = 0.0f;
};

class CGoreChunks {
 public:
  static constexpr float kLifetime = 120.0f;
  // The burst: the body-part effect at the point and the record's timer.
  static void Burst(GoreRecord& record, const Vector3& position);
  static uint32_t bursts;
};

// Drops a record's prop: out of the level render, its bodies released, its
// reference dropped.
void ReleaseGoreProp(GoreRecord& record);
// An explosion's gibbing of the corpses within `radius` of `position` that
// the corpse code does not hold back: blood, body parts, the corpse gone.
// The number of corpses gibbed.
int32_t GibCorpsesNear(const Vector3& position, float radius);
