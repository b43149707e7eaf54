#pragma once
// Voice-over events: the game posts one as a message from the sender's
// listener to the voice-over manager's, which says the line of the event's
// name hash for the speaking unit. The texts of the events live in the
// level's voice-over table ("VOAI.csv"); the code knows them by hash.
#include <cstdint>

#include "core/messages/message.h"
#include "core/messages/message_type.h"

// Event hashes.
// A soldier's cover is overlooked: a threat above sees over it.
inline constexpr uint32_t kVOCoverOverlooked = 0x2835A71Bu;
// A soldier comes under fire from a unit that notices it.
inline constexpr uint32_t kVOUnderFire = 0x743A9B71u;

struct VOEventPayload {
  uint32_t event = 0;    // the event's name hash
  uint32_t speaker = 0;  // the speaking unit's object id
  uint32_t word2 = 0;
  uint32_t word3 = 0;
};
struct VOEventMessage : CMessage {
  VOEventPayload payload;
};
const CMessageType& VOEventType();

// Queues the event from the sender's listener to the receiver's; false when
// the dispatcher does not run or cannot take it.
bool PostVOMessage(uint32_t sender, uint32_t receiver, const VOEventPayload& payload);
