#pragma once
// CUnsafeGrenadeTrigger: true while the grenade cursor or the fire-target
// cursor aims close to one of the leaders of the current faction's three
// fire teams (the soldier in member slot 4 of each, buddy teams searched):
// within kUnsafeAimDistanceSquared of the aim point on the ground plane,
// the height ignored. The grenade cursor's target is the aim point while
// it is open, else the fire-target cursor's. Training levels warn with it.
#include "script/player_interface_triggers.h"

// The squared ground distance below which a leader is too close (about
// 6.3 units).
inline constexpr float kUnsafeAimDistanceSquared = 40.0f;
// The member slot of a fire team's leader.
inline constexpr int32_t kFireTeamLeaderSlot = 4;

PLAYER_INTERFACE_TRIGGER(CUnsafeGrenadeTrigger)

// The test itself on a given aim point, whatever cursor is open: whether a
// leader of the current faction's fire teams stands within the distance.
bool IsLeaderNearAim(const Vector3& aim);
