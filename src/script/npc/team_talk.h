#pragma once
// Sending a fire team to talk to a unit that the mission script listed as a
// talk target.
#include <cstdint>

class CAIActor;
class CAITeam;

// The fire team goes to talk to the soldier with the talk target's value.
// False without a team or a soldier.
bool SendTeamToTalk(CAITeam* team, CAIActor* soldier, uint32_t value);
