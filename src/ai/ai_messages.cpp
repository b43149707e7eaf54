/*
 * Fills in the AI's messages and hands them to the dispatcher, either posted for later delivery or
 * dispatched at once with a status for the caller. Each type function owns one static type object,
 * and the file-scope references bind to these at start-up; the sending functions take their type
 * ids through the references. The senders share one path: make the message on the stack, stamp
 * type, sender and receiver, copy the values in, then hand it over.
 */
#include "ai/ai_messages.h"

#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "core/messages/message_dispatcher.h"

const CMessageType& AIActionsCancelledType() {
  // Made on the first call and returned by every later one, so callers may keep the reference. The
  // size is that of the whole struct, base included.
  static const CMessageType type("ActionsCancelledMessage", sizeof(AIActionsCancelledMessage));
  return type;
}

const CMessageType& UnitEventType() {
  static const CMessageType type("UnitEventMessage", sizeof(UnitEventMessage));
  return type;
}

const CMessageType& AIUnitStateType() {
  static const CMessageType type("UnitStateMessage", sizeof(AIUnitStateMessage));
  return type;
}

const CMessageType& AIMoveFormationDoneType() {
  static const CMessageType type("AITeamMessage", sizeof(AIMoveFormationDoneMessage));
  return type;
}

const CMessageType& AIHealthChangeType() {
  static const CMessageType type("HealthChangeMessage", sizeof(AIHealthChangeMessage));
  return type;
}

namespace {
// The types exist from start-up, so their ids are handed out in the fixed
// order whatever runs first.
const CMessageType& g_actions_cancelled_type = AIActionsCancelledType();
// These lines initialise from top to bottom, so moving one changes the order in which the types
// are made.
const CMessageType& g_unit_event_type = UnitEventType();
const CMessageType& g_unit_state_type = AIUnitStateType();
const CMessageType& g_move_done_type = AIMoveFormationDoneType();
const CMessageType& g_health_change_type = AIHealthChangeType();
}  // namespace

void PostActionsCancelled(const CAIActor& actor) {
  AIActionsCancelledMessage message;
  message.typeId = g_actions_cancelled_type.Id();
  message.sender = CAIManager::Get().GetListenerId();
  message.receiver = message.sender;
  message.actor = actor.unique_id;
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  // With no initialised dispatcher the notice is dropped, and the caller is not told.
  if (dispatcher.IsInitialised()) dispatcher.Post(message);
}

int SendUnitEventMessage(UnitEventPayload& payload, uint32_t sender, uint32_t receiver) {
  UnitEventMessage message;
  message.typeId = g_unit_event_type.Id();
  message.sender = sender;
  message.receiver = receiver;
  message.payload = payload;
  const int status = CMessageDispatcher::Get().Dispatch(message);
  // The message holds its own copy of the payload, so the receiver's answers reach the caller only
  // through this copy back, whatever the status is.
  payload = message.payload;
  return status;
}

void PostUnitStateMessage(uint32_t sender, uint32_t kind, uint32_t core, uint32_t side) {
  AIUnitStateMessage message;
  message.typeId = g_unit_state_type.Id();
  message.sender = sender;
  message.receiver = CAIManager::Get().GetListenerId();
  message.kind = kind;
  message.core = core;
  message.side = side;
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  if (dispatcher.IsInitialised()) dispatcher.Post(message);
}

int SendMoveFormationDone(const AIMoveFormationDone& done) {
  AIMoveFormationDoneMessage message;
  message.typeId = g_move_done_type.Id();
  message.sender = CAIManager::Get().GetListenerId();
  message.receiver = message.sender;
  message.team = done.team;
  message.point[0] = done.point.x;
  message.point[1] = done.point.y;
  message.point[2] = done.point.z;
  message.kind = done.kind;
  message.heading[0] = done.heading.x;
  message.heading[1] = done.heading.y;
  message.heading[2] = done.heading.z;
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  // Before the dispatcher is initialised nothing is sent and the answer is 0.
  if (!dispatcher.IsInitialised()) return 0;
  return dispatcher.Dispatch(message);
}

int SendHealthChangeMessage(uint32_t sender, uint32_t receiver, uint32_t attacker, int32_t state, uint32_t word,
                            uint32_t cause) {
  AIHealthChangeMessage message;
  message.typeId = g_health_change_type.Id();
  message.sender = sender;
  message.receiver = receiver;
  message.attacker = attacker;
  message.state = state;
  message.word = word;
  message.cause = cause;
  return CMessageDispatcher::Get().Dispatch(message);
}
