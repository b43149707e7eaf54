#include "hud/selected_team.h"

#include "core/debug/stand_in.h"

// The HUD controller does not hold a controlled unit yet, so no team is
// selected.
CAITeam* GetSelectedTeam() {
  NoteStandIn("GetSelectedTeam");
  return nullptr;
}

bool SelectedTeamShowsOrderMarker() {
  if (GetSelectedTeam() == nullptr) return false;
  // Teams keep no current order object yet, so none shows its marker.
  NoteStandIn("CAITeam::CurrentOrder");
  return false;
}
