#include "audio/vo_speaker_search.h"

#include "core/debug/stand_in.h"

void FindVoiceSpeakers(uint32_t name_hash, const VOSpeakerQuery& query, std::vector<CCore*>& out) {
  // The speaker roles come with voice-over playback; until then no core
  // answers to a speaker name.
  NoteStandIn("FindVoiceSpeakers");
  (void)name_hash;
  (void)query;
  (void)out;
}
