/*
 * Fills and searches one program-wide list of named gates and handlers. A static initialiser runs
 * RegisterInputActions, which hashes each name with CrcString and passes an entry to Insert; later
 * lookups hash the wanted name the same way and walk the list. Names themselves are not stored, so
 * a hash cannot be turned back into text from here. Gates and handlers share the list and one hash
 * space, and the kind field tells which of an entry's two pointers is set.
 */
#include "input/input_action_registry.h"

#include "core/text/crc_string.h"
#include "input/input_action_gates.h"

namespace {
// Registered before the program's entry runs.
const bool g_registry_registered = (RegisterInputActions(), true);
}  // namespace

CInputActionRegistry& CInputActionRegistry::Get() {
  static CInputActionRegistry registry;
  return registry;
}

// The result refers to an element of the vector. A later Insert that appends may move the
// elements, so neither this reference nor a pointer from Find may be held across further
// registrations.
const InputActionEntry& CInputActionRegistry::Insert(const InputActionEntry& entry) {
  // Only the hash is compared, not the kind or the function, so a second entry with an equal hash
  // is dropped even if it holds something else. The scan is linear: filling an empty registry with
  // 83 distinct hashes takes 0 + 1 + ... + 82 = 3403 comparisons, which is paid once at start-up.
  for (const InputActionEntry& existing : entries_)
    if (existing.name_hash == entry.name_hash) return existing;
  entries_.push_back(entry);
  return entries_.back();
}

// Entries of both kinds are returned, so a caller must check kind before it calls through gate or
// handler; the pointer of the other kind is null in entries built by RegisterInputActions.
const InputActionEntry* CInputActionRegistry::Find(uint32_t name_hash) const {
  for (const InputActionEntry& entry : entries_)
    if (entry.name_hash == name_hash) return &entry;
  return nullptr;
}

InputContextGate CInputActionRegistry::FindGate(uint32_t name_hash) const {
  const InputActionEntry* entry = Find(name_hash);
  // The null test has to come first because an unknown hash gives no entry to read. The hash of
  // "InputActionSplitTeam", for example, does find an entry, but its kind is kHandler, so the
  // answer is still null.
  return entry != nullptr && entry->kind == InputActionEntry::kGate ? entry->gate : nullptr;
}

void RegisterInputActions() {
  CInputActionRegistry& registry = CInputActionRegistry::Get();
  auto gate = [&](const char* name, InputContextGate fn) {
    InputActionEntry entry;
    entry.kind = InputActionEntry::kGate;
    // The seed 0 is part of the key. Lookups must hash with the same seed, as the Input.Gates
    // command does, or they will miss the entry.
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
  // These 14 names are repeated in kGateNames of the console commands. A gate renamed here but not
  // there is printed as "not registered", and a gate added only here does not appear in that list.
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
  // The compiler checks the function but not the string. A misspelt name still builds and is
  // stored under another hash, so a search for the right name returns null. The order of the lines
  // is the order of Entries(), and it also decides which entry stays if two hashes are equal.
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
