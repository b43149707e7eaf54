#include "hud/team_order_marker.h"

#include "core/debug/stand_in.h"

// Teams keep no current order object with a world marker yet: there is no
// marker to let go or show.
void ClearTeamOrderMarker(const CHuman* character) {
  if (character == nullptr) return;
  NoteStandIn("ClearTeamOrderMarker");
}

void RefreshTeamOrderMarker(const CHuman* character) {
  if (character == nullptr) return;
  NoteStandIn("RefreshTeamOrderMarker");
}
