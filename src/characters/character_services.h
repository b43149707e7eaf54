#pragma once
// Characters and animation as the game flow sees them: the animation page
// cache that ages once per game frame, the soldiers' pose tables built at
// start-up and the shared resources released between states.
#include <cstdint>

class CAnimPageCache {
 public:
  static CAnimPageCache& Get();
  // Increases the age of every used slot.
  void AgeSlots();
  void Age() { AgeSlots(); }
  // Releases every used slot (before a save or a movie uses the memory).
  void ReleaseAll();
  uint32_t used_slots = 0;
  uint32_t ages = 0;

 private:
  CAnimPageCache() = default;
};

// The soldiers' wounded and dying pose tables.
class CWoundedPoses {
 public:
  static CWoundedPoses& Get();

 private:
  CWoundedPoses() = default;
};
CWoundedPoses& GetWoundedPoseGraph();

// Releases the soldiers' shared resource when it exists.
void ReleaseAnimationTables();
inline void ReleaseSoldierResources() { ReleaseAnimationTables(); }

// The character code's civilian and soldier flags, cleared between states.
extern uint8_t CivilianResourcesFlag;
extern uint8_t SoldierResourcesFlag;
void ClearCharacterFlags();
