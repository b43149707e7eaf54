#pragma once
// Messages that the AI sends through the dispatcher. Payloads carry actors
// by unique id, never by pointer, since a posted message is delivered later.
#include <cstdint>

#include "core/messages/message.h"
#include "core/messages/message_type.h"

class CAIActor;

// An actor's actions were cancelled: posted by CAIActor::CancelActions from
// the AI manager's listener to itself.
struct AIActionsCancelledMessage : CMessage {
  uint32_t actor = 0;  // the actor's unique id
};
static_assert(sizeof(AIActionsCancelledMessage) == 32, "the size the message type table gives the type");
const CMessageType& AIActionsCancelledType();

// A unit event, delivered at once; the receiver may answer in the payload,
// which the sender gets back.
struct UnitEventPayload {
  uint32_t word0 = 0;
  uint32_t word1 = 0;
  uint8_t byte2 = 0;
  uint32_t word3 = 0;
  uint8_t byte4 = 0;
  uint32_t word5 = 0;
};
struct UnitEventMessage : CMessage {
  UnitEventPayload payload;
};
static_assert(sizeof(UnitEventMessage) == 52, "the size the message type table gives the type");
const CMessageType& UnitEventType();

// Posts the actions-cancelled message of the actor.
void PostActionsCancelled(const CAIActor& actor);
// Delivers a unit event at once and copies the payload back from the
// message; answers the delivery status.
int SendUnitEventMessage(UnitEventPayload& payload, uint32_t sender, uint32_t receiver);

// A soldier recovered (kind 0), was wounded (1) or was lost (2): posted from
// the soldier's unique id to the AI manager's listener with its core and
// side.
struct AIUnitStateMessage : CMessage {
  uint32_t kind = 0;
  uint32_t core = 0;  // the core's object id
  uint32_t side = 0;
};
const CMessageType& AIUnitStateType();
enum AIUnitStateKind : uint32_t { kUnitRecovered = 0, kUnitWounded = 1, kUnitLost = 2 };
void PostUnitStateMessage(uint32_t sender, uint32_t kind, uint32_t core, uint32_t side);

// The AI team message: a team's move in formation (or its stack) ended,
// with the team's handle, the target point, the formation kind and the
// heading. Delivered at once from the AI manager's listener to itself, which
// passes it on to the script manager, whose move-done triggers take it.
struct AIMoveFormationDoneMessage : CMessage {
  uint32_t team = 0;
  float point[3] = {0.0f, 0.0f, 0.0f};
  int32_t kind = 0;
  float heading[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(AIMoveFormationDoneMessage) == 60, "the size the message type table gives the type");
const CMessageType& AIMoveFormationDoneType();
struct AIMoveFormationDone;
int SendMoveFormationDone(const AIMoveFormationDone& done);

struct FireOrderRequest;
// Delivers the fire-order message with the request at once, from the HUD
// controller to the AI manager; the request comes back as the handler left
// it. Answers the delivery status.
int SendAIManagerMessage(FireOrderRequest& request);

// Damage changed a soldier's health: {attacker core, new state, a word,
// cause}, addressed to the soldier's unique id, whose health-change listener
// carries it out as a delayed change. The attacker travels as its object id.
struct AIHealthChangeMessage : CMessage {
  uint32_t attacker = 0;  // the attacker core's object id, 0 for none
  int32_t state = 0;
  uint32_t word = 0;
  uint32_t cause = 0;
};
static_assert(sizeof(AIHealthChangeMessage) == 44, "the size the message type table gives the type");
const CMessageType& AIHealthChangeType();
// Delivers the health-change message at once (a posted one would wait in the
// ring, which no snapshot holds, so a save between the hit and its delivery
// would lose the fall); answers the delivery status.
int SendHealthChangeMessage(uint32_t sender, uint32_t receiver, uint32_t attacker, int32_t state, uint32_t word,
                            uint32_t cause);
