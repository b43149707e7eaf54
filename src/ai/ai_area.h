#pragma once
// AI areas: groups of navigation regions whose occupants react together.
// The level's areas are kept here until the AI's level teardown.
#include <cstdint>
#include <memory>
#include <vector>

class CCore;
class CNavRegion;

// The soldiers that hold an area (by their cores, which live as long as the
// level) and those on their way to it.
struct CAIAreaGroup {
  std::vector<const CCore*> occupants;
  std::vector<const CCore*> pending;
};

class CAIArea {
 public:
  // The mark an explosion in its area leaves on an occupant (the soldier's
  // first flag word).
  static constexpr uint32_t kAlertedByExplosion = 0x20u;

  // The navigation regions the area covers.
  std::vector<const CNavRegion*> regions;
  // Its occupant group; none for an area nobody holds.
  std::unique_ptr<CAIAreaGroup> group;

  bool HoldsRegion(const CNavRegion* region) const;

  // The level's areas, in the order they were added; the list owns them.
  static std::vector<std::unique_ptr<CAIArea>>& Areas();
  static CAIArea& Add();
  // The first area whose region list holds the region; null when none does
  // (and for no region).
  static CAIArea* FindByRegion(const CNavRegion* region);
  // Every area goes (the AI's level teardown).
  static void ReleaseLevel();

  // An explosion in a region: the occupants of the area that holds it (not
  // down or dead) are alerted and the area's pending list is cleared;
  // nothing when no area or no group holds the region.
  static void OnExplosion(const CNavRegion* region);
};
