// The ambient wind is not built yet: blast sources are counted and push
// nothing.
#include "effects/ambient/ambient_wind.h"

#include "core/debug/stand_in.h"

uint32_t CAmbientWind::blast_sources = 0;

void CAmbientWind::AddBlastSource(const Vector3&, float, float) {
  NoteStandIn("CAmbientWind::AddBlastSource");
  ++blast_sources;
}
