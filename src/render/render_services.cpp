/*
 * Hands out one shared instance of each render service, built on the first call to its accessor,
 * and keeps the font registry. The font functions are static and work on a single FontState, so
 * fonts, button glyphs and text settings change together on Shutdown. Register and FindOrLoad fill
 * the registry and Find looks it up by name hash. ReleaseFontLevelData empties it between levels
 * while the glyphs stay.
 */
#include "render/render_services.h"

#include <cstring>
#include <deque>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"

void* VoxelEffectGlobal = nullptr;
void* VoxelEffectSurface = nullptr;

CScreenFade& CScreenFade::Get() {
  static CScreenFade fade;
  return fade;
}
void CScreenFade::Draw(float) {
  TraceCall("CScreenFade::Draw");
  NoteStandIn("CScreenFade::Draw");
}

DeviceHeatEffect& DeviceHeatEffect::Get() {
  static DeviceHeatEffect effect;
  return effect;
}
void DeviceHeatEffect::Draw(float) {
  TraceCall("DeviceHeatEffect::Draw");
  NoteStandIn("DeviceHeatEffect::Draw");
}

CEffectParams& CEffectParams::Get() {
  static CEffectParams params;
  return params;
}

namespace {
// Null until Create runs, so Get can return null; the other font functions go straight to Fonts()
// and do not need it.
CFontManager* g_fonts = nullptr;
struct FontState {
  std::deque<CFont> fonts;  // stable addresses: callers keep font pointers
  std::vector<FontGlyph> glyphs;
  CFontManager::Settings settings;
};
// Static storage: fonts outlive the engine heap and are freed by Shutdown.
FontState& Fonts() {
  static FontState state;
  return state;
}
}  // namespace
CFontManager* CFontManager::Create() {
  static CFontManager manager;
  if (g_fonts == nullptr) g_fonts = &manager;
  return g_fonts;
}
CFontManager* CFontManager::Get() { return g_fonts; }
void CFontManager::Shutdown() {
  TraceCall("CFontManager::Shutdown");
  // Assigning a fresh state also puts the settings back to their defaults. Font pointers handed
  // out earlier dangle from here on, while Get still returns the manager.
  Fonts() = FontState{};
}
const CFont* CFontManager::Find(const char* name) {
  TraceCall("CFontManager::Find");
  // A null name searches for hash 0, whereas Register ignores a null name.
  const uint32_t hash = name != nullptr ? CrcString(0, name) : 0;
  for (const CFont& font : Fonts().fonts)
    if (font.name_hash == hash) return &font;
  return nullptr;
}
void CFontManager::Register(const char* name) {
  if (name != nullptr) FindOrLoad(CrcString(0, name));
}
size_t CFontManager::FontCount() { return Fonts().fonts.size(); }

void CFontManager::Init(int32_t script, float scale, bool display, bool latin_callback) {
  TraceCall("CFontManager::Init");
  NoteStandIn("CFontManager::Init");
  Settings& settings = Fonts().settings;
  settings.script = script;
  settings.scale = scale;
  settings.display = display;
  settings.latin_callback = latin_callback;
  settings.line_material = true;
}

// The font files are not read yet: a font is registered by its name alone.
const CFont* CFontManager::FindOrLoad(uint32_t name_hash) {
  NoteStandIn("CFontManager::FindOrLoad");
  std::deque<CFont>& fonts = Fonts().fonts;
  for (const CFont& font : fonts)
    if (font.name_hash == name_hash) return &font;
  // Reached when no entry has this hash, which keeps hashes unique in the registry.
  fonts.push_back(CFont{name_hash});
  return &fonts.back();
}

void CFontManager::SetButtonGlyphs(const FontGlyph* glyphs, int32_t count) {
  TraceCall("CFontManager::SetButtonGlyphs");
  std::vector<FontGlyph>& array = Fonts().glyphs;
  array.clear();
  // The array is already cleared, so null glyphs or a count of 0 or less leave it empty.
  if (glyphs != nullptr && count > 0) array.assign(glyphs, glyphs + count);
}
const std::vector<FontGlyph>& CFontManager::ButtonGlyphs() { return Fonts().glyphs; }
const CFontManager::Settings& CFontManager::CurrentSettings() { return Fonts().settings; }

void ReleaseFontLevelData() {
  TraceCall("ReleaseFontLevelData");
  FontState& state = Fonts();
  state.fonts.clear();
  // The other settings keep their values until the next Init, which sets this flag again.
  state.settings.line_material = false;
}

CWorldQuery& CWorldQuery::Get() {
  static CWorldQuery query;
  return query;
}

void CWorldQuery::BuildTables() {
  TraceCall("CWorldQuery::BuildTables");
  NoteStandIn("CWorldQuery::BuildTables");
  tables_built = 1;
}

void CDebugDraw::Shutdown() {
  TraceCall("CDebugDraw::Shutdown");
  NoteStandIn("CDebugDraw::Shutdown");
}
