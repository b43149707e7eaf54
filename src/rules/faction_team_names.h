#pragma once
// The fire-team words of the current faction: the name hashes of its Alpha
// and Bravo fire teams, which are also the ids of their script groups. The
// current faction is the default faction (the level's first faction), or
// "FirstFaction" when that one is not defined; 0 when neither exists.
#include <cstdint>

uint32_t FactionGetTeamName1();
uint32_t FactionGetTeamName2();
// The third and fourth team words (0 where the faction has fewer).
uint32_t FactionGetTeamName3();
uint32_t FactionGetTeamName4();
