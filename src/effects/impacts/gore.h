#pragma once
// Body-part bursts: a record of the chunk prop thrown out and the seconds it
// stays. Gore is presentation only: the chunk offsets come from the particle
// generator, the chunks take no object ids, and nothing of the game waits on
// them, so a console with the gore option off plays the same game.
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
  // The chunk prop's template, and the node under it whose children are the
  // chunks.
  static constexpr const char* kTemplate = "GB_prp_bodychunks_physics_01";
  // The chunks' collision layer, in their own system group.
  static constexpr uint32_t kChunkLayer = 10;
  // (Re)creates the record's chunk prop at the point: a prop the record
  // already holds leaves the level render and the physics world first. The
  // chunks scatter up to 1 m about the point, 0.2 m above it, in a new
  // collision group. Nothing is held when the template is missing.
  static void Spawn(GoreRecord& record, const Vector3& position);
  // The burst: the body-part effect at the point (no wind or force moves
  // it), the chunk prop, and the record's timer.
  static void Burst(GoreRecord& record, const Vector3& position);
  static uint32_t bursts;
};

// Drops a record's prop: out of the level render, its bodies out of the
// physics world and released, its reference dropped.
void ReleaseGoreProp(GoreRecord& record);
// An explosion's gibbing of the corpses within `radius` of `position` that
// no script entry holds: each bursts into body parts and goes. The number
// of corpses gibbed.
int32_t GibCorpsesNear(const Vector3& position, float radius);
