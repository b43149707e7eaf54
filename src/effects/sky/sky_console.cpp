// Debug-console commands of the sky.
//
//   Sky.Show           prints the level's sky settings in the sky file's own
//                      text, with the storm's and the volumes' blocks
//   Sky.Storm on|off   turns the particle storm on or off, as the storm
//                      block's "enable" entry does
#include <cstring>
#include <sstream>
#include <string>

#include "core/debug/console.h"
#include "effects/sky/particle_storm.h"
#include "effects/sky/sky.h"
#include "effects/sky/voxel_settings.h"

namespace {

void PrintLines(CConsole& console, const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) console.Print("%s", line.c_str());
}

void ShowSky(CConsole& console, uint32_t) {
  PrintLines(console, CSky::Get().WriteSkyFile());
  PrintLines(console, CParticleStorm::Get().WriteSettings());
  PrintLines(console, WriteVoxelInfo());
}

void Storm(CConsole& console, uint32_t) {
  const char* word = console.GetArg(1);
  const bool on = word != nullptr && std::strcmp(word, "on") == 0;
  const bool off = word != nullptr && std::strcmp(word, "off") == 0;
  if (!on && !off) {
    console.Print("usage: Sky.Storm on|off");
    return;
  }
  CParticleStorm& storm = CParticleStorm::Get();
  storm.SetEnabled(on);
  console.Print("storm %s", storm.Enabled() ? "on" : "off");
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Sky.Show", "prints the sky settings as the sky file's text", console, &ShowSky);
  CConsole::RegisterCommand("Sky.Storm", "turns the particle storm on or off", console, &Storm);
  return true;
}();

}  // namespace
