// Debug-console command of the screen bloom.
//
//   Effects.Bloom [on|off]  turns the bloom on or off for the session (the
//                           sky file is not written; the next level's
//                           "BloomInfo" block sets it again), then prints its
//                           flags, whether it is ready and what it drew
#include <cstring>

#include "core/debug/console.h"
#include "effects/sky/screen_bloom.h"

namespace {

void BloomCommand(CConsole& console, uint32_t) {
  CScreenBloom& bloom = CScreenBloom::Get();
  if (console.GetArgCount() >= 2) {
    const char* word = console.GetArg(1);
    const bool on = word != nullptr && std::strcmp(word, "on") == 0;
    const bool off = word != nullptr && std::strcmp(word, "off") == 0;
    if (!on && !off) {
      console.Print("usage: Effects.Bloom [on|off]");
      return;
    }
    bloom.enable = on ? 1 : 0;
  }
  console.Print("bloom %s, include flat %d, %s; %u renders, %u blur draws", bloom.enable != 0 ? "on" : "off",
                bloom.include_flat != 0 ? 1 : 0, bloom.Ready() ? "ready" : "not ready", bloom.renders,
                bloom.blur_draws);
}

const bool g_bloom_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Effects.Bloom", "turns the screen bloom on or off for the session and prints its state",
                            console, &BloomCommand);
  return true;
}();

}  // namespace
