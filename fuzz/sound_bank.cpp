// Reads arbitrary bytes as a sound-bank image: the checked layout, the debug
// names of its cues, and a load into the sound system over the call recorder
// followed by a play of each cue it indexes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/bank_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> image(data, data + size);
  const uint32_t n = static_cast<uint32_t>(image.size());
  SoundBankLayout layout;
  std::string why;
  const bool good = ReadSoundBankLayout(image.data(), n, false, &layout, &why);
  for (int i = -1; i < 4; ++i) (void)SoundBankCueName(image.data(), n, i);
  static platform::RecordingAudioDevice engine;
  platform::SetAudioDevice(&engine);
  CSoundSystem* system = CSoundSystem::Create();
  if (!system->Initialised()) system->Init();
  if (system->LoadSoundBankFromMemory(image.data(), n) && good) {
    for (size_t i = 0; i < layout.cue_hashes.size() && i < 8; ++i) {
      system->PlayUICue(layout.cue_hashes[i]);
      system->Update(0.1f);
    }
    system->UnloadSoundBank(layout.name_hash);
  }
  system->Update(0.0f);
  return 0;
}
