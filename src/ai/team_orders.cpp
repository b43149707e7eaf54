// The team operations that the team actions ask of a fire team: splitting
// into buddy teams and merging back, and the team-fire mark of its soldiers.
#include "ai/actions/ai_action_request.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include <vector>

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "world/ammo_pool.h"
#include "world/game_object.h"

namespace {

// The first member of the team in the slot (no buddy-team search).
CAISoldier* MemberInSlot(CAITeam* team, int32_t slot) { return team->FindMemberBySlot(slot, false); }

}  // namespace

bool CAITeam::SplitIntoBuddyTeams(bool by_raw_slot) {
  (void)by_raw_slot;
  CAIBuddyTeam* first = buddy_teams[0];
  CAIBuddyTeam* second = buddy_teams[1];
  if (CountMembers(false) < 3 || first == nullptr || second == nullptr || (team_flags & kTeamSplit) != 0)
    return false;
  first->LinkToFireTeam(this, second);
  second->LinkToFireTeam(this, first);
  for (CAIBuddyTeam* buddy : buddy_teams)
    buddy->team_flags = (buddy->team_flags & ~uint32_t{kTeamNoStagger}) | (team_flags & kTeamNoStagger);
  constexpr int32_t kSlots[5] = {4, 3, 2, 1, 5};
  for (int32_t slot : kSlots) {
    CAISoldier* soldier = MemberInSlot(this, slot);
    if (soldier == nullptr) continue;
    CAIBuddyTeam* half = slot >= 3 && slot <= 4 ? first : second;
    half->AddMember(soldier, half->leader == nullptr);
  }
  // A member in no slot from 1 to 5 joins the second half as well, so that
  // no soldier is left out of every list.
  for (CListNode<CGameObject*>* node = members.Head(); node != nullptr; node = node->next) {
    CAISoldier* soldier = GetUnitAISoldier(node->value);
    if (soldier != nullptr && soldier->GetTeam() == this) second->AddMember(soldier, second->leader == nullptr);
  }
  members.Clear();
  team_flags |= kTeamSplit;
  LOG_DEBUG("ai", "AI team %08X split: %d and %d members", name_hash, first->CountMembers(false),
            second->CountMembers(false));
  return true;
}

void CAITeam::MergeBuddyTeams() {
  CAITeam* fire_team = GetFireTeam();
  if (fire_team != this) {
    fire_team->MergeBuddyTeams();
    return;
  }
  if ((team_flags & kTeamSplit) == 0) return;
  CAISoldier* fire_leader = GetLeaderSoldier();
  for (CAIBuddyTeam* buddy : buddy_teams) {
    if (buddy == nullptr) continue;
    std::vector<CGameObject*> units;
    for (CGameObject* unit : buddy->members) units.push_back(unit);
    for (CGameObject* unit : units) {
      CAISoldier* soldier = GetUnitAISoldier(unit);
      if (soldier == nullptr) {
        buddy->members.Remove(unit);
      } else if (soldier->IsIncapacitated()) {
        // A downed member leaves the buddy team for the unassigned units
        // rather than dropping out of every list.
        buddy->RemoveMember(soldier, false, false);
      } else {
        buddy->members.Remove(unit);
        AddMember(soldier, soldier == fire_leader);
      }
    }
    buddy->leader = nullptr;
  }
  RenumberOrder();
  team_flags &= ~uint32_t{kTeamSplit};
  LOG_DEBUG("ai", "AI team %08X merged: %d members", name_hash, CountMembers(false));
  UpdateAmmoSharing();
}

int CAITeam::GetBuddyTeamSize(int index) {
  if (index < 0 || index > 1) return 0;
  if ((GetFireTeam()->team_flags & kTeamSplit) != 0) {
    CAIBuddyTeam* buddy = GetFireTeam()->buddy_teams[index];
    return buddy != nullptr ? buddy->CountMembers(false) : 0;
  }
  const int n = CountMembers(false);
  if (n < 3) return 0;
  const int first = n == 3 ? 1 : 2;
  return index == 0 ? first : n - first;
}

void CAITeam::UpdateAmmoSharing() {
  if (GetFireTeam() != this || ammo_pool == nullptr) return;
  CAIBuddyTeam* first = buddy_teams[0];
  CAIBuddyTeam* second = buddy_teams[1];
  if (first == nullptr || second == nullptr) return;
  const bool apart = (team_flags & kTeamSplit) != 0 && (team_flags & kTeamHold) != 0;
  if (apart && (team_flags & kTeamBuddyAmmo) == 0) {
    CAmmoPool::Split(*ammo_pool, first, second);
    team_flags |= kTeamBuddyAmmo;
  } else if (!apart && (team_flags & kTeamBuddyAmmo) != 0) {
    const CAISoldier* leader_soldier = GetLeaderSoldier();
    if (leader_soldier == nullptr) return;
    const Vector3 at = leader_soldier->GetPosition();
    bool near = true;
    ForEachMemberSoldier([&](CAIActor* member) {
      const Vector3 p = member->GetPosition();
      const float dx = p.x - at.x;
      const float dz = p.z - at.z;
      if (dx * dx + dz * dz > 100.0f) near = false;
    });
    if (!near) return;
    if (first->ammo_pool != nullptr && second->ammo_pool != nullptr)
      ammo_pool->Merge(*first->ammo_pool, *second->ammo_pool);
    first->SetAmmoPool(ammo_pool, false);
    second->SetAmmoPool(ammo_pool, false);
    team_flags &= ~uint32_t{kTeamBuddyAmmo};
  }
}

namespace {

// Sets or clears the bit of flag word B of every soldier of the team and of
// its buddy teams.
void MarkBuddySoldiers(CAITeam& team, uint32_t bit, bool on) {
  auto mark = [bit, on](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    if (on) {
      soldier->flag_b |= bit;
    } else {
      soldier->flag_b &= ~bit;
    }
  };
  team.ForEachMemberSoldier(mark);
  for (CAIBuddyTeam* buddy : team.buddy_teams) {
    if (buddy != nullptr) buddy->ForEachMemberSoldier(mark);
  }
}

}  // namespace

void CAITeam::SetBuddyFlag16(bool on) { MarkBuddySoldiers(*this, CAISoldier::kFlagTeamFire, on); }

void CAITeam::SetBuddyFlag27(bool on) { MarkBuddySoldiers(*this, CAISoldier::kFlagPortal, on); }
