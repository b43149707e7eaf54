// The OpenGL backend's material programs (EGL's surfaceless platform):
// generating the sources of every table word the generator draws, building
// (generating, compiling and linking) all of them as a level start does, and
// vertex upload of a material draw from a vertex buffer, in bytes per second.
// Without an EGL device the GL benchmarks report an error and measure
// nothing. Rates are per second of wall time: llvmpipe works on threads of
// its own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gl_bench_device.h"
#include "platform/graphics/gl/gl_feature_programs.h"
#include "platform/graphics/gl/gl_graphics_device.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/shader_table_rows.h"

namespace {

using platform::GlGraphicsDevice;

std::vector<uint32_t> TableWords() {
  std::set<uint32_t> words;
  for (const shader_tables::PrecreatedShader& row : shader_tables::kPrecreatedShaders)
    if (platform::GlGeneratesFeatureWord(row.flags))
      words.insert(row.flags);
  return {words.begin(), words.end()};
}

void BM_GlFeatureSourceGeneration(benchmark::State& state) {
  const std::vector<uint32_t> words = TableWords();
  const platform::GlSamplerKind kinds[4] = {platform::GlSamplerKind::k2D, platform::GlSamplerKind::k2D,
                                            platform::GlSamplerKind::k2D, platform::GlSamplerKind::k2D};
  size_t bytes = 0;
  for (auto _ : state)
    for (uint32_t word : words) {
      bytes += platform::GlFeatureVertexSource(word, platform::kGlHasNormal | platform::kGlSecondSet).size();
      bytes += platform::GlFeatureFragmentSource(word, kinds).size();
    }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
  state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_GlFeatureSourceGeneration)->Unit(benchmark::kMillisecond);

void BM_GlFeatureProgramsBuilt(benchmark::State& state) {
  std::unique_ptr<GlGraphicsDevice> device = MakeBenchGlDevice(state);
  if (!device) return;
  const std::vector<uint32_t> words = TableWords();
  for (auto _ : state) {
    std::string error;
    if (!device->PrepareShaderFeatures(words.data(), static_cast<uint32_t>(words.size()), &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
  state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_GlFeatureProgramsBuilt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// 20,000 vertices of 44 bytes (position, normal, diffuse, two coordinate
// sets) drawn as points with a lit material word: each draw streams the
// vertices it reads.
void BM_GlMaterialVertexUpload(benchmark::State& state) {
  std::unique_ptr<GlGraphicsDevice> device = MakeBenchGlDevice(state);
  if (!device) return;
  constexpr uint32_t kVertices = 20000, kStride = 44;
  std::vector<uint8_t> memory(size_t{kVertices} * kStride, 0);
  for (uint32_t i = 0; i < kVertices; ++i) {
    float* v = reinterpret_cast<float*>(memory.data() + size_t{i} * kStride);
    v[0] = static_cast<float>(i % 200) * 0.01f - 1.0f;
    v[1] = static_cast<float>(i / 200) * 0.02f - 1.0f;
    v[4] = 1.0f;
  }
  const platform::ResourceHandle buffer = device->CreateVertexBuffer(memory.size(), memory.data());
  platform::VertexLayout layout;
  layout.attributes[0] = {0, platform::AttributeType::kFloat, 3, 0};
  layout.attributes[1] = {0, platform::AttributeType::kFloat, 3, 12};
  layout.attributes[2] = {0, platform::AttributeType::kColour, 4, 24};
  layout.attributes[6] = {0, platform::AttributeType::kFloat, 2, 28};
  layout.attributes[7] = {0, platform::AttributeType::kFloat, 2, 36};
  static platform::PixelDefinition definition;
  definition.program_id = shader_program::PixelTableProgram(42);
  device->SetConstantMode(platform::ConstantMode::k192);
  device->SetShaderFeatures(0x00200010);
  device->LoadVertexProgram({shader_program::VertexTableProgram(21), 44, 0}, 0);
  device->SelectVertexProgram(0, layout);
  device->SetPixelShader(&definition);
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  device->SetVertexConstants(0, identity, 3);
  device->SetStreamSource(0, buffer, 0, kStride);
  for (auto _ : state) {
    device->DrawVertices(platform::Primitive::kPointList, 0, kVertices);
    device->BlockUntilIdle();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kVertices * kStride);
  device->SetStreamSource(0, {}, 0, 0);
  device->Release(buffer);
}
BENCHMARK(BM_GlMaterialVertexUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
