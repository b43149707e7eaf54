// The AI manager's side of the game messages: the sixteen order messages it
// takes at the turn an order falls due, the take-cover move of move mode 4,
// and the fire-order delivery of the HUD.
#include <cstring>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/messages/message_dispatcher.h"
#include "hud/hud_services.h"
#include "net/game_order_messages.h"
#include "world/game_object.h"

void CAIManager::RegisterOrderHandlers() {
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  for (int i = 0; i < kAIOrderMessageTypes; ++i) {
    order_handlers_.push_back(std::make_unique<TMessageHandler<CAIManager>>(this, AIOrderMessageType(i),
                                                                            &CAIManager::OnOrderMessage));
    dispatcher.RegisterHandler(*order_handlers_.back());
  }
}

int CAIManager::OnOrderMessage(CMessage& message) {
  const uint32_t id = message.typeId;
  // The manager's own two orders.
  if (id == TeamSplitMessageType().Id()) {
    RecordOrder(message);
    const auto& split = static_cast<const TeamSplitMessage&>(message);
    return OnRegroupOrder(split.team, split.split != 0);
  }
  if (id == PosseMoveMessageType().Id()) {
    RecordOrder(message);
    const auto& order = static_cast<const PosseMoveMessage&>(message);
    return OnUnitPointOrder(order.flag != 0, order.unit, order.has_destination != 0, order.destination);
  }
  // Carrying the other orders out (team moves, fire orders, grenade throws,
  // ...) comes with the AI's order handling; the manager keeps what it
  // received.
  NoteStandIn("CAIManager::OnOrderMessage");
  RecordOrder(message);
  return 4;
}

void CAIManager::RecordOrder(const CMessage& message) {
  const uint32_t id = message.typeId;
  if (received_orders_.size() <= id) received_orders_.resize(id + 1);
  ReceivedOrders& received = received_orders_[id];
  ++received.count;
  const uint32_t size = MessageTypeSize(id);
  received.last.assign(reinterpret_cast<const uint8_t*>(&message),
                       reinterpret_cast<const uint8_t*>(&message) + size);
  const char* name = MessageTypeTableName(id);
  LOG_INFO("ai", "AI manager received %s", name != nullptr ? name : "an order message");
}

int CAIManager::OnRegroupOrder(uint32_t team_name, bool split) {
  CAITeam* team = FindTeamByName(team_name);
  if (team == nullptr || team->IsIncapacitated()) return 3;
  const bool is_split = (team->team_flags & kTeamSplit) != 0;
  if (split && !is_split) {
    // Moving the members into the buddy teams comes with the buddy teams'
    // own operations; the team is marked as split by order meanwhile.
    NoteStandIn("CAITeam::SplitIntoBuddyTeams");
    team->team_flags |= kTeamHold;
  } else if (!split && is_split) {
    NoteStandIn("CAITeam::MergeBuddyTeams");
  }
  return 3;
}

int CAIManager::OnUnitPointOrder(bool stay, CGameObject* unit, bool has_point, const Vector3& point) {
  // The order comes from a peer: a unit without an AI soldier, or one that
  // no recruitment behaviour holds, is left alone.
  CAISoldier* soldier = GetUnitAISoldier(unit);
  if (soldier == nullptr) return 4;
  const Vector3 position = soldier->GetPosition();
  // No recruitment behaviour exists yet to hold a unit.
  LOG_DEBUG("ai", "unit-point order for unit %u (%s): no recruitment behaviour holds it",
            CSerializable::GetId(unit), has_point ? "to a point" : (stay ? "stay" : "follow"));
  (void)point;
  (void)position;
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
