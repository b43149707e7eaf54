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
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/debug/console.h"
#include "effects/effects_services.h"
#include "effects/world/explosion_effect.h"
#include "net/net_session.h"

namespace {

constexpr const char* kUsage = "usage: Effects.Explode KIND X Y Z [MASK]";

// The whole argument as a number in the base.
bool WholeInteger(const std::string& text, int base, long long& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, base);
  return errno == 0 && end != nullptr && *end == '\0';
}

bool WholeFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtof(text.c_str(), &end);
  return end != nullptr && *end == '\0' && std::isfinite(out);
}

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
  long long kind = 0;
  Vector3 at{};
  if (!WholeInteger(args[0], 10, kind) || kind < INT32_MIN || kind > INT32_MAX) {
    console.Print("Effects.Explode: KIND \"%s\" is not a number; %s", args[0].c_str(), kUsage);
    return;
  }
  if (!WholeFloat(args[1], at.x) || !WholeFloat(args[2], at.y) || !WholeFloat(args[3], at.z)) {
    console.Print("Effects.Explode: X Y Z must be finite numbers; %s", kUsage);
    return;
  }
  long long mask = explosion_part::kAll;
  const bool hex = args[4].size() > 2 && args[4][0] == '0' && (args[4][1] == 'x' || args[4][1] == 'X');
  if (count == 6 && (!WholeInteger(hex ? args[4].substr(2) : args[4], hex ? 16 : 10, mask) || mask < 0 ||
                     mask > 0xFFFFFFFFll)) {
    console.Print("Effects.Explode: MASK \"%s\" is not a 32-bit number; %s", args[4].c_str(), kUsage);
    return;
  }
  const bool made = CEffectsManager::Get().SpawnExplosion(static_cast<uint32_t>(mask), at, static_cast<int32_t>(kind),
                                                          nullptr, 0.0f, -1.0f, 0.0f, 0, 0);
  if (!made) {
    console.Print("Effects.Explode: %lld is not an explosion kind (0 to 12, not 10)", kind);
    return;
  }
  console.Print("explosion of kind %lld spawned at (%.2f, %.2f, %.2f), mask 0x%08llX", kind,
                static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z), static_cast<unsigned long long>(mask));
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Effects.Explode", "spawns an explosion: KIND X Y Z [MASK]", console, &Explode);
  return true;
}();

}  // namespace
