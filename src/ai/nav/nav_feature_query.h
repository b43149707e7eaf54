#pragma once
// The navigation world's nearest-feature query for the command cursor: the
// wall cell nearest a point (the feature record: its flag word, its height
// value), what kind of feature it is, and whether the player's unit can
// reach it.
#include <cstdint>

#include "core/math/math_types.h"

class CNavCell;
class CNavRegion;
class CNavWorld;

// Feature type codes.
enum NavFeatureType : int32_t {
  kNavFeatureCorner = 0,
  kNavFeatureDoor = 1,
  kNavFeatureNone = 2,
  kNavFeatureCover = 3,
  kNavFeatureWindow = 4,
  kNavFeatureWall = 5,
};

struct NavFeatureResult {
  CNavCell* feature = nullptr;
  int32_t type = kNavFeatureNone;
  // The feature's region carries the HUD's reachability mark.
  bool reachable = false;
};

// The wall cell nearest the point in the region (or the region at the
// point) within the cell map's wall distance, typed from its class: a
// doorway mark (bit 13) is a door, a corner break a corner, a window cell a
// window, a low wall below 9.9 cover, any other wall or a marked portal a
// wall. False when there is no region, no wall near enough, or the cell is
// refused (class 6).
bool FindNearestNavFeature(CNavWorld* world, CNavRegion* region, const Vector3& point, NavFeatureResult* out);
