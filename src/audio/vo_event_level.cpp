#include "audio/interactive_music.h"

#include "core/debug/stand_in.h"

// The voice-over event tables come with their loader: until then no event is
// found, so the music plays without steering its layers.
bool FindVOEventLevel(uint32_t, VOEventLevel*) {
  NoteStandIn("CVOManager::FindEvent");
  return false;
}
