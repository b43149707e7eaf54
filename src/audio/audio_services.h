#pragma once
// Sound and speech objects that start-up builds, the game frame updates and
// the teardowns reset.
#include <cstdint>
#include <vector>

#include "audio/interactive_music.h"
#include "audio/level_sound_map.h"
#include "audio/vo_manager.h"
#include "audio/vo_report_manager.h"

// The positional sound emitters of the level.
void UpdateSoundEmitters(float step_seconds);
void DestroySoundEmitters();
inline void UpdatePositionalEmitters(float step_seconds) { UpdateSoundEmitters(step_seconds); }
// "SND2" and "SND3" records: the level's sound emitters.
void CreateSoundEmitter2DFromRecord(const uint8_t* record, uint32_t length);
void CreateSoundEmitter3DFromRecord(const uint8_t* record, uint32_t length);
inline void PlaceSoundEmitter2D(const uint8_t* record, uint32_t length) {
  CreateSoundEmitter2DFromRecord(record, length);
}
inline void PlaceSoundEmitter3D(const uint8_t* record, uint32_t length) {
  CreateSoundEmitter3DFromRecord(record, length);
}
// Emitters created since the last DestroySoundEmitters (2D, 3D).
uint32_t SoundEmitterCount(int dimensions);
// The level's voice-over tables and its named reports.
inline void LoadVOAI() {
  CVOManager::Get().Load();
  CVOReportManager::Get().Load();
}
inline void ReleasePositionalEmitters() { DestroySoundEmitters(); }
