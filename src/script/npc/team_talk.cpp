#include "script/npc/team_talk.h"

#include "ai/ai_actor.h"
#include "ai/ai_team.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"

// The talk itself (the walk to the soldier and the script's answer) comes
// with the talk-bubble behaviour; until then the request is only logged.
bool SendTeamToTalk(CAITeam* team, CAIActor* soldier, uint32_t value) {
  TraceCall("SendTeamToTalk");
  NoteStandIn("SendTeamToTalk");
  if (team == nullptr || soldier == nullptr) return false;
  LOG_INFO("script", "team %08X sent to talk to actor %u (value %u)", team->name_hash, soldier->unique_id,
           value);
  return true;
}
