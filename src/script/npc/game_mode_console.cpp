// Debug-console commands of the game-mode registry.
//
//   GameMode.List              the registry's rule modules and game-mode
//                              objects: each object's id, type id, name and
//                              whether the level's loading made it
//   GameMode.Objects           each object's type, id, holder and state
//   GameMode.Give UNIT TYPE    a new object of the type id into the unit's
//                              inventory (a flag is picked up as a carrier
//                              would take it)
#include <string>

#include "core/debug/console.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/console_name_hash.h"
#include "world/core.h"
#include "world/flag.h"
#include "world/mode_object.h"
#include "world/world_services.h"

namespace {

void ListGameModes(CConsole& console, uint32_t) {
  const CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  console.Print("game-mode registry: %u modules, %u objects, %s", registry.ModuleCount(), registry.ObjectCount(),
                registry.loading != 0 ? "loading" : "loaded");
  for (const auto& object : registry.Objects())
    console.Print("object %d: type %u, name %08X, %s", object->id, object->type_id, object->name_hash,
                  object->placed != 0 ? "made while loading" : "made later");
}

const char* StateOf(const CModeObject& object) {
  if (object.type_id == kModeFlag) {
    const auto& flag = static_cast<const CFlag&>(object);
    if (flag.captured != 0) return "captured";
    if (!flag.IsEnabled()) return "disabled";
    if (flag.Carrier() != nullptr) return "carried";
    return flag.Holder() != nullptr ? "held" : "loose";
  }
  return object.IsEnabled() ? "enabled" : "disabled";
}

void ListObjects(CConsole& console, uint32_t) {
  const CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  console.Print("GameMode.Objects: %u objects", registry.ObjectCount());
  for (const auto& object : registry.Objects()) {
    CModeItem* item = AsItem(object.get());
    const int32_t holder = item != nullptr ? item->holder_id : -1;
    const CModeContainer* container = AsContainer(object.get());
    const CCore* owner = container != nullptr ? container->GetOwnerCore() : nullptr;
    console.Print("object %d: type %u, holder %d, %s, items %d%s%s", object->id, object->type_id, holder,
                  StateOf(*object), GetItemCount(container), owner != nullptr ? ", unit " : "",
                  owner != nullptr ? owner->GetName() : "");
  }
}

void Give(CConsole& console, uint32_t) {
  std::string name;
  int32_t type = 0;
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

[[maybe_unused]] const bool g_game_mode_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("GameMode.List", "lists the game-mode registry's modules and objects", console,
                            &ListGameModes);
  CConsole::RegisterCommand("GameMode.Objects", "lists the game-mode objects: type, id, holder and state", console,
                            &ListObjects);
  CConsole::RegisterCommand("GameMode.Give", "GameMode.Give UNIT TYPE: an object of the type into the unit's inventory",
                            console, &Give);
  return true;
}();

}  // namespace
