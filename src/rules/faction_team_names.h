#pragma once
// The fire-team words of the current faction: the name hashes of its fire
// teams, which are also the ids of their script groups. The current faction
// is the level's first faction, or the one named "FirstFaction" when that
// one is not defined; 0 when neither exists.
#include <cstdint>

// The faction record's first and second team-name words (payload offsets
// 0x0C and 0x10 of its "FACT" chunk).
inline constexpr int kFactionTeamNameWord1 = 2;
inline constexpr int kFactionTeamNameWord2 = 3;

uint32_t FactionGetTeamName1();
uint32_t FactionGetTeamName2();
