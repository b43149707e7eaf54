// The sound system's console commands.
#include "audio/sound_system.h"
#include "core/debug/console.h"

namespace {
// Prints one line for each active cue, then a line with the sizes of the pools. Without a sound
// system it says so and stops, as every later line reads through the pointer.
void PrintCues(CConsole& console, uint32_t) {
  const CSoundSystem* system = CSoundSystem::Get();
  if (system == nullptr) {
    console.Print("no sound system");
    return;
  }
  for (const std::string& line : system->CueLines()) console.Print("%s", line.c_str());
  console.Print("%zu cues, %zu active sources, %zu idle sources, %zu free voices, %zu handles",
                system->ActiveCues().size(), system->ActiveSources().size(), system->IdleSources().size(),
                system->FreeVoices().size(), system->Handles().size());
}

// The lambda runs while the program's statics are initialized, so the command is registered as a
// side effect.
const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Sound.Cues", "prints each active cue with its voice and source", console, &PrintCues);
  return true;
}();
}  // namespace

// Keeps the registration above linked (the registry check names it).
bool SoundConsoleRegistered() { return g_registered; }
