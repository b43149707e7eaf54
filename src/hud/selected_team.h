#pragma once
// What the menus read of the HUD's controlled unit: the AI team the player
// commands through it, and whether that team's current order shows its
// marker on the map.
class CAITeam;

// The AI team of the unit the player controls; null when none.
CAITeam* GetSelectedTeam();
// True when the selected team has a current order whose marker flag
// (bit value 2) is set.
bool SelectedTeamShowsOrderMarker();
