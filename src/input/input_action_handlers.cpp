#include "input/input_action_handlers.h"

#include "cinematics/camera_system.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "hud/hud_state_machine.h"
#include "hud/unit_roster.h"
#include "hud/unit_selection.h"
#include "shell/menu_flow.h"

// The handlers' orders, cursors, radar and replay controls belong to the
// player-input code that is not built yet: each handler takes no event.
namespace {
bool NotHandled() {
  NoteStandIn("InputAction handlers");
  return false;
}
}  // namespace

bool InputActionSetInputMap(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
// "Default" means the inactive state for the controlled unit; any other
// parameter names a state.
bool InputActionSetHUDState(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  if (parameter == CrcStringConst("Default")) machine.SetInactive();
  else machine.SetStateByName(parameter, false);
  return true;
}
bool InputActionRadialMenu(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionThrowGrenade(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionSelectGrenadeType(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionSetFallBackPos(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionFallBack(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionTeamMoveOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionSelectTeamForMove(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionTeamFireOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
// "US_A" to "US_D" name the local faction's fire teams Alpha to Delta; the
// HUD selects the team and plays its select or deny cue.
bool InputActionSelectTeam(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  constexpr uint32_t kTeams[4] = {CrcStringConst("US_A"), CrcStringConst("US_B"), CrcStringConst("US_C"),
                                  CrcStringConst("US_D")};
  for (int32_t arm = 0; arm < 4; ++arm)
    if (parameter == kTeams[arm]) return SelectFireTeamByArm(arm);
  return false;
}
bool InputActionSelectBuddyTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRequestRecon(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionGPSZoom(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionGPSPan(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionGrenadeThrow(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionPrecisionFireShot(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionSwitchTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionFaceDirection(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRadarChangeMode(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRadarChangeFaction(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRadarSelect(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRadarSelectCharacter(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRadarSwitchTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRadarZoom(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRadarAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
// The look input of the frame: the binding's parameter names the axis.
bool InputActionCameraAxis(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float value) {
  if (parameter == CrcStringConst("X_AXIS")) {
    CCameraSystem::Get().SetLookInput(0, value);
    return true;
  }
  if (parameter == CrcStringConst("Y_AXIS")) {
    CCameraSystem::Get().SetLookInput(1, value);
    return true;
  }
  return false;
}
bool InputActionTargetCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionMoveCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionGrenadeCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionGrenadeCursorSecondaryAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionGrenadeCursorToggleAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionPrecisionCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionVehicleMoveCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionCancelOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionTakeCover(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
// "UP", "RIGHT", "DOWN" and "LEFT" select the soldier of the controlled
// fire team in fire-team slot 4, 3, 1 and 2; nothing while the roster's
// selection is locked.
bool InputActionSelectDPadDirection(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  constexpr uint32_t kArms[4] = {CrcStringConst("UP"), CrcStringConst("RIGHT"), CrcStringConst("DOWN"),
                                 CrcStringConst("LEFT")};
  if (CUnitRoster::Get().selection_lock != 0) return false;
  for (int32_t arm = 0; arm < 4; ++arm) {
    if (parameter != kArms[arm]) continue;
    SelectSoldierByDirection(DPadArmToMemberSlot(arm));
    return true;
  }
  return false;
}
bool InputActionCameraZoom(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionCameraZoomAnalog(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionSendPing(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionVehicleMoveOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionVehicleFireOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRadialSelect(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRadialCancel(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRadialToggle(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRadialSelectDirection(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionClearButtonStatus(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionSplitTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionRegroupTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionForceReload(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionOpenCursorAtSoldier(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionToggleInGroup(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionTogglePosseOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayPlayPause(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayCamera(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayChangeSpeed(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayOpenMenu(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayViewNextSoldier(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayToggleFullscreen(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayPlay(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayPause(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionCommonPauseMenu(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CMenuSounds* menu = CMenuSounds::Get();
  if (menu == nullptr) return false;
  menu->kind = kMenuKindPause;
  return true;
}
bool InputActionReplayRestart(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayZoom(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayJumpTimeOn(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayJumpTimeOff(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayQuit(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayOpenRadar(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayCloseRadar(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
bool InputActionReplayRadarSelect(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return NotHandled(); }
