#include "audio/voice_over_events.h"

#include "core/messages/message_dispatcher.h"

const CMessageType& VOEventType() {
  static const CMessageType type("VoiceOverEventMessage", sizeof(VOEventMessage));
  return type;
}

namespace {
// The type exists from start-up, so its id is handed out in the fixed order
// whatever runs first.
const CMessageType& g_vo_event_type = VOEventType();
}  // namespace

bool PostVOMessage(uint32_t receiver, uint32_t sender, const VOEventPayload& payload) {
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  if (!dispatcher.IsInitialised()) return false;
  VOEventMessage message;
  message.typeId = g_vo_event_type.Id();
  message.sender = sender;
  message.receiver = receiver;
  message.payload = payload;
  return dispatcher.Post(message);
}
