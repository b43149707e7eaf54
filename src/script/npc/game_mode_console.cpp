// Debug-console commands of the game-mode registry.
//
//   GameMode.List   the registry's rule modules and game-mode objects: each
//                   object's id, type id, name and whether the level's
//                   loading made it, then the rule items
#include "core/debug/console.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"

namespace {

void ListGameModes(CConsole& console, uint32_t) {
  const CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  console.Print("game-mode registry: %u modules, %u objects, %s", registry.ModuleCount(), registry.ObjectCount(),
                registry.loading != 0 ? "loading" : "loaded");
  for (const CCaptureZone& zone : registry.CaptureZones())
    console.Print("object %d: type %u, name %08X, node %08X, group %08X, %s", zone.id, CCaptureZone::kTypeId,
                  zone.name, zone.node, zone.group, zone.created_while_loading != 0 ? "made while loading" : "made later");
  for (const CRuleItem& item : registry.RuleItems())
    console.Print("rule item %08X: %s, carrier %u", item.name, item.active != 0 ? "active" : "inactive", item.carrier);
}

[[maybe_unused]] const bool g_game_mode_console_registered = [] {
  CConsole::RegisterCommand("GameMode.List", "lists the game-mode registry's modules and objects", CConsole::Get(),
                            &ListGameModes);
  return true;
}();

}  // namespace
