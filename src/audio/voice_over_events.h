#pragma once
// Voice-over events: a subsystem that makes a soldier talk posts a
// voice-over message naming the event by its name hash, with a payload that
// says whom and where it concerns, to the voice-over manager's listener,
// which plays the event's lines. The texts of the events live in the level's
// voice-over table ("VOAI.csv"); the code knows them by hash.
#include <cstdint>

#include "core/messages/message.h"
#include "core/messages/message_type.h"

// Event hashes.
// A soldier's cover is overlooked: a threat above sees over it.
inline constexpr uint32_t kVOCoverOverlooked = 0x2835A71Bu;
// A soldier comes under fire from a unit that notices it.
inline constexpr uint32_t kVOUnderFire = 0x743A9B71u;

// The body of every voice-over message. The units travel as object ids, since
// a posted message is delivered later.
struct VOEventPayload {
  float priority_bonus = 0.0f;  // added to a line's priority
  float chance_bonus = 0.0f;    // percent points added to a line's chance
  uint32_t event = 0;           // the event's name hash
  float position[3] = {0.0f, 0.0f, 0.0f};
  uint32_t actor = 0;    // handle of the AI actor the event concerns, 0 for none
  uint32_t subject = 0;  // the unit the event is about (its object id), 0 for none
  uint32_t object = 0;   // a second unit, 0 for none
  uint8_t flags = 0;     // bit 0 radio, bit 1 flush
};
inline constexpr uint8_t kVOPayloadRadio = 0x1;
inline constexpr uint8_t kVOPayloadFlush = 0x2;
// Position (0, 0, 0), no actor, subject or object, radio and flush cleared;
// the bonuses and the event hash stay.
void InitVOEventPayload(VOEventPayload& payload);
struct VOEventMessage : CMessage {
  VOEventPayload payload;
};
static_assert(sizeof(VOEventMessage) == 68, "a voice-over message is the header and 40 bytes");
const CMessageType& VOEventType();

// Queues the voice-over message from the sender to the receiver (the
// voice-over manager's listener); false when the dispatcher does not run or
// cannot take it.
bool PostVOMessage(uint32_t receiver, uint32_t sender, const VOEventPayload& payload);
// Delivers the same message at once and copies the payload the receiver
// leaves back into `payload`; the dispatcher's answer (kMessageNoReceiver
// when nobody takes it, 0 when the dispatcher does not run).
int SendVOMessage(uint32_t receiver, uint32_t sender, VOEventPayload& payload);
