#include "audio/audio_services.h"
#include "core/debug/stand_in.h"

void CVOManager::UpdateVOLineTimers(const CCore*, uint32_t event_hash) {
  // The lines and their timers come with voice-over playback.
  NoteStandIn("CVOManager::UpdateVOLineTimers");
  ++line_timer_updates;
  last_line_timer_event = event_hash;
}
