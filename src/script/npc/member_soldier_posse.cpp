// The member soldier's posse: following a leader out of his own order and
// group, a posse sent to a point, and the way back to his order and group.
// A posse member is a member whose current order is named "Posse"; his goal
// tree carries it out like any order, its idle goal following the leader.
#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/math/vector_ops.h"
#include "core/text/crc_string.h"
#include "script/logical_expressions.h"
#include "script/npc/group_manager.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"

namespace {

// The live group a unit in the world has; null otherwise.
CGroupAI* LiveGroupOf(const CCore* unit) {
  return unit != nullptr && unit->spawn_state == kCoreInWorld ? unit->group_ai : nullptr;
}

uint32_t GroupKeyOf(const CGroupAI* group) { return group != nullptr ? group->key : 0; }

}  // namespace

COrderParams CMemberSoldier::MakePosseOrder(uint32_t idle, uint32_t followed_entity) {
  COrderParams order;
  InitOrderParams(order);
  order.areaHalfExtents = Vector3{0.0f, 0.0f, 0.0f};
  order.goalsEnabled = 1;
  order.selfPreservation = kOrderModeNormal;
  order.advance = kOrderModeNormal;
  order.engage = kOrderModeNormal;
  order.search = kOrderModeAimAtLast;
  order.idle = idle;
  order.orderName = kPosseOrderName;
  order.followedEntity = followed_entity;
  return order;
}

Vector3 CMemberSoldier::PosseCoverThreat(const Vector3& from, const Vector3& point) {
  Vector3 d{point.x - from.x, 0.0f, point.z - from.z};
  Vec3NormalizeInPlace(&d);
  return Vector3{point.x + 5.0f * d.x, point.y + 1.0f, point.z + 5.0f * d.z};
}

uint32_t CMemberSoldier::PosseGroupKey(uint32_t leader_entity_id) { return CrcString(leader_entity_id, "_Posse"); }

bool CMemberSoldier::IsPosse() const {
  COrderParams order;
  GetOrder(order);
  return order.orderName == kPosseOrderName;
}

void CMemberSoldier::FollowUnit(CCore* leader, uint32_t /*unused_a*/, uint32_t /*unused_b*/) {
  CCore* unit = GetUnit();
  if (unit == nullptr) return;
  CGroupManager& groups = CGroupManager::Get();
  if (leader != nullptr) {
    // Only the order he had before any posse is the way back: a second
    // leader keeps the first order and group put aside.
    if (!IsPosse()) {
      GetOrder(saved_order_);
      saved_group_key_ = GroupKeyOf(GetGroupAI());
      has_saved_order_ = 1;
    }
    unit->LeaveGroup();
    if (LiveGroupOf(leader) == nullptr) {
      // A group of the key exists only when a script group carries it.
      if (CGroupAI* posse = groups.BuildGroupAI(PosseGroupKey(leader->entity_id))) leader->JoinGroup(posse);
    }
    CGroupAI* joined = LiveGroupOf(leader);
    if (joined != nullptr) unit->JoinGroup(joined);
    LOG_INFO(logcat::kScript, "member soldier %08X follows %08X as a posse (group %08X, order %08X put aside)",
             NameHash(), leader->entity_id, GroupKeyOf(joined), saved_order_.orderName);
    unit->TakeOrder(MakePosseOrder(kIdleFollowMode, leader->entity_id));
    return;
  }
  if (has_saved_order_ == 0) {
    LOG_DEBUG(logcat::kScript, "member soldier %08X: no order put aside to go back to", NameHash());
    return;
  }
  has_saved_order_ = 0;
  const COrderParams back = saved_order_;
  unit->TakeOrder(back);
  unit->LeaveGroup();
  CGroupAI* group = groups.FindGroupAI(saved_group_key_);
  if (group != nullptr) unit->JoinGroup(group);
  LOG_INFO(logcat::kScript, "member soldier %08X leaves the posse for order %08X (group %08X %s)", NameHash(),
           back.orderName, saved_group_key_, group != nullptr ? "joined" : "gone");
  unit->TakeOrder(back);
  saved_group_key_ = 0;
}

void CMemberSoldier::SetPosseOrder(const Vector3* point, CCore* leader) {
  CCore* unit = GetUnit();
  if (unit == nullptr) return;
  if (point == nullptr) {
    if (leader == nullptr) return;
    unit->TakeOrder(MakePosseOrder(kIdleFollowMode, leader->entity_id));
    LOG_INFO(logcat::kScript, "member soldier %08X: posse order after %08X", NameHash(), leader->entity_id);
    return;
  }
  const Vector3 p = *point;
  unit->TakeOrder(MakePosseOrder(kIdleNoneMode, 0));
  CScriptManager::Get().CancelEntriesFor(this);
  CAIActor* actor = GetActor();
  if (actor != nullptr) {
    actor->CancelActions(true, nullptr, false, 0, 1);
    // Cover there faces away from the way he came.
    TakeCoverAround(p, PosseCoverThreat(actor->GetNavPosition(), p), 13.0f);
  }
  LOG_INFO(logcat::kScript, "member soldier %08X: posse order to (%.2f, %.2f, %.2f)", NameHash(),
           static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
  if (BusyTrigger().Get() == nullptr) BusyTrigger() = CBusyTrigger::Create(unit, true);
  ScheduleCallback(kUpdateGoalCallback, MakeNotExpression(BusyTrigger()), 0.5f);
}
