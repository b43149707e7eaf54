#include "render/render_services.h"

#include <cstring>

#include "core/debug/call_trace.h"

void* VoxelEffectGlobal = nullptr;
void* VoxelEffectSurface = nullptr;

CScreenFade& CScreenFade::Get() {
  static CScreenFade fade;
  return fade;
}
void CScreenFade::Draw(float) { TraceCall("CScreenFade::Draw"); }

XBHeatEffect& XBHeatEffect::Get() {
  static XBHeatEffect effect;
  return effect;
}
void XBHeatEffect::Draw(float) { TraceCall("XBHeatEffect::Draw"); }

CWater& CWater::Get() {
  static CWater water;
  return water;
}
void CWater::Reset() { TraceCall("CWater::Reset"); }

CVoxelEffect& CVoxelEffect::Get() {
  static CVoxelEffect effect;
  return effect;
}
void CVoxelEffect::Reset() {
  TraceCall("CVoxelEffect::Reset");
  count = 0;
  std::memset(table, 0, sizeof table);
  for (float& p : params) p = 0.0f;
}

CEffectParams& CEffectParams::Get() {
  static CEffectParams params;
  return params;
}

namespace {
CFontManager* g_fonts = nullptr;
}
CFontManager* CFontManager::Create() {
  static CFontManager manager;
  if (g_fonts == nullptr) g_fonts = &manager;
  return g_fonts;
}
CFontManager* CFontManager::Get() { return g_fonts; }
void CFontManager::Shutdown() { TraceCall("CFontManager::Shutdown"); }

CWorldQuery& CWorldQuery::Get() {
  static CWorldQuery query;
  return query;
}

void CDebugDraw::Shutdown() { TraceCall("CDebugDraw::Shutdown"); }
