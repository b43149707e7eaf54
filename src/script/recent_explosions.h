#pragma once
// The program-wide list of recent explosions that the explosion trigger
// reads: the effects system appends a record for every explosion effect it
// creates, the script manager's step ages them, and a record that had no
// lifetime left at the start of a step goes.
#include <cstddef>
#include <cstdint>

#include "core/math/math_types.h"

struct CRecentExplosion {
  static constexpr float kLifetimeSeconds = 0.5f;
  Vector3 position{0.0f, 0.0f, 0.0f};
  float radius_squared = 0.0f;
  float lifetime = kLifetimeSeconds;
  int32_t kind = 0;  // 0 to 12
  // The entity id of the unit whose explosion it was; 0 for none. Kept as
  // an id: the unit may be gone while the record still lives.
  uint32_t source_id = 0;
};

void AddRecentExplosion(const CRecentExplosion& record);
// Each record loses the step from its lifetime; one whose lifetime was
// already 0 or less is removed.
void AgeRecentExplosions(float step_seconds);
// Frees every record (between application states).
void ClearRecentExplosions();
size_t RecentExplosionCount();
const CRecentExplosion* RecentExplosion(size_t index);
// The record for the triggers that rewrite its kind (a kind-9 trigger takes
// kind-8 records as its own).
CRecentExplosion* MutableRecentExplosion(size_t index);
