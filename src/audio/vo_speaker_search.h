#pragma once
// The voice-over speaker search: the cores that answer to a speaker name (a
// role such as a team's rifleman, or one of the special unit names the
// mission scripts use), seen from a reference team.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

class CCore;

struct VOSpeakerQuery {
  uint32_t flags = 0;
  Vector3 position{0.0f, 0.0f, 0.0f};
  uint32_t team_handle = 0;  // the reference team's actor handle, 0 for none
};

// Appends the cores that answer to the speaker name.
void FindVoiceSpeakers(uint32_t name_hash, const VOSpeakerQuery& query, std::vector<CCore*>& out);
