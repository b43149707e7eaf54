#include "audio/vo_speaker_search.h"

#include "ai/ai_soldier.h"
#include "audio/vo_speaker_roles.h"
#include "world/game_object.h"

void FindVoiceSpeakers(uint32_t name_hash, const VOSpeakerQuery& query, std::vector<CCore*>& out) {
  // The mission scripts' special names are the speaker roles, seen from the
  // reference team and found by effective slots.
  VOEventPayload payload;
  InitVOEventPayload(payload);
  payload.event = 0;
  payload.actor = query.team_handle;
  payload.position[0] = query.position.x;
  payload.position[1] = query.position.y;
  payload.position[2] = query.position.z;
  CList<CGameObject*> units;
  ResolveVOSpeakers(name_hash, payload, units, true);
  for (CGameObject* unit : units) {
    const CAISoldier* soldier = GetUnitAISoldier(unit);
    if (soldier != nullptr && soldier->core != nullptr) out.push_back(soldier->core);
  }
}
