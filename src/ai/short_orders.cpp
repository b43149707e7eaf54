// The short orders of the AI manager: take cover where you stand, face a
// point, cancel, halt, reload, throw a grenade, take the map out, revive a
// team and place a team. Each finds its actor, refuses while a cinematic
// holds it, finishes what the actor does and queues the order's action.
// Every handler checks its record first (a known team, a buddy index of -1,
// 0 or 1, finite floats): a bad record answers 3 and changes nothing.
#include <cmath>

#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/formation.h"
#include "ai/formation_placement.h"
#include "ai/order_voice_events.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

// Finish flags of the orders: refuse while a no-cancel action runs, and the
// finish code 1 (interrupted); `defer` turns background actions into
// yielding ones instead of ending them.
bool FinishForOrder(CAIActor* actor, bool defer) { return actor->FinishActions(true, nullptr, defer, 0, 1); }

// The named team for an order with a buddy index of -1, 0 or 1; null (and a
// log line) otherwise.
CAITeam* OrderTeam(uint32_t team_name, int32_t buddy, const char* order) {
  if (buddy < -1 || buddy > 1) {
    LOG_DEBUG("ai", "%s for team %08X refused: buddy index %d", order, team_name, buddy);
    return nullptr;
  }
  CAITeam* team = CAIManager::Get().FindTeamByName(team_name);
  if (team == nullptr) LOG_DEBUG("ai", "%s for team %08X dropped: no such team", order, team_name);
  return team;
}

// Adds the queued action to the actor and logs what the order did.
void HandOrderAction(CAIActor* actor, CAIActionHandle handle, int channel, bool last, const char* order) {
  const int list = actor->AddAction(handle, channel, nullptr, last);
  const CAIAction* action = CAIActionManager::Get().Find(handle);
  LOG_DEBUG("ai", "%s: queued %s in slot %d (list %d)", order,
            action != nullptr && action->GetClassName() != nullptr ? action->GetClassName() : "no action", handle.slot,
            list);
}

// The first unfinished action of the actor's lists that answers the cast.
CAIAction* FindRunningAction(const CAIActor* actor, CAIAction* (CAIAction::*cast)()) {
  const CAIActionManager& table = CAIActionManager::Get();
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : actor->List(list)) {
      CAIAction* action = table.Find(handle);
      if (action != nullptr && !action->IsFinished() && (action->*cast)() != nullptr) return action;
    }
  }
  return nullptr;
}

// A member script holds the soldier (not a player's soldier, whose member
// script leaves him to the player's orders).
bool HasActiveGroupMemberScript(const CAISoldier* soldier) {
  return soldier->core != nullptr && soldier->core->GetGroupMemberScriptChecked() != nullptr;
}

// Calls `visit(soldier)` for every unassigned unit whose AI soldier belongs
// to the team.
template <class Visit>
void ForEachUnassignedOfTeam(CAITeam* team, Visit visit) {
  for (CGameObject* unit : CAIManager::Get().UnassignedUnits()) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    if (soldier == nullptr || !soldier->BelongsTo(team)) continue;
    // A soldier that left the team when it went down takes its handle back,
    // so that it rejoins once near.
    if (soldier->team_handle == 0) soldier->SetTeamHandle(soldier->former_team_handle);
    visit(soldier);
  }
}

constexpr uint32_t kAidedClip = CrcStringConst("sld1_aided_toStd");
constexpr int32_t kPoseIdleStd = 0;
// How far along a face order's direction the team's look point lies.
constexpr float kFaceReach = 100.0f;

}  // namespace

int CAIManager::OnTakeCoverOrder(uint32_t team_name, int32_t buddy) {
  CAITeam* named = OrderTeam(team_name, buddy, "take-cover order");
  if (named == nullptr) return 3;
  CAITeam* fire_team = named->GetFireTeam();
  CCinematicManager& cinematics = CCinematicManager::Get();
  if (cinematics.EventRunning() || (fire_team->team_flags & kTeamFlag9) == 0) return 4;
  // A whole-team order brings a split team together first.
  if (buddy < 0 && (fire_team->team_flags & kTeamSplit) != 0) fire_team->MergeBuddyTeams();
  CAITeam* actor = CommandedActor(fire_team, buddy);
  if (actor == nullptr) return 3;
  if (cinematics.IsActorLocked(actor)) return 4;
  if (!FinishForOrder(actor, true)) return 3;
  CAITeamTakeCoverActionRequest request(actor, nullptr, false, false);
  HandOrderAction(actor, CAITeamTakeCoverAction::Queue(request), kChannelKindCode, false, "take-cover order");
  const uint32_t handle = CActorHandle::FromActor(actor);
  const Vector3 origin{0.0f, 0.0f, 0.0f};
  PostOrderVoice(kVOTakeCover, origin, handle, nullptr, nullptr);
  PostOrderVoice(kVOOrderTaken, origin, handle, nullptr, nullptr);
  cinematics.StopEventsForActor(fire_team);
  return 3;
}

int CAIManager::OnFaceOrder(uint32_t team_name, const Vector3& direction) {
  if (!vec3::IsFinite(direction)) return 3;
  CAITeam* team = OrderTeam(team_name, -1, "face order");
  if (team == nullptr || team->IsIncapacitated()) return 3;
  // A held team keeps its actions.
  CCinematicManager& cinematics = CCinematicManager::Get();
  if (cinematics.IsActorLocked(team)) return 4;
  if (!FinishForOrder(team, false)) return 3;
  // The record carries a direction: the team looks at a point far along it
  // from where it stands.
  const Vector3 from = team->GetCentroid();
  const Vector3 point{from.x + kFaceReach * direction.x, from.y + kFaceReach * direction.y,
                      from.z + kFaceReach * direction.z};
  CAITeamTurnActionRequest request(team, point);
  HandOrderAction(team, CAITeamTurnAction::Queue(request), kChannelKindCode, false, "face order");
  PostOrderVoice(kVOOrderTaken, Vector3{0.0f, 0.0f, 0.0f}, CActorHandle::FromActor(team), nullptr, nullptr);
  cinematics.StopEventsForActor(team->GetFireTeam());
  return 3;
}

int CAIManager::OnCancelOrder(uint32_t team_name, int32_t buddy, CGameObject* unit) {
  (void)unit;
  CAITeam* team = OrderTeam(team_name, buddy, "cancel order");
  if (team == nullptr) return 3;
  CAITeam* actor = CommandedActor(team, buddy);
  if (actor == nullptr) return 3;
  CAISoldier* leader = GetUnitAISoldier(actor->leader);
  if (leader == nullptr) return 3;
  CCinematicManager& cinematics = CCinematicManager::Get();
  if (cinematics.IsActorLocked(actor) || HasActiveGroupMemberScript(leader)) return 4;
  QueueTeamHalt(actor);
  cinematics.StopEventsForActor(actor->GetFireTeam());
  return 3;
}

void CAIManager::QueueTeamHalt(CAITeam* actor) {
  if (actor == nullptr) return;
  CAITeamHaltActionRequest request(actor);
  HandOrderAction(actor, CAITeamHaltAction::Queue(request), kChannelSoldier, false, "cancel order");
}

int CAIManager::OnHaltOrder(uint32_t team_name) {
  CAITeam* team = OrderTeam(team_name, -1, "halt order");
  if (team == nullptr) return 3;
  if (FinishForOrder(team, true)) LOG_DEBUG("ai", "halt order: team %08X stops", team->name_hash);
  CCinematicManager::Get().StopEventsForActor(team->GetFireTeam());
  return 3;
}

int CAIManager::OnReloadOrder(uint32_t team_name) {
  CAITeam* team = OrderTeam(team_name, -1, "reload order");
  if (team == nullptr) return 3;
  if (!FinishForOrder(team, false)) return 3;
  CCinematicManager& cinematics = CCinematicManager::Get();
  if (cinematics.EventRunning() || (team->GetFireTeam()->team_flags & kTeamFlag9) == 0) return 4;
  CAITeamReloadActionRequest request(team);
  request.local = false;
  HandOrderAction(team, CAITeamReloadAction::Queue(request), kChannelKindCode, false, "reload order");
  cinematics.StopEventsForActor(team->GetFireTeam());
  return 4;
}

int CAIManager::OnGrenadeOrder(CMessage& message) {
  const auto& order = static_cast<const GrenadeThrowOrderMessage&>(message);
  if (!vec3::IsFinite(order.release) || !vec3::IsFinite(order.velocity) || !vec3::IsFinite(order.target)) return 3;
  CAITeam* team = OrderTeam(order.team, -1, "grenade order");
  if (team == nullptr || team->IsIncapacitated()) return 3;
  CAISoldier* thrower = team->FindMemberBySlot(static_cast<int32_t>(order.thrower_slot), true);
  if (thrower == nullptr || thrower->IsIncapacitated()) {
    LOG_DEBUG("ai", "grenade order of team %08X: nobody able holds slot %u", team->name_hash, order.thrower_slot);
    return 3;
  }
  CCinematicManager& cinematics = CCinematicManager::Get();
  if (cinematics.IsActorLocked(team)) return 4;
  // The throw goes from the thrower towards the target point: the request
  // carries it as a vector, height difference kept.
  const Vector3 from = thrower->GetPosition();
  // The cursor's release point and velocity go to the character's throw.
  const Vector3 throw_vector{order.target.x - from.x, order.target.y - from.y, order.target.z - from.z};
  CAISoldierGrenadeActionRequest request(thrower, order.standard_release != 0 ? 1u : 0u, throw_vector,
                                         &order.release, &order.velocity, static_cast<int32_t>(order.release_side),
                                         order.grenade_type);
  const CAIAction* fire = FindRunningAction(thrower, &CAIAction::AsSoldierFire);
  const int channel = fire != nullptr ? thrower->GetActionChannel(fire) : kChannelKindCode;
  HandOrderAction(thrower, CAISoldierGrenadeAction::Queue(request), channel, true, "grenade order");
  if ((thrower->flag_a & kSoldierLeadsTeam) == 0) {
    const Vector3 origin{0.0f, 0.0f, 0.0f};
    const uint32_t handle = CActorHandle::FromActor(thrower->GetTeam());
    PostOrderVoice(order.grenade_type == 1 ? kVOSmokeOut : kVOGrenadeOut, origin, handle, thrower->GetUnit(), nullptr);
    PostOrderVoice(kVOOrderTaken, origin, handle, nullptr, nullptr);
  }
  cinematics.StopEventsForActor(team->GetFireTeam());
  return 3;
}

int CAIManager::OnSoldierMap(CGameObject* unit, bool open) {
  CAISoldier* soldier = GetUnitAISoldier(unit);
  if (soldier == nullptr || soldier->IsIncapacitated() || HasActiveGroupMemberScript(soldier)) return 4;
  CAITeam* team = soldier->GetTeam();
  CCinematicManager& cinematics = CCinematicManager::Get();
  if (team != nullptr && cinematics.IsActorLocked(team)) return 4;
  if (!open && FindRunningAction(soldier, &CAIAction::AsSoldierMap) == nullptr) return 4;
  if (!FinishForOrder(soldier, false)) return 4;
  if (open) {
    CAISoldierMapActionRequest request(soldier);
    HandOrderAction(soldier, CAISoldierMapAction::Queue(request), kChannelKindCode, false, "map order");
  }
  // A soldier of no team (a mission script may send it for any unit) has
  // no team cinematic to stop.
  if (team != nullptr) cinematics.StopEventsForActor(team->GetFireTeam());
  return 4;
}

int CAIManager::OnReviveTeam(uint32_t team_name) {
  CAITeam* team = OrderTeam(team_name, -1, "revive order");
  if (team == nullptr) return 4;
  auto revive = [](CAISoldier* soldier) {
    soldier->SetHealthState(0, nullptr, false, 7);
    if (auto* character = soldier->SoldierCharacter())
      character->PlayActionClip(kAidedClip, 0, -1, -1, true, true, nullptr);
    soldier->RefreshMoveState(kPoseIdleStd, true);
    LOG_DEBUG("ai", "revive order: soldier %08X stands again", soldier->name_hash);
  };
  for (CGameObject* unit : team->members) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    if (soldier != nullptr && soldier->IsIncapacitated()) revive(soldier);
  }
  ForEachUnassignedOfTeam(team, [&revive](CAISoldier* soldier) {
    if (!soldier->IsIncapacitated()) return;
    soldier->flag_a |= kSoldierRejoin;
    revive(soldier);
  });
  return 4;
}

int CAIManager::OnPlaceTeam(uint32_t team_name, const Vector3& point, const Vector3& facing) {
  if (!vec3::IsFinite(point) || !vec3::IsFinite(facing)) return 3;
  CAITeam* team = OrderTeam(team_name, -1, "place order");
  if (team == nullptr) return 4;
  CAIFormation formation;
  formation.Setup(false, false, CActorHandle::FromActor(team), 4, facing, facing);
  AIFormationPlaceKind4(formation, point, facing);
  const float heading = std::atan2(facing.x, facing.z);
  // The formation has five slots: a sixth soldier and any after it stay
  // where they stand.
  int slot = 0;
  auto place = [&](CAISoldier* soldier, bool settle) {
    if (slot >= CAIFormation::kSlots) {
      LOG_DEBUG("ai", "place order: no slot left for soldier %08X", soldier->name_hash);
      return;
    }
    auto* character = soldier->Character();
    if (settle) {
      soldier->SetHealthState(0, nullptr, false, 7);
      if (character != nullptr) character->SetIdlePose();
    }
    const Vector3 at = formation.SlotPoint(slot++);
    if (character != nullptr) {
      character->SetHeading(heading);
      character->PlaceAtPoint(at);
    }
    soldier->body_yaw = heading;
  };
  for (CGameObject* unit : team->members) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    if (soldier != nullptr) place(soldier, soldier->IsIncapacitated());
  }
  ForEachUnassignedOfTeam(team, [&place](CAISoldier* soldier) {
    soldier->flag_a |= kSoldierRejoin;
    place(soldier, true);
  });
  return 4;
}
