// Reads arbitrary bytes as SND2 and SND3 records of every length up to the
// input's, creates the emitters and runs a few updates with the listener at
// the origin.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/audio_services.h"
#include "audio/sound_emitters.h"
#include "audio/sound_system.h"
#include "platform/audio/audio_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static platform::RecordingAudioDevice engine;
  platform::SetAudioDevice(&engine);
  CSoundSystem* system = CSoundSystem::Create();
  if (!system->Initialised()) system->Init();
  // Copies, so that a read past the record is a read past its own block.
  const std::vector<uint8_t> whole(data, data + size);
  std::vector<uint8_t> two(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size < 28 ? size : 28));
  std::vector<uint8_t> three(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size < 93 ? size : 93));
  CreateSoundEmitterFromRecord(two.data(), static_cast<uint32_t>(two.size()));
  CreatePositionalSoundEmitterFromRecord(three.data(), static_cast<uint32_t>(three.size()));
  for (int i = 0; i < 4; ++i) {
    UpdateSoundEmitters(0.5f);
    system->Update(0.5f);
  }
  DestroySoundEmitters();
  return 0;
}
