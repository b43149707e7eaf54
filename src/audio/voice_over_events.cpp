/*
 * Builds voice-over messages and hands them to the central dispatcher, either delivered at once
 * with the receiver's changes copied back, or queued with no reply. Both routes give up before
 * building a message while the dispatcher is not initialised.
 */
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

void InitVOEventPayload(VOEventPayload& payload) {
  payload.position[0] = payload.position[1] = payload.position[2] = 0.0f;
  payload.actor = 0;
  payload.subject = 0;
  payload.object = 0;
  // Only these two bits are cleared, so flags 0x7 becomes 0x4; the cast is needed because ~ works
  // on int.
  payload.flags = static_cast<uint8_t>(payload.flags & ~(kVOPayloadRadio | kVOPayloadFlush));
}

int SendVOMessage(uint32_t receiver, uint32_t sender, VOEventPayload& payload) {
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  if (!dispatcher.IsInitialised()) return 0;
  VOEventMessage message;
  message.typeId = g_vo_event_type.Id();
  message.sender = sender;
  message.receiver = receiver;
  message.payload = payload;
  const int answer = dispatcher.Dispatch(message);
  // The copy back happens whatever the answer is; the early return above leaves the caller's
  // payload untouched.
  payload = message.payload;
  return answer;
}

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
