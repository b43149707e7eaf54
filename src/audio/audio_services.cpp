#include "audio/audio_services.h"

#include <cstdio>

#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"

#include "audio/voice_over_events.h"
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/unique_id.h"
#include "core/text/crc_string.h"

CVOManager& CVOManager::Get() {
  static CVOManager manager;
  return manager;
}

CVOManager::CVOManager() : event_handler_(this, VOEventType(), &CVOManager::OnVOMessage) {
  MakeUniqueId(listener_id_, kDefaultIdSource);
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  dispatcher.RegisterReceiver(listener_, listener_id_);
  dispatcher.RegisterHandler(event_handler_);
}

namespace {

// The soldier an event makes speak: the unit it is about, else the leader
// of the team it concerns.
CAISoldier* EventSpeaker(const VOEventPayload& payload) {
  if (payload.subject != 0) {
    if (CAISoldier* soldier = GetUnitAISoldier(CSerializable::FindById(payload.subject))) return soldier;
  }
  const CAITeam* team = CActorHandle::Resolve(payload.actor);
  return team != nullptr ? team->GetLeaderSoldier() : nullptr;
}

}  // namespace

int CVOManager::OnVOMessage(CMessage& message) {
  const auto& event = static_cast<const VOEventMessage&>(message);
  ++events_heard;
  last_event = event.payload.event;
  last_speaker = event.payload.subject;
  // The voice-over table's lines come with its playback: until then the
  // speaker says the event's own line, named by its hash in the speaker's
  // voice.
  NoteStandIn("CVOManager::OnVOMessage");
  if (CAISoldier* speaker = EventSpeaker(event.payload)) {
    char line[16];
    std::snprintf(line, sizeof line, "%08x", event.payload.event);
    speaker->voice.SayAt(line, -1, event.payload.actor, kEventLinePriority + event.payload.priority_bonus,
                         CAIVoiceLine::kSpeakerPrefix, nullptr);
  }
  return 4;
}

CVOReportManager& CVOReportManager::Get() {
  static CVOReportManager manager;
  return manager;
}

void CVOManager::Load() {
  TraceCall("CVOManager::Load");
  NoteStandIn("CVOManager::Load");
  loaded = 1;
}

void CVOReportManager::Serialize(CBitStream&, int) {
  TraceCall("CVOReportManager::Serialize");
  NoteStandIn("CVOReportManager::Serialize");
}
