// Debug-console command of the weapon lasers.
//
//   Weapon.Laser [on|off] [NAME]  switches the laser of every weapon that
//                                 carries one (or only of the weapons of that
//                                 record name) through the weapon's own
//                                 switch, then lists each laser: its weapon,
//                                 whether it is on, its target, intensity,
//                                 the beam's end and the points last drawn
#include <cstring>
#include <string>

#include "core/debug/console.h"
#include "effects/impacts/impact_manager.h"
#include "effects/weapon_laser.h"
#include "world/console_name_hash.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

void LaserCommand(CConsole& console, uint32_t) {
  int next = 1;
  int switch_to = -1;
  if (const char* word = console.GetArg(next)) {
    if (std::strcmp(word, "on") == 0 || std::strcmp(word, "off") == 0) {
      switch_to = std::strcmp(word, "on") == 0 ? 1 : 0;
      ++next;
    }
  }
  uint32_t name_hash = 0;
  std::string name;
  if (console.GetArgCount() > next && console.GetArgString(next, name)) name_hash = ConsoleNameHash(name);
  if (console.GetArgCount() > next + 1) {
    console.Print("usage: Weapon.Laser [on|off] [NAME]");
    return;
  }
  int listed = 0;
  for (CEnvironmentEffect* effect : CImpactManager::Get().first_effects.Effects()) {
    auto* laser = dynamic_cast<CWeaponLaser*>(effect);
    if (laser == nullptr) continue;
    CWeapon* weapon = laser->Weapon();
    const CWeaponRecord* record = weapon != nullptr ? weapon->record : nullptr;
    if (name_hash != 0 && (record == nullptr || record->nameHash != name_hash)) continue;
    if (switch_to >= 0 && weapon != nullptr) weapon->SetLaserOn(switch_to != 0);
    const Vector3& end = laser->Point();
    console.Print("laser of %08X: %s, target %08X, intensity %.3f, end (%.2f, %.2f, %.2f), %d points%s",
                  record != nullptr ? record->nameHash : 0u, laser->IsOn() ? "on" : "off", laser->TargetId(),
                  static_cast<double>(laser->Intensity()), static_cast<double>(end.x), static_cast<double>(end.y),
                  static_cast<double>(end.z), laser->LastPointCount(), laser->LastHadDot() ? ", dot" : "");
    ++listed;
  }
  console.Print("%d weapon lasers", listed);
}

const bool g_weapon_laser_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Weapon.Laser", "switches weapon lasers on or off and lists them: Weapon.Laser [on|off] [NAME]",
                            console, &LaserCommand);
  return true;
}();

}  // namespace
