#include "cinematics/vehicle_enter_exit_cinematic.h"

#include "core/debug/log.h"
#include "core/debug/stand_in.h"

uint32_t CVehicleEnterExitCinematic::starts = 0;

bool CVehicleEnterExitCinematic::Start(CAIActor* soldier, uint32_t vehicle, uint32_t locator, bool no_walk,
                                       uint32_t finished_trigger, uint32_t, bool instant) {
  NoteStandIn("CVehicleEnterExitCinematic::Start");
  ++starts;
  LOG_INFO("cinematics", "vehicle cinematic: soldier %p, vehicle 0x%08X, locator 0x%08X%s%s, finished 0x%08X",
           static_cast<void*>(soldier), vehicle, locator, no_walk ? ", no walk" : "", instant ? ", instant" : "",
           finished_trigger);
  return true;
}

std::vector<int32_t> CVehicleEnterExitCinematic::StartForTeam(uint32_t team, uint32_t vehicle, bool enter,
                                                              bool no_walk, uint32_t finished_trigger,
                                                              bool whole_team_gunner, bool instant) {
  NoteStandIn("CVehicleEnterExitCinematic::StartForTeam");
  ++starts;
  LOG_INFO("cinematics", "vehicle cinematic: team 0x%08X %s vehicle 0x%08X%s%s%s, finished 0x%08X", team,
           enter ? "enters" : "leaves", vehicle, no_walk ? ", no walk" : "", whole_team_gunner ? ", gunner" : "",
           instant ? ", instant" : "", finished_trigger);
  return {};
}
