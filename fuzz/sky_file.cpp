// Feeds arbitrary bytes to the sky reader as "level.sky" text, applies the
// settings (no renderer: the settings alone), writes them back as the
// whole file with the bloom's block, reads that again (the bloom's flags
// must come back as written) and runs a few seconds of the storm.
#include <cstddef>
#include <cstdint>
#include <string>

#include "effects/sky/screen_bloom.h"
#include "effects/sky/sky.h"
#include "render/level_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CSky& sky = CSky::Get();
  CScreenBloom& bloom = CScreenBloom::Get();
  bloom.RestoreDefaults();
  sky.RestoreDefaults();
  sky.ResetSettings();
  if (sky.ReadSkyText("level.sky", data, static_cast<uint32_t>(size))) {
    sky.ApplySettings();
    const std::string bloom_text = bloom.WriteSettings();
    const std::string text = sky.WriteSkyFile() + bloom_text;
    bloom.RestoreDefaults();
    sky.ReadSkyText("written.sky", reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    if (bloom.WriteSettings() != bloom_text) __builtin_trap();
    for (int i = 0; i < 100; ++i) sky.UpdateLightning(0.05f);
  }
  sky.Release();
  // The strikes' flashes are the level's lights; a level's end gives them
  // back, and so does each input here.
  CLevelRender::Get().ClearLights();
  return 0;
}
