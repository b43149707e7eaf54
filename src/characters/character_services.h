#pragma once
// Characters and animation as the game flow sees them: the animation page
// cache that ages once per game frame, the soldiers' pose tables built at
// start-up and the shared resources released between states.
#include <cstdint>
#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_store.h"
#include "characters/face_bank.h"
#include "characters/wounded_pose_graph.h"


// Releases the soldier pose graph's shared tables when they exist.
void ReleaseAnimationTables();
inline void ReleaseSoldierResources() { ReleaseAnimationTables(); }

// The character code's civilian and soldier flags, cleared between states.
extern uint8_t CivilianResourcesFlag;
extern uint8_t SoldierResourcesFlag;
void ClearCharacterFlags();
