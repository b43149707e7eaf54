/*
 * Sums step times into elapsed, which StartLevel leaves running while it clears other fields.
 */
#include "core/debug/call_trace.h"
#include "effects/effects_services.h"

bool CEffectsManager::Update(float step_seconds) {
  TraceCall("CEffectsManager::Update");
  elapsed += step_seconds;
  last_step = step_seconds;
  return true;
}

void CEffectsManager::StartLevel() {
  flags[1] = 0;
  focus_unit = 0;
}
