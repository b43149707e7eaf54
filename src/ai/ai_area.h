#pragma once
// AI areas: groups of navigation regions whose occupants react together.
class CNavRegion;

class CAIArea {
 public:
  // An explosion in a region: the occupants of the area that holds it (not
  // down or dead) are alerted and the area's pending list is cleared;
  // nothing when no area holds the region.
  static void OnExplosion(const CNavRegion* region);
};
