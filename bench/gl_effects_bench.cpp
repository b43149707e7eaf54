// The OpenGL backend's effect passes offscreen (EGL's surfaceless platform,
// llvmpipe) at 640 x 480, each frame waited for: the default sky dome with
// the flat cloud layer over it, the screen bloom's whole chain through the
// renderer (down-sample, 24 blur draws, composite), and the storm's screen
// pass reading the depth surface, a copy of the scene and the 64-cube noise
// volume. Without an EGL device the benchmarks report an error and measure
// nothing. Times are wall time: llvmpipe draws on threads of its own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/sky/screen_bloom.h"
#include "effects/sky/sky.h"
#include "effects/sky/sky_dome.h"
#include "effects/sky/sky_flat.h"
#include "effects/sky/sky_scatter.h"
#include "gl_bench_device.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/renderer.h"

namespace {

namespace f = platform::device_format;
namespace ids = ::shader_program;
using platform::AttributeType;
using platform::GlGraphicsDevice;
using platform::Primitive;
using platform::ResourceHandle;
using platform::VertexLayout;

void Constant(GlGraphicsDevice& d, uint32_t slot, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  d.SetVertexConstants(slot, v, 1);
}

// Writes four bytes a texel whatever the format says, so only 32-bit formats fit here. Rows are
// stepped by the lock's pitch, which may be wider than w * 4. The caller has to release the
// handle.
ResourceHandle FilledTexture(GlGraphicsDevice& d, uint32_t format, uint32_t w, uint32_t h, uint32_t argb) {
  const ResourceHandle t = d.CreateTexture({platform::TextureKind::kFlat, w, h, 1, 1, format, 0}, nullptr, 0);
  const platform::LockedBox box = d.LockTexture(t, 0, 0, 0);
  if (box.bits != nullptr)
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) std::memcpy(box.bits + size_t{y} * box.row_pitch + size_t{x} * 4, &argb, 4);
  d.UnlockTexture(t, 0, 0);
  return t;
}

// A camera at the origin looking along +z with a 90-degree view: clip =
// (x, y, z / 2, z); no depth test, the sky's states.
void SkyCamera(GlGraphicsDevice& d) {
  d.SetConstantMode(platform::ConstantMode::k192);
  d.SetRenderState(0x8F, 0);
  d.SetRenderState(0x5C, 0);
  d.SetRenderState(0x93, 0);
  // Slots 171 to 174 hold one matrix row each. The point (3, 1, 10) becomes clip (3, 1, 5, 10),
  // which divides to (0.3, 0.1, 0.5); everything in front of the camera lands at depth 0.5.
  Constant(d, 171, 1, 0, 0, 0);
  Constant(d, 172, 0, 1, 0, 0);
  Constant(d, 173, 0, 0, 0.5f, 0);
  Constant(d, 174, 0, 0, 1, 0);
  Constant(d, 155, 1, 0, 0, 0);
  Constant(d, 158, 2, 1, 0, 1);
  Constant(d, 159, 1, 1.0f / 2047.96875f, 0.5f / 2047.96875f, 1);
  // The first two values are half of the 640 x 480 target plus 0.53125 each, so another target
  // size needs other numbers here.
  Constant(d, 189, 320.53125f, 240.53125f, 0, 0.5f);
}

// The 16-byte vertex as drawn: position at 0, colour at 8, texture coordinates at 12, with pad
// keeping the colour on a four-byte boundary. The offsets in dome_layout repeat these. Inside this
// namespace the name hides the global DomeVertex, which is why the geometry's own type is written
// with a leading ::.
struct DomeVertex {
  int16_t p[3];
  int16_t pad;
  uint32_t colour;
  int16_t uv[2];
};

void BM_GlSkyDomeAndFlatLayerFrame(benchmark::State& state) {
  std::unique_ptr<GlGraphicsDevice> device = MakeBenchGlDevice(state);
  if (!device) return;
  GlGraphicsDevice& d = *device;
  SkyCamera(d);
  // The default dome: four cells a side, every vertex 0x4A333333.
  DomeGeometry geometry;
  if (!BuildDomeGeometry(DomeSettings{}, nullptr, 0, &geometry)) {
    state.SkipWithError("the default dome was not built");
    return;
  }
  std::vector<DomeVertex> dome;
  // The draw call takes bare vertices and no indices, so the mesh is unrolled into a triangle list
  // once, outside the timed loop, repeating shared vertices.
  for (uint16_t index : geometry.indices) {
    const ::DomeVertex& from = geometry.vertices[index];
    DomeVertex v{};
    std::memcpy(v.p, from.position, sizeof v.p);
    std::memcpy(v.uv, from.uv, sizeof v.uv);
    v.colour = from.colour;
    dome.push_back(v);
  }
  VertexLayout dome_layout;
  // Normalized shorts reach the vertex program as -1 to 1, and the matrix in slots 0 to 2 brings
  // them to world size. The texture coordinates stay unnormalized.
  dome_layout.attributes[0] = {0, AttributeType::kShortNormalized, 3, 0};
  dome_layout.attributes[2] = {0, AttributeType::kColour, 4, 8};
  dome_layout.attributes[6] = {0, AttributeType::kShort, 2, 12};
  float k[CSky::kScatterConstantCount][4];
  ComputeScatterConstants(ScatterSettings{}, k);
  for (uint32_t i = 0; i < CSky::kScatterConstantCount; ++i) d.SetVertexConstants(133 + i, k[i], 1);
  Constant(d, 145, 0, -1, 0, 1);
  // The flat layer's grid for a far plane of 1500, at heights 40 and up,
  // each vertex white.
  FlatGridInput input;
  input.axis_x[0] = 1.0f;
  input.far_plane = 1500.0f;
  input.h0 = 40.0f;
  input.dh = 40.0f;
  std::vector<float> positions;
  std::vector<uint16_t> indices;
  if (!BuildFlatGrid(input, &positions, &indices)) {
    state.SkipWithError("the flat grid was not built");
    return;
  }
  struct FlatVertex {
    float p[3];
    uint32_t colour;
  };
  std::vector<FlatVertex> flat;
  // Positions are a flat run of floats, three to a vertex: index 5 reads floats 15, 16 and 17.
  for (uint16_t index : indices)
    flat.push_back({{positions[3 * index], positions[3 * index + 1], positions[3 * index + 2]}, 0xFFFFFFFFu});
  VertexLayout flat_layout;
  flat_layout.attributes[0] = {0, AttributeType::kFloat, 3, 0};
  flat_layout.attributes[2] = {0, AttributeType::kColour, 4, 12};
  const ResourceHandle sky = FilledTexture(d, f::kA8R8G8B8, 64, 64, 0xFF80A0E0u);
  // Alpha 0x80 is about one half, so the dome shows through the layer when it is blended.
  const ResourceHandle cloud = FilledTexture(d, f::kA8R8G8B8, 64, 64, 0x80FFFFFFu);
  platform::PixelDefinition flat_pixel;
  flat_pixel.program_id = ids::kFlatLayerPixelProgram;
  for (auto _ : state) {
    d.Clear(platform::kClearColour | platform::kClearDepth, 0xFF000000u, 1.0f, 0);
    // The dome, scaled to the visibility range about the camera.
    Constant(d, 0, 1500, 0, 0, 0);
    // With the rows of slots 0 and 2 this scales by 1500, so a full-scale short of 32767 ends 1500
    // units from the camera, the same distance as the flat grid's far plane.
    Constant(d, 1, 0, 1500, 0, 0);
    Constant(d, 2, 0, 0, 1500, 0);
    d.LoadVertexProgram({ids::kSkyDomeVertexProgram, 16, 0}, 0);
    d.SelectVertexProgram(0, dome_layout);
    // The frame before left the flat layer's pixel program selected and the cloud texture on unit
    // 1; both are cleared before the dome is drawn.
    d.SetPixelShader(nullptr);
    d.SetRenderState(0x67, 1);
    d.SetTexture(0, sky, 0);
    d.SetTexture(1, {}, 0);
    d.DrawVerticesUp(Primitive::kTriangleList, static_cast<uint32_t>(dome.size()), dome.data(), sizeof(DomeVertex));
    d.SetRenderState(0x67, 0);
    // The flat layer over it, blended, its texture matrices scrolling the
    // world's x and z over 512-unit tiles.
    Constant(d, 0, 1, 0, 0, 0);
    // Back to the identity: the grid's positions are world units already, and the dome's matrix
    // would enlarge them 1500 times.
    Constant(d, 1, 0, 1, 0, 0);
    Constant(d, 2, 0, 0, 1, 0);
    for (uint32_t r = 0; r < 3; ++r) Constant(d, 168 + r, r == 0, r == 1, r == 2, 0);
    // Each layer takes four slots, 106 to 109 and 110 to 113. The first row gives u = x / 512 plus
    // 0.25 for the second layer, the next v = z / 512: x = 1024, z = 256 gives (2, 0.5) and (2.25,
    // 0.5).
    for (uint32_t layer = 0; layer < 2; ++layer) {
      Constant(d, 106 + 4 * layer, 1.0f / 512.0f, 0, 0, 0.25f * static_cast<float>(layer));
      Constant(d, 107 + 4 * layer, 0, 0, 1.0f / 512.0f, 0);
      Constant(d, 108 + 4 * layer, 0, 0, 0, 0);
      Constant(d, 109 + 4 * layer, 0, 0, 0, 1);
    }
    Constant(d, 96, 1.0f / 1500.0f, 0, 0, 0);
    d.SetRenderState(0x3B, 1);
    d.SetRenderState(0x3E, 0x302);
    d.SetRenderState(0x3F, 0x303);
    d.LoadVertexProgram({ids::kFlatLayerVertexProgram, 16, 0}, 0);
    d.SelectVertexProgram(0, flat_layout);
    d.SetPixelShader(&flat_pixel);
    d.SetTexture(0, cloud, 0);
    d.SetTexture(1, cloud, 0);
    d.DrawVerticesUp(Primitive::kTriangleList, static_cast<uint32_t>(flat.size()), flat.data(), sizeof(FlatVertex));
    // Switched off again so that the next frame's dome is not drawn with the layer's blending.
    d.SetRenderState(0x3B, 0);
    d.Present();
    d.BlockUntilIdle();
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  d.SetTexture(0, {}, 0);
  d.SetTexture(1, {}, 0);
  d.SetPixelShader(nullptr);
  d.Release(sky);
  d.Release(cloud);
}
BENCHMARK(BM_GlSkyDomeAndFlatLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlBloomChain(benchmark::State& state) {
  std::unique_ptr<GlGraphicsDevice> device = MakeBenchGlDevice(state);
  if (!device) return;
  // The bloom and the renderer work through the global device and renderer, so both are replaced
  // here and the earlier ones put back at the end. The device must outlive everything made in the
  // inner block.
  platform::IGraphicsDevice* previous_device = platform::SetGraphicsDevice(device.get());
  CRenderer* previous_renderer = SetRenderer(nullptr);
  {
    auto renderer = std::make_unique<CConsoleRenderer>();
    const uint32_t config[3] = {0, 1, 0};
    renderer->CreateRenderTargets(config);
    SetRenderer(renderer.get());
    CScreenBloom& bloom = CScreenBloom::Get();
    // A failed Init skips the loop but still runs the clean-up below, so the globals are restored
    // on either path.
    if (!bloom.Init()) {
      state.SkipWithError("the bloom was not made ready");
    } else {
      bloom.enable = 1;
      const uint32_t blur_before = bloom.blur_draws;
      for (auto _ : state) {
        device->Clear(platform::kClearColour, 0x80406080u, 1.0f, 0);
        bloom.Render();
        device->Present();
        device->BlockUntilIdle();
      }
      // blur_draws is a running total, so the value from before the loop is taken off: 2400 more
      // draws over 100 frames give 24 a frame.
      state.counters["blur_draws_per_frame"] =
          static_cast<double>(bloom.blur_draws - blur_before) / static_cast<double>(state.iterations());
    }
    // The bloom lets go of its resources while the renderer is still current, then the renderer of
    // its own. The global pointer is cleared before the block ends and destroys the renderer, so
    // it does not dangle.
    bloom.Release();
    bloom.RestoreDefaults();
    renderer->ReleaseLevel();
    renderer->ReleaseLevelStateCaches();
    SetRenderer(nullptr);
  }
  SetRenderer(previous_renderer);
  platform::SetGraphicsDevice(previous_device);
}
BENCHMARK(BM_GlBloomChain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlStormPass(benchmark::State& state) {
  std::unique_ptr<GlGraphicsDevice> device = MakeBenchGlDevice(state);
  if (!device) return;
  GlGraphicsDevice& d = *device;
  SkyCamera(d);
  const ResourceHandle depth = FilledTexture(d, f::kLinearD24S8, 640, 480, 0x80000000u);
  const ResourceHandle noise =
      d.CreateTexture({platform::TextureKind::kVolume, 64, 64, 64, 1, f::kL8, 0}, nullptr, 0);
  if (uint8_t* memory = d.ResourceMemory(noise)) {
    // Multiplicative hashing gives repeatable noise: the byte is bits 24 to 31 of the product,
    // 0x9E for i = 1 and 0x3C for i = 2. These writes go straight to the resource's memory with no
    // lock, so the range is flushed afterwards.
    for (size_t i = 0; i < d.ResourceBytes(noise); ++i) memory[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    d.FlushCpuWrites(memory, d.ResourceBytes(noise));
  }
  platform::PixelDefinition storm;
  storm.program_id = ids::kStormPixelProgram;
  storm.words[platform::PixelDefinition::kConstant0Map] = 0xFFFFFFFFu;
  storm.words[platform::PixelDefinition::kConstant1Map] = 0xFFFFFFFFu;
  storm.words[platform::PixelDefinition::kFinalConstantMap] = 0xFFu;
  const float c0[4] = {0.0f, 0.6f, 0.8f, 1.0f}, c1[4] = {0.0f, 0.0f, 0.12f, 0.25f};
  const float c2[4] = {0.5382353f, 0.3235294f, 0.1117647f, 1.0f}, c3[4] = {0.0f, 0.0f, 0.1960784f, 1.0f};
  // 48 bytes: position at 0, colour at 16, then coordinate sets at 20, 28 and 36. The layout below
  // has to change with it.
  struct StormVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float t0[2], t1[2], t2[3];
  };
  std::vector<StormVertex> quad(4);
  const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  // The depth and scene coordinates run in pixels, 0 to 640 and 0 to 480. The noise ones run to 4
  // and 3, one repeat for every 160 pixels both ways, at a fixed depth of 0.25. Vertex alpha falls
  // from full at y = 0 to zero at y = 480.
  for (int i = 0; i < 4; ++i)
    quad[i] = {640 * corners[i][0], 480 * corners[i][1], 0.5f, 1.0f, corners[i][1] > 0 ? 0u : 0xFF000000u,
               {640 * corners[i][0], 480 * corners[i][1]}, {640 * corners[i][0], 480 * corners[i][1]},
               {4 * corners[i][0], 3 * corners[i][1], 0.25f}};
  VertexLayout layout;
  layout.attributes[0] = {0, AttributeType::kFloat, 4, 0};
  layout.attributes[2] = {0, AttributeType::kColour, 4, 16};
  layout.attributes[6] = {0, AttributeType::kFloat, 2, 20};
  layout.attributes[7] = {0, AttributeType::kFloat, 2, 28};
  layout.attributes[8] = {0, AttributeType::kFloat, 3, 36};
  const ResourceHandle back = d.GetFrameSurface(platform::FrameBuffer::kBack);
  for (auto _ : state) {
    d.Clear(platform::kClearColour, 0xFF708090u, 1.0f, 0);
    d.LoadVertexProgram({ids::kStormVertexProgram, 16, 0}, 0);
    d.SelectVertexProgram(0, layout);
    d.SetPixelShader(&storm);
    d.SetPixelConstant(0, c0);
    d.SetPixelConstant(1, c1);
    d.SetPixelConstant(2, c2);
    d.SetPixelConstant(3, c3);
    d.SetTexture(0, depth, 0);
    d.SetTexture(1, back, 0);
    d.SetTexture(2, noise, 0);
    d.DrawVerticesUp(Primitive::kTriangleStrip, 4, quad.data(), sizeof(StormVertex));
    d.Present();
    d.BlockUntilIdle();
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The three units are emptied before the handles bound to them are released; the back surface's
  // handle is released like the created textures.
  for (uint32_t s = 0; s < 3; ++s) d.SetTexture(s, {}, 0);
  d.SetPixelShader(nullptr);
  d.Release(back);
  d.Release(depth);
  d.Release(noise);
}
BENCHMARK(BM_GlStormPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
