// Debug-console commands of the game-mode registry.
//
//   GameMode.List              the registry's rule modules and game-mode
//                              objects: each object's id, type id, name and
//                              whether the level's loading made it
//   GameMode.Objects           each object's type, id, holder and state
//   GameMode.Give UNIT TYPE    a new object of the type id into the unit's
//                              inventory (a flag is picked up as a carrier
//                              would take it)
//   GameMode.Target NAME AREA FUSE [REQUIRED]
//                              an enabled explosive target at the centre of
//                              the level's box AREA, planted with a fuse of
//                              FUSE seconds, destroyed after REQUIRED (1)
//                              detonations in the box
//   GameMode.Timer SECONDS [END_TRIGGER]
//                              a running match timer
//   GameMode.Use UNIT NAME     the unit uses the first object of the name,
//                              as the command cursor would send him to it
//   GameMode.TimeLeft SECONDS  every running match timer is put at SECONDS
//                              left (a quick look at its messages and end)
#include <cstdio>
#include <string>

#include "core/debug/console.h"
#include "core/text/wide_text.h"
#include "script/level_triggers.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/console_name_hash.h"
#include "world/core.h"
#include "world/explosives.h"
#include "world/flag.h"
#include "world/mode_object.h"
#include "world/mode_timer.h"
#include "world/timed_objective.h"
#include "world/world_services.h"

namespace {

// The module line's last word is the registry's state now; an object's placed flag is the state at
// its own creation, so the two can differ.
void ListGameModes(CConsole& console, uint32_t) {
  const CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  console.Print("game-mode registry: %u modules, %u objects, %s", registry.ModuleCount(), registry.ObjectCount(),
                registry.loading != 0 ? "loading" : "loaded");
  for (const auto& object : registry.Objects())
    console.Print("object %d: type %u, name %08X, %s", object->id, object->type_id, object->name_hash,
                  object->placed != 0 ? "made while loading" : "made later");
}

// The tests run from the most specific state to the plainest and the first that holds wins: a flag
// both captured and disabled shows as "captured". The type id is compared before each static_cast
// because the cast itself checks nothing. Other kinds, and targets or explosives in no special
// state, reach the last line.
const char* StateOf(const CModeObject& object) {
  if (object.type_id == kModeFlag) {
    const auto& flag = static_cast<const CFlag&>(object);
    if (flag.captured != 0) return "captured";
    if (!flag.IsEnabled()) return "disabled";
    if (flag.Carrier() != nullptr) return "carried";
    if (flag.Holder() != nullptr) return "held";
    // A flag waiting at its stand is listed by the stand, not held by it.
    for (const auto& other : CScriptManager::Get().GameModeRegistry().Objects())
      if (other->type_id == kModeFlagStand && ContainsItem(AsContainer(other.get()), &flag)) return "at its stand";
    return "loose";
  }
  if (object.type_id == kModeExplosiveTarget) {
    const auto& target = static_cast<const CExplosiveTarget&>(object);
    if (target.IsDestroyed()) return "destroyed";
  }
  if (object.type_id == kModeExplosiveItem) {
    const auto& explosive = static_cast<const CExplosiveItem&>(object);
    // The fuse counts only once the explosive is armed; an unarmed one drops to the enabled test
    // below, whatever fuse_running holds.
    if (explosive.armed != 0) return explosive.fuse_running != 0 ? "armed (fuse)" : "armed (report menu)";
  }
  return object.IsEnabled() ? "enabled" : "disabled";
}

// One line serves objects of all kinds, so each part has a neutral value where it does not fit:
// holder -1 for what is not an item, no unit for what has no owner, and empty text for what has no
// time to show.
void ListObjects(CConsole& console, uint32_t) {
  const CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  console.Print("GameMode.Objects: %u objects", registry.ObjectCount());
  for (const auto& object : registry.Objects()) {
    CModeItem* item = AsItem(object.get());
    const int32_t holder = item != nullptr ? item->holder_id : -1;
    const CModeContainer* container = AsContainer(object.get());
    const CCore* owner = container != nullptr ? container->GetOwnerCore() : nullptr;
    // The size fits the longest timer text exactly: ", shows " is 8 characters, narrow holds at
    // most 15 before its terminator, and one more ends the string, which makes 24.
    char shown[24] = "";
    if (object->type_id == kModeTimer) {
      char16_t line[16];
      char narrow[16];
      FormatMatchTime(line, 16, static_cast<const CModeTimer&>(*object).time_left);
      WideToNarrow(narrow, sizeof narrow, line);
      std::snprintf(shown, sizeof shown, ", shows %s", narrow);
    } else if (object->type_id == kModeTimedObjective) {
      std::snprintf(shown, sizeof shown, ", %.1f s left", static_cast<const CTimedObjective&>(*object).time_left);
    }
    console.Print("object %d: type %u, holder %d, %s, items %d%s%s%s", object->id, object->type_id, holder,
                  StateOf(*object), GetItemCount(container), owner != nullptr ? ", unit " : "",
                  owner != nullptr ? owner->GetName() : "", shown);
  }
}

void Give(CConsole& console, uint32_t) {
  std::string name;
  int32_t type = 0;
  // The count takes in the command word itself, so UNIT and TYPE make 3 and are read as arguments
  // 1 and 2.
  if (console.GetArgCount() < 3 || !console.GetArgString(1, name) || !console.GetArgInt(2, type)) {
    console.Print("usage: GameMode.Give UNIT TYPE");
    return;
  }
  CCore* core = CSpawnManager::Get().FindCore(ConsoleNameHash(name));
  if (core == nullptr) {
    console.Print("GameMode.Give: no unit named %s", name.c_str());
    return;
  }
  CUnitInventory* inventory = core->GetInventory();
  // The sign is tested before the cast, as -1 would turn into 4294967295. Zero, negative types and
  // the inventory type are turned away before the factory runs, so they add nothing to the
  // registry.
  CModeItem* item = type > 0 && type != kModeUnitInventory
                        ? AsItem(CScriptManager::Get().GameModeRegistry().CreateObject(static_cast<uint32_t>(type)))
                        : nullptr;
  if (inventory == nullptr || item == nullptr) {
    console.Print("GameMode.Give: no item of type %d can be given", type);
    return;
  }
  if (item->type_id == kModeFlag) {
    static_cast<CFlag*>(item)->PickUp(core);
  } else {
    item->SetHolder(inventory);
  }
  console.Print("GameMode.Give: object %d of type %d to %s (inventory %d, %d items)", item->id, type, name.c_str(),
                inventory->id, GetItemCount(inventory));
}

void AddTarget(CConsole& console, uint32_t) {
  std::string name, area;
  float fuse = 0.0f;
  int required = 1;
  // The fourth argument is read only when given, so required otherwise keeps its 1. A count below
  // 1 is refused: "GameMode.Target a b 30 0" prints the usage.
  if (console.GetArgCount() < 4 || !console.GetArgString(1, name) || !console.GetArgString(2, area) ||
      !console.GetArgFloat(3, fuse) || (console.GetArgCount() > 4 && !console.GetArgInt(4, required)) ||
      required < 1) {
    console.Print("usage: GameMode.Target NAME AREA FUSE [REQUIRED]");
    return;
  }
  const uint32_t area_hash = ConsoleNameHash(area);
  // The cast yields null both for an unknown name and for a record that is not a box. This is
  // settled before CreateObject because the registry has no way to take a single object out again.
  const auto* box = dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(area_hash));
  if (box == nullptr) {
    console.Print("GameMode.Target: the level has no box %s", area.c_str());
    return;
  }
  auto* target =
      static_cast<CExplosiveTarget*>(CScriptManager::Get().GameModeRegistry().CreateObject(kModeExplosiveTarget));
  if (target == nullptr) return;
  target->name_hash = ConsoleNameHash(name);
  target->SetPosition(box->Centre());
  // Both areas name the box that the position came from; change one alone and the target's areas
  // no longer agree with where it stands.
  target->cursor_area = area_hash;
  target->view_area = area_hash;
  target->detonations_required = required;
  target->detonation_timer = fuse;
  target->use_detonation_timer = 1;
  target->run_to_position = 1;
  // Enabling comes last so that it finds the name, place and fuse already set.
  target->Enable();
  console.Print("GameMode.Target: object %d at %s, fuse %.1f s, %d detonations", target->id, area.c_str(),
                static_cast<double>(fuse), required);
}

void AddTimer(CConsole& console, uint32_t) {
  std::string end;
  ModeTimerRecord record;
  if (console.GetArgCount() < 2 || !console.GetArgFloat(1, record.lifetime) ||
      (console.GetArgCount() > 2 && !console.GetArgString(2, end))) {
    console.Print("usage: GameMode.Timer SECONDS [END_TRIGGER]");
    return;
  }
  record.end_trigger = end.empty() ? 0u : ConsoleNameHash(end);
  auto* timer = static_cast<CModeTimer*>(CScriptManager::Get().GameModeRegistry().CreateObject(kModeTimer));
  if (timer == nullptr) return;
  // The record goes in before Enable, so that the timer is enabled with the lifetime just read.
  timer->CopyRecord(record);
  timer->Enable();
  console.Print("GameMode.Timer: object %d, %.1f s", timer->id, static_cast<double>(record.lifetime));
}

void UseObject(CConsole& console, uint32_t) {
  std::string unit, name;
  if (console.GetArgCount() < 3 || !console.GetArgString(1, unit) || !console.GetArgString(2, name)) {
    console.Print("usage: GameMode.Use UNIT NAME");
    return;
  }
  CCore* core = CSpawnManager::Get().FindCore(ConsoleNameHash(unit));
  // Names need not be unique: this answers the oldest object with the name, and if the unit cannot
  // use that one, later ones are not tried.
  CModeObject* object = CScriptManager::Get().GameModeRegistry().FindByName(ConsoleNameHash(name));
  if (core == nullptr || object == nullptr) {
    console.Print("GameMode.Use: no unit %s or no object %s", unit.c_str(), name.c_str());
    return;
  }
  // Use is called only after CanUse agrees, so the console cannot force a use that the object
  // turns down.
  if (!object->CanUse(core)) {
    console.Print("GameMode.Use: %s cannot use object %d", unit.c_str(), object->id);
    return;
  }
  object->Use(core);
  console.Print("GameMode.Use: %s used object %d", unit.c_str(), object->id);
}

void SetTimeLeft(CConsole& console, uint32_t) {
  float seconds = 0.0f;
  // The negated comparison also refuses NaN, which would slip past a test for seconds < 0 because
  // that comparison is false for it. Zero is accepted.
  if (console.GetArgCount() < 2 || !console.GetArgFloat(1, seconds) || !(seconds >= 0.0f)) {
    console.Print("usage: GameMode.TimeLeft SECONDS");
    return;
  }
  int set = 0;
  for (const auto& object : CScriptManager::Get().GameModeRegistry().Objects()) {
    // Timers that are not enabled keep their time and stay out of the count: with three timers,
    // one of them disabled, the line reports 2.
    if (object->type_id != kModeTimer || !object->IsEnabled()) continue;
    static_cast<CModeTimer&>(*object).time_left = seconds;
    ++set;
  }
  console.Print("GameMode.TimeLeft: %d running timers at %.1f s", set, static_cast<double>(seconds));
}

// The lambda runs once while the program's globals are set up, and that is what registers the
// commands. The bool only gives it something to initialise, and maybe_unused silences the warning
// that nothing reads it. No function has to be called, but the file must be linked in for the
// commands to exist.
[[maybe_unused]] const bool g_game_mode_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("GameMode.List", "lists the game-mode registry's modules and objects", console,
                            &ListGameModes);
  CConsole::RegisterCommand("GameMode.Objects", "lists the game-mode objects: type, id, holder and state", console,
                            &ListObjects);
  CConsole::RegisterCommand("GameMode.Give", "GameMode.Give UNIT TYPE: an object of the type into the unit's inventory",
                            console, &Give);
  CConsole::RegisterCommand("GameMode.Target", "GameMode.Target NAME AREA FUSE [REQUIRED]: an explosive target",
                            console, &AddTarget);
  CConsole::RegisterCommand("GameMode.Timer", "GameMode.Timer SECONDS [END_TRIGGER]: a running match timer", console,
                            &AddTimer);
  CConsole::RegisterCommand("GameMode.TimeLeft", "GameMode.TimeLeft SECONDS: the running match timers' time left",
                            console, &SetTimeLeft);
  CConsole::RegisterCommand("GameMode.Use", "GameMode.Use UNIT NAME: the unit uses the object of the name", console,
                            &UseObject);
  return true;
}();

}  // namespace
