#include "ai/ai_actor.h"
#include "audio/vo_manager.h"
#include "world/core.h"

void CVOManager::UpdateVOLineTimers(const CCore* unit, uint32_t event_hash) {
  ++line_timer_updates;
  last_line_timer_event = event_hash;
  if (!TablesLoaded()) return;
  // The stimulus goes to every event of the table, in table order, about
  // the core's soldier unit (none for a null core).
  const CAIActor* soldier = unit != nullptr ? unit->GetAISoldier() : nullptr;
  const CGameObject* object = soldier != nullptr ? soldier->GetUnit() : nullptr;
  for (CVOEvent& event : events_) CVOEvent::StimulateFromUnit(object, event, event_hash);
}
