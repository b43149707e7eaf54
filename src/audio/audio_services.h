#pragma once
// Sound and speech objects that start-up builds, the game frame updates and
// the teardowns reset.
#include <cstdint>
#include <vector>

#include "audio/interactive_music.h"
#include "audio/level_sound_map.h"
#include "core/messages/message_handler.h"

class CBitStream;

class CVOManager {
 public:
  static CVOManager& Get();
  // Level start: the voice-over table of the level ("VOAI.csv").
  void Load();
  uint8_t loaded = 0;

  // The receiver id of the voice-over events (audio/voice_over_events.h).
  uint32_t GetListenerId() const { return listener_id_; }
  uint32_t MessageReceiverId() const { return listener_id_; }
  // A voice-over message arrived. Until the lines are played the manager
  // keeps count of the events and the last one.
  int OnVOMessage(CMessage& message);
  // The priority of an event's line.
  static constexpr float kEventLinePriority = 5.0f;
  uint32_t events_heard = 0;
  uint32_t last_event = 0;
  uint32_t last_speaker = 0;
  // Advances the timers of the voice-over lines of one event (for the unit,
  // or every unit for null). Until the lines are played it counts the
  // updates and keeps the last event.
  void UpdateVOLineTimers(const class CCore* unit, uint32_t event_hash);
  uint32_t line_timer_updates = 0;
  uint32_t last_line_timer_event = 0;

 private:
  CVOManager();
  uint32_t listener_id_ = 0;
  CMessageListener listener_;
  TMessageHandler<CVOManager> event_handler_;
};

class CVOReportManager {
 public:
  static CVOReportManager& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);

 private:
  CVOReportManager() = default;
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
