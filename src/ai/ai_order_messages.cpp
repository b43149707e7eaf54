// The AI manager's side of the game messages: the sixteen order messages it
// takes at the turn an order falls due, the take-cover move of move mode 4,
// and the fire-order delivery of the HUD.
#include <cstring>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/messages/message_dispatcher.h"
#include "hud/hud_services.h"
#include "net/game_order_messages.h"

void CAIManager::RegisterOrderHandlers() {
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  for (int i = 0; i < kAIOrderMessageTypes; ++i) {
    order_handlers_.push_back(std::make_unique<TMessageHandler<CAIManager>>(this, AIOrderMessageType(i),
                                                                            &CAIManager::OnOrderMessage));
    dispatcher.RegisterHandler(*order_handlers_.back());
  }
}

int CAIManager::OnOrderMessage(CMessage& message) {
  // Carrying the orders out (team moves, fire orders, grenade throws, ...)
  // comes with the AI's order handling; the manager keeps what it received.
  NoteStandIn("CAIManager::OnOrderMessage");
  const uint32_t id = message.typeId;
  if (received_orders_.size() <= id) received_orders_.resize(id + 1);
  ReceivedOrders& received = received_orders_[id];
  ++received.count;
  const uint32_t size = MessageTypeSize(id);
  received.last.assign(reinterpret_cast<const uint8_t*>(&message),
                       reinterpret_cast<const uint8_t*>(&message) + size);
  const char* name = MessageTypeTableName(id);
  LOG_INFO("ai", "AI manager received %s", name != nullptr ? name : "an order message");
  return 4;
}

uint32_t CAIManager::OrderMessagesReceived(uint32_t type_id) const {
  return type_id < received_orders_.size() ? received_orders_[type_id].count : 0;
}

const std::vector<uint8_t>* CAIManager::LastOrderMessage(uint32_t type_id) const {
  if (type_id >= received_orders_.size() || received_orders_[type_id].count == 0) return nullptr;
  return &received_orders_[type_id].last;
}

void CAIManager::QueueTakeCoverAt(CAIActor* soldier, const Vector3& point) {
  if (soldier == nullptr) return;
  // The take-cover action itself comes with the AI's order handling.
  NoteStandIn("CAIManager::QueueTakeCoverAt");
  ++take_cover_moves;
  LOG_INFO("ai", "AI manager: actor %u takes cover at (%.2f, %.2f, %.2f)", soldier->unique_id, point.x,
           point.y, point.z);
}

int SendAIManagerMessage(FireOrderRequest& request) {
  FireOrderMessage message;
  message.typeId = FireOrderMessageType().Id();
  message.sender = CHUDController::Get().GetUnitHandle();
  message.receiver = CAIManager::Get().GetListenerId();
  message.request = request;
  const int status = CMessageDispatcher::Get().Dispatch(message);
  request = message.request;
  return status;
}
