// The console command "Sound.Voices": each OpenAL source with its state.
#include "core/debug/console.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/openal/openal_device.h"

namespace {
void PrintVoices(CConsole& console, uint32_t) {
  // The cast gives null for any other audio device, and the calls below need the OpenAL class
  // itself.
  auto* engine = dynamic_cast<platform::OpenAlAudioDevice*>(&platform::AudioDevice());
  if (engine == nullptr || !engine->IsInitialised()) {
    console.Print("the audio engine is not OpenAL (--audio openal or loopback)");
    return;
  }
  const std::vector<std::string> lines = engine->VoiceLines();
  for (const std::string& line : lines) console.Print("%s", line.c_str());
  console.Print("%zu sources, %d cues playing, %d OpenAL objects", lines.size(), engine->PlayingCues(),
                engine->LiveObjects());
}

// Initialising this constant is what registers the command; the value itself carries no
// information.
const bool g_voices_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Sound.Voices", "prints each OpenAL source with its state and cue", console,
                            &PrintVoices);
  return true;
}();
}  // namespace

// A reference to this function from elsewhere makes a linker keep this object file, and with it
// the registration, when it sits in a static library.
bool SoundVoicesRegistered() { return g_voices_registered; }
