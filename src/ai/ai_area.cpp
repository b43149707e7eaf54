// AI areas are not built yet: no area holds any region, so an explosion
// alerts nobody through them.
#include "ai/ai_area.h"

#include "core/debug/stand_in.h"

void CAIArea::OnExplosion(const CNavRegion*) { NoteStandIn("CAIArea::OnExplosion"); }
