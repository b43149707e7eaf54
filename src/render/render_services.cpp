#include "render/render_services.h"

#include <cstring>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/text/crc_string.h"

void* VoxelEffectGlobal = nullptr;
void* VoxelEffectSurface = nullptr;

CScreenFade& CScreenFade::Get() {
  static CScreenFade fade;
  return fade;
}
void CScreenFade::Draw(float) { TraceCall("CScreenFade::Draw"); }

DeviceHeatEffect& DeviceHeatEffect::Get() {
  static DeviceHeatEffect effect;
  return effect;
}
void DeviceHeatEffect::Draw(float) { TraceCall("DeviceHeatEffect::Draw"); }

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
namespace {
std::vector<CFont>& RegisteredFonts() {
  static std::vector<CFont> fonts;
  return fonts;
}
}  // namespace
void CFontManager::Shutdown() {
  TraceCall("CFontManager::Shutdown");
  RegisteredFonts().clear();
}
const CFont* CFontManager::Find(const char* name) {
  TraceCall("CFontManager::Find");
  const uint32_t hash = name != nullptr ? CrcString(0, name) : 0;
  for (const CFont& font : RegisteredFonts())
    if (font.name_hash == hash) return &font;
  return nullptr;
}
void CFontManager::Register(const char* name) {
  if (name == nullptr || Find(name) != nullptr) return;
  RegisteredFonts().push_back(CFont{CrcString(0, name)});
}

CWorldQuery& CWorldQuery::Get() {
  static CWorldQuery query;
  return query;
}

void CWorldQuery::BuildTables() {
  TraceCall("CWorldQuery::BuildTables");
  tables_built = 1;
}

void CDebugDraw::Shutdown() { TraceCall("CDebugDraw::Shutdown"); }
