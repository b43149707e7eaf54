#pragma once
// The characters' debug console commands ("Char.Spawn [HEIGHT] [CLIP]",
// "Char.Info") and the sample figure they place.
#include <cstdint>

#include "core/text/crc_string.h"

class CSoldier;

// The sample soldier's body and head model templates.
inline constexpr uint32_t kSampleSoldierModel = CrcStringConst("soldier_model");
inline constexpr uint32_t kSampleSoldierHead = CrcStringConst("soldier_head");

// A soldier at the camera's look-at point, snapped to the ground and raised
// by `height`, playing `idleClip` (0: the idle of pose 0), kept by the world
// registry. Null when the set or the model is not loaded.
CSoldier* SpawnSampleSoldier(float height, uint32_t idleClip);
