// The particles' drawing and the sky file, in the sample level "outpost"
// loaded through the program's own path: 1,024 camera-facing sprites written
// into one locked batch, the frame's heat pass over 256 heat particles in
// front of the camera, and a whole "level.sky" (with a storm) read and
// applied.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "content/particle_template_source.h"
#include "core/text/crc_string.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_emitter.h"
#include "effects/particles/particle_renderer.h"
#include "effects/sky/sky.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "sample_level_entry.h"
#include "sample_program.h"

namespace {

using bench_support::EnterSampleLevel;
using bench_support::SampleProgram;

constexpr float kStep = 0.033333335f;

// "bench_sprites" lets 1,024 long-lived sprites out at once; "bench_heat"
// 256 heat particles.
bool Register() {
  CompiledParticleTemplates compiled;
  std::string error;
  if (!CompileParticleTemplateImage(
          "template bench_sprites\n count 1024 0\n period 0.00001\n duration 1000\n size 0.5 0.5\n speed 1 1\n"
          " direction -1 0 -1 2 1 2\n colour 255 200 80 255 0 0 0 0\n texture smoke_dxt5\n stage\n  mode 1\n"
          "  duration 1000 0\n  size 1 0\n"
          "template bench_heat\n count 256 0\n period 0.00001\n duration 1000\n size 0.5 0.5\n offset -2 0 -2 4 2 4\n"
          " colour 255 255 255 255 0 0 0 0\n heat\n stage\n  mode 1\n  duration 1000 0\n  size 1 0\n",
          "bench", &compiled, &error))
    return false;
  RegisterCompiledParticleTemplates(compiled, "bench");
  return true;
}

// A point six metres before the main camera.
Vector3 Ahead() {
  const VornCamera* camera = GetRenderer()->MainCamera();
  return {camera->world.m[12] + 6.0f * camera->world.m[0], camera->world.m[13] + 6.0f * camera->world.m[1],
          camera->world.m[14] + 6.0f * camera->world.m[2]};
}

// Enters the sample level, registers the bench templates and spawns NAME six
// metres before the camera, stepped three times; null (the run skipped with
// the reason) when any of it fails. The caller releases the effect.
CParticleEffect* SpawnBenchEffect(benchmark::State& state, SampleProgram& program, const char* name) {
  if (!EnterSampleLevel(state, program)) return nullptr;
  if (!Register() || GetRenderer() == nullptr || GetRenderer()->MainCamera() == nullptr) {
    state.SkipWithError("no templates or no camera");
    return nullptr;
  }
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  CParticleEffect* effect = manager.SpawnEffectAt(CrcString(0, name), Ahead());
  if (effect == nullptr) {
    state.SkipWithError("the bench effect did not spawn");
    return nullptr;
  }
  effect->AddRef();
  for (int i = 0; i < 3; ++i) manager.Update(kStep);
  return effect;
}

void BM_FillOneBatchOf1024Sprites(benchmark::State& state) {
  SampleProgram program;
  CParticleEffect* effect = SpawnBenchEffect(state, program, "bench_sprites");
  if (effect == nullptr) return;
  effect->BuildBatches();
  if (effect->SpriteEmitters().empty() || effect->Batches().empty()) {
    state.SkipWithError("no sprite batch");
    effect->Release();
    return;
  }
  const CParticleEmitter& emitter = *effect->SpriteEmitters()[0];
  CParticleRenderer& renderer = *effect->Batches()[0].renderer;
  auto* primitive = new CRenderPrimitive;
  const Matrix44 camera = GetRenderer()->MainCamera()->world;
  CRenderer* frames = GetRenderer();
  int64_t written = 0;
  for (auto _ : state) {
    if (renderer.Lock(*primitive, emitter.Count())) {
      written += renderer.Fill(emitter, effect->world, camera);
      renderer.Unlock(*primitive);
    }
    // A new frame gives the dynamic vertex space back (not timed).
    state.PauseTiming();
    frames->EndFrame();
    frames->Flush();
    frames->BeginFrame();
    state.ResumeTiming();
  }
  primitive->Release();
  state.counters["sprites"] = static_cast<double>(emitter.Count());
  state.counters["written_per_fill"] =
      state.iterations() > 0 ? static_cast<double>(written) / static_cast<double>(state.iterations()) : 0.0;
  effect->Release();
}
BENCHMARK(BM_FillOneBatchOf1024Sprites);

void BM_HeatPassOf256Particles(benchmark::State& state) {
  SampleProgram program;
  CParticleEffect* effect = SpawnBenchEffect(state, program, "bench_heat");
  if (effect == nullptr) return;
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  const int32_t passes = HeatPassesDrawn();
  CRenderer* frames = GetRenderer();
  int64_t drawn = 0;
  for (auto _ : state) {
    manager.DrawHeatParticles(frames->MainCamera());
    drawn += manager.heatParticlesDrawn;
    // A new frame gives the dynamic vertex space back (not timed).
    state.PauseTiming();
    frames->EndFrame();
    frames->Flush();
    frames->BeginFrame();
    state.ResumeTiming();
  }
  state.counters["heat_per_pass"] =
      state.iterations() > 0 ? static_cast<double>(drawn) / static_cast<double>(state.iterations()) : 0.0;
  state.counters["passes"] = static_cast<double>(HeatPassesDrawn() - passes);
  effect->Release();
}
BENCHMARK(BM_HeatPassOf256Particles);

// The whole file the data tool writes for a level with every block and a
// storm of three strikes, read and handed to the renderer.
void BM_ReadAndApplyTheSkyFile(benchmark::State& state) {
  SampleProgram program;
  if (!EnterSampleLevel(state, program)) return;
  CSky& sky = CSky::Get();
  const std::string source =
      "SkyInfo() { FogColor(150, 160, 175); FogRange(60, 320); FogType(0); VisibilityRange(450); }\n"
      "SunInfo() { Angle(135); Texture(\"sun\"); SunShadowScale(0.6); }\n"
      "DomeInfo() { DomeSize(8); Light(0) { Position(10, 20); Color(255, 240, 220); Range(0.8); }"
      " DynLightEnable(1); DynLightDelay(8);"
      " DynLight(200, 210, 255, 0.5, 10, 25, 0.3, \"ambient::thunder\", 2.5);"
      " DynLight(180, 190, 240, 0.4, 340, 15, 0.2, \"ambient::thunder\", 3);"
      " RealtimeLight(230, 230, 255, 12, 0, 70, 30, 0.25, \"ambient::thunder\", 0.6); }\n";
  sky.Reset();
  sky.ReadSkyText("bench", reinterpret_cast<const uint8_t*>(source.data()), static_cast<uint32_t>(source.size()));
  const std::string file = sky.WriteSkyFile();
  for (auto _ : state) {
    sky.Reset();
    sky.ReadSkyText("level.sky", reinterpret_cast<const uint8_t*>(file.data()), static_cast<uint32_t>(file.size()));
    sky.ApplySettings();
  }
  state.counters["bytes"] = static_cast<double>(file.size());
  state.counters["blocks"] = static_cast<double>(sky.blocks_read);
}
BENCHMARK(BM_ReadAndApplyTheSkyFile);

}  // namespace
