// The OpenGL backend offscreen (EGL's surfaceless platform): texture upload
// through the device (a 256 x 256 32-bit texture written through a lock and
// drawn once, so that the upload happens), in bytes per second, and whole
// frames of 1,000 textured quads, in frames per second. Without an EGL
// device the benchmarks report an error and measure nothing. Rates are per
// second of wall time: llvmpipe draws on threads of its own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gl_bench_device.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/gl/gl_graphics_device.h"

namespace {

using platform::GlGraphicsDevice;
using platform::IGraphicsDevice;
using platform::ResourceHandle;

constexpr uint32_t kEdge = 256;

struct Vertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
constexpr uint32_t kVertexFormat = 0x004 | 0x040 | 0x100;  // position with rhw, diffuse, one coordinate set

std::unique_ptr<GlGraphicsDevice> MakeDevice(benchmark::State& state) {
  std::unique_ptr<GlGraphicsDevice> device = MakeBenchGlDevice(state);
  if (!device) return nullptr;
  // Stage 0: texture times diffuse; no depth, fog or culling.
  device->SetRenderState(0x8F, 0);
  device->SetRenderState(0x5C, 0);
  device->SetRenderState(0x93, 0);
  device->SetTextureStageState(0, 0x0C, 4);
  device->SetTextureStageState(0, 0x0E, 2);
  device->SetTextureStageState(0, 0x0F, 0);
  device->SetTextureStageState(0, 0x10, 4);
  device->SetTextureStageState(0, 0x12, 2);
  device->SetTextureStageState(0, 0x13, 0);
  device->SelectFixedFunction(kVertexFormat);
  return device;
}

void DrawQuad(IGraphicsDevice& d, float x, float y, float w, float h, uint32_t colour) {
  const Vertex v[4] = {{x, y, 0, 1, colour, 0, 0},
                       {x + w, y, 0, 1, colour, 1, 0},
                       {x, y + h, 0, 1, colour, 0, 1},
                       {x + w, y + h, 0, 1, colour, 1, 1}};
  d.DrawVerticesUp(platform::Primitive::kTriangleStrip, 4, v, sizeof(Vertex));
}

void BM_GlTextureUpload(benchmark::State& state) {
  std::unique_ptr<GlGraphicsDevice> device = MakeDevice(state);
  if (!device) return;
  const ResourceHandle texture = device->CreateTexture(
      {platform::TextureKind::kFlat, kEdge, kEdge, 1, 1, platform::device_format::kA8R8G8B8, 0}, nullptr, 0);
  device->SetTexture(0, texture, 0);
  uint32_t seed = 1;
  for (auto _ : state) {
    const platform::LockedBox box = device->LockTexture(texture, 0, 0, 0);
    for (uint32_t y = 0; y < kEdge; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(box.bits + size_t{y} * box.row_pitch);
      for (uint32_t x = 0; x < kEdge; ++x) row[x] = seed * 2654435761u + x * 40503u + y;
    }
    device->UnlockTexture(texture, 0, 0);
    DrawQuad(*device, 0, 0, 1, 1, 0xFFFFFFFFu);
    device->BlockUntilIdle();
    ++seed;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEdge * kEdge * 4);
  device->SetTexture(0, {}, 0);
  device->Release(texture);
}
BENCHMARK(BM_GlTextureUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlFrameOf1000TexturedQuads(benchmark::State& state) {
  std::unique_ptr<GlGraphicsDevice> device = MakeDevice(state);
  if (!device) return;
  const ResourceHandle texture = device->CreateTexture(
      {platform::TextureKind::kFlat, 64, 64, 1, 1, platform::device_format::kLinearA8R8G8B8, 0}, nullptr, 0);
  const platform::LockedBox box = device->LockTexture(texture, 0, 0, 0);
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const uint32_t texel = 0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | ((x ^ y) * 4);
      std::memcpy(box.bits + size_t{y} * box.row_pitch + size_t{x} * 4, &texel, 4);
    }
  device->UnlockTexture(texture, 0, 0);
  device->SetTexture(0, texture, 0);
  for (auto _ : state) {
    device->Clear(platform::kClearColour, 0xFF000000u, 1.0f, 0);
    for (uint32_t i = 0; i < 1000; ++i) {
      const float x = static_cast<float>((i * 37) % 600), y = static_cast<float>((i * 53) % 440);
      DrawQuad(*device, x, y, 40, 40, 0xFF000000u | (i * 2654435761u >> 8));
    }
    device->Present();
    device->BlockUntilIdle();
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  device->SetTexture(0, {}, 0);
  device->Release(texture);
}
BENCHMARK(BM_GlFrameOf1000TexturedQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
