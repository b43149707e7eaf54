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
#include "world/heat_effect.h"
#include "world/world_services.h"

// The voxel effect's global and its surface global.
extern void* VoxelEffectGlobal;
extern void* VoxelEffectSurface;

// The world query: ray and volume queries over the level, and its deferred
// list of sorted draws.
class CWorldQuery {
 public:
  static CWorldQuery& Get();
  // Level start: the world code's container starts empty for the new level
  // (the debris simulations add themselves as they start).
  void BuildTables();
  // A general ray (filter 11) from `from` to `to`: true on a hit, with the
  // hit point, normal and fraction written to the outputs given (none
  // written without a hit).
  bool RayCast(const Vector3& from, const Vector3& to, Vector3* point, Vector3* normal, float* fraction);
  // Whether the segment is blocked: by the level and objects (filter 15
  // with `group15`, else 11), and with `smoke` by a replicated smoke effect
  // between `from` and the solid hit (or `to`). A solid hit writes its
  // point and normal; a segment that only smoke blocks writes the point
  // where the smoke stops it.
  bool LineOfSight(const Vector3& from, const Vector3& to, bool smoke, bool group15, Vector3* point,
                   Vector3* normal);
  // The same through filter 12.
  bool LineOfSightMask12(const Vector3& from, const Vector3& to, bool smoke, Vector3* point, Vector3* normal);
  // The aim ray of a vehicle's fire order: filter 12 through smoke; true when
  // blocked, with the point where.
  bool LineOfSightMask12(const Vector3& from, const Vector3& to, Vector3* hit) {
    return LineOfSightMask12(from, to, true, hit, nullptr);
  }
  // The line of sight from `from` to `to` through the physics world's sight
  // layer: true when nothing stands in between.
  bool LineOfSight(const Vector3& from, const Vector3& to) {
    return !LineOfSight(from, to, false, false, nullptr, nullptr);
  }
  uint8_t tables_built = 0;
  DeferredDrawList deferred;

 private:
  CWorldQuery() = default;
};

