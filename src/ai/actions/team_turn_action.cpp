/*
 * Has team members scan towards a point, each after a stagger delay of his own. Setup draws the
 * delays, Update counts them down and asks for the end once none is left, and Finish can turn that
 * request down while a member still walks. Setup and Update both go through ForEachTurnMember,
 * which ties a delay to a position in the member list.
 */
#include "ai/actions/team_turn_action.h"

#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"


namespace {

// Calls `visit(index, soldier)` for the members with an AI soldier, at most
// the first five of the member list.
template <class Visit>
void ForEachTurnMember(CAITeam* team, Visit visit) {
  int index = 0;
  for (CGameObject* unit : team->members) {
    if (index == CAITeamTurnAction::kMaxMembers) break;
    CAISoldier* soldier = GetUnitAISoldier(unit);
    if (soldier != nullptr) visit(index, *soldier);
    // Counted for members without an AI soldier too: if the first has none, the second still uses
    // delays[1] in both Setup and Update.
    ++index;
  }
}

}  // namespace

bool CAITeamTurnAction::Setup() {
  for (float& delay : delays) delay = 0.0f;
  CAITeam* team = GetOwnerAITeam();
  if (team == nullptr) return true;
  ForEachTurnMember(team, [this](int index, CAISoldier& soldier) { delays[index] = soldier.GetStaggerDelay(); });
  return true;
}

bool CAITeamTurnAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAITeam* team = GetOwnerAITeam();
  if (team == nullptr || team->members.IsEmpty()) {
    Finish(kFinishNormal);
    return true;
  }
  bool waiting = false;
  const Vector3 point = request_.point;
  ForEachTurnMember(team, [&](int index, CAISoldier& soldier) {
    // Delays of 0.2 and 0.5 with steps of 0.25 leave -0.05 and 0.25, then -0.3 and 0. The first
    // soldier scans in both updates, the second in the second one, since 0 no longer waits.
    delays[index] -= dt;
    if (delays[index] > 0.0f) {
      waiting = true;
      return;
    }
    soldier.ScanTowards(point);
  });
  // The result is not used: if Finish refuses, the next update scans and asks again.
  if (!waiting) Finish(kFinishNormal);
  return true;
}

bool CAITeamTurnAction::Finish(int interrupted) {
  CAITeam* team = GetOwnerAITeam();
  if (team != nullptr) {
    bool walking = false;
    team->ForEachMemberSoldier([&walking](CAIActor* member) {
      if (static_cast<CAISoldier*>(member)->IsWalkingPath()) walking = true;
    });
    // Refused for any value of interrupted, and before any flag is changed.
    if (walking) return false;
    team->ForEachMemberSoldier(
        [](CAIActor* member) { static_cast<CAISoldier*>(member)->flag_a |= kSoldierSelfPreservationAllowed; });
  }
  return CAIAction::Finish(interrupted);
}

bool CAITeamTurnAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    for (float delay : delays) stream.WriteFloat(delay);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 32u * kMaxMembers) return false;
    for (float& delay : delays) delay = stream.ReadFloat();
  }
  return true;
}
