#pragma once
// The cinematics in which a soldier, or a whole fire team, gets into or out
// of a vehicle. Stand-in: a start is logged and counted; no clip plays yet
// and the finished trigger is not raised.
#include <cstdint>
#include <vector>

class CAIActor;

class CVehicleEnterExitCinematic {
 public:
  // One soldier through the vehicle's locator (its name hash).
  static bool Start(CAIActor* soldier, uint32_t vehicle, uint32_t locator, bool no_walk, uint32_t finished_trigger,
                    uint32_t gunner, bool instant);
  // Every member of the team; the list of the started cinematics (empty).
  static std::vector<int32_t> StartForTeam(uint32_t team, uint32_t vehicle, bool enter, bool no_walk,
                                           uint32_t finished_trigger, bool whole_team_gunner, bool instant);
  // Starts since the program began.
  static uint32_t starts;
};
