#include "render/fog_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/screen_fade.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"
#include "render/state_tables.h"

namespace {

// State flags 0xF0, kind byte 18: a custom material whose shader the fog gives.
constexpr uint32_t kFogMaterialFlags = 0x000012F0;
constexpr uint8_t kFogStateFlags = 0xF0;
// Screen position, diffuse and two coordinate pairs.
constexpr uint32_t kFogFormat = 0x211;
// The screen quads' pass-through program of the shader table.
constexpr int32_t kFogVertexSlot = 32;
constexpr uint32_t kFogTableStart = 512;
constexpr float kFogTableSpan = 65023.0f;

platform::PixelDefinition& FogPixelDefinition() {
  static platform::PixelDefinition definition = [] {
    platform::PixelDefinition d;
    d.program_id = shader_program::kDepthFogPixelProgram;
    return d;
  }();
  return definition;
}

}  // namespace

uint8_t FogDensityTexel(uint32_t x, uint32_t y) {
  const uint32_t d = 256u * x + y;
  if (d < kFogTableStart) return 0;
  const float f = static_cast<float>(d - kFogTableStart) / kFogTableSpan;
  const float value = 255.0f * std::pow(f, 2.5f) + 0.5f;
  return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

DeviceFogEffect& DeviceFogEffect::Get() {
  static DeviceFogEffect fog;
  return fog;
}

DeviceFogEffect::DeviceFogEffect() {
  CShaderManager& shaders = CShaderManager::Get();
  shader_ = shaders.CreateShader(CShaderManager::kOnDemandFlags, kFogVertexSlot, CShaderManager::kCustomPixelSlot,
                                 shaders.VertexEntry(kFogVertexSlot), &FogPixelDefinition());
}

void DeviceFogEffect::FadeTo(float to_alpha, float seconds) {
  // A fog not shown has no opacity to start from.
  if (active == 0) alpha = 0;
  elapsed = start = 0.0f;
  duration = seconds;
  from = static_cast<float>(alpha);
  to = std::isfinite(to_alpha) ? std::clamp(to_alpha, 0.0f, 255.0f) : 0.0f;
  active = 1;
}

void DeviceFogEffect::FillTable() {
  // The table is worked out once for the run.
  if (table_.empty()) {
    table_.assign(size_t{kTableEdge} * kTableEdge, 0);
    for (uint32_t y = 0; y < static_cast<uint32_t>(kTableEdge); ++y)
      for (uint32_t x = 0; x < static_cast<uint32_t>(kTableEdge); ++x)
        table_[size_t{y} * kTableEdge + x] = FogDensityTexel(x, y);
  }
  // The device texture lies over memory of the fog's own, kept for the run
  // (the render-target pool and the engine heap start again with each
  // level); its rows are written through a lock, which lays them out in the
  // format's own order.
  if (table_surface_ == nullptr) {
    platform::TextureDesc desc;
    desc.width = desc.height = static_cast<uint32_t>(kTableEdge);
    desc.format = platform::device_format::kA8;
    const size_t bytes = platform::TextureByteSize(desc);
    if (surface_memory_.size() != bytes) surface_memory_.assign(bytes, 0);
    table_surface_ = CRenderSurface::OverMemory(CrcString(0, "XBFogEffect"), surface_memory_.data(),
                                                static_cast<uint32_t>(surface_memory_.size()), desc);
  }
  if (table_surface_ != nullptr) {
    if (uint8_t* bits = table_surface_->Lock(0)) {
      const uint32_t pitch = table_surface_->LockedPitch() != 0 ? table_surface_->LockedPitch() : kTableEdge;
      for (int32_t y = 0; y < kTableEdge; ++y)
        std::memcpy(bits + size_t{pitch} * static_cast<uint32_t>(y), &table_[size_t{static_cast<uint32_t>(y)} * kTableEdge],
                    kTableEdge);
      table_surface_->Unlock(0);
    }
  }
  table_dirty = 0;
}

bool DeviceFogEffect::MakeMaterial() {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return false;
  MaterialDesc desc;
  MakeDescriptor8(0, &desc, CrcStringConst("FogMtl"), kFogMaterialFlags, 0, nullptr);
  material_ = renderer->CreateMaterial(desc);
  if (material_ == nullptr) return false;
  if (auto* custom = dynamic_cast<DeviceCustomMaterial*>(material_)) custom->SetShader(shader_, 0);
  // Depth test off, as the fade's; the depth surface and the table clamped.
  static constexpr StatePair kRender[] = {{render_state::kDepthTest, 0}, {0, 0}};
  const StatePair* stages[kStateStages] = {material_stage::kClamp, material_stage::kClamp, nullptr, nullptr};
  const StateBlock* block = renderer->FindStateBlock(kFogStateFlags, kRender, stages);
  for (const StateBlock*& b : material_->stateBlocks) b = block;
  return true;
}

void DeviceFogEffect::Release() {
  if (material_ != nullptr) material_->Release();
  material_ = nullptr;
  // The surface over the table is an object of the level's heap, which the
  // change of state throws away: it goes with the level and is made again
  // over the fog's own memory at the next draw.
  if (table_surface_ != nullptr) table_surface_->Release();
  table_surface_ = nullptr;
  table_dirty = 1;
}

void DeviceFogEffect::Draw(float dt) {
  TraceCall("DeviceFogEffect::Draw");
  if (active == 0) return;
  if (table_dirty != 0) FillTable();
  alpha = StepOpacityRamp(dt, start, duration, from, to, &elapsed, &active);
  CRenderer* renderer = GetRenderer();
  auto* console = dynamic_cast<CConsoleRenderer*>(renderer);
  if (console == nullptr || table_surface_ == nullptr) return;
  if (material_ == nullptr && !MakeMaterial()) return;
  CRenderSurface* depth = console->CurrentDepth();
  if (depth == nullptr) return;
  // The texture set is bound afresh each draw: sets made while a level runs
  // go with it.
  const TextureSet* set = renderer->FindTextureSet3(depth, table_surface_, nullptr, nullptr);
  for (const TextureSet*& s : material_->textureSets) s = set;
  ++draws;
  CRenderPrimitive* primitive = CRenderPrimitive::NewUnindexed(CRenderPrimitive::kTriangleFan, kFogFormat, 4);
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    // The depth surface is linear: addressed in texels.
    const float tw = static_cast<float>(depth->width), th = static_cast<float>(depth->height);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint32_t colour = Colour();
    for (uint32_t v = 0; v < 4; ++v) {
      const float position[4] = {corners[v][0] * kSquare, corners[v][1] * kSquare, 0.0f, 1.0f};
      const float set0[2] = {corners[v][0] * tw, corners[v][1] * th};
      const float set1[2] = {corners[v][0], corners[v][1]};
      item.Put(RenderItem::kPosition, v, position, 16);
      item.Put(RenderItem::kDiffuse, v, &colour, 4);
      item.Put(RenderItem::kTexture0, v, set0, 8);
      item.Put(RenderItem::kTexture0 + 1, v, set1, 8);
    }
    primitive->Unlock();
    // The depth surface is read as colour while the overlay draws.
    const int32_t kept_view = depth->targetViewIndex;
    depth->targetViewIndex = 1;
    renderer->DrawPrimitive(*primitive, material_);
    depth->targetViewIndex = kept_view;
  }
  primitive->Release();
}
