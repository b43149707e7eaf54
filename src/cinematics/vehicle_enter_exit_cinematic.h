#pragma once
// The cinematics in which a soldier, or a whole fire team, gets into or out
// of a vehicle. The soldier's own AI does the move: Start queues the enter
// or exit action on the soldier (its actions cleared first) and keeps its
// handle; the action sets the finished trigger when its group is done.
// Stand-in: no cinematic event is registered with the manager and no
// definition is bound, so the action plays its seat clips without a
// cinematic's animation sets.
#include <cstdint>
#include <vector>

#include "ai/actions/ai_action_handle.h"

class CAIActor;

class CVehicleEnterExitCinematic {
 public:
  // One soldier through the vehicle's locator (its name hash): getting in
  // or out as the seat's clip does; `seat_mode` is the walk's locomotion,
  // `group` the group whose last member sets the trigger ("FIRETEAM" the
  // soldier's fire team, 0 the soldier alone), `instant` a get-in at once.
  // The queued action's handle ({-1, 0} when it could not be queued).
  static CAIActionHandle Start(CAIActor* soldier, uint32_t vehicle, uint32_t locator, bool seat_mode,
                               uint32_t finished_trigger, uint32_t group, bool instant);
  // Every member of the team (a fire team by its name, with its buddy
  // teams, else a script group), each to the next of the vehicle's four
  // team seats; the handles of the started actions.
  static std::vector<CAIActionHandle> StartForTeam(uint32_t team, uint32_t vehicle, bool enter, bool seat_mode,
                                                   uint32_t finished_trigger, bool whole_team_gunner, bool instant);
  // Starts since the program began.
  static uint32_t starts;
};
