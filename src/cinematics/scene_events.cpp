/*
 * Answers each scene event lookup with null, whatever clip is asked.
 */
#include "cinematics/scene_events.h"

#include "core/debug/stand_in.h"

const CSceneEvent* FindSceneEvent(uint32_t) {
  NoteStandIn("FindSceneEvent");
  return nullptr;
}
