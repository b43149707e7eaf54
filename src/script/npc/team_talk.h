#pragma once
// Sending a fire team to talk to a unit that the mission script listed as a
// talk target.
#include <cstdint>

class CAIActor;
class CAITeam;

// The fire team uses the talk action `label_hash` that the talk bubble of
// script id `value` offered on the soldier: the bubble hears the label, the
// team's name and the soldier. False without a team or a soldier, or when
// the id names no live talk bubble.
bool SendTeamToTalk(CAITeam* team, CAIActor* soldier, uint32_t label_hash, uint32_t value);
