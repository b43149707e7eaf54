#include "audio/audio_services.h"

#include "core/debug/call_trace.h"

CVOManager& CVOManager::Get() {
  static CVOManager manager;
  return manager;
}

CVOReportManager& CVOReportManager::Get() {
  static CVOReportManager manager;
  return manager;
}

CLevelSoundMap& CLevelSoundMap::Get() {
  static CLevelSoundMap map;
  return map;
}
void CLevelSoundMap::Clear() {
  TraceCall("CLevelSoundMap::Clear");
  entries = 0;
}

CInteractiveMusic& CInteractiveMusic::Get() {
  static CInteractiveMusic music;
  return music;
}
void CInteractiveMusic::Stop() { TraceCall("CInteractiveMusic::Stop"); }
void CInteractiveMusic::Update(float) { TraceCall("CInteractiveMusic::Update"); }
void CInteractiveMusic::ResetState() {
  TraceCall("CInteractiveMusic::ResetState");
  for (uint32_t& w : words) w = 0;
  fades[0] = fades[1] = 0.0f;
  volume = 1.0f;
  low_mark = -100;
  high_mark = 10000;
  current = 0;
  flags[0] = flags[1] = 0;
  flags[2] = 1;
}

void UpdateSoundEmitters(float) { TraceCall("UpdateSoundEmitters"); }
void DestroySoundEmitters() { TraceCall("DestroySoundEmitters"); }
