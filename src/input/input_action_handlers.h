/*
 * Declares the functions that input bindings end in, and the pointer type by which tables and the
 * registry hold them. A controls-file group names a tag, MakeInputBinding turns that tag into a
 * row number, and GameHandlerOfBinding gives the InputTagHandler kept for that row.
 * RegisterInputActions also stores handlers in CInputActionRegistry under the CrcString of their
 * names. Both paths end in a plain function pointer, so a handler gets no object of its own and
 * learns about the event from its six arguments.
 */
#pragma once
// The handlers of the input tags: the functions that bindings and radial
// actions run, by the tag tables' rows and under their registered names.
// Arguments: (control id, port, tag number, parameter hash, analog flag,
// value); the result is the event's handled mark.
#include <cstdint>

using InputTagHandler = bool (*)(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog,
                                 float value);

// The declarations repeat the parameter list of InputTagHandler exactly, even where a body may
// need fewer values, because &InputActionSetInputMap has to convert to that pointer type when it
// is registered; a different list would not compile. A new handler for the registry needs its
// declaration here, a handler(...) line in RegisterInputActions and a higher kInputActionCount.
bool InputActionSetInputMap(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionSetHUDState(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRadialMenu(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionThrowGrenade(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
// One function can stand in several tag rows, since it is told the tag number, and can serve
// several bindings of one tag, since the parameter hash comes from the binding: MakeInputBinding
// hashes text.parameter anew for each group.
bool InputActionSelectGrenadeType(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionSetFallBackPos(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionFallBack(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionTeamMoveOrder(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionSelectTeamForMove(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionTeamFireOrder(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionSelectTeam(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionSelectBuddyTeam(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRequestRecon(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionGPSZoom(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionGPSPan(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
// InputActionGrenadeThrow and InputActionThrowGrenade are two functions under two names. The
// registry compares only the hash of the whole name, so the word order matters, and one cannot be
// put in a table row or a lookup in place of the other.
bool InputActionGrenadeThrow(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionPrecisionFireShot(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionSwitchTeam(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionFaceDirection(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRadarChangeMode(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRadarChangeFaction(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRadarSelect(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRadarSelectCharacter(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRadarSwitchTeam(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRadarZoom(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
// The word Axis in a name means nothing to the lookup. What makes a handler analog is the table
// its tag stands in: MakeInputBinding accepts an ANALOG group only if the tag is found among the
// analog tags, and GameHandlerOfBinding then asks GetInputTagHandler for the analog row. Moving a
// handler between kinds is therefore a change to the tag tables, not to its declaration.
bool InputActionRadarAxis(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionCameraAxis(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionTargetCursorAxis(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionMoveCursorAxis(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionGrenadeCursorAxis(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionGrenadeCursorSecondaryAxis(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionGrenadeCursorToggleAxis(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionPrecisionCursorAxis(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionVehicleMoveCursorAxis(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionCancelOrder(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionTakeCover(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionSelectDPadDirection(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
// InputActionCameraZoom and InputActionCameraZoomAnalog are registered as separate entries. No
// lookup falls back from one to the other, so a change meant for both has to reach both functions.
bool InputActionCameraZoom(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionCameraZoomAnalog(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionSendPing(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionVehicleMoveOrder(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionVehicleFireOrder(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRadialSelect(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRadialCancel(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRadialToggle(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRadialSelectDirection(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionClearButtonStatus(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionSplitTeam(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionRegroupTeam(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionForceReload(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionOpenCursorAtSoldier(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionToggleInGroup(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionTogglePosseOrder(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
// The replay handlers share the registry and the signature with the others. Nothing here ties a
// handler to a gate: a binding stores gate_hash beside tag_id, so the same handler can run under
// different gates in different bindings, and the controls text chooses which.
bool InputActionReplayPlayPause(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayCamera(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayChangeSpeed(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayOpenMenu(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayViewNextSoldier(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayToggleFullscreen(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayPlay(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayPause(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
// The pause button of every input map: asks the menu layer for the pause
// menu (the flow opens it).
bool InputActionCommonPauseMenu(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog,
                                float value);
// Registration goes straight from InputActionReplayPause to this handler.
// InputActionCommonPauseMenu, declared between them, has no line in RegisterInputActions, and the
// count of 69 handlers leaves it out.
bool InputActionReplayRestart(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayZoom(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
// The signature has no event mask. Whether a binding reacts to DOWN (0x1), UP (0x10) or HOLD
// (0x100) is kept in DigitalBinding::event_mask. With the on and off actions as two functions, one
// control can reach both through two bindings, for example one of kind DOWN and one of kind UP,
// each naming its own tag.
bool InputActionReplayJumpTimeOn(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayJumpTimeOff(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayQuit(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayOpenRadar(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayCloseRadar(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);
bool InputActionReplayRadarSelect(uint32_t control, uint32_t port, uint32_t tag, uint32_t parameter, bool analog, float value);

// One more move order given (each "MOVE_ORDER" press but an early stop): the
// score keeper's move-order counter.
void CountMoveOrder();
