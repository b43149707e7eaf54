#include "input/input_action_registry.h"
#include "core/text/crc_string.h"
// The gates and handlers themselves belong to the player-input code; until
// it exists no gate lets a binding fire and no handler takes an event.
namespace {
bool Action() { return false; }
bool ActionNoBlock() { return false; }
bool CineractiveAction() { return false; }
bool CursorAction() { return false; }
bool UnitCursorAction() { return false; }
bool UnitAction() { return false; }
bool UnitActionNoBlock() { return false; }
bool TeamAction() { return false; }
bool VehicleAction() { return false; }
bool SquadAction() { return false; }
bool OpForAction() { return false; }
bool MultiplayerAction() { return false; }
bool SoloAction() { return false; }
bool PermanentSpectatorAction() { return false; }

bool InputActionSetInputMap(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionSetHUDState(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRadialMenu(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionThrowGrenade(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionSelectGrenadeType(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionSetFallBackPos(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionFallBack(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionTeamMoveOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionSelectTeamForMove(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionTeamFireOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionSelectTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionSelectBuddyTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRequestRecon(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionGPSZoom(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionGPSPan(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionGrenadeThrow(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionPrecisionFireShot(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionSwitchTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionFaceDirection(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRadarChangeMode(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRadarChangeFaction(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRadarSelect(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRadarSelectCharacter(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRadarSwitchTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRadarZoom(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRadarAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionCameraAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionTargetCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionMoveCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionGrenadeCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionGrenadeCursorSecondaryAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionGrenadeCursorToggleAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionPrecisionCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionVehicleMoveCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionCancelOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionTakeCover(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionSelectDPadDirection(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionCameraZoom(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionCameraZoomAnalog(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionSendPing(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionVehicleMoveOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionVehicleFireOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRadialSelect(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRadialCancel(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRadialToggle(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRadialSelectDirection(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionClearButtonStatus(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionSplitTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionRegroupTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionForceReload(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionOpenCursorAtSoldier(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionToggleInGroup(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionTogglePosseOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayPlayPause(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayCamera(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayChangeSpeed(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayOpenMenu(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayViewNextSoldier(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayToggleFullscreen(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayPlay(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayPause(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayRestart(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayZoom(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayJumpTimeOn(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayJumpTimeOff(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayQuit(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayOpenRadar(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayCloseRadar(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionReplayRadarSelect(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }

// Registered before the program's entry runs.
const bool g_registered = (RegisterInputActions(), true);
}  // namespace

CInputActionRegistry& CInputActionRegistry::Get() {
  static CInputActionRegistry registry;
  return registry;
}

const InputActionEntry& CInputActionRegistry::Insert(const InputActionEntry& entry) {
  for (const InputActionEntry& existing : entries_)
    if (existing.name_hash == entry.name_hash) return existing;
  entries_.push_back(entry);
  return entries_.back();
}

const InputActionEntry* CInputActionRegistry::Find(uint32_t name_hash) const {
  for (const InputActionEntry& entry : entries_)
    if (entry.name_hash == name_hash) return &entry;
  return nullptr;
}

InputContextGate CInputActionRegistry::FindGate(uint32_t name_hash) const {
  const InputActionEntry* entry = Find(name_hash);
  return entry != nullptr && entry->kind == InputActionEntry::kGate ? entry->gate : nullptr;
}

void RegisterInputActions() {
  CInputActionRegistry& registry = CInputActionRegistry::Get();
  auto gate = [&](const char* name, InputContextGate fn) {
    InputActionEntry entry;
    entry.kind = InputActionEntry::kGate;
    entry.name_hash = CrcString(0, name);
    entry.gate = fn;
    registry.Insert(entry);
  };
  auto handler = [&](const char* name, InputTagHandler fn) {
    InputActionEntry entry;
    entry.kind = InputActionEntry::kHandler;
    entry.name_hash = CrcString(0, name);
    entry.handler = fn;
    registry.Insert(entry);
  };
  gate("Action", &Action);
  gate("ActionNoBlock", &ActionNoBlock);
  gate("CineractiveAction", &CineractiveAction);
  gate("CursorAction", &CursorAction);
  gate("UnitCursorAction", &UnitCursorAction);
  gate("UnitAction", &UnitAction);
  gate("UnitActionNoBlock", &UnitActionNoBlock);
  gate("TeamAction", &TeamAction);
  gate("VehicleAction", &VehicleAction);
  gate("SquadAction", &SquadAction);
  gate("OpForAction", &OpForAction);
  gate("MultiplayerAction", &MultiplayerAction);
  gate("SoloAction", &SoloAction);
  gate("PermanentSpectatorAction", &PermanentSpectatorAction);
  handler("InputActionSetInputMap", &InputActionSetInputMap);
  handler("InputActionSetHUDState", &InputActionSetHUDState);
  handler("InputActionRadialMenu", &InputActionRadialMenu);
  handler("InputActionThrowGrenade", &InputActionThrowGrenade);
  handler("InputActionSelectGrenadeType", &InputActionSelectGrenadeType);
  handler("InputActionSetFallBackPos", &InputActionSetFallBackPos);
  handler("InputActionFallBack", &InputActionFallBack);
  handler("InputActionTeamMoveOrder", &InputActionTeamMoveOrder);
  handler("InputActionSelectTeamForMove", &InputActionSelectTeamForMove);
  handler("InputActionTeamFireOrder", &InputActionTeamFireOrder);
  handler("InputActionSelectTeam", &InputActionSelectTeam);
  handler("InputActionSelectBuddyTeam", &InputActionSelectBuddyTeam);
  handler("InputActionRequestRecon", &InputActionRequestRecon);
  handler("InputActionGPSZoom", &InputActionGPSZoom);
  handler("InputActionGPSPan", &InputActionGPSPan);
  handler("InputActionGrenadeThrow", &InputActionGrenadeThrow);
  handler("InputActionPrecisionFireShot", &InputActionPrecisionFireShot);
  handler("InputActionSwitchTeam", &InputActionSwitchTeam);
  handler("InputActionFaceDirection", &InputActionFaceDirection);
  handler("InputActionRadarChangeMode", &InputActionRadarChangeMode);
  handler("InputActionRadarChangeFaction", &InputActionRadarChangeFaction);
  handler("InputActionRadarSelect", &InputActionRadarSelect);
  handler("InputActionRadarSelectCharacter", &InputActionRadarSelectCharacter);
  handler("InputActionRadarSwitchTeam", &InputActionRadarSwitchTeam);
  handler("InputActionRadarZoom", &InputActionRadarZoom);
  handler("InputActionRadarAxis", &InputActionRadarAxis);
  handler("InputActionCameraAxis", &InputActionCameraAxis);
  handler("InputActionTargetCursorAxis", &InputActionTargetCursorAxis);
  handler("InputActionMoveCursorAxis", &InputActionMoveCursorAxis);
  handler("InputActionGrenadeCursorAxis", &InputActionGrenadeCursorAxis);
  handler("InputActionGrenadeCursorSecondaryAxis", &InputActionGrenadeCursorSecondaryAxis);
  handler("InputActionGrenadeCursorToggleAxis", &InputActionGrenadeCursorToggleAxis);
  handler("InputActionPrecisionCursorAxis", &InputActionPrecisionCursorAxis);
  handler("InputActionVehicleMoveCursorAxis", &InputActionVehicleMoveCursorAxis);
  handler("InputActionCancelOrder", &InputActionCancelOrder);
  handler("InputActionTakeCover", &InputActionTakeCover);
  handler("InputActionSelectDPadDirection", &InputActionSelectDPadDirection);
  handler("InputActionCameraZoom", &InputActionCameraZoom);
  handler("InputActionCameraZoomAnalog", &InputActionCameraZoomAnalog);
  handler("InputActionSendPing", &InputActionSendPing);
  handler("InputActionVehicleMoveOrder", &InputActionVehicleMoveOrder);
  handler("InputActionVehicleFireOrder", &InputActionVehicleFireOrder);
  handler("InputActionRadialSelect", &InputActionRadialSelect);
  handler("InputActionRadialCancel", &InputActionRadialCancel);
  handler("InputActionRadialToggle", &InputActionRadialToggle);
  handler("InputActionRadialSelectDirection", &InputActionRadialSelectDirection);
  handler("InputActionClearButtonStatus", &InputActionClearButtonStatus);
  handler("InputActionSplitTeam", &InputActionSplitTeam);
  handler("InputActionRegroupTeam", &InputActionRegroupTeam);
  handler("InputActionForceReload", &InputActionForceReload);
  handler("InputActionOpenCursorAtSoldier", &InputActionOpenCursorAtSoldier);
  handler("InputActionToggleInGroup", &InputActionToggleInGroup);
  handler("InputActionTogglePosseOrder", &InputActionTogglePosseOrder);
  handler("InputActionReplayPlayPause", &InputActionReplayPlayPause);
  handler("InputActionReplayCamera", &InputActionReplayCamera);
  handler("InputActionReplayChangeSpeed", &InputActionReplayChangeSpeed);
  handler("InputActionReplayOpenMenu", &InputActionReplayOpenMenu);
  handler("InputActionReplayViewNextSoldier", &InputActionReplayViewNextSoldier);
  handler("InputActionReplayToggleFullscreen", &InputActionReplayToggleFullscreen);
  handler("InputActionReplayPlay", &InputActionReplayPlay);
  handler("InputActionReplayPause", &InputActionReplayPause);
  handler("InputActionReplayRestart", &InputActionReplayRestart);
  handler("InputActionReplayZoom", &InputActionReplayZoom);
  handler("InputActionReplayJumpTimeOn", &InputActionReplayJumpTimeOn);
  handler("InputActionReplayJumpTimeOff", &InputActionReplayJumpTimeOff);
  handler("InputActionReplayQuit", &InputActionReplayQuit);
  handler("InputActionReplayOpenRadar", &InputActionReplayOpenRadar);
  handler("InputActionReplayCloseRadar", &InputActionReplayCloseRadar);
  handler("InputActionReplayRadarSelect", &InputActionReplayRadarSelect);
}
