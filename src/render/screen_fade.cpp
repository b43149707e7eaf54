/*
 * Covers the screen with one coloured rectangle whose opacity follows a linear ramp, and holds the
 * settings of a few smaller screen effects. The fade calls set a target and a duration and mark
 * the fade active; the draw call then steps the opacity by the frame time and submits the
 * rectangle with a material made at level start and dropped at teardown. Stepping comes before the
 * material check, so the opacity moves on even while there is nothing to draw with. The objects
 * are function-local statics, so their state carries over between levels until a call overwrites
 * it.
 */
#include "render/screen_fade.h"

#include <algorithm>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/text/crc_string.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"

namespace {

constexpr uint32_t kMovieMaterialFlags = 0x000012F0;
constexpr uint32_t kFadeFormat = 0x111;  // screen position, diffuse, one coordinate pair
constexpr int32_t kFadeVertexSlot = 32;

// The shader keeps a plain pointer to this definition, so it has to be one static object that
// outlives the call.
platform::PixelDefinition& FadePixelDefinition() {
  static platform::PixelDefinition definition = [] {
    platform::PixelDefinition d;
    d.program_id = shader_program::kFadePixelProgram;
    return d;
  }();
  return definition;
}

}  // namespace

uint8_t StepOpacityRamp(float dt, float start, float duration, float from, float to, float* elapsed,
                        uint8_t* active) {
  *elapsed += dt;
  const float t = *elapsed - start;
  float k = 0.0f;
  // Testing for the end first also covers a duration of 0, which lands here once t is 0 or more
  // and never reaches the division.
  if (t >= duration) {
    k = 1.0f;
    *active = to > 0.001f ? 1 : 0;
  } else {
    k = t / duration;
  }
  // From 0 to 255 over 1 second, 0.5 seconds in gives 127.5, stored as 127. The clamp comes before
  // the cast because converting a float outside the byte's range is undefined.
  const float value = (1.0f - k) * from + k * to;
  return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

// ---- The fade ---------------------------------------------------------------------------------------

CScreenFade& CScreenFade::Get() {
  static CScreenFade fade;
  return fade;
}

CScreenFade::CScreenFade() {
  CShaderManager& shaders = CShaderManager::Get();
  // The vertex entry is passed by address, so the shader sees whatever program the table holds in
  // that slot later, even if the table is filled after this.
  shader = shaders.CreateShader(CShaderManager::kOnDemandFlags, kFadeVertexSlot, CShaderManager::kCustomPixelSlot,
                                shaders.VertexEntry(kFadeVertexSlot), &FadePixelDefinition());
}

// The material belongs to the level: the level teardown releases it, never
// the exit.
CScreenFade::~CScreenFade() = default;

void CScreenFade::FadeTo(float to, float seconds) {
  // The ramp starts from the current alpha, so a fade that interrupts another goes on without a
  // jump in opacity.
  elapsed = start = 0.0f;
  duration = seconds;
  fromAlpha = static_cast<float>(alpha);
  toAlpha = to;
  active = 1;
}

void CScreenFade::FadeOut(float seconds) {
  // Stopping leaves alpha as it is, and the next fade starts from that value.
  if (seconds == 0.0f) {
    active = 0;
    return;
  }
  if (active) FadeTo(0.0f, seconds);
}

void CScreenFade::FadeToColour(float seconds, uint32_t colour) {
  // The colour changes at once and only the opacity ramps: 0x80B49650 sets B4, 96, 50 and a target
  // alpha of 128.
  red = static_cast<uint8_t>(colour >> 16);
  green = static_cast<uint8_t>(colour >> 8);
  blue = static_cast<uint8_t>(colour);
  FadeTo(static_cast<float>(colour >> 24), seconds);
}

void CScreenFade::Draw(float dt) {
  TraceCall("CScreenFade::Draw");
  // Both values must be 0 to stop here. A fade in also starts at alpha 0, but its visible target
  // keeps it running.
  if (static_cast<float>(alpha) <= 0.0001f && toAlpha <= 0.0001f) active = 0;
  if (!active) return;
  alpha = StepOpacityRamp(dt, start, duration, fromAlpha, toAlpha, &elapsed, &active);
  ++draws_;
  // A fade left holding after the level's material went draws nothing.
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || material == nullptr) return;
  const CRenderSurface* back = renderer->GetBackBuffer();
  const float w = back != nullptr ? static_cast<float>(back->width) : 640.0f;
  const float h = back != nullptr ? static_cast<float>(back->height) : 480.0f;
  // Texture coordinates run to the texture's width and height, not to 1. Without a texture they
  // stay 0 at all four corners.
  float tw = 0.0f, th = 0.0f;
  if (const TextureSet* set = material->textureSets[0]; set != nullptr && set->count > 0) {
    if (const auto* texture = static_cast<const CTexture*>(set->textures[0])) {
      tw = static_cast<float>(texture->width);
      th = static_cast<float>(texture->height);
    }
  }
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kFadeFormat;
  primitive->type = CRenderPrimitive::kTriangleFan;
  primitive->SetVertexCount(4);
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
    const VertexCursor& coords = item.cursors[RenderItem::kTexture0];
    // Each row is x, y and the two texture coordinates. The corners go round the rectangle, so the
    // fan covers it with triangles 0-1-2 and 0-2-3.
    const float corners[4][4] = {{0, 0, 0, 0}, {w, 0, tw, 0}, {w, h, tw, th}, {0, h, 0, th}};
    const uint32_t colour = Colour();
    for (uint32_t v = 0; v < 4; ++v) {
      // The vertices are already in screen pixels, hence the fixed depth 0 and w 1. The copy is
      // cut to the size of the position element so that a smaller one does not spill into its
      // neighbour.
      const float xyzw[4] = {corners[v][0], corners[v][1], 0.0f, 1.0f};
      if (position.address)
        std::memcpy(position.address + v * position.stride, xyzw, std::min<uint32_t>(position.size, 16));
      if (diffuse.address) std::memcpy(diffuse.address + v * diffuse.stride, &colour, 4);
      if (coords.address) std::memcpy(coords.address + v * coords.stride, &corners[v][2], 8);
    }
    primitive->Unlock();
    renderer->DrawPrimitive(*primitive, material);
  }
  // This stands outside the lock test so that the primitive is also released when the lock fails.
  primitive->Release();
}

void CScreenFade::CreateMovieMaterial() {
  // Dropping the old material first keeps a second call without a teardown from leaking it.
  ReleaseMaterial();
  CRenderer* renderer = GetRenderer();
  if (renderer != nullptr) {
    MaterialDesc desc;
    MakeDescriptor8(0, &desc, CrcStringConst("MovieMtl"), kMovieMaterialFlags, 0, nullptr);
    material = renderer->CreateMaterial(desc);
    // The cast gives null for a null material as well as for another kind, so this line needs no
    // check of its own.
    if (auto* custom = dynamic_cast<DeviceCustomMaterial*>(material)) custom->SetShader(shader, 0);
    if (material != nullptr) {
      static constexpr StatePair kRender[] = {{render_state::kDepthTest, 0}, {0, 0}};
      const StatePair* stages[kStateStages] = {material_stage::kClamp, material_stage::kClamp, nullptr, nullptr};
      const StateBlock* block = renderer->FindStateBlock(0xF0, kRender, stages);
      for (const StateBlock*& b : material->stateBlocks) b = block;
      const void* blur = renderer->GetBlurTexture();
      const TextureSet* set = blur != nullptr ? renderer->FindTextureSet(&blur, 1) : nullptr;
      for (const TextureSet*& s : material->textureSets) s = set;
    }
  }
  // The reset runs even when no material could be made. The target of 255 has no effect while
  // active is 0; a later FadeTo replaces it.
  red = 0xB4;
  green = 0x96;
  blue = 0x50;
  alpha = 0;
  toAlpha = 255.0f;
  fromAlpha = 0.0f;
  duration = 1.0f;
  elapsed = start = 0.0f;
  active = 0;
}

void CScreenFade::ReleaseMaterial() {
  if (material != nullptr) material->Release();
  // The null is what Draw tests, and it keeps a repeated call from releasing twice.
  material = nullptr;
}

// ---- Parameters -------------------------------------------------------------------------------------

CEffectParams& CEffectParams::Get() {
  static CEffectParams params;
  return params;
}

// The members word and e are not reset and keep their values from level to level.
void CEffectParams::ResetForLevel() {
  enable = 0;
  level = 1.0f;
  a = 0.0f;
  b = 1.0f;
  c = 0.0f;
  d = 1.0f;
  f = 0.1f;
}

void CEffectParams::Disable(float value) {
  enable = 0;
  f = value;
}

void CEffectParams::Enable(float value) {
  f = value;
  enable = 1;
  level = 1.0f;
}

CGammaEffect& CGammaEffect::Get() {
  static CGammaEffect effect;
  return effect;
}

void CGammaEffect::SaveDisplayRamp() {
  // Each call replaces the ramp saved before, so call it while the display still shows the ramp to
  // be kept.
  saved_ramp = platform::GraphicsDevice().GetGammaRamp();
  ++saves;
}

CBlendLevel& CBlendLevel::Get() {
  static CBlendLevel blend;
  return blend;
}

void CBlendLevel::StartFull(float seconds) {
  mode = 0;
  elapsed = 0.0f;
  // The lower bound keeps the duration above zero: a request of 0 becomes 0.001 seconds.
  duration = std::max(seconds, 0.001f);
  fromValue = value;
  toValue = 1.0f;
}

void CBlendLevel::StartHalf(float seconds) {
  mode = 1;
  elapsed = 0.0f;
  duration = std::max(seconds, 0.001f);
  fromValue = value;
  toValue = 0.5f;
}
