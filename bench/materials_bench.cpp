// Materials: the shared set-up by feature word (BuildPasses) of an object
// and a light-mapped layer material, the sort key (GetSortKey after
// UpdateSortKey), and a material's draw of a small primitive on the
// recording device, with the render targets made as start-up makes them.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/graphics/headless_graphics_device.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"

namespace {

// Puts a recording device and a renderer of its own in the global slots for one benchmark, then
// puts the previous ones back. Nested fixtures must therefore end in the reverse order of their
// making.
class MaterialBench {
 public:
  // Initialisers run in the order of the fields, so device_ is already built when its address goes
  // to SetGraphicsDevice, and both previous pointers are saved before the new renderer is made.
  MaterialBench() : previous_device_(platform::SetGraphicsDevice(&device_)), previous_(SetRenderer(nullptr)) {
    renderer_ = new CConsoleRenderer;
    const uint32_t config[3] = {0, 1, 0};
    renderer_->CreateRenderTargets(config);
  }
  // The level's objects and state caches go while the renderer still exists, and the previous
  // device returns before device_ is destroyed as a member.
  ~MaterialBench() {
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    delete renderer_;
    SetRenderer(previous_);
    platform::SetGraphicsDevice(previous_device_);
  }
  CConsoleRenderer& Renderer() { return *renderer_; }
  MaterialDesc Desc(uint32_t type, uint32_t light, int count) {
    MaterialDesc d;
    // The light sits in the low byte and the type starts at bit 8, so type 9 with light 3 gives
    // 0x903; a light above 255 would run into the type.
    d.flags = light | type << 8;
    d.count = count;
    for (int i = 0; i < count; ++i) d.textures[i] = renderer_->TempTexture();
    return d;
  }

 private:
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_;
  CConsoleRenderer* renderer_ = nullptr;
  CRenderer* previous_;
};

void BM_BuildPasses(benchmark::State& state) {
  MaterialBench bench;
  const uint32_t type = static_cast<uint32_t>(state.range(0));
  const uint32_t light = static_cast<uint32_t>(state.range(1));
  CMaterial* m = bench.Renderer().CreateMaterial(bench.Desc(type, light, 2));
  auto* device = static_cast<DeviceMaterial*>(m);
  const StateBlock* base = m->stateBlocks[0];
  for (auto _ : state) {
    device->BuildPasses(base, false, false, false);
    benchmark::DoNotOptimize(device->sortKey);
  }
  // Released before bench leaves scope, since the fixture's destructor deletes the renderer that
  // made the material.
  m->Release();
}
BENCHMARK(BM_BuildPasses)->Args({8, 0})->Args({9, 3});

void BM_SortKey(benchmark::State& state) {
  MaterialBench bench;
  CMaterial* m = bench.Renderer().CreateMaterial(bench.Desc(8, 0, 1));
  auto* device = static_cast<DeviceMaterial*>(m);
  VornObject object;
  int list = 0;
  for (auto _ : state) {
    device->UpdateSortKey(3);
    benchmark::DoNotOptimize(device->GetSortKey(&object, &list));
  }
  m->Release();
}
BENCHMARK(BM_SortKey);

void BM_MaterialDraw(benchmark::State& state) {
  MaterialBench bench;
  CMaterial* m = bench.Renderer().CreateMaterial(bench.Desc(0, 0, 1));
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = 0x111;
  primitive->type = CRenderPrimitive::kTriangleFan;
  // Four vertices of a fan make two triangles, 0-1-2 and 0-2-3.
  primitive->SetVertexCount(4);
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) primitive->Unlock();
  for (auto _ : state) bench.Renderer().DrawPrimitive(*primitive, m);
  primitive->Release();
  m->Release();
}
BENCHMARK(BM_MaterialDraw);

}  // namespace
