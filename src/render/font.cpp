/*
 * Loads bitmap fonts from the mounted packages, registers them by name hash and holds the shader,
 * materials and palette that text drawing shares. Init stores the settings and makes the shared
 * objects; FindOrLoad then builds a CFont, which reads its file, lays a texture over its own
 * texels and makes its material. Init belongs before the first load, since the wide setting picks
 * the file and the font shader is handed over as it stands at that moment. ReleaseFonts drops the
 * fonts and the line material; Shutdown also drops the button material, button glyphs and palette.
 */
#include "render/font.h"

#include <algorithm>
#include <memory>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/text/crc_string.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"

namespace {

// Device state lists (state, value), each ending with a 0 state.
constexpr StatePair kFontRenderStates[] = {{9, 0},      {0x2A, 1}, {0x26, 1}, {0x0E, 0x302}, {0x0F, 0x303},
                                           {0x14, 0},   {0x0D, 1}, {0x0C, 1}, {0x13, 10},    {0x24, 0},
                                           {0, 0}};
constexpr StatePair kLineRenderStates[] = {{0x0D, 1}, {0x0E, 0x302}, {0x0F, 0x303}, {0x14, 0},
                                           {0x24, 0}, {6, 0},        {7, 0},        {0, 0}};
constexpr StatePair kButtonRenderStates[] = {{2, 0},   {0x0D, 1},     {7, 0},        {0x14, 0},
                                             {6, 0},   {0x0E, 0x302}, {0x0F, 0x303}, {0, 0}};
constexpr StatePair kFontStageStates[] = {{0x19, 0}, {0x0C, 0}, {2, 2},    {3, 0},    {1, 4},    {5, 2},
                                          {6, 0},    {4, 4},    {0x12, 2}, {0x11, 2}, {0x13, 0}, {0x0D, 4},
                                          {0x0E, 4}, {0x10, 0}, {0, 0}};
constexpr StatePair kLineStageStates[] = {{1, 2}, {4, 2}, {2, 1}, {3, 2}, {5, 1}, {6, 2}, {0, 0}};

constexpr uint8_t kFontBlockMask = 0xF0;
constexpr uint32_t kFontMaterialFlags = 0x12F0;
constexpr uint32_t kLineMaterialFlags = 0xF0;
constexpr uint32_t kFontProgramInstructions = 12;

// The registry owns its fonts, so erasing an entry destroys the font and ends the life of pointers
// that lookups gave out. The other pointers start null and may be null again after a release.
struct FontManagerState {
  std::map<uint32_t, std::unique_ptr<CFont>> registry;
  CFontManager::Settings settings;
  CShader* fontShader = nullptr;
  CMaterial* lineMaterial = nullptr;
  CMaterial* buttonMaterial = nullptr;
  platform::ResourceHandle palette;
  std::vector<FontGlyph> buttonGlyphs;
};

// Static storage: fonts made before the engine heap exists outlive it; the
// teardowns free them through Shutdown and ReleaseFonts.
FontManagerState& FontState() {
  static FontManagerState state;
  return state;
}

// Null until Create runs. The state itself is reached through FontState, so the lookups work
// without this pointer.
CFontManager* g_manager = nullptr;

// Built on the first call and kept in static storage, because CreateShader is given its address.
platform::PixelDefinition& FontPixelDefinition() {
  static platform::PixelDefinition definition = [] {
    platform::PixelDefinition d;
    d.program_id = shader_program::kFontPixelProgram;
    return d;
  }();
  return definition;
}

// Takes the pointer by reference to null it, so releasing twice does nothing the second time.
void ReleaseMaterial(CMaterial*& material) {
  if (material != nullptr) material->Release();
  material = nullptr;
}

// Only the first texture stage gets a state list; the other stages are passed as null.
const StateBlock* InternBlock(CRenderer& renderer, const StatePair* render, const StatePair* stage0) {
  const StatePair* stages[kStateStages] = {stage0, nullptr, nullptr, nullptr};
  return renderer.FindStateBlock(kFontBlockMask, render, stages);
}

void ReleasePalette() {
  FontManagerState& s = FontState();
  if (!s.palette) return;
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  // The device is given an empty handle first, so it no longer has the palette set when that is
  // released.
  device.SetPalette({});
  device.Release(s.palette);
  s.palette = {};
}

}  // namespace

// ---- CFont ------------------------------------------------------------------------------------------

CFont::CFont(uint32_t nameHash) : name_hash(nameHash) { loaded = Load(nameHash); }

CFont::~CFont() { Unload(); }

// Reads and parses the file, then builds texture, material and state block in turn. A failure
// after the parse goes through Unload, so no half-built font keeps its resources. The return value
// is what the constructor stores in loaded.
bool CFont::Load(uint32_t nameHash) {
  TraceCall("CFont::Load");
  name_hash = nameHash;
  if (nameHash == CrcStringConst("none")) return false;
  const bool wide = CFontManager::CurrentSettings().wideFonts;
  // The suffix is hashed on from the name hash, so the name's text is not needed here.
  const uint32_t fileHash = CrcString(nameHash, wide ? "W.fnt" : ".fnt");
  CFileStream file;
  file.OpenFromPackage(fileHash, ParseOpenMode("rb"));
  if (!file.IsOpen()) {
    LOG_WARN(logcat::kRender, "font %08X: no file %08X in the mounted packages", nameHash, fileHash);
    return false;
  }
  const uint32_t size = file.GetSize();
  std::vector<uint8_t> bytes(size);
  // An empty file skips the read and still matches its size, which leaves the verdict to the
  // parser.
  const size_t got = size ? file.Read(bytes.data(), 1, size) : 0;
  file.Close();
  FontFileData data;
  std::string why;
  if (got != size || !ParseFontFile(bytes.data(), bytes.size(), &data, &why)) {
    if (got != size) why = "short read";
    LOG_ERROR(logcat::kRender, "font file %08X (font %08X) refused: %s", fileHash, nameHash, why.c_str());
    return false;
  }
  header = data.header;
  glyphs = std::move(data.glyphs);
  // The texels must reach their final place before the texture is made, since the texture points
  // into this vector's storage. Resizing it later would leave the texture on freed memory.
  texels = std::move(data.texels);
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) {
    Unload();
    return false;
  }
  // The texture over the font's own texel memory (the device's 8-bit
  // palettised format, swizzled).
  texture = CRenderSurface::OverMemory(CrcString(nameHash, "_tex"), texels.data(),
                                       static_cast<uint32_t>(texels.size()), header.textureWidth,
                                       header.textureHeight, 1, platform::device_format::kP8);
  MaterialDesc desc;
  CTexture* textures[1] = {texture};
  // Without a texture the descriptor is made with a count of 0, and the load carries on.
  MakeDescriptor8(texture != nullptr ? 1 : 0, &desc, CrcStringConst("FontMaterial"), kFontMaterialFlags, 0,
                  textures);
  material = renderer->CreateMaterial(desc);
  if (material == nullptr) {
    LOG_ERROR(logcat::kRender, "font %08X: its material could not be made", nameHash);
    Unload();
    return false;
  }
  const StateBlock* block = InternBlock(*renderer, kFontRenderStates, kFontStageStates);
  for (const StateBlock*& b : material->stateBlocks) b = block;
  if (auto* custom = dynamic_cast<DeviceCustomMaterial*>(material)) custom->SetShader(CFontManager::FontShader(), 0);
  LOG_INFO(logcat::kRender, "font %08X loaded: %d glyphs, texture %dx%d%s", nameHash, header.glyphCount,
           header.textureWidth, header.textureHeight, wide ? " (wide)" : "");
  return true;
}

// The material and texture are released before the texels are cleared, because the texture lies
// over that memory. Pointers are nulled, so it can run after a failed load and again from the
// destructor.
void CFont::Unload() {
  if (material != nullptr) material->Release();
  material = nullptr;
  if (texture != nullptr) texture->Release();
  texture = nullptr;
  loaded = false;
  glyphs.clear();
  glyphs.shrink_to_fit();
  texels.clear();
  texels.shrink_to_fit();
}

// A binary search over the half-open range lo to hi, which needs the glyphs in ascending code
// order. A character the font lacks gets the first glyph; null comes back only when there are no
// glyphs.
const FontGlyphRecord* CFont::FindGlyph(char16_t c) const {
  if (glyphs.empty()) return nullptr;
  size_t lo = 0, hi = glyphs.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const int32_t diff = static_cast<int32_t>(c) - static_cast<int32_t>(glyphs[mid].code);
    if (diff == 0) return &glyphs[mid];
    if (diff < 0) hi = mid;
    else lo = mid + 1;
  }
  return &glyphs[0];
}

int32_t CFont::GetGlyphWidth(char16_t c, bool scaled) const {
  if (c == u'\n') return 0;
  const FontGlyphRecord* record = FindGlyph(c);
  const int32_t width = record != nullptr ? record->Advance() : 0;
  // Scaling drops the fraction for each glyph: an advance of 7 at scale 0.75 gives 5, so ten such
  // glyphs measure 50 and not 52.
  return scaled ? static_cast<int32_t>(static_cast<float>(width) * CFontManager::CurrentSettings().textScale)
                : width;
}

int32_t CFont::GetLineHeight(bool scaled) const {
  if (!scaled) return header.lineHeight;
  return static_cast<int32_t>(static_cast<float>(header.lineHeight) * CFontManager::CurrentSettings().textScale);
}

// ---- CFontManager -----------------------------------------------------------------------------------

CFontManager* CFontManager::Create() {
  static CFontManager manager;
  if (g_manager == nullptr) g_manager = &manager;
  return g_manager;
}

CFontManager* CFontManager::Get() { return g_manager; }

void CFontManager::CreateFontShader() {
  TraceCall("CFontManager::CreateFontShader");
  FontManagerState& s = FontState();
  // Made once; neither ReleaseFonts nor Shutdown clears it, so a later Init uses the same shader.
  if (s.fontShader != nullptr) return;
  CShaderManager& shaders = CShaderManager::Get();
  VertexProgramEntry entry;
  entry.program_id = shader_program::kFontVertexProgram;
  entry.instruction_count = kFontProgramInstructions;
  entry.requirement_word = 0;
  s.fontShader = shaders.CreateShader(CShaderManager::kOnDemandFlags, CShaderManager::kCustomVertexSlot,
                                      CShaderManager::kCustomPixelSlot, shaders.AllocateVertexEntry(entry),
                                      &FontPixelDefinition());
}

CShader* CFontManager::FontShader() { return FontState().fontShader; }

void CFontManager::Init(int32_t fontMode, FontFilterCallback filter, bool wideFonts, float textScale) {
  TraceCall("CFontManager::Init");
  FontManagerState& s = FontState();
  // Stored ahead of the renderer check, so text scale and font mode take effect even when there is
  // no renderer to make materials with.
  s.settings = Settings{fontMode, textScale, wideFonts, filter};
  // A second set-up replaces what the first made.
  ReleaseMaterial(s.lineMaterial);
  ReleaseMaterial(s.buttonMaterial);
  ReleasePalette();
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  if (s.fontShader == nullptr) CreateFontShader();
  MaterialDesc line;
  MakeDescriptor8(0, &line, CrcStringConst("LineMaterial"), kLineMaterialFlags, 0, nullptr);
  s.lineMaterial = renderer->CreateMaterial(line);
  if (s.lineMaterial != nullptr) {
    const StateBlock* block = InternBlock(*renderer, kLineRenderStates, kLineStageStates);
    for (const StateBlock*& b : s.lineMaterial->stateBlocks) b = block;
  }
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  s.palette = device.CreatePalette();
  if (uint8_t* memory = device.ResourceMemory(s.palette)) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t argb = FontPaletteEntry(i);
      // The lowest byte is written first: 0x80FFFFFF is stored as FF FF FF 80.
      for (int b = 0; b < 4; ++b) memory[i * 4 + static_cast<uint32_t>(b)] = static_cast<uint8_t>(argb >> (8 * b));
    }
    // Covers all 256 entries of 4 bytes, and comes before the palette is set so the device does
    // not read stale memory.
    device.FlushCpuWrites(memory, 1024);
  }
  device.SetPalette(s.palette);
  DeviceCustomMaterial* button =
      renderer->CreateCustomMaterial(kButtonRenderStates, kFontStageStates, nullptr, nullptr, nullptr);
  if (button != nullptr) {
    button->SetTableShader(9, 0x0F);
    button->colour = 0xFFFFFFFFu;
  }
  s.buttonMaterial = button;
}

// Only a font that loaded is registered, so a name that failed is tried from its file again on the
// next call. A registered font is returned without touching the packages.
const CFont* CFontManager::FindOrLoad(uint32_t nameHash) {
  TraceCall("CFontManager::FindOrLoad");
  FontManagerState& s = FontState();
  auto found = s.registry.find(nameHash);
  if (found != s.registry.end()) return found->second.get();
  auto font = std::make_unique<CFont>(nameHash);
  if (!font->loaded) return nullptr;
  // Taken before the move, which leaves the local pointer null; the font itself stays at the same
  // address.
  const CFont* out = font.get();
  s.registry.emplace(nameHash, std::move(font));
  return out;
}

// Never loads. With a non-zero font mode the hash asked for is ignored and the font with the
// lowest hash in the map answers for every name.
const CFont* CFontManager::Find(uint32_t nameHash) {
  FontManagerState& s = FontState();
  if (s.settings.fontMode != 0) return s.registry.empty() ? nullptr : s.registry.begin()->second.get();
  auto found = s.registry.find(nameHash);
  return found != s.registry.end() ? found->second.get() : nullptr;
}

const CFont* CFontManager::Find(const char* name) { return Find(name != nullptr ? CrcString(0, name) : 0u); }

size_t CFontManager::FontCount() { return FontState().registry.size(); }

// Font pointers handed out earlier are dead after this. The line material stays null until the
// next Init, while the button material, palette and shader remain.
void CFontManager::ReleaseFonts() {
  FontManagerState& s = FontState();
  s.registry.clear();
  ForgetFontGlyphTables();
  ReleaseMaterial(s.lineMaterial);
}

// The settings and the font shader are left as they are, so Init can build the rest again.
void CFontManager::Shutdown() {
  TraceCall("CFontManager::Shutdown");
  FontManagerState& s = FontState();
  ReleaseFonts();
  ReleaseMaterial(s.buttonMaterial);
  s.buttonGlyphs.clear();
  s.buttonGlyphs.shrink_to_fit();
  ReleasePalette();
}

void CFontManager::SetTextScale(float scale) { FontState().settings.textScale = scale; }

// Replaces the whole table with a copy of the caller's glyphs; a null pointer or a count of 0 or
// less leaves it empty. Pointers from FindButtonGlyph do not outlive this call.
void CFontManager::SetButtonGlyphs(const FontGlyph* glyphs, int32_t count) {
  TraceCall("CFontManager::SetButtonGlyphs");
  std::vector<FontGlyph>& table = FontState().buttonGlyphs;
  table.clear();
  if (glyphs != nullptr && count > 0) table.assign(glyphs, glyphs + count);
}

const std::vector<FontGlyph>& CFontManager::ButtonGlyphs() { return FontState().buttonGlyphs; }

const FontGlyph* CFontManager::FindButtonGlyph(char16_t c) {
  for (const FontGlyph& g : FontState().buttonGlyphs)
    if (g.glyph == c) return &g;
  return nullptr;
}

const CFontManager::Settings& CFontManager::CurrentSettings() { return FontState().settings; }
// Callers must allow for null here: before Init, after ReleaseFonts, or when the renderer could
// not make the material.
CMaterial* CFontManager::LineMaterial() { return FontState().lineMaterial; }
CMaterial* CFontManager::ButtonMaterial() { return FontState().buttonMaterial; }
platform::ResourceHandle CFontManager::Palette() { return FontState().palette; }

void ReleaseFontLevelData() {
  TraceCall("ReleaseFontLevelData");
  CFontManager::ReleaseFonts();
}
