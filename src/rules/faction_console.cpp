/*
 * Turns the faction manager's state into text for two console commands and the log. Describe
 * formats the faction and slot lines and hands them to a callable, so List and LogFactions differ
 * only in where the lines go. Units starts from the spawn manager's cores instead and looks up the
 * slot of each one.
 */
#include "rules/faction_console.h"

#include <cstdio>
#include <string>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "rules/faction_manager.h"
#include "script/manual_trigger.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

std::string Words(const CList<uint32_t>& list) {
  std::string text;
  // Room for a space, eight hex digits and the terminator, ten bytes in all.
  char word[12];
  for (uint32_t value : list) {
    std::snprintf(word, sizeof word, "%s%08X", text.empty() ? "" : " ", value);
    text += word;
  }
  return text.empty() ? "none" : text;
}

// What the status pass last set a trigger to.
const char* TriggerState(uint32_t name) {
  bool value = false;
  // Name 0 counts as no trigger and is never looked up.
  if (name == 0 || !CManualTrigger::GetValueByName(name, value)) return "no trigger";
  return value ? "yes" : "no";
}

// `out` takes a printf format and its arguments. The strings made by Words live until the call to
// `out` ends, so a callable must not keep the pointers it is given.
template <class Out>
void Describe(Out out) {
  const CFactionManager& manager = CFactionManager::Get();
  out("%d factions, %d slots; default %08X, local player's %08X", manager.FactionCount(), manager.SlotCount(),
      manager.default_name, GetLocalPlayerFactionHash());
  for (const CFaction* f : manager.Factions())
    out("faction %08X: squad interface %s, fire teams %08X %08X %08X %08X, reserves %d (mode %d), slots %s, "
        "eliminated %s",
        f->name, f->squad_interface ? "on" : "off", f->fire_teams[0], f->fire_teams[1], f->fire_teams[2],
        f->fire_teams[3], f->reserves, f->reserves_mode, Words(f->slot_names).c_str(), TriggerState(f->eliminated_trigger));
  for (const CFactionSlot* s : manager.Slots())
    out("slot %08X: tickets %d, groups %s, cannot spawn %d, no unit alive %d", s->name, s->tickets,
        Words(s->groups).c_str(), s->cannot_spawn, s->no_unit_alive);
}

void List(CConsole& console, uint32_t) {
  Describe([&console](const char* format, auto... args) { console.Print(format, args...); });
}

// Each unit's side, fire-team index, faction and the slot whose group lists it.
void Units(CConsole& console, uint32_t) {
  const CFactionManager& manager = CFactionManager::Get();
  for (const CCore* core : CSpawnManager::Get().cores) {
    if (core == nullptr) continue;
    // A unit listed by several slots shows only the first, and one listed by none shows slot
    // 00000000.
    const CFactionSlot* slot = manager.FindSlotOfUnit(core);
    console.Print("unit %08X %s: side %u, fire team %u, faction %08X, slot %08X", core->entity_id, core->KindName(),
                  static_cast<unsigned>(core->GetSide()), static_cast<unsigned>(core->fire_team_index),
                  core->GetFaction(), slot != nullptr ? slot->name : 0u);
  }
}

}  // namespace

void RegisterFactionConsoleCommands(CConsole& console) {
  CConsole::RegisterCommand("Factions.List", "factions, slots, fire teams, tickets and reserves", console, List);
  CConsole::RegisterCommand("Factions.Units", "each unit's side, fire team, faction and slot", console, Units);
}

void LogFactions() {
  Describe([](const char* format, auto... args) { LOG_INFO(logcat::kApp, format, args...); });
}
