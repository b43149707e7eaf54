#pragma once
// Characters and animation as the game flow sees them: the animation page
// cache that ages once per game frame, the soldiers' pose tables built at
// start-up and the shared resources released between states.
#include <cstdint>
#include <vector>

class CAnimPageCache {
 public:
  static CAnimPageCache& Get();
  // Increases the age of every used slot.
  void AgeSlots();
  void Age() { AgeSlots(); }
  // Releases every used slot (before a save or a movie uses the memory).
  void ReleaseAll();
  // Releases every slot and the pool (the package release and exit).
  void Shutdown();
  void Release() { Shutdown(); }
  // The state before construction: no pool, scratch closed (a package's
  // animation sets are registered after it).
  void Reset();
  bool pool = false;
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

// A streamed animation set of a level package: the set record is filled
// from its source image; returns the end of the image's packed data.
struct AnimSet {
  static const uint8_t* Fixup(const uint8_t* source_image, uint8_t* set_record);
};

// Face banks of the level packages (the talking faces' tracks and texts):
// LoadFaceBank copies the bank's text block and lists the bank; the release
// frees the copy and takes the bank off the list. An absent bank is ignored.
void LoadFaceBank(const uint8_t* bank, uint32_t text_size, const uint8_t* text_block);
inline void LoadVoiceOverTexts(const uint8_t* bank, uint32_t text_size, const uint8_t* text_block) {
  LoadFaceBank(bank, text_size, text_block);
}
void ReleaseFaceBank(const uint8_t* bank);
struct FaceBank {
  const uint8_t* bank = nullptr;
  char16_t* text_block = nullptr;  // the copy, from MemAlloc; null with no texts
  uint32_t text_size = 0;
};
const std::vector<FaceBank>& FaceBanks();

// Releases the soldiers' shared resource when it exists.
void ReleaseAnimationTables();
inline void ReleaseSoldierResources() { ReleaseAnimationTables(); }

// The character code's civilian and soldier flags, cleared between states.
extern uint8_t CivilianResourcesFlag;
extern uint8_t SoldierResourcesFlag;
void ClearCharacterFlags();
