// Debug-console command of a match:
//   Match.Status   the factions (reserves, reserve mode), the slots
//                  (tickets, groups, whether a player commands them), the
//                  game-rule modules, the hills (controller, held times)
//                  and the timers of the game-mode registry
#include <cstdio>
#include <string>

#include "core/debug/console.h"
#include "rules/faction_manager.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "shell/shell_services.h"
#include "world/hill.h"
#include "world/mode_module.h"

namespace {

void MatchStatus(CConsole& console, uint32_t) {
  const CFactionManager& factions = CFactionManager::Get();
  for (const CFaction* faction : factions.Factions())
    if (faction != nullptr)
      console.Print("faction %08X: reserves %d, mode %d, %d slots", faction->name, faction->reserves,
                    faction->reserves_mode, faction->slot_names.Count());
  for (const CFactionSlot* slot : factions.Slots())
    if (slot != nullptr)
      console.Print("slot %08X: tickets %d, %d groups%s", slot->name, slot->tickets, slot->groups.Count(),
                    CPlayerManager::Get().IsSlotCommanded(slot) ? ", taken" : "");
  const CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  for (const auto& module : registry.Modules()) {
    // Describe gets the buffer with its size and returns the text to print; the buffer lives for
    // one module only.
    char text[256];
    console.Print("module: %s", module->Describe(text, sizeof text));
  }
  int timers = 0;
  for (const auto& object : registry.Objects()) {
    // One pass over the objects serves both kinds: timers are only counted for the closing line,
    // hills get a line of their own.
    if (object->type_id == kModeTimer) ++timers;
    if (object->type_id != kModeHill) continue;
    // The cast has no runtime check and relies on the type_id test just above.
    const auto& hill = static_cast<const CHill&>(*object);
    std::string held;
    for (const HillFactionRecord& record : hill.records) {
      // An entry such as " 00000012 7.5 s" takes 15 characters; snprintf cuts anything beyond 47,
      // so an extreme time shortens the text instead of overrunning the buffer.
      char entry[48];
      std::snprintf(entry, sizeof entry, " %08X %.1f s", record.faction, static_cast<double>(record.held_seconds));
      held += entry;
    }
    // Each entry starts with its own space, so the held times follow the semicolon directly; the
    // text for an empty list carries that space too.
    console.Print("hill %08X: controller %08X, condition %d;%s", hill.name_hash, hill.controller,
                  hill.settings.condition, held.empty() ? " no factions" : held.c_str());
  }
  console.Print("Match.Status: %d factions, %d slots, %u modules, %d timers", factions.FactionCount(),
                factions.SlotCount(), registry.ModuleCount(), timers);
}

// Initialising this constant runs the lambda, which registers the command without an explicit call
// from elsewhere. The bool itself says nothing about success.
const bool g_match_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Match.Status", "the match: slots, tickets, reserves, modules, hills and timers",
                            console, MatchStatus);
  return true;
}();

}  // namespace
