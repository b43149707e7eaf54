#pragma once
// The marker of a team's current order, as a soldier's clips ask for it:
// cleared when the order is done (the team's order goes and the marker with
// it), and shown again for the order the team still carries out (refresh).
class CHuman;

// Clears the current order of the character's fire team and its marker.
void ClearTeamOrderMarker(const CHuman* character);
// The marker of the character's fire team shows exactly while the team has
// an order.
void RefreshTeamOrderMarker(const CHuman* character);
