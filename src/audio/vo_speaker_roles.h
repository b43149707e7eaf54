#pragma once
// Voice-over speaker roles: a line names a role (the rifleman of the team
// the event is about, the leader of Bravo, the subject's buddy, ...) by the
// hash of its keyword, and the resolution turns it into the units that may
// speak, seen from the event's payload: its actor (the source team) and its
// subject unit.
#include <cstdint>

#include "audio/voice_over_events.h"
#include "core/containers/list.h"

class CGameObject;

// Puts the role's units at the front of `out` (so they end up in the
// reverse of the order found). Nothing for a hash that names no role
// (including 0) or when the role's team, faction, source or member is
// missing. With `effective_slots` members and leaders are found by their
// effective slot (the mission scripts' and cinematics' form).
void ResolveVOSpeakers(uint32_t role_hash, const VOEventPayload& payload, CList<CGameObject*>& out,
                       bool effective_slots);
// True for the eleven roles that are resolved from a team rather than from
// the actor itself.
bool IsTeamRelativeVORole(uint32_t role_hash);
