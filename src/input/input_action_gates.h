#pragma once
#include <cstdint>

class CAIActor;

// The context gates of the controls file's bindings: named conditions that
// must hold for a binding to fire. Gates only read state.
//
// Terms: input blocked (HUD flag 0x1000), mission over (the script manager's
// ended flag), weapon unusable (HUD flag 0x4000), the controlled unit and its
// AI actor, the controlled fire team's cinematic hold (its flag 0x200
// clear), the local player's faction's squad interface, the session mode
// (3, 4 and 6 are the multiplayer ones) and the spectator state.

// True when there is no controlled unit, it has no AI actor, the actor no
// team, or the team no fire team; else whether the fire team's flag 0x200 is
// set (the team is not held by a cinematic).
bool IsControlledFireTeamFree();

// The AI actor of the unit the HUD controls, or null when none is controlled.
CAIActor* ControlledActor();

bool Action();
bool ActionNoBlock();
bool CineractiveAction();
bool CursorAction();
bool UnitCursorAction();
bool UnitAction();
bool UnitActionNoBlock();
bool TeamAction();
bool VehicleAction();
bool SquadAction();
bool OpForAction();
bool MultiplayerAction();
bool SoloAction();
bool PermanentSpectatorAction();

// The script manager's interface locks (training levels refuse player
// actions through them). The lock kind of a digital tag: 9, the confirm
// action, for the tags that confirm the cursor that is up (the script manager
// picks the lock by that cursor); 0 for a tag no lock covers. The lock
// context of a dispatch: 1 for the gameplay context, 2 for the radial
// menus' context, 0 (none) for the replay controls.
inline constexpr int kConfirmActionLockKind = 9;
int InputActionLockKind(uint32_t tag);
// Whether the script manager refuses the tag's action in that lock context
// (it plays the refusal cue and notes the lock index it was asked for).
bool IsInputActionLocked(uint32_t tag, int lock_context);
