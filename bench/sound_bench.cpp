// The sound core's per-frame work: UpdateSources over 64 playing point
// sources (silent engine), FindPath across a strip of 200 cells, and the cue
// look-up in a loaded bank.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "audio/level_sound_map.h"
#include "audio/positional_sound.h"
#include "audio/sound_system.h"
#include "core/text/crc_string.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/bank_format.h"

namespace {

// Times the sound system and the level sound map without real audio output. The two benchmarks
// that need the sound system install a NullAudioDevice, create the system on it, and after the
// loop shut the system down before the previous device is put back. The path benchmark needs no
// device: it builds a map file in memory, loads it and searches it from end to end.
void BM_SoundUpdateSources64(benchmark::State& state) {
  // Static because the library may call this function several times while it settles on an
  // iteration count; the same device then serves every call.
  static platform::NullAudioDevice engine;
  platform::IAudioDevice* previous = platform::SetAudioDevice(&engine);
  CSoundSystem* system = CSoundSystem::Create();
  system->Init();
  std::vector<CSoundSource*> sources;
  for (int i = 0; i < 64; ++i) {
    CSoundSource* s = system->Acquire3DSource(2);
    s->Place(Vector3{static_cast<float>(i), 0.0f, static_cast<float>(i % 8)}, Vector3{0.1f, 0.0f, 0.0f});
    sources.push_back(s);
  }
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.01f;
    // The step t itself grows by 0.01 a round, so the sources are moved by 0.01, then 0.02, then
    // 0.03, and UpdateSources meets changed positions each time.
    for (CSoundSource* s : sources) s->Place(Vector3{s->WorldPosition().x + t, 0.0f, 1.0f}, Vector3{0, 0, 0});
    system->UpdateSources(1.0f / 30.0f);
  }
  for (CSoundSource* s : sources) s->Release();
  system->Shutdown();
  platform::SetAudioDevice(previous);
}
BENCHMARK(BM_SoundUpdateSources64);

void BM_SoundFindPath200(benchmark::State& state) {
  // A strip of 200 unit squares, each linked to the next.
  std::vector<float> xz;
  for (int i = 0; i <= 200; ++i) {
    xz.push_back(static_cast<float>(i));
    xz.push_back(0.0f);
    xz.push_back(static_cast<float>(i));
    xz.push_back(1.0f);
  }
  std::vector<SoundMapSourceCell> cells;
  for (int i = 0; i < 200; ++i) {
    // Corner pair i takes indices 2i (z = 0) and 2i + 1 (z = 1), so cell 5 has the corners 10, 12,
    // 13 and 11. The largest index is 401, well inside int16_t.
    const int16_t a = static_cast<int16_t>(2 * i), b = static_cast<int16_t>(2 * i + 2);
    const int16_t c = static_cast<int16_t>(2 * i + 3), d = static_cast<int16_t>(2 * i + 1);
    SoundMapSourceCell cell;
    // Each edge is a triple: its two corners and the cell beyond it, or -1 for none. Cell 5 links
    // to 6 over its right edge and to 4 over its left; the two ends of the strip have one link
    // each.
    cell.edges = {a, b, -1, b, c, static_cast<int16_t>(i + 1 < 200 ? i + 1 : -1), c, d, -1,
                  d, a, static_cast<int16_t>(i > 0 ? i - 1 : -1)};
    cells.push_back(cell);
  }
  const std::vector<uint8_t> file = BuildSoundMapFile(xz, cells);
  CLevelSoundMap map;
  std::string why;
  if (!map.Load(file.data(), file.size(), &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  std::vector<SoundMapWaypoint> path;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.FindPath(map.Cell(0), Vector3{0.5f, 0, 0.5f}, map.Cell(199),
                                          Vector3{199.5f, 0, 0.5f}, &path));
  }
  // The count is that of the last search, as path is reused by all of them.
  state.counters["waypoints"] = static_cast<double>(path.size());
}
BENCHMARK(BM_SoundFindPath200);

void BM_SoundCueLookup(benchmark::State& state) {
  static platform::NullAudioDevice engine;
  platform::IAudioDevice* previous = platform::SetAudioDevice(&engine);
  CSoundSystem* system = CSoundSystem::Create();
  system->Init();
  std::vector<SoundBankCueSource> cues;
  std::vector<uint32_t> hashes;
  for (int i = 0; i < 256; ++i) {
    cues.push_back(SoundBankCueSource{"cue_" + std::to_string(i), {}});
    // A cue is looked up by the hash of its full name, bank and cue joined by "::". The hashes are
    // made here so that no string work falls into the timed loop.
    hashes.push_back(CrcString(0, ("bench::cue_" + std::to_string(i)).c_str()));
  }
  const std::vector<uint8_t> image = BuildSoundBankImage("bench", cues, false);
  system->LoadSoundBankFromMemory(image.data(), static_cast<uint32_t>(image.size()));
  size_t i = 0;
  for (auto _ : state) {
    int index = -1;
    // The mask wraps the index because there are exactly 256 hashes: after 255 comes 0 again.
    benchmark::DoNotOptimize(system->FindCue(hashes[i++ & 255], &index));
  }
  system->Shutdown();
  platform::SetAudioDevice(previous);
}
BENCHMARK(BM_SoundCueLookup);

}  // namespace
