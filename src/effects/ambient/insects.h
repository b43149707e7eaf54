#pragma once
// Flies and gnats: swarms that spawn near their sources one a frame at most
// and are drawn in the level's world pass.
#include <cstdint>

#include "core/math/math_types.h"

struct VornCamera;

class CFly {
 public:
  // A source that gathers up to `maximum` flies at `position`, one each
  // `interval` seconds, for `lifetime` seconds.
  static void CreateSourceAt(const Vector3& position, int32_t maximum, float interval, float lifetime);
  static void SpawnOne(int32_t limit);
  static void UpdateSources(float seconds);
  static void DrawAll(const VornCamera* camera);
  static uint32_t updates;
};

class CGnat {
 public:
  static void SpawnOne(int32_t limit);
  static void UpdateSources(float seconds);
  static void DrawAll(const VornCamera* camera);
  static uint32_t updates;
};
