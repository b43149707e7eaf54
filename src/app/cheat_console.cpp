// Debug-console command of the cheat flag word.
//
//   Cheat.Set MASK [0|1]   sets (1, the default) or clears the flag bits of
//                          MASK (decimal or 0x hex), as a typed code would
#include <cstdlib>
#include <string>

#include "app/cheat_codes.h"
#include "core/debug/console.h"

namespace {

void SetCheat(CConsole& console, uint32_t) {
  std::string text;
  bool on = true;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, text) ||
      (console.GetArgCount() > 2 && !console.GetArgBool(2, on))) {
    console.Print("usage: Cheat.Set MASK [0|1]");
    return;
  }
  char* end = nullptr;
  const unsigned long mask = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || end == nullptr || *end != '\0' || mask == 0 || mask > 0xFFFFFFFFul) {
    console.Print("usage: Cheat.Set MASK [0|1]");
    return;
  }
  CCheatCodeManager& cheats = CCheatCodeManager::Get();
  cheats.SetFlags(static_cast<uint32_t>(mask), on);
  console.Print("cheat flags 0x%08X", cheats.Flags());
}

const bool g_cheat_commands_registered = [] {
  CConsole::RegisterCommand("Cheat.Set", "sets or clears cheat flag bits: Cheat.Set MASK [0|1]", CConsole::Get(),
                            &SetCheat);
  return true;
}();

}  // namespace
