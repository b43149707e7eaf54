// Debug-console command of the sky.
//
//   Sky.Show   prints the level's sky settings in the sky file's own text
#include <sstream>
#include <string>

#include "core/debug/console.h"
#include "effects/sky/sky.h"

namespace {

void ShowSky(CConsole& console, uint32_t) {
  std::istringstream lines(CSky::Get().WriteSkyFile());
  for (std::string line; std::getline(lines, line);) console.Print("%s", line.c_str());
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Sky.Show", "prints the sky settings as the sky file's text", console, &ShowSky);
  return true;
}();

}  // namespace
