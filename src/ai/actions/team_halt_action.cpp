/*
 * Brings a team to a standstill in stages spread over many updates. Setup accepts or refuses the
 * order. Update then waits while the leader is following someone, clears the team's actions once,
 * lets the members come to rest against a common clock and finally decides on one follow-up
 * action. The bits in state record which one-time stages are done, so Update can walk the same
 * path on each tick without repeating them, and elapsed starts to count only after the clearing
 * has succeeded.
 */
#include "ai/actions/team_halt_action.h"

#include "ai/actions/team_fire_action.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/actions/team_take_cover_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_stream.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"

namespace {

// Whether a member is still on its way: by its movement state, or by its
// character's state.
bool IsMovingState(const CAISoldier* soldier) {
  return soldier->IsOnItsWay() || soldier->IsCharacterInStateSetC();
}

// A handle may no longer resolve to an action, so each one is looked up and a null or finished
// action is passed over.
bool HasRunningEndFire(const CAIActor* member) {
  const CAIActionManager& table = CAIActionManager::Get();
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : member->List(list)) {
      CAIAction* action = table.Find(handle);
      if (action != nullptr && !action->IsFinished() && action->AsSoldierEndFire() != nullptr) return true;
    }
  }
  return false;
}

// The members of the buddy teams are asked as well as the team's own, and a buddy entry may be
// null.
bool SomeoneInBurst(CAITeam* team) {
  bool burst = false;
  auto visit = [&burst](CAIActor* member) {
    if (static_cast<CAISoldier*>(member)->IsWeaponTimerRunning()) burst = true;
  };
  team->ForEachMemberSoldier(visit);
  for (CAIBuddyTeam* buddy : team->buddy_teams) {
    if (buddy != nullptr) buddy->ForEachMemberSoldier(visit);
  }
  return burst;
}

// Finished fire actions are skipped, so this must be asked before the team's actions are cleared.
CAITeamFireAction* FindTeamFire(const CAIActor* team) {
  const CAIActionManager& table = CAIActionManager::Get();
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : team->List(list)) {
      CAIAction* action = table.Find(handle);
      if (action != nullptr && !action->IsFinished() && action->AsTeamFire() != nullptr)
        return static_cast<CAITeamFireAction*>(action);
    }
  }
  return nullptr;
}

}  // namespace

void PostTeamVO(const CAITeam* team, uint32_t event) {
  VOEventPayload payload;
  payload.event = event;
  payload.actor = CActorHandle::FromActor(team);
  // Without a leader the event is still posted, with the position left as the payload was
  // constructed.
  if (const CAISoldier* leader = team->GetLeaderSoldier()) {
    const Vector3 at = leader->GetBodyPosition();
    payload.position[0] = at.x;
    payload.position[1] = at.y;
    payload.position[2] = at.z;
  }
  PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
}

// An order without a team is accepted too; Update then returns early on each tick and changes
// nothing but the kUpdated bit.
bool CAITeamHaltAction::Setup() {
  state = 0;
  elapsed = 0.0f;
  CAIActor* owner = GetOwnerTeam();
  CAITeam* team = owner != nullptr ? owner->AsTeam() : nullptr;
  if (team == nullptr) return true;
  if (team->HasNoCancelAction(true)) {
    // The refused action waits, unheld, for the table's next step.
    flags |= kActionFinished;
    return false;
  }
  if (SomeoneInBurst(team)) PostTeamVO(team, kVOHaltBurst);
  return true;
}

bool CAITeamHaltAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  state |= kUpdated;
  CAIActor* owner = GetOwnerTeam();
  CAITeam* team = owner != nullptr ? owner->AsTeam() : nullptr;
  if (team == nullptr) return true;
  CAISoldier* leader = team->GetLeaderSoldier();
  // The leader still follows someone who is up: wait for him.
  if (leader != nullptr) {
    const CAIActor* followed = leader->FollowedActor();
    if (followed != nullptr && !followed->IsDead() && !followed->IsDown()) return true;
  }
  if (team->team_flags & kTeamSplit) team->MergeBuddyTeams();
  if ((state & kCleared) == 0) {
    // The fire order is read before ClearActions, because afterwards there may be no running fire
    // action left to tell whether cover was asked for.
    CAITeamFireAction* fire = FindTeamFire(team);
    const bool cover_after = fire != nullptr && (fire->GetRequest().options & 0x1) != 0;
    // If the clearing fails, the halt ends here without the voice call and without setting
    // kCleared.
    if (!team->ClearActions(true, this, false, 1, kFinishHandOver)) {
      Finish(kFinishNormal);
      return true;
    }
    team->SetHaltCounter(0);
    state |= kCleared;
    PostTeamVO(team, kVOHalt);
    LOG_DEBUG("ai", "team halt: team %08X halts", team->name_hash);
    if (leader != nullptr && leader->IsAboardVehicle()) {
      Finish(kFinishNormal);
      return true;
    }
    if (cover_after) {
      CAITeamTakeCoverActionRequest cover(team, nullptr, false, false);
      const CAIActionHandle handle = CAITeamTakeCoverAction::Queue(cover);
      team->AddAction(handle, kChannelKindCode, this, false);
      state |= kFollowUpDecided;
    }
  }
  elapsed += dt;
  if (elapsed < kRestTime) {
    team->ForEachMemberSoldier([&](CAIActor* member) {
      auto* soldier = static_cast<CAISoldier*>(member);
      if (HasRunningEndFire(soldier)) return;
      // With updates of 0.25 s and a delay of 0.5 s, the member is passed over at 0.25 and 0.5 and
      // refreshed at 0.75; at 1.0 the rest phase is over.
      if (elapsed <= soldier->GetStaggerDelay()) return;
      if (!IsMovingState(soldier)) return;
      soldier->RefreshMoveState(soldier->IsCharacterInStateSetA() ? 1 : 3);
    });
    return true;
  }
  // A leader still walking leaves kFollowUpDecided unset, so the formation is tried again on the
  // next update.
  if ((state & kFollowUpDecided) != 0 || leader == nullptr || leader->IsWalkingPath()) return true;
  CAIFormation formation;
  AILayFormation(team, leader->GetBodyPosition(), leader->GetFacing(), kFormationLine, formation);
  // Set before the fit test, so the formation is laid and judged once, whichever way the test
  // goes.
  state |= kFollowUpDecided;
  if (AIFormationFits(formation, kFitRadius)) {
    CAITarget goal;
    goal.point = leader->GetBodyPosition();
    const int32_t row[CAITeamMoveFormationActionRequest::kOptions] = {};
    CAITeamMoveFormationActionRequest move(team, goal, kFormationLine, row, &formation);
    const CAIActionHandle handle = CAITeamMoveFormationAction::Queue(move);
    team->AddAction(handle, kChannelKindCode, this, false);
  } else if (children.IsEmpty()) {
    Finish(kFinishNormal);
  }
  return true;
}

bool CAITeamHaltAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteFloat(elapsed);
    stream.WriteBits(state, 32);
  } else if (pass == 5) {
    // One 32-bit float and one 32-bit word; a stream too short for both leaves the two fields
    // untouched.
    if (StreamBitsLeft(stream) < 64) return false;
    elapsed = stream.ReadFloat();
    state = stream.ReadBits(32);
  }
  return true;
}
