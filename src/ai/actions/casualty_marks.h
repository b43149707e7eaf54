#pragma once
// The marks that a team action moving a casualty (a pickup, a drag) holds on
// its units while it runs, and their release at its end. The units' marks
// are let go whatever became of the owner team; only the team's own count
// needs the team.
#include <cstdint>

class CAISoldier;
class CAITeam;

struct AICasualtyMarks {
  CAISoldier* carrier = nullptr;   // the carrier or the dragger
  uint32_t carrier_flags_a = 0;    // his flag word A marks, cleared
  uint32_t carrier_free_b = 0;     // his flag word B bits, set again
  CAISoldier* casualty = nullptr;  // the one carried or dragged
  uint32_t casualty_free_b = 0;    // the casualty's flag word B bits, set again
  // The carrier's pose after an action cut short: his saved pose takes the
  // pose he wanted, and he stands (kneels with a soldier on his shoulders).
  bool reset_pose = false;
};

// Clears and sets the units' marks (absent units are skipped) and lowers the
// running-action count of the team when it is still there (null: gone).
void AIReleaseCasualtyMarks(CAITeam* team, const AICasualtyMarks& marks);
