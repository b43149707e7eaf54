#pragma once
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
