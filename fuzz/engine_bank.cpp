// Reads arbitrary bytes as the audio engine's data: the engine block of a
// sound-bank image, a wave bank on its own, every wave decoded (PCM16 and
// IMA ADPCM) and its volume curves evaluated, and the bytes as one ADPCM
// block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/openal/engine_bank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> bytes(data, data + size);
  const auto n = static_cast<uint32_t>(bytes.size());
  std::string why;
  std::vector<int16_t> samples;
  EngineBankBlock block;
  if (ReadEngineBankBlock(bytes.data(), n, &block, &why)) {
    for (const WaveEntry& e : block.waves.entries)
      if (samples.size() < (1u << 22)) (void)DecodeWave(block.wave_bank, block.wave_bank_size, e, &samples, &why);
    for (const SoundDefinition& d : block.definitions)
      for (const SoundCurve& curve : d.curves)
        for (float x : {-1.0f, 0.0f, 2500.0f, 10000.0f, 1e9f}) (void)EvaluateCurve(curve, x);
  }
  WaveBankLayout layout;
  if (ReadWaveBank(bytes.data(), n, &layout, &why))
    for (const WaveEntry& e : layout.entries) (void)DecodeWave(bytes.data(), n, e, &samples, &why);
  if (n >= 5 && n <= 8192) {
    std::vector<int16_t> block_samples(ImaSamplesPerBlock(n));
    (void)DecodeImaBlock(bytes.data(), n, block_samples.data(), static_cast<uint32_t>(block_samples.size()));
  }
  return 0;
}
