// The AI manager's side of the game messages: the sixteen order messages it
// takes at the turn an order falls due, the take-cover move of move mode 4,
// and the fire-order delivery of the HUD.
#include <cmath>
#include <cstring>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"
#include "core/messages/message_dispatcher.h"
#include "hud/hud_services.h"
#include "net/game_order_messages.h"
#include "script/npc/recruitment.h"
#include "world/core.h"
#include "world/game_object.h"

// One handler object is made per order type, and all of them lead to OnOrderMessage, which tells
// the orders apart by type id. order_handlers_ owns the handlers while the dispatcher is given
// references to them; holding them by unique_ptr keeps each at its address when the vector grows.
// A second call would add a second set, not replace the first.
void CAIManager::RegisterOrderHandlers() {
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  for (int i = 0; i < kAIOrderMessageTypes; ++i) {
    order_handlers_.push_back(std::make_unique<TMessageHandler<CAIManager>>(this, AIOrderMessageType(i),
                                                                            &CAIManager::OnOrderMessage));
    dispatcher.RegisterHandler(*order_handlers_.back());
  }
}

// The order is recorded before it is told apart, so one that is then refused, or whose type
// matches no branch, still counts as received. Each cast relies on the type id naming the
// message's real layout. A handler's status goes back unchanged, and -1 means that no branch took
// the message.
int CAIManager::OnOrderMessage(CMessage& message) {
  const uint32_t id = message.typeId;
  RecordOrder(message);
  if (id == TeamMoveOrderMessageType().Id()) return OnMoveOrder(static_cast<const TeamMoveOrderMessage&>(message));
  if (id == FireOrderMessageType().Id()) return OnFireOrder(message);
  if (id == TeamTakeCoverMessageType().Id()) {
    const auto& order = static_cast<const TeamTakeCoverMessage&>(message);
    return OnTakeCoverOrder(order.team, order.buddy);
  }
  if (id == TeamCancelOrderMessageType().Id()) {
    const auto& order = static_cast<const TeamCancelOrderMessage&>(message);
    return OnCancelOrder(order.team, order.buddy, order.unit);
  }
  if (id == GrenadeThrowOrderMessageType().Id()) return OnGrenadeOrder(message);
  if (id == TeamFaceMessageType().Id()) {
    const auto& order = static_cast<const TeamFaceMessage&>(message);
    return OnFaceOrder(order.team, order.direction);
  }
  // Kind 10 (the halt order).
  if (id == TeamStopCinematicMessageType().Id())
    return OnHaltOrder(static_cast<const TeamStopCinematicMessage&>(message).team);
  if (id == SmartFireMessageType().Id()) return OnSoldierFire(message);
  if (id == MapActionMessageType().Id()) {
    const auto& order = static_cast<const MapActionMessage&>(message);
    return OnSoldierMap(order.unit, order.start != 0);
  }
  if (id == ReviveMessageType().Id()) return OnReviveTeam(static_cast<const ReviveMessage&>(message).value);
  // Whatever its name suggests, this type carries a placement: the team in value, then a point and
  // a facing.
  if (id == TeamHealthMessageType().Id()) {
    const auto& order = static_cast<const TeamHealthMessage&>(message);
    return OnPlaceTeam(order.value, order.point, order.facing);
  }
  if (id == TeamSplitMessageType().Id()) {
    const auto& split = static_cast<const TeamSplitMessage&>(message);
    return OnRegroupOrder(split.team, split.split != 0);
  }
  if (id == ForceReloadMessageType().Id()) return OnReloadOrder(static_cast<const ForceReloadMessage&>(message).value);
  if (id == PrecisionShotMessageType().Id()) return OnPrecisionShot(message);
  if (id == PosseMoveMessageType().Id()) {
    const auto& order = static_cast<const PosseMoveMessage&>(message);
    return OnUnitPointOrder(order.flag != 0, order.unit, order.has_destination != 0, order.destination);
  }
  if (id == AimDirectionMessageType().Id()) {
    // Kind 38 carries the grenade cursor's aim direction.
    const auto& order = static_cast<const AimDirectionMessage&>(message);
    return OnCornerFire(order.unit, order.direction);
  }
  return -1;
}

// Keeps a count and the last message per type id, in a vector indexed by the id. It grows on
// demand: id 12 arriving first makes 13 entries, and the twelve below it stay at count 0.
void CAIManager::RecordOrder(const CMessage& message) {
  const uint32_t id = message.typeId;
  if (received_orders_.size() <= id) received_orders_.resize(id + 1);
  ReceivedOrders& received = received_orders_[id];
  ++received.count;
  const uint32_t size = MessageTypeSize(id);
  // The reference is to the base type, so sizeof would cut off the order's own fields; the size is
  // looked up by type id instead. The copy is of raw bytes: a pointer in the message is kept as a
  // pointer, without what it points to.
  received.last.assign(reinterpret_cast<const uint8_t*>(&message),
                       reinterpret_cast<const uint8_t*>(&message) + size);
  const char* name = MessageTypeTableName(id);
  LOG_INFO("ai", "AI manager received %s", name != nullptr ? name : "an order message");
}

int CAIManager::OnRegroupOrder(uint32_t team_name, bool split) {
  CAITeam* team = FindTeamByName(team_name);
  if (team == nullptr || team->IsIncapacitated()) return 3;
  // The split state is read and changed on the fire team, whichever team was named. An order
  // asking for the state already held changes nothing.
  CAITeam* fire_team = team->GetFireTeam();
  const bool is_split = (fire_team->team_flags & kTeamSplit) != 0;
  if (split && !is_split) {
    fire_team->SplitIntoBuddyTeams(true);
    fire_team->team_flags |= kTeamHold;
  } else if (!split && is_split) {
    fire_team->MergeBuddyTeams();
  }
  return 3;
}

int CAIManager::OnUnitPointOrder(bool stay, CGameObject* unit, bool has_point, const Vector3& point) {
  // The order comes from a peer: a unit without an AI soldier is left
  // alone; the recruitment behaviour holding the unit (a recruiter) sends
  // its posse to the point, to where the soldier stands (stay), or after
  // him (no point). A unit no behaviour holds changes nothing.
  CAISoldier* soldier = GetUnitAISoldier(unit);
  if (soldier == nullptr) return 4;
  const Vector3 position = soldier->GetPosition();
  // A point that is no place in the world sends nobody anywhere.
  if (has_point && !(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z))) {
    LOG_WARN("ai", "unit-point order for unit %u refused: its point is not finite", CSerializable::GetId(unit));
    return 4;
  }
  // A given point wins over stay. The pointer refers to the caller's point or to the local
  // position, so both must live until SetPosseDestination returns; null stands for following.
  const Vector3* destination = has_point ? &point : (stay ? &position : nullptr);
  const CCore* core = CoreOfUnit(unit);
  LOG_DEBUG("ai", "unit-point order for unit %u (%s)%s", CSerializable::GetId(unit),
            has_point ? "to a point" : (stay ? "stay" : "follow"),
            CRecruitment::IsUnitRecruited(core) ? "" : ": no recruitment behaviour holds it");
  CRecruitment::SetPosseDestination(core, destination);
  return 4;
}

uint32_t CAIManager::OrderMessagesReceived(uint32_t type_id) const {
  return type_id < received_orders_.size() ? received_orders_[type_id].count : 0;
}

// The count test is needed because growing the vector for a higher id also makes empty entries for
// lower ones. The pointer leads into received_orders_: the next order of this type overwrites what
// it shows, and an order with a higher id than any so far can move the storage.
const std::vector<uint8_t>* CAIManager::LastOrderMessage(uint32_t type_id) const {
  if (type_id >= received_orders_.size() || received_orders_[type_id].count == 0) return nullptr;
  return &received_orders_[type_id].last;
}

void CAIManager::QueueTakeCoverAt(CAIActor* soldier, const Vector3& point) {
  // Mode 4 of the move order: the soldier named takes cover at the point.
  OrderSoldierTakeCover(soldier, point);
}

// The request travels as a copy inside the message, so what the handlers write into it reaches the
// caller only by the copy back after Dispatch, which is made whatever the status.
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
