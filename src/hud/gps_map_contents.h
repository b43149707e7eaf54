#pragma once
// The GPS map's contents: which objects become map items, with which icon,
// colour, size, placement and label.
#include <cstdint>

class CAITeam;
struct CGPSMapItem;

// The map colours (opaque ARGB); the builders read them at each build.
struct GPSMapColours {
  uint32_t team = 0xFF000000u;
  uint32_t hostile = 0xFF8C1010u;
  uint32_t casualty = 0xFF8C1010u;
  uint32_t drop = 0xFF8C1010u;
  // Its alpha byte is set per objective (0x80 for a secondary one).
  uint32_t objective = 0xFF1010A0u;
  uint32_t script_point = 0xFF8C9420u;
  uint32_t highlight = 0xFF8C9420u;
};
GPSMapColours& GPSColours();

// The team icon by member count: 3 or more the fire team, 2 the buddy
// team, else the single soldier.
uint32_t GPSTeamIcon(int members);
// The roster letter icon of a roster slot 0 to 3; 0 for any other slot.
uint32_t GPSRosterIcon(int32_t slot);
// One team's icon (at its leader) and, with the local faction flag, its
// fire-team label to the right; null when the team shows nothing.
CGPSMapItem* AddGPSMapTeam(uint32_t colour, CAITeam* team);
// The local player's teams (a split team as its two buddy teams).
void AddGPSMapPlayerTeams(uint32_t colour);
// The active objectives that concern the controlled unit, the current one
// circled while the objective manager highlights it.
void AddGPSMapObjectives();
