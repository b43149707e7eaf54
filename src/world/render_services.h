#pragma once
// Render-side objects that start-up builds and the teardowns reset: screen
// fade, heat shimmer, water, volumetric particles, effect parameters, the
// font manager, the world query and the debug-drawing module.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/debug_draw.h"
#include "render/font.h"
#include "render/screen_fade.h"
#include "render/water_effect.h"

#include "core/math/math_types.h"
#include "world/world_services.h"

class DeviceHeatEffect {
 public:
  static DeviceHeatEffect& Get();
  void Draw(float step_seconds);
  void Update(float step_seconds) { Draw(step_seconds); }

 private:
  DeviceHeatEffect() = default;
};

// The voxel effect's global and its surface global.
extern void* VoxelEffectGlobal;
extern void* VoxelEffectSurface;

// The world query: ray and volume queries over the level, and its deferred
// list of sorted draws.
class CWorldQuery {
 public:
  static CWorldQuery& Get();
  // Level start: the query tables over the level's objects.
  void BuildTables();
  // A ray with collision mask 12 from `from` to `to`: true when it hits
  // something before `to`, with the hit point.
  bool LineOfSightMask12(const Vector3& from, const Vector3& to, Vector3* hit);
  // The line of sight from `from` to `to` through the physics world's sight
  // layer: true when nothing stands in between.
  bool LineOfSight(const Vector3& from, const Vector3& to);
  uint8_t tables_built = 0;
  DeferredDrawList deferred;

 private:
  CWorldQuery() = default;
};

