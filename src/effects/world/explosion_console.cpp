// Debug-console command of the explosions.
//
//   Effects.Explode KIND X Y Z [MASK]  spawns an explosion of the kind (0 to
//                                      12) at the point, playing the parts
//                                      of the mask (every part when none is
//                                      given; "0x" for hexadecimal), from
//                                      no instigator, pointing down
//
// An explosion changes the game (damage, pushes), so the command is refused
// in a multiplayer game, where the other consoles would not see it.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/debug/console.h"
#include "core/text/whole_number.h"
#include "effects/effects_services.h"
#include "effects/world/explosion_effect.h"
#include "net/net_session.h"

namespace {

constexpr const char* kUsage = "usage: Effects.Explode KIND X Y Z [MASK]";

void Explode(CConsole& console, uint32_t) {
  if (CNetSession::IsNetworkedType(CNetSession::Get().GameType())) {
    console.Print("Effects.Explode: not in a multiplayer game");
    return;
  }
  std::string args[5];
  const int count = console.GetArgCount();
  if (count < 5 || count > 6) {
    console.Print("%s", kUsage);
    return;
  }
  for (int i = 1; i < count; ++i) {
    if (!console.GetArgString(i, args[i - 1])) {
      console.Print("%s", kUsage);
      return;
    }
  }
  int64_t kind = 0;
  Vector3 at{};
  if (!ParseWholeIntIn(args[0], INT32_MIN, INT32_MAX, kind)) {
    console.Print("Effects.Explode: KIND \"%s\" is not a number; %s", args[0].c_str(), kUsage);
    return;
  }
  if (!ParseWholeFloat(args[1], at.x) || !ParseWholeFloat(args[2], at.y) || !ParseWholeFloat(args[3], at.z)) {
    console.Print("Effects.Explode: X Y Z must be finite numbers; %s", kUsage);
    return;
  }
  int64_t mask = explosion_part::kAll;
  if (count == 6 && !ParseWholeIntIn(args[4], 0, 0xFFFFFFFFll, mask, 0)) {
    console.Print("Effects.Explode: MASK \"%s\" is not a 32-bit number; %s", args[4].c_str(), kUsage);
    return;
  }
  const bool made = CEffectsManager::Get().SpawnExplosion(static_cast<uint32_t>(mask), at, static_cast<int32_t>(kind),
                                                          nullptr, 0.0f, -1.0f, 0.0f, 0, 0);
  if (!made) {
    console.Print("Effects.Explode: %d is not an explosion kind (0 to 12, not 10)",
                  static_cast<int32_t>(kind));
    return;
  }
  console.Print("explosion of kind %d spawned at (%.2f, %.2f, %.2f), mask 0x%08X", static_cast<int32_t>(kind),
                static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                static_cast<uint32_t>(mask));
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Effects.Explode", "spawns an explosion: KIND X Y Z [MASK]", console, &Explode);
  return true;
}();

}  // namespace
