#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"

void CCinematicManager::StartQueuedEvent(uint32_t event_id) {
  // Queued events come with the cinematic files' events; the manager keeps
  // the request meanwhile.
  NoteStandIn("CCinematicManager::StartQueuedEvent");
  ++queued_event_starts;
  last_started_event = event_id;
  LOG_INFO("cinematics", "queued cinematic event %u started", event_id);
}
