/*
 * Keeps two tables of per-material shader settings, one for water and one for volumes, and turns
 * them into device state. Registering a material appends a default entry, and CreateTargets then
 * binds shaders, texture sets and state blocks from the entries' mode bits, so it has to follow
 * registration and mode changes. At draw time SetupEntryConstants sends an entry's constants if
 * its upload mark is set, then clears the mark, so animated values move on only when something
 * marks the entry again. The water state block is cached in a file-level pointer that Reset
 * clears.
 */
#include "render/water_effect.h"

#include <cstring>

#include "core/debug/call_trace.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"

namespace {

// Null means the next WaterBlock call asks the renderer again.
const StateBlock* g_water_block = nullptr;

// No length travels with the list; the {0, 0} pair closes it.
constexpr StatePair kWaterSpecularOn[] = {{render_state::kSpecular, 1}, {0, 0}};

float ClockSeconds() { return CClock::GetRealClock().GetTotalSeconds(); }

// Shifts the register by 96: register 0 here is device constant 96, and 88 is 184. LoadPixel
// passes its register unchanged.
void LoadVertex(uint32_t reg, const float value[4]) {
  platform::GraphicsDevice().SetVertexConstants(reg + 96, value, 1);
}

void LoadPixel(uint32_t reg, const float value[4]) { platform::GraphicsDevice().SetPixelConstant(reg, value); }

// A null material or an index outside 0 to 7 gives null, so callers pass the result of a failed
// lookup straight on.
CTexture* MaterialTexture(const CMaterial* m, int i) { return m && i >= 0 && i < 8 ? m->textures[i] : nullptr; }

}  // namespace

void CopyEntryName(char (&field)[32], const char* name) {
  // strncpy writes no terminator when it cuts a name, so the zero in the last byte has to come
  // from this fill. A null name leaves the field empty.
  std::memset(field, 0, sizeof field);
  if (!name) return;
  std::strncpy(field, name, sizeof field - 1);
}

// Without a renderer nothing is cached and null is returned, so a call made too early can simply
// be repeated.
const StateBlock* WaterBlock() {
  if (g_water_block) return g_water_block;
  CRenderer* renderer = GetRenderer();
  if (!renderer) return nullptr;
  using namespace material_stage;
  const StatePair* stages[kStateStages] = {kWrap, kClamp, kWrap, kClamp};
  g_water_block = renderer->FindStateBlock(block_flag::kOwnStates, kWaterSpecularOn, stages);
  return g_water_block;
}

void ForgetWaterBlock() { g_water_block = nullptr; }

// ---- Water --------------------------------------------------------------------------

CWater::CWater() { g_water_block = nullptr; }

// The table is built on the first call. The constructor clears the cached water block too, so a
// block found before that call is looked up again.
CWater& CWater::Get() {
  static CWater water;
  return water;
}

// The sine and cosine series and the screen reciprocals keep their values; the table, settings and
// cached block go back to their defaults.
void CWater::Reset() {
  TraceCall("CWater::Reset");
  for (WaterEntry& e : entries_) e = WaterEntry{};
  count_ = 0;
  waterHeight = 0.0f;
  reflectionLevel = 0.9f;
  enabled = 1;
  waveBlock[0] = 24.0f;
  waveBlock[1] = 0.0f;
  waveBlock[2] = 6.28319f;
  waveBlock[3] = 0.0f;
  waterObjectCount = 0;
  g_water_block = nullptr;
}

// The 32nd slot stays unused: once 31 entries are taken, further materials are dropped silently.
// Duplicates are not checked for; a material registered twice takes two slots and the finders
// return the first.
void CWater::RegisterMaterial(CMaterial* material) {
  if (count_ >= kUsableEntries) return;
  WaterEntry& e = entries_[count_++];
  e = WaterEntry{};
  e.material = material;
}

WaterEntry* CWater::FindByMaterialName(uint32_t nameHash) {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].material && entries_[i].material->NameHash() == nameHash) return &entries_[i];
  return nullptr;
}

const WaterEntry* CWater::FindByMaterial(const CMaterial* material) const {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].material == material) return &entries_[i];
  return nullptr;
}

void CWater::ClearConfigured() {
  for (int i = 0; i < count_; ++i) entries_[i].configured = 0;
}

void CWater::SetUploadAll(bool on) {
  for (int i = 0; i < count_; ++i) entries_[i].upload = on ? 1 : 0;
}

// Only mode bits 2 and 4 matter here, and bit 2 counts only while enabled is set. The default mode
// 3 gives 0x04000002 when enabled and 0x04000000 when not; mode 4 gives 0x04000040.
uint32_t CWater::ShaderWord(uint32_t mode) const {
  uint32_t word = 0x04000000u;
  if (mode & 0x4u) word |= 0x40u;
  if ((mode & 0x2u) && enabled) word |= 0x2u;
  return word;
}

void CWater::CreateTargets() {
  CRenderer* renderer = GetRenderer();
  if (!renderer) return;
  // With another kind of renderer this is null, and stage 1 is then left without a texture.
  auto* console = dynamic_cast<CConsoleRenderer*>(renderer);
  using namespace material_stage;
  const StatePair* stages[kStateStages] = {kWrap, kClamp, kWrap, kClamp};
  const StateBlock* block = renderer->FindStateBlock(block_flag::kOwnStates, kWaterSpecularOn, stages);
  for (int i = 0; i < count_; ++i) {
    WaterEntry& e = entries_[i];
    auto* m = dynamic_cast<DeviceMaterial*>(e.material);
    if (!m) continue;
    CShader* shader = CShaderManager::Get().FindShaderByFlags(ShaderWord(e.mode));
    CTexture* t[4] = {};
    // For the default mode 3 with enabled set, the four stages become material texture 3, the
    // normalizer cube, material texture 3 again and the renderer's effect target.
    t[0] = MaterialTexture(m, (e.mode & 0x8u) ? 0 : 3);
    t[1] = ((e.mode & 0x4u) && (e.mode & 0x10u)) ? (console ? console->TempTexture() : nullptr)
                                                  : (console ? console->NormalizerCube() : nullptr);
    t[2] = MaterialTexture(m, 3);
    t[3] = ((e.mode & 0x2u) && enabled) ? renderer->EffectTarget() : MaterialTexture(m, 2);
    m->SetShaderAt(0, 0, shader);
    const TextureSet* set = renderer->FindTextureSet3(t[0], t[1], t[2], t[3]);
    // The same set and block go into each pass slot, so whichever slot is read gives the same
    // state.
    for (int k = 0; k < CMaterial::kPassSlots; ++k) {
      m->textureSets[k] = set;
      m->stateBlocks[k] = block;
    }
  }
}

void CWater::SetReflectionLevel() {
  const float scaled = reflectionLevel * 255.0f;
  // Clamped before the cast, because converting a float outside the integer's range is undefined.
  // The default 0.9 gives 229.5, cut to 229 (0xE5), and so the colour 0xE5E5E5E5.
  const uint32_t b = scaled > 0.0f ? (scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled)) : 0u;
  const uint32_t colour = b << 24 | b << 16 | b << 8 | b;
  for (uint32_t word : {0x04004000u, 0x04004004u})
    if (CShader* shader = CShaderManager::Get().FindShaderByFlags(word)) shader->SetPixelConstant(7, colour);
}

void CWater::SetupEntryConstants(const WaterEntry* entry) {
  if (!entry || !entry->upload) return;
  // waveBlock is shared by the whole table, so the entry's scale must be written before the block
  // is loaded. Its last element is the time left by the latest SetTimeFromClock.
  waveBlock[0] = entry->scale;
  const float t = ClockSeconds();
  LoadVertex(0, entry->waveA);
  LoadVertex(1, entry->waveB);
  LoadVertex(2, waveBlock);
  LoadVertex(3, sinSeries);
  LoadVertex(4, cosSeries);
  LoadVertex(5, entry->waveC);
  LoadVertex(6, entry->waveD);
  // Offset is rate times seconds: a rate of 0.04 at 100 seconds gives 4.0.
  const float scroll[4] = {entry->scroll[0] * t, entry->scroll[1] * t, entry->scroll[2] * t, entry->scroll[3] * t};
  LoadVertex(7, scroll);
  // The same pair of bits makes CreateTargets put the temp texture in stage 1, so the two tests
  // must stay alike.
  if ((entry->mode & 0x4u) && (entry->mode & 0x10u)) {
    // Worked out once and then kept, even across Reset. A missing renderer or a zero size falls
    // back to 640 by 480, which also avoids dividing by zero.
    if (!reciprocals_made_) {
      CRenderer* renderer = GetRenderer();
      const float w = renderer && renderer->ScreenWidth() ? static_cast<float>(renderer->ScreenWidth()) : 640.0f;
      const float h = renderer && renderer->ScreenHeight() ? static_cast<float>(renderer->ScreenHeight()) : 480.0f;
      reciprocals_[0] = 1.0f / w;
      reciprocals_[1] = 1.0f / h;
      reciprocals_made_ = true;
    }
    // At 640 by 480 with scale 24 this is 1/640, 1/480, -0.0375 and -0.05.
    const float screen[4] = {reciprocals_[0], reciprocals_[1], -entry->scale * reciprocals_[0],
                             -entry->scale * reciprocals_[1]};
    LoadVertex(88, screen);
  }
  LoadPixel(5, entry->colourA);
  LoadPixel(6, entry->colourB);
  LoadPixel(7, entry->colourC);
  // FindByMaterial hands out const pointers, hence the cast; the table itself is not const, so the
  // write is allowed.
  const_cast<WaterEntry*>(entry)->upload = 0;
}

void CWater::SetTimeFromClock() { waveBlock[3] = ClockSeconds(); }

// ---- Volume -----------------------------------------------------------------------------

CVoxelEffect& CVoxelEffect::Get() {
  static CVoxelEffect effect;
  return effect;
}

// particleVolume is left alone, so CreateParticleVolume goes on returning the volume it already
// made.
void CVoxelEffect::Reset() {
  TraceCall("CVoxelEffect::Reset");
  for (VoxelEntry& e : entries_) e = VoxelEntry{};
  count_ = 0;
  for (float& v : vector) v = 0.0f;
  ReleaseNoise();
}

void CVoxelEffect::ReleaseNoise() {
  // The pointer is cleared after the release, so a second call does nothing.
  if (noise) noise->Release();
  noise = nullptr;
}

void CVoxelEffect::RegisterMaterial(CMaterial* material) {
  if (count_ >= kEntries) return;
  VoxelEntry& e = entries_[count_++];
  e = VoxelEntry{};
  e.material = material;
}

VoxelEntry* CVoxelEffect::FindByMaterialName(uint32_t nameHash) {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].material && entries_[i].material->NameHash() == nameHash) return &entries_[i];
  return nullptr;
}

const VoxelEntry* CVoxelEffect::FindByMaterial(const CMaterial* material) const {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].material == material) return &entries_[i];
  return nullptr;
}

void CVoxelEffect::ClearConfigured() {
  for (int i = 0; i < count_; ++i) entries_[i].configured = 0;
}

void CVoxelEffect::SetUploadAll(bool on) {
  for (int i = 0; i < count_; ++i) entries_[i].upload = on ? 1 : 0;
}

// With an empty table it returns before touching the noise reference.
void CVoxelEffect::CreateTargets() {
  CRenderer* renderer = GetRenderer();
  if (!renderer || count_ == 0) return;
  // The previous reference goes before a new one is taken.
  ReleaseNoise();
  noise = renderer->FindTexture(CrcStringConst("Noisemap"));
  CShader* noiseShader = CShaderManager::Get().FindShaderByFlags(0x2008u);
  static constexpr StatePair kBlendAlpha[] = {{13, 1}, {14, 0x302}, {15, 0x303}, {39, 1}, {0, 0}};
  static constexpr StatePair kBlendAdd[] = {{13, 1}, {14, 0x302}, {15, 0x1}, {39, 1}, {0, 0}};
  static constexpr StatePair kNoDepthWrite[] = {{7, 0}, {0, 0}};
  for (int i = 0; i < count_; ++i) {
    VoxelEntry& e = entries_[i];
    auto* m = dynamic_cast<DeviceMaterial*>(e.material);
    if (!m) continue;
    const TextureSet* pass1 = nullptr;
    if (e.mode & 0x4u) {
      // Pass 0's own first texture is read here, before pass 0 is given the new set further down.
      const TextureSet* s0 = m->textureSets[0];
      CTexture* first = s0 && s0->count > 0 ? static_cast<CTexture*>(const_cast<void*>(s0->textures[0])) : nullptr;
      pass1 = renderer->FindTextureSet3(first, noise, noise, renderer->EffectTarget());
      m->textureSets[1] = pass1;
    }
    const StateBlock* base = (e.mode & 0x4u) ? m->stateBlocks[1] : m->stateBlocks[0];
    const StateBlock* blended = renderer->StateBlockWithStates(base, (e.mode & 0x1u) ? kBlendAlpha : kBlendAdd);
    // Filling each slot matters for the next step, which reads slot 0 and so adds its depth
    // setting on top of the blend.
    for (const StateBlock*& b : m->stateBlocks) b = blended;
    if (e.mode & 0x8u) {
      const StateBlock* noWrite = renderer->StateBlockWithStates(m->stateBlocks[0], kNoDepthWrite);
      for (const StateBlock*& b : m->stateBlocks) b = noWrite;
    }
    if (e.mode & 0x4u) {
      m->textureSets[0] = pass1;
      m->SetShaderAt(0, 0, noiseShader);
    }
  }
}

void CVoxelEffect::SetupEntryConstants(const VoxelEntry* entry) {
  if (!entry || !entry->upload) return;
  const float t = ClockSeconds();
  const float d[3] = {entry->scroll[0] * t, entry->scroll[1] * t, entry->scroll[2] * t};
  const float r7[4] = {d[0], d[1], d[2], t};
  // Three copies of the scroll run at full, three-quarter and half speed. A rate of 0.2 at 10
  // seconds gives 2.0, 1.5 and 1.0.
  const float r8[4] = {0.75f * d[0], 0.75f * d[1], 0.75f * d[2], 1.0f};
  const float r9[4] = {0.5f * d[0], 0.5f * d[1], 0.5f * d[2], 1.0f};
  LoadVertex(7, r7);
  LoadVertex(8, r8);
  LoadVertex(9, r9);
  const_cast<VoxelEntry*>(entry)->upload = 0;
}

// Repeats the generator of CreateParticleVolume, so multiplier, increment and threshold must match
// there. The state wraps at 2^32. The first state, 1013904223, scales to about 2.36 and stays
// dark; above 9.75 of 10 leaves about one in forty lit.
uint32_t CountLitParticleVoxels(uint32_t n) {
  uint32_t state = 0, lit = 0;
  for (uint32_t i = 0; i < n; ++i) {
    state = state * 1664525u + 1013904223u;
    if (static_cast<float>(state) / 4294967296.0f * 10.0f > 9.75f) ++lit;
  }
  return lit;
}

CRenderSurface* CVoxelEffect::CreateParticleVolume() {
  if (particleVolume) return particleVolume;
  particleVolume = CRenderSurface::CreateVolume(CrcStringConst("vox_particles"), 64, 64, 64, 0x00);
  // A failed creation leaves the pointer null, so the next call tries again.
  if (!particleVolume) return nullptr;
  uint8_t* bits = particleVolume->Lock(0);
  if (bits) {
    const uint32_t row = particleVolume->LockedPitch();
    const uint32_t slice = particleVolume->LockedSlicePitch();
    uint32_t state = 0;
    for (uint32_t z = 0; z < 64; ++z)
      for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
          state = state * 1664525u + 1013904223u;
          // Rows and slices may be padded, so the address uses the locked pitches instead of 64.
          // With x innermost, then y, then z, the voxels take the sequence in the order
          // CountLitParticleVoxels(262144) counts it.
          bits[z * slice + y * row + x] =
              static_cast<float>(state) / 4294967296.0f * 10.0f > 9.75f ? 0xFF : 0x00;
        }
  }
  particleVolume->Unlock(0);
  return particleVolume;
}
