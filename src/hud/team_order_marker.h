#pragma once
// The world markers of a team's current order on the GPS map, as a
// soldier's clips ask for them: the marker let go when the order is done
// (clear), and shown again for the team's order (refresh).
class CHuman;

// Releases the world marker of the character's team's current order and
// clears the order.
void ClearTeamOrderMarker(const CHuman* character);
// The map's second marker operation for the character's team.
void RefreshTeamOrderMarker(const CHuman* character);
