// The full-screen antialias filter: the level render's screen quad drawn
// through its filter material over a target, sampling the source with four
// neighbour taps of weight f around a centre of weight 1 - 4f.
#include <algorithm>

#include "effects/effects_services.h"
#include "platform/graphics/graphics_device.h"
#include "render/level_render.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"

namespace {
constexpr float kCallbackFactor = 0.08f;
constexpr float kLargestFactor = 0.25f;
}  // namespace

void DrawAntialiasFilter(CTexture* source, CRenderSurface* target, int count) {
  CRenderer* renderer = GetRenderer();
  auto* console = dynamic_cast<CConsoleRenderer*>(renderer);
  CLevelRender& level = CLevelRender::Get();
  CMaterial* material = level.ScreenMaterial(1);
  CRenderPrimitive* quad = level.ScreenQuad();
  if (console == nullptr || material == nullptr || quad == nullptr || target == nullptr || count <= 0) return;
  // 1. The source as all eight of the material's texture sets.
  const TextureSet* current = material->textureSets[0];
  if (current == nullptr || current->textures[0] != source) {
    const TextureSet* set = renderer->FindTextureSet3(source, nullptr, nullptr, nullptr);
    for (const TextureSet*& slot : material->textureSets) slot = set;
  }
  // 2. The target's size.
  float w = static_cast<float>(target->width), h = static_cast<float>(target->height);
  if (target == console->GetBackBuffer()) {
    w = static_cast<float>(renderer->ScreenWidth());
    h = static_cast<float>(renderer->ScreenHeight());
  }
  // 3. The quad's corners in perimeter order, so that its fan covers the
  //    target once; the coordinates span the target in texels.
  const float corners[4][4] = {{-1, -1, 0, h}, {-1, 1, 0, 0}, {1, 1, w, 0}, {1, -1, w, h}};
  RenderItem item;
  if (!quad->Lock(CRenderPrimitive::kLockNew, &item)) return;
  for (uint32_t v = 0; v < 4; ++v) {
    const float position[4] = {corners[v][0], corners[v][1], 0.0f, 1.0f};
    const VertexCursor& p = item.cursors[RenderItem::kPosition];
    if (p.address != nullptr) std::copy(position, position + 4, reinterpret_cast<float*>(p.address + v * p.stride));
    for (int set = 0; set < 4; ++set) {
      const VertexCursor& t = item.cursors[RenderItem::kTexture0 + set];
      if (t.address != nullptr) std::copy(corners[v] + 2, corners[v] + 4, reinterpret_cast<float*>(t.address + v * t.stride));
    }
  }
  quad->Unlock();
  // 4. Into the target, with the material's shader and constants.
  console->PushRenderTarget();
  renderer->SetRenderTarget(target, nullptr);
  CShader* shader = material->GetShader(renderer->RenderMode(), 0);
  if (shader != renderer->CurrentShader()) renderer->SelectShader(shader, nullptr);
  renderer->ApplyMaterialConstants(material, quad->shaderSelectors, 0);
  // 5. The taps' weights.
  CSky& sky = CSky::Get();
  sky.antialias_factor = std::clamp(sky.antialias_factor, 0.0f, kLargestFactor);
  const float f = sky.antialias_factor;
  const float weights[4] = {f, f, f, 1.0f - 4.0f * f};
  platform::GraphicsDevice().SetPixelConstant(6, weights);
  // 6.-7.
  for (int i = 0; i < count; ++i) renderer->DrawItemGeometry(*quad);
  console->PopRenderTarget();
}

void DrawAntialiasFilterCallback(CTexture* source, CRenderSurface* target, int count) {
  CSky& sky = CSky::Get();
  const float kept = sky.antialias_factor;
  sky.antialias_factor = kCallbackFactor;
  DrawAntialiasFilter(source, target, count);
  sky.antialias_factor = kept;
}
