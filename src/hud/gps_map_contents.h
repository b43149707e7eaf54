#pragma once
// The GPS map's contents: which objects become map items, with which icon,
// colour, size, placement and label.
#include <cstdint>

class CAITeam;
class CContactRecord;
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

// The vehicle icon by the vehicle's type: the BMP, the APC ("tank_bradley")
// or the personnel carrier.
uint32_t GPSVehicleIcon(uint32_t type_hash);
// The observer slot of a contact's latest sighting less than 30 seconds
// ago (ties keep the lower slot); -1 when there is none.
int GPSContactObserver(const CContactRecord& record);
// The static builders after the teams, in the map's order: the local
// faction's vehicles, downed script characters, contacts, drops, spawn
// points. Every missing link skips that one object.
void AddGPSMapVehicles(uint32_t colour);
void AddGPSMapCasualties(uint32_t colour);
void AddGPSMapContacts(uint32_t team_colour, uint32_t hostile_colour);
void AddGPSMapDrops(uint32_t colour);
void AddGPSMapSpawnPoints(uint32_t hostile_colour);
// The dynamic unit reports: the selected one first, circled while the
// reporting map is open, then the others.
void AddGPSMapReports(uint32_t highlight_colour);
