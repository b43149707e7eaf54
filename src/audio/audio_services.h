#pragma once
// Sound and speech objects that start-up builds, the game frame updates and
// the teardowns reset.
#include <cstdint>
#include <vector>

#include "audio/interactive_music.h"
#include "audio/level_sound_map.h"
#include "audio/vo_manager.h"

class CBitStream;

class CVOReportManager {
 public:
  static CVOReportManager& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
  // The report line waiting to be played: set by the report player, cleared
  // when a team finishes its actions.
  bool HasPending() const { return pending_ != 0; }
  void SetPending() { pending_ = 1; }
  void ClearPending() { pending_ = 0; }

 private:
  CVOReportManager() = default;
  uint8_t pending_ = 0;
};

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
inline void LoadVOAI() { CVOManager::Get().Load(); }
inline void ReleasePositionalEmitters() { DestroySoundEmitters(); }
