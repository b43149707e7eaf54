#pragma once
// The engine messages the mission-script core receives or sends, one payload
// struct per kind. Engine messages never leave the process, so payloads that
// name objects carry native pointers; only the manual-trigger and
// stop-cinematic messages mirror records of the network session and keep
// plain 32-bit words.
//
// The types take the names of the dispatcher's ordered table, and with them
// their ids; the unit report to the AI is the manager's own kind. An AI
// actor's actions-cancelled message is the AI's own (AIActionsCancelledMessage
// and AIActionsCancelledType() in ai/ai_messages.h; it names the actor by
// unique id, as it is posted), and so is the AI team message a team's
// finished move sends (AIMoveFormationDoneMessage, AIMoveFormationDoneType()).
#include <cstdint>

#include "ai/ai_messages.h"
#include "core/messages/message.h"
#include "core/messages/message_type.h"

class CSerializable;
class CScript;

// A unit (a game object) joined the AI; the casualty evacuation also sends it.
struct CUnitRegisteredMessage : CMessage {
  CSerializable* unit = nullptr;
  uint32_t word = 0;
};
// A unit left the AI.
struct CUnitRemovedMessage : CMessage {
  CSerializable* unit = nullptr;
  uint32_t word = 0;
};
// A kind that nothing in the game sends; the manager takes it and does nothing.
struct CScriptReservedMessage : CMessage {
  uint32_t word = 0;
};
// A kind that nothing in the game sends; the manager forwards it to the event
// expressions' sixth hook.
struct CScriptSixthHookMessage : CMessage {
  uint32_t words[11] = {};
};
// A soldier threw a grenade or another thrown projectile.
struct CGrenadeThrownMessage : CMessage {
  uint32_t first_word = 0;
  float position[3] = {0.0f, 0.0f, 0.0f};
  uint32_t projectile_kind = 0;
};
// A soldier's health state changed: his unit and its side. The casualty
// evacuation reacts to it; the manager hands it to the event expressions'
// casualty-evacuation hook (BroadcastEvent, which the casualty-evacuation
// team action also calls directly).
struct CHealthStateMessage : CMessage {
  CSerializable* unit = nullptr;
  uint32_t side = 0;
};
// A casualty was picked up (the casualty's unit first).
struct CPickupEventMessage : CMessage {
  CSerializable* unit = nullptr;
};
// An AI unit event: a soldier's health state changed (every change, sent by
// the soldier through the manager's broadcast): his unit and his side.
struct CAIUnitEventMessage : CMessage {
  CSerializable* unit = nullptr;
  uint32_t side = 0;
};
// A manual trigger set by the game-message layer: the name hash, a spare word
// and a word whose low byte is the value.
struct CManualTriggerMessage : CMessage {
  uint32_t name_hash = 0;
  uint32_t spare = 0;
  uint32_t value_word = 0;
  bool Value() const { return (value_word & 0xFFu) != 0; }
};
// Start a queued cinematic event (every console starts it at the same turn).
struct CStartQueuedCinematicMessage : CMessage {
  uint32_t event_id = 0;
};
// The script-object query: the listener of a script writes its script into
// the answer, which starts null.
struct CScriptQueryMessage : CMessage {
  CScript* answer = nullptr;
};
// A unit report was applied: the manager tells the AI about the unit's core.
struct CUnitReportMessage : CMessage {
  class CCore* core = nullptr;
};

// The message types, by what they carry.
extern const CMessageType kUnitRegisteredMessageType;
extern const CMessageType kUnitRemovedMessageType;
extern const CMessageType kScriptReservedMessageType;
extern const CMessageType kScriptSixthHookMessageType;
extern const CMessageType kGrenadeThrownMessageType;
extern const CMessageType kHealthStateMessageType;
extern const CMessageType kPickupEventMessageType;
extern const CMessageType kAIUnitEventMessageType;
extern const CMessageType kManualTriggerMessageType;
extern const CMessageType kStartQueuedCinematicMessageType;
extern const CMessageType kScriptQueryMessageType;
extern const CMessageType kUnitReportMessageType;

// A soldier's character joins the script manager's unit list, or leaves it:
// the work of the unit-registered and unit-removed messages, done at once by
// a direct call (units are made while a level loads, before the dispatcher
// runs, and a queued message could list a unit after it was gone).
void AnnounceScriptUnit(CSerializable* unit);
void WithdrawScriptUnit(CSerializable* unit);

// A message of type `type` with its header's type id and sizes filled.
template <class Message>
Message MakeScriptMessage(const CMessageType& type, uint32_t receiver, uint32_t sender) {
  Message message{};
  message.typeId = type.Id();
  message.receiver = receiver;
  message.sender = sender;
  return message;
}
