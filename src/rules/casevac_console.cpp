/*
 * Lets the debug console list and change the casualty-evacuation points and drops. The handlers
 * hold no state of their own: they work on what CCasevacManager returns, so a change shows in the
 * next listing. Those that change something read their arguments first and print a usage line if
 * that fails, then look up what they need and print the outcome. Arguments are numbered from 1,
 * the first word after the command name. RegisterCasevacConsoleCommands ties the handlers to their
 * names and must run before the commands can be typed.
 */
#include "rules/casevac_console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ai/ai_console.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "hud/world_marker.h"
#include "rules/casevac_markers.h"
#include "rules/rules_services.h"
#include "world/console_name_hash.h"

namespace {

// Spells out the widening to double that the %g and %f arguments of Print take.
double D(float value) { return static_cast<double>(value); }

// The kinds of a pool that hold anything, as "kind count/maximum".
std::string StockText(const CAmmoPool& pool) {
  // A pool with 30 of 90 in kind 2 and 0 of 40 in kind 5 reads "2 30/90, 5 0/40". A kind that is
  // used up but still allotted stays in the list.
  std::string text;
  // Holds the longest entry: separator, two-digit kind and two full 32-bit numbers come to 28
  // characters and the terminator.
  char entry[40];
  for (int kind = 0; kind < CAmmoPool::kKinds; ++kind) {
    if (pool.current[kind] == 0 && pool.allotted[kind] == 0) continue;
    std::snprintf(entry, sizeof entry, "%s%d %d/%d", text.empty() ? "" : ", ", kind, pool.current[kind],
                  pool.allotted[kind]);
    text += entry;
  }
  return text.empty() ? "empty" : text;
}

// The drops of the level: where, whose, how far, in service or not, how
// many use them, their medic, supply and the casualties waiting.
void Drops(CConsole& console, uint32_t) {
  const CCasevacManager& manager = CCasevacManager::Get();
  console.Print("%d casualty-evacuation drops, %zu medic request point(s)", manager.DropCount(),
                manager.MedicRequestPoints().size());
  for (int i = 0; i < manager.DropCount(); ++i) {
    const CCasevacDrop& drop = *manager.DropAt(i);
    std::string ammo;
    char entry[24];
    for (int kind = 0; kind < CCasevacDrop::kAmmoKinds; ++kind) {
      // Kinds with nothing left are skipped, so the text reads like "3:120 7:40", or "none" when
      // the drop holds no ammunition.
      if (drop.ammo_counts[kind] == 0) continue;
      std::snprintf(entry, sizeof entry, "%s%d:%d", ammo.empty() ? "" : " ", kind, drop.ammo_counts[kind]);
      ammo += entry;
    }
    static constexpr const char* kIcons[3] = {"UI_casevac", "UI_Casevac_Ammo", "UI_Casevac_Health"};
    // A negative kind means the drop shows no icon; other values index the three names above, so a
    // new marker kind needs a name there as well.
    const int icon = CasevacMarkerKind(drop);
    console.Print("casevac drop %u: faction %08X at (%g, %g, %g) radius %g, %s, uses %d, medic %u, supply %u, "
                  "%zu casualt%s, ammo %s, icon %s, decal %d",
                  drop.id, drop.faction, D(drop.position.x), D(drop.position.y), D(drop.position.z), D(drop.radius),
                  drop.active != 0 ? "active" : "inactive", drop.uses, drop.medic_unit, drop.supply_prop,
                  drop.casualties.size(), drop.casualties.size() == 1 ? "y" : "ies", ammo.empty() ? "none" : ammo.c_str(),
                  icon >= 0 ? kIcons[icon] : "none", drop.decal_id);
  }
  // The markers: the icons the level has, how far they have risen and
  // turned, and how many the last draw drew.
  int icons = 0;
  // Counts the icons whose model is present. The line below takes its spin angle from marker 1
  // alone, as a sample.
  for (int i = 0; i < 3; ++i) icons += CasevacMarkerModel(i) != nullptr ? 1 : 0;
  console.Print("casevac markers: %d of 3 icons, risen %g, spin %g, %d drawn, spin angle %g", icons,
                D(manager.marker_phase), D(manager.marker_spin), manager.markers_drawn,
                D(CasevacMarker(1).spin_angle));
}

void Points(CConsole& console, uint32_t) {
  CCasevacManager& manager = CCasevacManager::Get();
  console.Print("%d casualty-evacuation points", manager.PointCount());
  for (int i = 0; i < manager.PointCount(); ++i) {
    const CCasevacPoint& point = *manager.PointAt(i);
    // The string StockText returns lives until the end of this statement, so its c_str() stays
    // valid for the whole call.
    console.Print("casevac point %d: faction %08X at (%g, %g, %g) radius %g, %s, kind %d, restocks %s, heals %s, "
                  "stock %s",
                  point.id, point.faction, D(point.position.x), D(point.position.y), D(point.position.z),
                  D(point.radius), point.active != 0 ? "in service" : "out of service", point.GetKind(),
                  point.CanRestock() ? "yes" : "no", point.CanHeal() ? "yes" : "no", StockText(point.stock).c_str());
  }
}

// Argument 1 is the faction, 2 to 5 are the position and radius, and those from 6 on are optional
// stock entries.
void AddPoint(CConsole& console, uint32_t) {
  std::string faction;
  float v[4];
  bool ok = console.GetArgString(1, faction);
  // Stops at the first missing number. The array may then be partly unset, which is why it is not
  // read until ok has been tested.
  for (int i = 0; i < 4 && ok; ++i) ok = console.GetArgFloat(i + 2, v[i]);
  CCasevacPoint point;
  // Must come before the loop, which writes the stock counts into this point.
  point.Reset();
  for (int arg = 6; ok && arg < console.GetArgCount(); ++arg) {
    std::string entry;
    console.GetArgString(arg, entry);
    const size_t colon = entry.find(':');
    char* end = nullptr;
    // "5:200" gives kind 5, with end on the colon, and count 200. In "5x:200" the parse stops at
    // the x, short of the colon, and the entry is refused.
    const long kind = std::strtol(entry.c_str(), &end, 10);
    // An entry without a colon gets the count -1.
    const long count = colon != std::string::npos ? std::strtol(entry.c_str() + colon + 1, nullptr, 10) : -1;
    ok = colon != std::string::npos && end == entry.c_str() + colon && kind >= 0 && kind < CAmmoPool::kKinds &&
         count >= 0 && count <= 9999;
    // Count and allotment are set alike, so the point starts full. If a kind is given twice, the
    // later entry wins.
    if (ok) point.stock.current[kind] = point.stock.allotted[kind] = static_cast<int32_t>(count);
  }
  if (!ok) {
    console.Print("usage: Casevac.AddPoint FACTION X Y Z RADIUS [KIND:COUNT]... (kinds 0 to 17)");
    return;
  }
  CCasevacManager& manager = CCasevacManager::Get();
  int32_t id = 0;
  // One above the highest id in use, not the number of points: ids 0 and 4 give 5, and an empty
  // list gives 0.
  for (int i = 0; i < manager.PointCount(); ++i) id = std::max(id, manager.PointAt(i)->id + 1);
  point.id = id;
  point.faction = ConsoleNameHash(faction);
  point.position = Vector3{v[0], v[1], v[2]};
  point.radius = v[3];
  point.always_stocked = 1;
  point.auto_heal = 1;
  CCasevacPoint* listed = manager.AddPoint(point);
  if (listed == nullptr) {
    console.Print("Casevac.AddPoint: no point listed (no level runs casualty evacuation, or all are taken)");
    return;
  }
  // Acts on the manager's listed point; the local one was only the pattern for it.
  listed->SetActive(true);
  console.Print("Casevac.AddPoint: point %d in service", listed->id);
}

// The team is looked up by the hash of its name, the point by its number.
void Restock(CConsole& console, uint32_t) {
  std::string name;
  int id = 0;
  if (!console.GetArgString(1, name) || !console.GetArgInt(2, id)) {
    console.Print("usage: Casevac.Restock TEAM ID");
    return;
  }
  CAITeam* team = CAIManager::Get().FindTeamByName(ConsoleNameHash(name));
  CCasevacPoint* point = CCasevacManager::Get().FindPoint(id);
  if (team == nullptr || point == nullptr) {
    // If both are missing, only the team is reported.
    console.Print("Casevac.Restock: no %s %s", team == nullptr ? "team" : "point", team == nullptr ? name.c_str() : "");
    return;
  }
  int32_t moved = 0;
  // RestockTeam returns whether the point may serve the team at all; the number of rounds comes
  // back through moved.
  if (!point->RestockTeam(team, &moved)) {
    console.Print("Casevac.Restock: point %d cannot restock team %s", id, name.c_str());
    return;
  }
  console.Print("Casevac.Restock: point %d gave team %s %d rounds; team %s; point %s", id, name.c_str(), moved,
                StockText(*team->GetAmmoPool()).c_str(), StockText(point->stock).c_str());
}

// A drop's medic and where he carries the wounded to, as a casualty-
// evacuation behaviour with a medic gives them.
void Medic(CConsole& console, uint32_t) {
  int id = 0;
  Vector3 carry{0.0f, 0.0f, 0.0f};
  // The numbers are read first, skipping argument 2, which names the soldier and is looked up only
  // if they all parse.
  const bool args = console.GetArgInt(1, id) && console.GetArgFloat(3, carry.x) && console.GetArgFloat(4, carry.y) &&
                    console.GetArgFloat(5, carry.z);
  CAISoldier* medic = args ? ConsoleSoldierNamed(console, 2) : nullptr;
  // An unknown soldier ends here too. A negative id is refused before the cast below, where -1
  // would turn into 4294967295.
  if (medic == nullptr || id < 0) {
    console.Print("usage: Casevac.Medic DROP MEDIC X Y Z (a drop, a soldier, the point he carries the wounded to)");
    return;
  }
  CCasevacDrop* drop = CCasevacManager::Get().FindDrop(static_cast<uint32_t>(id));
  if (drop == nullptr) {
    console.Print("Casevac.Medic: no drop %d", id);
    return;
  }
  // The drop keeps the unit's id, not a pointer, and its methods look the soldier up again when
  // they need him. Any earlier medic is overwritten.
  drop->medic_unit = CSerializable::GetId(medic->GetUnit());
  drop->carry_point = carry;
  console.Print("Casevac.Medic: drop %d's medic is unit %u, carrying to (%.1f, %.1f, %.1f)", id, drop->medic_unit,
                D(carry.x), D(carry.y), D(carry.z));
  LOG_INFO(logcat::kApp, "Casevac.Medic: drop %d's medic is unit %u, carrying to (%.1f, %.1f, %.1f)", id,
           drop->medic_unit, D(carry.x), D(carry.y), D(carry.z));
}

// A wounded soldier handed to a drop's medic, as a soldier who carried him
// in hands him over.
void HandOver(CConsole& console, uint32_t) {
  int id = 0;
  // The casualty is looked up only when the drop number parses, so bad arguments and an unknown
  // soldier both lead to the usage line.
  CAISoldier* casualty = console.GetArgInt(1, id) ? ConsoleSoldierNamed(console, 2) : nullptr;
  if (casualty == nullptr || id < 0) {
    console.Print("usage: Casevac.HandOver DROP CASUALTY");
    return;
  }
  // Goes straight to the manager. The drop's own QueueForMedic, which first asks for a living
  // medic and a casualty not yet waiting, is not passed through.
  if (!CCasevacManager::Get().QueueForMedic(static_cast<uint32_t>(id), casualty->GetUnit())) {
    console.Print("Casevac.HandOver: no drop %d", id);
    return;
  }
  console.Print("Casevac.HandOver: unit %u handed to drop %d", CSerializable::GetId(casualty->GetUnit()), id);
}

}  // namespace

// The help texts repeat the argument order that the handlers read by index, so a changed index
// means changing the help, the usage line and the handler together.
void RegisterCasevacConsoleCommands(CConsole& console) {
  CConsole::RegisterCommand("Casevac.Points", "lists the casualty-evacuation points", console, Points);
  CConsole::RegisterCommand("Casevac.Drops", "lists the casualty-evacuation drops", console, Drops);
  CConsole::RegisterCommand("Casevac.AddPoint",
                            "an always-stocked evacuation point: Casevac.AddPoint FACTION X Y Z RADIUS [KIND:COUNT]...",
                            console, AddPoint);
  CConsole::RegisterCommand("Casevac.Restock", "an evacuation point restocks a fire team: Casevac.Restock TEAM ID",
                            console, Restock);
  CConsole::RegisterCommand("Casevac.Medic",
                            "a drop's medic and his carry point: Casevac.Medic DROP MEDIC X Y Z", console, Medic);
  CConsole::RegisterCommand("Casevac.HandOver", "a wounded soldier handed to a drop's medic: Casevac.HandOver DROP "
                            "CASUALTY", console, HandOver);
}
