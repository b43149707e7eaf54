/*
 * Copies an event's accumulator and threshold to an optional output and answers whether the event
 * exists.
 */
#include "audio/interactive_music.h"
#include "audio/vo_manager.h"

bool FindVOEventLevel(uint32_t event_hash, VOEventLevel* out) {
  const CVOEvent* event = CVOManager::Get().FindEvent(event_hash);
  if (event == nullptr) return false;
  if (out != nullptr) {
    out->accumulator = event->accumulator;
    out->threshold = event->threshold;
  }
  return true;
}
