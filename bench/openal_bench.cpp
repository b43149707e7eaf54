// The OpenAL engine's costs: one game frame (1600 frames rendered) with all
// 37 voices playing in loopback, IMA ADPCM decoding in bytes a second, and
// building a bank of six synthesised sounds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/audio/bank_format.h"
#include "content/bank_builder.h"
#include "platform/audio/openal/wave_stream.h"
#include "platform/audio/openal/engine_bank.h"
#include "platform/audio/openal/openal_device.h"

namespace {

// Measures sound work from synthesised input, so no audio files are needed. A looping noise bank
// feeds the playback run, where the device opens on its loopback output and is stepped frame by
// frame. The decoding runs prepare their bank and layout before the loop and time the decoder,
// while the bank run times the building itself.
std::vector<uint8_t> LoopBank() {
  SoundBankCueSource cue;
  cue.name = "loop";
  cue.entry.length_ms = sound_bank::kLoops;
  std::vector<uint8_t> image = BuildSoundBankImage("bench", {cue}, false);
  SoundDescription sound;
  std::string error;
  ParseSoundDescription("loop", {"noise", "ms", "1000", "loops", "forever"}, &sound, &error);
  AddSoundDefinitions(&image, {sound});
  return image;
}

void BM_OpenAlLoopbackFrame37Voices(benchmark::State& state) {
  platform::OpenAlAudioDevice device;
  std::string error;
  if (!device.Open(platform::OpenAlAudioDevice::Output::kLoopback, &error) || !device.Initialise()) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::vector<uint8_t> image = LoopBank();
  const uint32_t bank = device.CreateSoundBank(image.data(), static_cast<uint32_t>(image.size()));
  // 1 direct (on a source of the engine's own), 4 two-dimensional, 32 point.
  device.PlayCue(bank, device.PrepareCue(bank, 0), 0);
  for (int i = 0; i < 36; ++i) {
    // The first four sources get 0x20000001 and the other 32 get 0x20000002, which with the direct
    // cue makes 37 voices.
    const uint32_t source = device.CreateSource((i < 4 ? 1u : 2u) | 0x20000000u);
    // Remainders by 7 and 5 spread the sources over x -3 to 3 and z 0 to 4: source 9 lands at x
    // -1, z 4. The pattern repeats after 35, so source 35 shares the place of source 0.
    device.SetSourcePosition(source, Vector3{static_cast<float>(i % 7) - 3.0f, 0.0f, static_cast<float>(i % 5)},
                             false);
    device.PlayCue(bank, device.PrepareCue(bank, 0), source);
  }
  for (auto _ : state) {
    device.DoWork(1.0f / 30.0f);
    device.Commit();
  }
  // Read before Close, so the counter shows how many cues were still playing after the last frame.
  state.counters["voices"] = device.PlayingCues();
  // 1600 frames for each step of 1/30 s is 48,000 frames per second of game time.
  state.SetItemsProcessed(state.iterations() * 1600);
  device.Close();
}
BENCHMARK(BM_OpenAlLoopbackFrame37Voices)->Unit(benchmark::kMicrosecond);

void BM_ImaAdpcmDecode(benchmark::State& state) {
  std::vector<int16_t> samples(1 << 20);
  uint32_t noise = 1;
  for (int16_t& s : samples) {
    // The product wraps at 32 bits and the seed is fixed, so each run encodes the same samples.
    // The shift by 17 leaves 15 bits, giving values from 0 to 32767; the first is 7748.
    noise = noise * 1664525u + 1013904223u;
    s = static_cast<int16_t>(noise >> 17);
  }
  WaveSource wave;
  wave.entry.format = engine_bank::kImaAdpcm;
  wave.entry.block_size = 512;
  wave.entry.rate = 22050;
  wave.samples = samples;
  const std::vector<uint8_t> bank = BuildWaveBank({wave});
  WaveBankLayout layout;
  std::string error;
  ReadWaveBank(bank.data(), static_cast<uint32_t>(bank.size()), &layout, &error);
  std::vector<int16_t> out;
  for (auto _ : state) {
    DecodeWave(bank.data(), static_cast<uint32_t>(bank.size()), layout.entries[0], &out, &error);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(layout.entries[0].length));
}
BENCHMARK(BM_ImaAdpcmDecode)->Unit(benchmark::kMillisecond);

void BM_BankBuildSixSounds(benchmark::State& state) {
  std::vector<SoundBankCueSource> cues(6);
  std::vector<SoundDescription> sounds(6);
  std::string error;
  for (int i = 0; i < 6; ++i) {
    cues[static_cast<size_t>(i)].name = "cue" + std::to_string(i);
    cues[static_cast<size_t>(i)].entry.length_ms = 500;
    // Even sounds are "noise ms 500 adpcm" and odd ones "tone 440 ms 500", so both kinds of
    // description are built. Each sound takes the name of the cue with the same index.
    ParseSoundDescription(cues[static_cast<size_t>(i)].name,
                          {i % 2 == 0 ? "noise" : "tone", i % 2 == 0 ? "ms" : "440", i % 2 == 0 ? "500" : "ms",
                           i % 2 == 0 ? "adpcm" : "500"},
                          &sounds[static_cast<size_t>(i)], &error);
  }
  for (auto _ : state) {
    std::vector<uint8_t> image = BuildSoundBankImage("bench", cues, false);
    AddSoundDefinitions(&image, sounds);
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_BankBuildSixSounds)->Unit(benchmark::kMillisecond);

// A music layer streamed as it plays: four seconds of Ogg Vorbis at 22 kHz
// decoded a buffer at a time; items are frames, so frames per second over
// 22,050 is how many layers one core keeps fed.
void BM_VorbisStreamDecode(benchmark::State& state) {
  SoundDescription music;
  std::string error;
  ParseSoundDescription("music", {"chord", "110", "165", "220", "ms", "4000", "rate", "22050", "vorbis"}, &music,
                        &error);
  std::vector<uint8_t> bank;
  BuildDescribedWaveBank({music}, &bank, &error);
  WaveBankLayout layout;
  ReadWaveBank(bank.data(), static_cast<uint32_t>(bank.size()), &layout, &error);
  MemoryWaveBytes bytes(bank.data(), bank.size());
  std::vector<int16_t> out(4096);
  int64_t frames = 0;
  for (auto _ : state) {
    // A new stream per iteration starts again at the beginning, so the cost of opening it is
    // included in the time.
    WaveStream stream;
    stream.Open(layout.entries[0], &bytes, 1, &error);
    // Four seconds at 22,050 are 88,200 frames, so a full pass needs at least 22 calls of up to
    // 4,096.
    while (!stream.Finished()) {
      const uint32_t n = stream.Decode(out.data(), 4096);
      // Without this exit, a stream that yields nothing yet does not report its end would loop
      // forever.
      if (n == 0) break;
      frames += n;
    }
    benchmark::DoNotOptimize(out.data());
  }
  // The count already sums all iterations, so it is not multiplied by their number.
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_VorbisStreamDecode)->Unit(benchmark::kMillisecond);

}  // namespace
