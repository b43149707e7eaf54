/*
 * Answers whether a control binding may fire now, by reading HUD, script, faction and session
 * state afresh on each call. Most gates start from Open and add conditions on the controlled unit,
 * its fire team or the faction; the cineractive, session and spectator gates do not ask Open.
 * Separately, IsInputActionLocked maps a tag to a lock kind and puts that to the script manager.
 */
#include "input/input_action_gates.h"

#include "ai/ai_actor.h"
#include "ai/ai_team.h"
#include "hud/hud_services.h"
#include "input/input_tag_tables.h"
#include "net/net_session.h"
#include "rules/faction_manager.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

bool InputBlocked() { return (CHUDController::Get().flag_word & CHUDController::kInputBlocked) != 0; }
bool WeaponUnusable() { return (CHUDController::Get().flag_word & CHUDController::kWeaponUnusable) != 0; }
bool MissionOver() { return CScriptManager::Get().endedFlag != 0; }
bool Open() { return !InputBlocked() && !MissionOver(); }
CCore* ControlledUnit() { return CHUDController::Get().ControlledUnit(); }
// No local faction counts as no squad interface, so SquadAction fails then, while OpForAction can
// pass.
bool SquadInterface() {
  const CFaction* faction = GetLocalPlayerFaction();
  return faction != nullptr && faction->squad_interface != 0;
}

}  // namespace

// A missing link in the chain counts as free, so a unit outside any fire team is not held back.
bool IsControlledFireTeamFree() {
  CAIActor* actor = ControlledActor();
  if (actor == nullptr) return true;
  CAIActor* team_actor = actor->GetTeamActor();
  CAITeam* team = team_actor != nullptr ? team_actor->AsTeam() : nullptr;
  CAITeam* fire_team = team != nullptr ? team->GetFireTeam() : nullptr;
  if (fire_team == nullptr) return true;
  return (fire_team->team_flags & kTeamFlag9) != 0;
}

bool Action() { return Open() && IsControlledFireTeamFree(); }
bool ActionNoBlock() { return Open(); }
bool CineractiveAction() { return true; }
bool CursorAction() { return Open() && !WeaponUnusable(); }
bool UnitCursorAction() {
  // The unit must be tested on its own, because IsControlledFireTeamFree is true when there is
  // none.
  return Open() && !WeaponUnusable() && ControlledUnit() != nullptr && IsControlledFireTeamFree();
}
bool UnitAction() { return Open() && ControlledUnit() != nullptr && IsControlledFireTeamFree(); }
bool UnitActionNoBlock() { return Open() && ControlledUnit() != nullptr; }
bool TeamAction() {
  CAIActor* actor = ControlledActor();
  return Open() && actor != nullptr && actor->AsSoldier() != nullptr && IsControlledFireTeamFree();
}
bool VehicleAction() {
  CAIActor* actor = ControlledActor();
  return Open() && actor != nullptr && actor->AsVehicle() != nullptr;
}
bool SquadAction() { return Open() && SquadInterface(); }
bool OpForAction() { return Open() && !SquadInterface() && IsControlledFireTeamFree(); }
bool MultiplayerAction() { return CNetSession::IsNetworkedType(CNetSession::Get().GameType()); }
// The exact opposite of MultiplayerAction, so one of the two holds in any session type.
bool SoloAction() { return !MultiplayerAction(); }
bool PermanentSpectatorAction() { return SpectatorState() == CHUDController::kPermanentSpectator; }

int InputActionLockKind(uint32_t tag) {
  static constexpr const char* kConfirmTags[] = {
      "MOVE_ORDER",          "FIRE_ORDER",         "FIRE_SECTOR",       "GRENADE_THROW",
      "PRECISION_TAKE_SHOT", "VEHICLE_MOVE_ORDER", "VEHICLE_FIRE_ORDER"};
  // Matched by name rather than number, so the list survives a renumbering of the tag table but
  // not a renaming.
  const std::string_view name = InputTagName(kDigitalTagTable, tag);
  for (const char* confirm : kConfirmTags)
    if (name == confirm) return kConfirmActionLockKind;
  return 0;
}

bool IsInputActionLocked(uint32_t tag, int lock_context) {
  const int kind = InputActionLockKind(tag);
  // The zero tests come first, so a tag without a lock, or a dispatch without a context, never
  // reaches the script manager and its refusal cue.
  return kind != 0 && lock_context != 0 && CScriptManager::Get().IsActionLocked(kind, lock_context);
}

// Looked up on each call and not cached, so it follows a change of the controlled unit.
CAIActor* ControlledActor() {
  CCore* unit = CHUDController::Get().ControlledUnit();
  return unit != nullptr ? unit->GetAIActor() : nullptr;
}
