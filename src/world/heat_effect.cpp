/*
 * Draws a heat shimmer as a horizontal band across the screen, in two passes each frame. Draw
 * creates the resources through Init when needed, has ComputeHeatBand project four world heights
 * to screen rows, and advances the scroll phase. DrawPattern then renders the scrolling pattern
 * into a small target, and DrawBand lays a strip over the screen that uses this target to displace
 * the blur copy. The order matters, since the second pass reads what the first one wrote. Both
 * passes take their rows from the band member, so it must be set before either runs.
 */
#include "world/heat_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cinematics/camera_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "effects/sky/sky.h"
#include "effects/sky/sky_programs.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "render/state_tables.h"
#include "render/vorn_camera.h"

namespace {

// State flags 0xD0, kind byte 18: custom materials whose shaders the effect gives.
constexpr uint32_t kHeatMaterialFlags = 0x000012D0;
// The same value as the low byte of kHeatMaterialFlags; the state blocks are looked up with it, so
// the two have to change together.
constexpr uint8_t kHeatStateFlags = 0xD0;
// The pattern fan: screen position and two coordinate pairs; the band's
// strip: screen position, diffuse, a pair and two triples.
constexpr uint32_t kHeatPatternFormat = 0x201;
constexpr uint32_t kHeatBandFormat = 0x6311;
constexpr uint32_t kHeatInstructions = 4;
// Linear 32-bit colour.
constexpr uint32_t kHeatTargetFormatCode = 15;
// A band thinner than this (a fraction of the screen) is not drawn.
constexpr float kHeatBandEpsilon = 1.0e-4f;
constexpr float kHeatFullTurn = 6.2831853f;

// A list with nothing but the closing {0, 0} pair: the pattern pass asks for no render states of
// its own.
constexpr StatePair kHeatNoRender[] = {{0, 0}};
// The band's strip comes in either winding.
constexpr StatePair kHeatBandRender[] = {{render_state::kCullMode, 0}, {0, 0}};

}  // namespace

// Places one point per height straight ahead of the camera and keeps where each falls on the
// screen as a fraction of its height. Pitch does not change the points themselves, just the rows
// they project to.
HeatBand ComputeHeatBand(const CRenderer& renderer, const Matrix44& camera, const SkySettings& settings) {
  HeatBand band;
  // The camera's flat forward direction (its world matrix's first row),
  // HeatDist long; none when it looks straight up or down.
  float dx = camera.m[0], dz = camera.m[2];
  const float length = std::sqrt(dx * dx + dz * dz);
  if (length > 0.0f) {
    dx = dx / length * settings.heat_distance;
    dz = dz / length * settings.heat_distance;
  } else {
    dx = dz = 0.0f;
  }
  const float px = camera.m[12] + dx, pz = camera.m[14] + dz;
  const float screen_height = static_cast<float>(std::max<uint32_t>(renderer.ScreenHeight(), 1u));
  float rows[4];
  bool in_front = true;
  for (int i = 0; i < 4; ++i) {
    const float point[3] = {px, settings.heat_heights[i], pz};
    float out[4];
    renderer.WorldToScreen(out, point);
    // Written as a negated comparison so that a NaN depth is refused as well. One refused point
    // makes the whole band undrawable, yet all four rows still get a value.
    if (!(out[3] > 0.0f) || !std::isfinite(out[1])) {
      in_front = false;
      rows[i] = 0.0f;
      continue;
    }
    // A row at pixel 270 of 1080 gives 0.25. Points above or below the screen are held at its
    // edge.
    rows[i] = std::clamp(out[1] / screen_height, 0.0f, 1.0f);
  }
  band.r0 = rows[0];
  band.r1 = rows[1];
  band.r2 = rows[2];
  band.r3 = rows[3];
  // A band wholly off one side has all its rows clamped to the same edge, so this test drops it
  // too. It also guarantees DrawBand a span it can divide by.
  band.drawable = in_front && std::fabs(band.r0 - band.r3) >= kHeatBandEpsilon;
  return band;
}

DeviceHeatEffect& DeviceHeatEffect::Get() {
  static DeviceHeatEffect effect;
  return effect;
}

// Both passes share one vertex program and differ in pixel program and vertex format. The shaders
// belong to the effect, not to a level: Init hands them to each new pair of materials.
DeviceHeatEffect::DeviceHeatEffect() {
  shaders_[0] = SkyProgramShader(shader_program::kHeatShimmerVertexProgram, kHeatInstructions, kHeatPatternFormat,
                                 shader_program::kHeatPatternPixelProgram);
  shaders_[1] = SkyProgramShader(shader_program::kHeatShimmerVertexProgram, kHeatInstructions, kHeatBandFormat,
                                 shader_program::kHeatScreenPixelProgram);
}

void DeviceHeatEffect::Init() {
  TraceCall("DeviceHeatEffect::Init");
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  // Lets Init be called again for a new level without losing the references still held from the
  // last one.
  Release();
  // Each level's shimmer scrolls from the pattern's top: a phase left over
  // from an earlier level would make the same level draw another band.
  phase = 0.0f;
  // 1.-3. The pattern, the first material and the target.
  // Without its own pattern (the look-up gave the default texture) the
  // shimmer is not drawn.
  pattern_ = renderer->FindTexture(CrcStringConst("heatpattern2"));
  if (pattern_ != nullptr && pattern_->NameHash() != CrcStringConst("heatpattern2")) {
    pattern_->Release();
    pattern_ = nullptr;
  }
  SurfaceDescription description;
  description.formatCode = kHeatTargetFormatCode;
  target_ = renderer->CreateRenderTexture(CrcStringConst("XBHeatEffect"), kTargetWidth, kTargetHeight, description);
  // The pattern pass mixes each frame's pattern with what the target held:
  // it starts from mid grey (no displacement), never from what the pool's
  // memory held before.
  if (auto* console = dynamic_cast<CConsoleRenderer*>(renderer); console != nullptr && target_ != nullptr) {
    console->PushRenderTarget();
    console->SetRenderTarget(target_, nullptr);
    console->ClearColor(0xFF808080u);
    console->PopRenderTarget();
  }
  static const char* const kNames[2] = {"HeatMtl1", "HeatMtl2"};
  for (int i = 0; i < 2; ++i) {
    MaterialDesc desc;
    MakeDescriptor8(0, &desc, CrcString(0, kNames[i]), kHeatMaterialFlags, 0, nullptr);
    materials_[i] = renderer->CreateMaterial(desc);
    if (auto* custom = dynamic_cast<DeviceCustomMaterial*>(materials_[i])) custom->SetShader(shaders_[i], 0);
  }
  // 4. The pattern pass: the pattern wraps, the target is clamped.
  if (materials_[0] != nullptr) {
    const StatePair* stages[kStateStages] = {material_stage::kWrap, material_stage::kClamp, nullptr, nullptr};
    const StateBlock* block = renderer->FindStateBlock(kHeatStateFlags, kHeatNoRender, stages);
    // Every slot gets the same block, so the material has the same states whichever slot the
    // renderer picks.
    for (const StateBlock*& b : materials_[0]->stateBlocks) b = block;
    const TextureSet* set = renderer->FindTextureSet3(pattern_, target_, nullptr, nullptr);
    for (const TextureSet*& s : materials_[0]->textureSets) s = set;
  }
  // 5. The band: the target on stage 0, the blur copy on stage 2.
  if (materials_[1] != nullptr) {
    const StatePair* stages[kStateStages] = {material_stage::kClamp, nullptr, material_stage::kClamp, nullptr};
    const StateBlock* block = renderer->FindStateBlock(kHeatStateFlags, kHeatBandRender, stages);
    for (const StateBlock*& b : materials_[1]->stateBlocks) b = block;
    const TextureSet* set = renderer->FindTextureSet3(target_, nullptr, renderer->GetBlurTexture(), nullptr);
    for (const TextureSet*& s : materials_[1]->textureSets) s = set;
  }
  // Set even when the pattern, target or a material is missing, so that Draw does not repeat the
  // look-ups and the log line each frame. Draw tests the pointers itself.
  initialised = 1;
  if (pattern_ == nullptr)
    LOG_INFO(logcat::kRender, "heat shimmer: no texture heatpattern2 in the level's packs: not drawn");
  else if (target_ == nullptr || materials_[0] == nullptr || materials_[1] == nullptr)
    LOG_WARN(logcat::kRender, "heat shimmer: target %s, materials %s: not drawn", target_ != nullptr ? "made" : "refused",
             materials_[0] != nullptr && materials_[1] != nullptr ? "made" : "refused");
  else
    LOG_INFO(logcat::kRender, "heat shimmer: ready, pattern %d x %d, target %d x %d, heights %.2f to %.2f at %.1f",
             pattern_ != nullptr ? pattern_->width : 0, pattern_ != nullptr ? pattern_->height : 0, kTargetWidth,
             kTargetHeight, static_cast<double>(CSky::Get().settings.heat_heights[0]),
             static_cast<double>(CSky::Get().settings.heat_heights[3]),
             static_cast<double>(CSky::Get().settings.heat_distance));
}

// Each pointer is cleared after its release, so a second call does nothing. Clearing initialised
// makes the next Draw with the shimmer switched on run Init again.
void DeviceHeatEffect::Release() {
  if (initialised != 0)
    LOG_INFO(logcat::kRender, "heat shimmer: released after %u pattern and %u screen passes", pattern_passes,
             screen_passes);
  for (CMaterial*& material : materials_) {
    if (material != nullptr) material->Release();
    material = nullptr;
  }
  if (target_ != nullptr) target_->Release();
  target_ = nullptr;
  if (pattern_ != nullptr) pattern_->Release();
  pattern_ = nullptr;
  initialised = 0;
}

void DeviceHeatEffect::Draw(float dt) {
  TraceCall("DeviceHeatEffect::Draw");
  const SkySettings& settings = CSky::Get().settings;
  // 1.
  if (settings.heat_shimmer == 0) return;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || renderer->MainCamera() == nullptr) return;
  // Comes after the setting's test, so a level without shimmer creates no target or materials.
  if (initialised == 0) Init();
  // 2. The rows, the pattern's scroll and the strength.
  const Matrix44& camera = renderer->MainCamera()->world;
  band = ComputeHeatBand(*renderer, camera, settings);
  // The phase moves on even in frames where the band is not drawn. Because it accumulates, a
  // single NaN or infinite step would spoil every later frame, hence the finite tests.
  if (std::isfinite(dt) && std::isfinite(settings.heat_speed)) phase += settings.heat_speed * dt;
  distortion = settings.heat_distort;
  if (pattern_ == nullptr || target_ == nullptr || materials_[0] == nullptr || materials_[1] == nullptr) return;
  auto* console = dynamic_cast<CConsoleRenderer*>(renderer);
  // This check is what the static_cast in DrawPattern and the unchecked blur pointer in DrawBand
  // rely on.
  if (console == nullptr || console->GetBlurTexture() == nullptr) return;
  if (!band.drawable) return;
  // 3.-4.
  DrawPattern(*renderer, camera, settings);
  DrawBand(*renderer);
}

void DeviceHeatEffect::DrawPattern(CRenderer& renderer, const Matrix44& camera, const SkySettings& settings) {
  auto& console = static_cast<CConsoleRenderer&>(renderer);
  const float tw = static_cast<float>(kTargetWidth), th = static_cast<float>(kTargetHeight);
  const float pw = static_cast<float>(std::max(pattern_->width, 1));
  const float ph = static_cast<float>(std::max(pattern_->height, 1));
  // Spans are counted in repeats of the pattern: a 1280 wide screen with scale 1 and a 256 wide
  // pattern gives 5. The texture wraps, so coordinates beyond 1 are fine.
  const float u_span = static_cast<float>(renderer.ScreenWidth()) * settings.heat_uv_scale[0] / pw;
  const float v_span = static_cast<float>(renderer.ScreenHeight()) * settings.heat_uv_scale[1] / ph;
  const float yaw = std::atan2(camera.m[0], camera.m[2]);
  // Slides the pattern sideways as the camera turns, so that it does not seem stuck to the screen.
  // A quarter turn shifts it by a quarter of kTurnSlide * u_span.
  const float s = -(yaw / kHeatFullTurn) * kTurnSlide * u_span;
  // The rows of the screen set v, so a narrower band shows less of the pattern instead of
  // squeezing it: r3 = 0.25, r0 = 0.5 and v_span = 4 run from 1 to 2, plus the phase.
  const float v_top = band.r3 * v_span + phase, v_bottom = band.r0 * v_span + phase;
  last_pattern_v[0] = v_top;
  last_pattern_v[1] = v_bottom;
  CRenderPrimitive* fan = CRenderPrimitive::NewUnindexed(CRenderPrimitive::kTriangleFan, kHeatPatternFormat, 4);
  RenderItem item;
  if (fan->Lock(CRenderPrimitive::kLockNew, &item)) {
    // Corners (0, 0), (0, th), (tw, th), (tw, 0).
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (uint32_t v = 0; v < 4; ++v) {
      const float x = corners[v][0], y = corners[v][1];
      const float position[4] = {x * tw, y * th, 0.0f, 1.0f};
      const float pattern[2] = {s + x * u_span, y == 0.0f ? v_top : v_bottom};
      const float own[2] = {x * tw, (y == 0.0f ? band.r3 : band.r0) * th};
      item.Put(RenderItem::kPosition, v, position, 16);
      item.Put(RenderItem::kTexture0, v, pattern, 8);
      item.Put(RenderItem::kTexture0 + 1, v, own, 8);
    }
    fan->Unlock();
    // The previous target is pushed and popped round the draw, so that DrawBand goes to the target
    // that was bound before.
    console.PushRenderTarget();
    console.SetRenderTarget(target_, nullptr);
    renderer.DrawPrimitive(*fan, materials_[0]);
    console.PopRenderTarget();
    ++pattern_passes;
  }
  fan->Release();
}

void DeviceHeatEffect::DrawBand(CRenderer& renderer) {
  const float w = static_cast<float>(renderer.ScreenWidth()), h = static_cast<float>(renderer.ScreenHeight());
  const float th = static_cast<float>(kTargetHeight), tw = static_cast<float>(kTargetWidth);
  const CRenderSurface* blur = renderer.GetBlurTexture();
  const float bw = static_cast<float>(blur->width), bh = static_cast<float>(blur->height);
  // The shown camera's zoom scales the displacement.
  const CCamera& shown = CCameraSystem::Get().Shown();
  const float f = std::isfinite(shown.zoom) ? shown.zoom : 1.0f;
  // Starts from r3, because DrawPattern put that row at the top of the target, and ends at r0.
  const float rows[4] = {band.r3, band.r2, band.r1, band.r0};
  CRenderPrimitive* strip = CRenderPrimitive::NewUnindexed(CRenderPrimitive::kTriangleStrip, kHeatBandFormat, 8);
  RenderItem item;
  if (strip->Lock(CRenderPrimitive::kLockNew, &item)) {
    const uint32_t white = 0xFFFFFFFFu;
    const float span = band.r0 - band.r3;
    for (uint32_t r = 0; r < 4; ++r) {
      const float row = rows[r];
      // Displacement is zero on the two outer rows and full on the inner ones, so it grows and
      // fades across the band and its edges meet the undistorted picture without a visible step.
      const float g = r == 1 || r == 2 ? distortion * f : 0.0f;
      for (uint32_t side = 0; side < 2; ++side) {
        const uint32_t v = r * 2 + side;
        const bool right = side == 0;
        const float position[4] = {right ? w : 0.0f, row * h, kBandDepth, 1.0f};
        // Stretches the whole target over the band: with r3 = 0.2 and r0 = 0.6, the row 0.3 reads
        // a quarter of the way down.
        const float heat[2] = {right ? tw : 0.0f, (row - band.r3) / span * th};
        // The two triples form a pair of rows: the strength g on the diagonal and, in the last
        // place, the blur copy's texel for this screen point. With g = 0 the texel position alone
        // is left.
        const float across[3] = {g, 0.0f, right ? bw : 0.0f};
        const float down[3] = {0.0f, g, row * bh};
        item.Put(RenderItem::kPosition, v, position, 16);
        item.Put(RenderItem::kDiffuse, v, &white, 4);
        item.Put(RenderItem::kTexture0, v, heat, 8);
        item.Put(RenderItem::kTexture0 + 1, v, across, 12);
        item.Put(RenderItem::kTexture0 + 2, v, down, 12);
      }
    }
    strip->Unlock();
    renderer.DrawPrimitive(*strip, materials_[1]);
    ++screen_passes;
  }
  // Reached whether or not the lock succeeded, so the strip made for this frame is given back
  // either way.
  strip->Release();
}
