/*
 * Spreads one team order over the team's soldiers: Start walks a copy of the member list, builds a
 * soldier clip request for each idle one and hooks the resulting action under this one. Members
 * who can't take part are passed over one by one, so a busy soldier doesn't stop the others.
 * OnFinish only logs.
 */
#include "ai/actions/team_anim_action.h"

#include "ai/actions/soldier_anim_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/containers/list.h"
#include "core/debug/log.h"
#include "world/game_object.h"


bool CAITeamAnimAction::Start() {
  CAITeam* team = GetOwnerAITeam();
  if (team == nullptr) {
    LOG_DEBUG("ai", "team anim: owner team %u is no team, finished with 1", owner_team);
    Finish(kFinishInterrupted);
    return true;
  }
  // A copy of the member list: adding actions must not disturb the walk.
  CList<CGameObject*> units;
  for (CGameObject* unit : team->members) units.PushBack(unit);
  int queued = 0;
  for (CGameObject* unit : units) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    CAIActor* member = actor != nullptr ? actor->AsSoldier() : nullptr;
    if (member == nullptr) continue;
    auto* soldier = static_cast<CAISoldier*>(member);
    if (soldier->HasActiveAction()) {
      LOG_DEBUG("ai", "team anim: unit %u is busy, left out", CSerializable::GetId(unit));
      continue;
    }
    CAISoldierAnimActionRequest anim(soldier);
    anim.action_clip = request_.animation;
    anim.time_scale = 1.0f;
    // The zero vector is no direction to face; kNoTurn goes with it.
    anim.facing = Vector3{0.0f, 0.0f, 0.0f};
    anim.options = CAISoldierAnimActionRequest::kNoTurn;
    const CAIActionHandle handle = CAISoldierAnimAction::Queue(anim);
    // Without a handle there is nothing to add, so only this soldier misses the clip and the loop
    // goes on.
    if (handle.IsNone()) {
      LOG_DEBUG("ai", "team anim: no room for unit %u's clip, left out", CSerializable::GetId(unit));
      continue;
    }
    soldier->AddAction(handle, kChannelKindCode, this, false);
    ++queued;
    LOG_DEBUG("ai", "team anim: unit %u plays clip %08X", CSerializable::GetId(unit), request_.animation);
  }
  LOG_DEBUG("ai", "team anim: team %u plays clip %08X with %d members", owner_team, request_.animation, queued);
  return true;
}

void CAITeamAnimAction::OnFinish(int interrupted) {
  LOG_DEBUG("ai", "team anim: team %u's clip %08X is over (result %d)", owner_team, request_.animation, interrupted);
}
