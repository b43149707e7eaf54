// Reads arbitrary bytes as a recorded sound's WAV file for the bank builder,
// and builds the wave of a sound it accepts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/bank_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  SoundDescription sound;
  std::string why;
  if (!ParseSoundDescription("fuzz", {"file", "fuzz.wav", "decay", "5"}, &sound, &why)) return 0;
  if (ReadSoundWav(bytes, &sound, &why)) (void)SynthesiseSound(sound);
  return 0;
}
