// The sky's geometry built on the processor: the dome at its largest size
// (72 cells a patch side), the flat cloud layer's grid at the sky's far
// plane of 1500, the storm's 64 x 64 x 64 noise volume, and a shell volume
// of 16,384 quads (the most 16-bit indices reach).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/time/random.h"
#include "effects/sky/particle_storm.h"
#include "effects/sky/shell_volume.h"
#include "effects/sky/sky.h"
#include "effects/sky/sky_dome.h"
#include "effects/sky/sky_flat.h"

namespace {

void BM_BuildDomeSize72(benchmark::State& state) {
  DomeSettings dome;
  dome.size = 72;
  // Only the first light is set up; the others keep their defaults but are still passed to the
  // builder.
  SkyLight lights[CSky::kLights];
  lights[0].range = 0.8f;
  lights[0].direction[1] = 1.0f;
  lights[0].colour[0] = lights[0].colour[1] = lights[0].colour[2] = 1.0f;
  lights[0].attenuation = 2.0f;
  size_t vertices = 0;
  for (auto _ : state) {
    // Built into a fresh object each time, so allocating its storage is measured too.
    DomeGeometry geometry;
    benchmark::DoNotOptimize(BuildDomeGeometry(dome, lights, CSky::kLights, &geometry));
    vertices = geometry.vertices.size();
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_BuildDomeSize72)->Unit(benchmark::kMicrosecond);

void BM_BuildFlatGridFarPlane1500(benchmark::State& state) {
  FlatGridInput input;
  input.camera[1] = 2.0f;
  input.axis_x[0] = 1.0f;
  input.far_plane = 1500.0f;
  input.h0 = 60.0f;
  input.dh = 30.0f;
  // Declared outside the loop, so later iterations can reuse the storage the first one allocated.
  std::vector<float> positions;
  std::vector<uint16_t> indices;
  for (auto _ : state) benchmark::DoNotOptimize(BuildFlatGrid(input, &positions, &indices));
  // Positions are packed as three floats per vertex.
  state.counters["vertices"] = static_cast<double>(positions.size() / 3);
}
BENCHMARK(BM_BuildFlatGridFarPlane1500)->Unit(benchmark::kMicrosecond);

void BM_BuildStormNoise(benchmark::State& state) {
  std::vector<uint8_t> noise;
  for (auto _ : state) {
    // Seeded afresh in every iteration, so each one draws the same numbers and does the same work.
    CRandom random(0);
    BuildStormNoise(random, &noise);
    benchmark::DoNotOptimize(noise.data());
  }
}
BENCHMARK(BM_BuildStormNoise)->Unit(benchmark::kMillisecond);

void BM_BuildShellVolume16384Quads(benchmark::State& state) {
  ShellSourceQuad quad;
  // A unit square lying flat at y = 0, with every normal pointing up along y.
  const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) {
      quad.position[i][c] = corners[i][c];
      quad.normal[i][c] = c == 1 ? 1.0f : 0.0f;
    }
  ShellVolumeSettings settings;
  // Leaves room for the fins at four quads each: 12,288 + 4 * 1,024 = 16,384 quads. At four
  // vertices a quad that is 65,536, exactly what 16-bit indices can address, so raising either
  // count must lower the other.
  settings.shells = 16384 - 4 * 1024;
  settings.fins = 1024;
  settings.height = 1.0f;
  settings.base_alpha = 0.8f;
  settings.tip_alpha = 0.2f;
  ShellJitter jitter;
  std::vector<ShellVertex> vertices;
  std::vector<uint16_t> indices;
  for (auto _ : state) benchmark::DoNotOptimize(BuildShellGeometry(quad, settings, jitter, &vertices, &indices));
  // Counts the quads actually built, from four vertices each.
  state.counters["quads"] = static_cast<double>(vertices.size() / 4);
}
BENCHMARK(BM_BuildShellVolume16384Quads)->Unit(benchmark::kMicrosecond);

}  // namespace
