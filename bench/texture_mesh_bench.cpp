// Render surfaces and meshes on the processor: locking a 256 x 256 32-bit
// texture stored swizzled (unswizzled into a staging copy and swizzled back
// at the unlock) against one stored linear (locked in place), the software
// skinning of 10,000 vertices on three bones, the box of a 10,000-vertex
// mesh (ComputeBounds), and encoding a 256 x 256 picture to DXT1 and DXT5.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "content/texture_encoder.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/headless_graphics_device.h"
#include "platform/graphics/texture_layout.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/vorn_mesh.h"

namespace {

namespace f = platform::device_format;

// Times texture locking, skinning, mesh bounds and texture encoding on the processor, with no real
// graphics device. DeviceScope installs a headless device and clears the current renderer for the
// benchmarks that need them, and puts both back when it ends. LockBench and EncodeBench hold the
// shared bodies, and thin wrappers choose the format, so the results of a pair differ only by
// format. Skinning and encoding work on plain arrays and need no device.
constexpr uint32_t kEdge = 256;
constexpr uint32_t kVertices = 10000;

class DeviceScope {
 public:
  // Members are initialised in the order they are declared, so device_ is fully built before its
  // address is installed. Create follows in the body, once the device is the current one.
  DeviceScope() : previous_device_(platform::SetGraphicsDevice(&device_)), previous_(SetRenderer(nullptr)) {
    device_.Create(platform::PresentParams{});
  }
  ~DeviceScope() {
    SetRenderer(previous_);
    platform::SetGraphicsDevice(previous_device_);
  }

 private:
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_;
  CRenderer* previous_;
};

void LockBench(benchmark::State& state, uint32_t format) {
  DeviceScope scope;
  platform::TextureDesc desc{platform::TextureKind::kFlat, kEdge, kEdge, 1, 1, format, 0};
  // The surface is laid over this buffer, which must therefore outlive it; the surface is released
  // before the function returns.
  std::vector<uint8_t> memory(platform::TextureByteSize(desc), 0x5A);
  CRenderSurface* surface =
      CRenderSurface::OverMemory(1, memory.data(), static_cast<uint32_t>(memory.size()), desc);
  if (!surface) {
    state.SkipWithError("no surface");
    return;
  }
  for (auto _ : state) {
    uint8_t* bits = surface->Lock(0);
    benchmark::DoNotOptimize(bits);
    surface->Unlock(0);
  }
  // Counts the picture as 256 x 256 x 4 = 262,144 bytes a round for either layout, which keeps the
  // two rates comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEdge * kEdge * 4));
  surface->Release();
}

void BM_LockUnlockSwizzled256(benchmark::State& state) { LockBench(state, f::kA8R8G8B8); }
BENCHMARK(BM_LockUnlockSwizzled256);

void BM_LockUnlockLinear256(benchmark::State& state) { LockBench(state, f::kLinearA8R8G8B8); }
BENCHMARK(BM_LockUnlockLinear256);

// The offset sits in elements 12 to 14, the last group of four; the matrix written out in the
// skinning benchmark follows the same layout.
Matrix44 Translation(float x, float y, float z) {
  return Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
}

// 10,000 vertices, each on three of the skin's three bones with its own
// weights.
void BM_SoftwareSkinning(benchmark::State& state) {
  // The middle bone is a quarter turn about z with a shift of 2 in y: it takes (x, y, z) to (-y, x
  // + 2, z), so (1, 0, 0) becomes (0, 3, 0).
  const Matrix44 skin[3] = {Translation(1, 0, 0), Matrix44{{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1}},
                            Translation(0, 0, 4)};
  std::vector<Vector3> positions(kVertices), out(kVertices), normals(kVertices);
  std::vector<uint8_t> weights(2 * kVertices);
  for (uint32_t v = 0; v < kVertices; ++v) {
    positions[v] = Vector3{static_cast<float>(v % 100), static_cast<float>(v / 100), 1.0f};
    weights[2 * v] = static_cast<uint8_t>(v * 7);
    // The second weight is half of what the first leaves, so the two can't exceed 255 together.
    // For v = 40 the first is 280 wrapped to 24 and the second 231 / 2 = 115.
    weights[2 * v + 1] = static_cast<uint8_t>(255 - weights[2 * v]) / 2;
  }
  const uint8_t bones[3] = {0, 1, 2};
  for (auto _ : state) {
    for (uint32_t v = 0; v < kVertices; ++v)
      VornSkinMesh::SkinVertex(skin, 3, bones, weights[2 * v], weights[2 * v + 1], positions[v],
                               Vector3{0, 1, 0}, &out[v], &normals[v]);
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the written vertices as read, so that it can't drop the stores of a
    // round.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVertices));
}
BENCHMARK(BM_SoftwareSkinning);

// A mesh of one 10,000-vertex primitive (positions, normals and colours).
void BM_ComputeBounds(benchmark::State& state) {
  DeviceScope scope;
  CConsoleRenderer renderer;
  // The scope has cleared the renderer, and this local one takes its place. It is destroyed before
  // the scope, so each way out of the function has to set the renderer back to null first.
  SetRenderer(&renderer);
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = 0x14;
  primitive->type = CRenderPrimitive::kTriangleList;
  // A triangle list needs a multiple of three: 10,000 is cut to 9,999 vertices, or 3,333
  // triangles.
  primitive->SetVertexCount(kVertices - kVertices % 3);
  RenderItem item;
  if (!primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    state.SkipWithError("no vertex memory");
    primitive->Release();
    renderer.ReleaseLevel();
    SetRenderer(nullptr);
    return;
  }
  const VertexCursor& position = item.cursors[RenderItem::kPosition];
  for (uint32_t v = 0; v < primitive->VertexCount(); ++v) {
    const float p[3] = {static_cast<float>(v % 97), static_cast<float>(v % 89) - 40.0f,
                        static_cast<float>(v) * 0.01f};
    // Vertices are interleaved, so positions lie a stride apart. Vertex 100 gets (3, -29, 1). Only
    // positions are written here.
    std::memcpy(position.address + size_t{position.stride} * v, p, sizeof p);
  }
  primitive->Unlock();
  auto* mesh = new VornMesh;
  mesh->AddSubset(primitive, nullptr);
  for (auto _ : state) {
    mesh->ComputeBounds();
    benchmark::DoNotOptimize(mesh->radius);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * primitive->VertexCount()));
  // The mesh goes before the primitive in its subset, and both before the renderer's level data is
  // released.
  mesh->Release();
  primitive->Release();
  renderer.ReleaseLevel();
  SetRenderer(nullptr);
}
BENCHMARK(BM_ComputeBounds);

void EncodeBench(benchmark::State& state, uint32_t format) {
  std::vector<uint32_t> picture(size_t{kEdge} * kEdge);
  uint32_t seed = 3;
  for (uint32_t& texel : picture) {
    // The generator starts from a fixed seed and relies on unsigned wrap-around, so both formats
    // encode the same noise.
    seed = seed * 1103515245u + 12345u;
    // The shift leaves 24 bits for the colour, so the top byte stays 0xFF and every texel is
    // opaque; the DXT5 alpha blocks therefore see a single value.
    texel = 0xFF000000u | (seed >> 8);
  }
  std::vector<uint8_t> out;
  for (auto _ : state) {
    EncodeTextureLevel(format, picture.data(), kEdge, kEdge, kEdge, &out, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  // The rate is in bytes of the source picture, not of the compressed result, so DXT1 and DXT5 can
  // be compared directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEdge * kEdge * 4));
}

void BM_EncodeDxt1_256(benchmark::State& state) { EncodeBench(state, f::kDxt1); }
BENCHMARK(BM_EncodeDxt1_256);

void BM_EncodeDxt5_256(benchmark::State& state) { EncodeBench(state, f::kDxt5); }
BENCHMARK(BM_EncodeDxt5_256);

}  // namespace
