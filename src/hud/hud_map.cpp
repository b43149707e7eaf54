/*
 * Holds the map's open flag, mode and spawn point choice, and passes an open or close request on
 * to the HUD state machine, the radar and the menus. Open picks a radar state by the kind of the
 * controlled unit and then sets the radar's mode; Close withdraws the request from those places
 * where it still stands.
 */
#include "hud/hud_map.h"

#include "core/debug/log.h"
#include "hud/hud_controller.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_state_machine.h"
#include "shell/menu_flow.h"
#include "world/core.h"

CHUDMap& CHUDMap::Get() {
  static CHUDMap map;
  return map;
}

void CHUDMap::Open(uint32_t map_mode) {
  open = 1;
  mode = map_mode == kModeSpawn ? kModeSpawn : kModeRadar;
  // The radar itself opens through the HUD's radar state of the controlled
  // unit's kind, in the mode asked for.
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  const CCore* unit = CHUDController::Get().ControlledUnit();
  CHUDState* state = unit != nullptr && unit->control_kind == kCoreControlVehicle
                         ? static_cast<CHUDState*>(&machine.vehicle_radar)
                         : static_cast<CHUDState*>(&machine.team_radar);
  // The state is set only when it differs, so a second Open in another mode changes just the
  // radar's mode.
  if (machine.Current() != state) machine.SetState(state, false);
  CRadar::Get().SetMode(mode == kModeSpawn ? CRadar::kSpawnMode : CRadar::kUnitMode);
  if (CMenuSounds* menu = CMenuSounds::Get()) menu->kind = kMenuKindMap;
  LOG_INFO("hud", "%s map opened", mode == kModeSpawn ? "spawn" : "radar");
}

void CHUDMap::Close() {
  open = 0;
  if (CRadar::Get().shown != 0) CHUDStateMachine::Get().SetInactive();
  // Another menu kind set since Open is left alone.
  if (CMenuSounds* menu = CMenuSounds::Get(); menu != nullptr && menu->kind == kMenuKindMap) menu->kind = kMenuKindNone;
}

const HUDSpawnPoint* CHUDMap::GetSelectedSpawnPoint() const {
  // The initial -1 gives null, as does an index left over from a longer table.
  if (selected_spawn_point < 0 || static_cast<size_t>(selected_spawn_point) >= spawn_points.size()) return nullptr;
  return &spawn_points[static_cast<size_t>(selected_spawn_point)];
}

void CHUDMap::Reset() {
  open = 0;
  mode = kModeRadar;
  spawn_points.clear();
  selected_spawn_point = -1;
  selected_character = 0;
}

const std::vector<uint32_t>& ListSpawnPointUnits(const HUDSpawnPoint& point) { return point.unit_icons; }
