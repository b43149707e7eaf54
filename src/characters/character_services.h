#pragma once
// Characters and animation as the game flow sees them: the animation page
// cache that ages once per game frame, the soldiers' pose tables built at
// start-up and the shared resources released between states.
#include <cstdint>
#include <vector>

#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_store.h"
#include "characters/wounded_pose_graph.h"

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

// Releases the soldier pose graph's shared tables when they exist.
void ReleaseAnimationTables();
inline void ReleaseSoldierResources() { ReleaseAnimationTables(); }

// The character code's civilian and soldier flags, cleared between states.
extern uint8_t CivilianResourcesFlag;
extern uint8_t SoldierResourcesFlag;
void ClearCharacterFlags();
