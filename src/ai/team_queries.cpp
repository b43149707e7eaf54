// The small questions asked of a fire team and the member flags set all at
// once. A walk covers the first buddy team, then the second, then the
// team's own member soldiers.
#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/team_get_los_action.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/threat_list.h"
#include "characters/animation/anim_command.h"
#include "characters/human.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "ai/formation.h"
#include "ai/leader_record.h"
#include "core/math/segment_tests.h"
#include "core/math/vector_ops.h"
#include "rules/faction_manager.h"
#include "script/npc/group_member_script.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "characters/soldier.h"

namespace {

// Calls `visit` for each member soldier of both buddy teams and of the team;
// stops when it answers true and answers so.
template <class Visit>
bool WalkMembers(CAITeam* team, Visit visit) {
  // ForEachMemberSoldier gives its callback no way to end the loop here, so hit does it: once a
  // visit answers true, later members are passed over without a call. A team with no members gives
  // false, which makes the queries that negate this walk answer true for an empty team. Setters
  // built on it return false from their visit so that no member is skipped.
  bool hit = false;
  auto walk = [&](CAITeam* part) {
    part->ForEachMemberSoldier([&](CAIActor* member) {
      if (!hit && visit(static_cast<CAISoldier*>(member))) hit = true;
    });
  };
  for (CAIBuddyTeam* buddy : team->buddy_teams)
    if (buddy != nullptr && !hit) walk(buddy);
  if (!hit) walk(team);
  return hit;
}

// Goes from leader to unit to faction hash and gives null when the leader or its unit is missing,
// so callers need one null check for the whole chain.
const CFaction* LeaderFaction(CAITeam* team) {
  const CAISoldier* leader = team->GetLeaderSoldier();
  const CGameObject* unit = leader != nullptr ? leader->GetUnit() : nullptr;
  return unit != nullptr ? CFactionManager::Get().FindFaction(unit->faction_hash) : nullptr;
}

}  // namespace

// One member with a foreground action and no self-preservation action makes this false. A member
// with no foreground action at all does not stand in the way.
bool CAITeam::IsIdleForSelfPreservation() {
  return !WalkMembers(this, [](CAISoldier* soldier) {
    return soldier->FindSelfPreservationAction() == nullptr && soldier->HasForegroundAction();
  });
}

// A member that has a fire action but whose request carries kHoldFire counts as being without one,
// so this can be true while IsAnyMemberFiring is true for the same soldier.
bool CAITeam::HasMemberWithoutFireAction() {
  return WalkMembers(this, [](CAISoldier* soldier) {
    const auto* fire = static_cast<const CAISoldierFireAction*>(soldier->FindFireAction());
    return fire == nullptr || (fire->GetRequest().options & CAISoldierFireActionRequest::kHoldFire) != 0;
  });
}

void CAITeam::SetMembersFireOnMove(bool value) {
  WalkMembers(this, [value](CAISoldier* soldier) {
    // Only bit 7 of flag_b changes; the other bits of the word belong to other settings and have
    // to survive.
    soldier->flag_b = value ? soldier->flag_b | (1u << 7) : soldier->flag_b & ~(1u << 7);
    return false;
  });
}

bool CAITeam::IsAnyMemberBusy() {
  return WalkMembers(this, [](CAISoldier* soldier) {
    return (soldier->GetLeaderRecord().flags & kRecordAlerted) != 0;
  });
}

bool CAITeam::IsAnyMemberInVehicle() {
  return WalkMembers(this, [](CAISoldier* soldier) { return soldier->IsAboardVehicle(); });
}

bool CAITeam::AreAllMembersInVehicles() {
  // Looks for a member who is not aboard, so the walk ends at the first one on foot and a team
  // without members passes.
  return !WalkMembers(this, [](CAISoldier* soldier) { return !soldier->IsAboardVehicle(); });
}

Vector3 CAITeam::GetCentroid() {
  Vector3 sum{0.0f, 0.0f, 0.0f};
  int count = 0;
  // Averages over this team's own ForEachMemberSoldier, not over WalkMembers, so the buddy teams
  // are not walked separately here. Three members at x 2, 4 and 9 give 15 / 3 = 5.
  ForEachMemberSoldier([&](CAIActor* member) {
    const Vector3 at = member->GetPosition();
    sum.x += at.x;
    sum.y += at.y;
    sum.z += at.z;
    ++count;
  });
  // Must come before the division below, which would otherwise divide by zero.
  if (count == 0) {
    // No member to average: the leader's place, else the origin.
    const CAISoldier* leader_soldier = GetLeaderSoldier();
    return leader_soldier != nullptr ? leader_soldier->GetPosition() : Vector3{0.0f, 0.0f, 0.0f};
  }
  const float n = static_cast<float>(count);
  return Vector3{sum.x / n, sum.y / n, sum.z / n};
}

// Lays a long segment through the leader's point, running both ways along the direction, and
// measures how far each member's point lies from it. With the leader at the origin and direction
// (1, 0, 0), a member at (30, 0.4, 0) is 0.4 off and passes, while one at (30, 0.6, 0) fails.
// Exactly 0.5 still passes. Without a leader there is no line and the answer is false.
bool CAITeam::IsLinedUpAlong(const Vector3& direction, const CAIFormation* formation) {
  // A member farther than this from the line breaks it.
  constexpr float kOffLine = 0.5f;
  // Scales the direction on both sides of the leader, so a unit direction gives a segment 20000
  // long. A shorter direction shortens the segment, and members beyond its ends are then measured
  // to an end point.
  constexpr float kReach = 10000.0f;
  CAISoldier* leader_soldier = GetLeaderSoldier();
  // With a formation the test is about the places it assigns, anchor plus slot offset, and not
  // about where the soldiers stand now. Without one it uses their present positions.
  auto point_of = [formation](CAISoldier* soldier) {
    if (formation == nullptr) return soldier->GetPosition();
    const int slot = soldier->order_word;
    // A slot number past the offset table has no offset to read, so the anchor itself stands in
    // for the place.
    if (slot >= CAIFormation::kSlots) return formation->anchor;
    const Vector3& offset = formation->offsets[slot];
    return Vector3{formation->anchor.x + offset.x, formation->anchor.y + offset.y, formation->anchor.z + offset.z};
  };
  if (leader_soldier == nullptr) return false;
  const Vector3 through = point_of(leader_soldier);
  const Vector4 from{through.x - direction.x * kReach, through.y - direction.y * kReach,
                     through.z - direction.z * kReach, 1.0f};
  const Vector4 to{through.x + direction.x * kReach, through.y + direction.y * kReach,
                   through.z + direction.z * kReach, 1.0f};
  bool lined_up = true;
  ForEachMemberSoldier([&](CAIActor* member) {
    if (!lined_up) return;
    const Vector3 at = point_of(static_cast<CAISoldier*>(member));
    const Vector4 p{at.x, at.y, at.z, 1.0f};
    Vector4 nearest{0.0f, 0.0f, 0.0f, 1.0f};
    // The tested point goes between the two segment ends in the argument list; swapping it with an
    // end would measure against another segment.
    ClosestPointOnSegment(&nearest, &from, &p, &to);
    const Vector3 d{at.x - nearest.x, at.y - nearest.y, at.z - nearest.z};
    if (Vec3Length(&d) > kOffLine) lined_up = false;
  });
  return lined_up;
}

// Returns a pointer into the action that was found, so it must not be kept beyond that action's
// life. The line of sight action is preferred when both kinds are present. If neither is found the
// result is null and built stays 1, meaning there is nothing to wait for.
CAIMoveSequencer* CAITeam::GetActionMoveSequencer(uint8_t* built) const {
  if (built != nullptr) *built = 1;
  CAIMoveSequencer* sequencer = nullptr;
  if (CAIAction* sight = FindFirst(&CAIAction::AsTeamGetLOS)) {
    sequencer = &static_cast<CAITeamGetLOSAction*>(sight)->sequencer;
  } else if (CAIAction* move = FindFirst(&CAIAction::AsTeamMoveFormation)) {
    sequencer = &static_cast<CAITeamMoveFormationAction*>(move)->sequencer;
  }
  if (sequencer != nullptr && built != nullptr) *built = sequencer->built;
  return sequencer;
}

bool CAITeam::IsLOSPlanReady() const {
  // Starts at 1 and is left so when no sequencer exists, so a team without either action counts as
  // ready. A formation move's sequencer is also accepted here, when there is no line of sight
  // action.
  uint8_t built = 1;
  GetActionMoveSequencer(&built);
  return built != 0;
}

// The value goes to the team that GetFireTeam returns, which need not be the object this was
// called on.
void CAITeam::SetHaltCounter(int32_t value) { GetFireTeam()->running_count = value; }

// Writes this team's members first and the buddy teams after, the reverse of WalkMembers, so the
// order of the output differs from the other walks. The capacity is the size of the whole array
// and not the room left after first: with first 2, capacity 5 and four usable cores, out[2] to
// out[4] are filled and 3 is returned. Members without a core take no place, and cores that do not
// fit are dropped.
int CAITeam::CollectMemberCores(CCore** out, int capacity, int first) {
  int at = first;
  auto write = [&](CAITeam* part) {
    part->ForEachMemberSoldier([&](CAIActor* member) {
      CCore* core = static_cast<CAISoldier*>(member)->core;
      if (at < capacity && core != nullptr) out[at++] = core;
    });
  };
  write(this);
  for (CAIBuddyTeam* buddy : buddy_teams)
    if (buddy != nullptr) write(buddy);
  return at - first;
}

// Compares this team's name hash with one of the four fire team entries of its leader's faction.
// Without a leader, unit or faction the answer is false for any index.
bool CAITeam::IsFactionTeam(int index) {
  if (index < 0 || index >= 4) return false;
  const CFaction* faction = LeaderFaction(this);
  return faction != nullptr && faction->fire_teams[index] == name_hash;
}

CAITeam* CAITeam::GetPartnerTeam() {
  const int index = GetFireTeamIndex();
  // An index of 4 is the answer for a team its faction does not list, and it must not reach the
  // array below.
  if (index >= 4) return nullptr;
  const CFaction* faction = LeaderFaction(this);
  // Flipping the lowest bit pairs 0 with 1 and 2 with 3, so the team at index 2 gets 3 and the
  // other way round.
  const uint32_t partner = faction != nullptr ? faction->fire_teams[index ^ 1] : 0;
  // A hash of 0 stands for an empty entry, and the second test keeps a team listed under both
  // indices of a pair from becoming its own partner.
  if (partner == 0 || partner == name_hash) return nullptr;
  return CAIManager::Get().FindTeamByName(partner);
}

// Returns the first match from 0 to 3, or 4 for none. Callers have to test for 4 before using it
// as an index.
int CAITeam::GetFireTeamIndex() {
  for (int i = 0; i < 4; ++i)
    if (IsFactionTeam(i)) return i;
  return 4;
}

namespace {

void SetBit(uint32_t& word, uint32_t bit, bool value) {
  word = value ? word | (1u << bit) : word & ~(1u << bit);
}

// The front command of the soldier's character queue, or null.
const CAnimCommand* FrontCommand(const CAISoldier* soldier) {
  const auto* character = soldier->Character();
  return character != nullptr ? character->QueueHead() : nullptr;
}

// Some action list of the actor holds an action that runs.
bool HoldsRunningAction(const CAIActor* actor) {
  // A list that is not available is taken as occupied by a running action, so one such list
  // settles the answer.
  for (int list = 0; list < CAIActor::kListCount; ++list)
    if (!actor->IsListAvailable(list)) return true;
  return false;
}

}  // namespace

void CAITeam::SetMembersFlagB8(bool value) {
  WalkMembers(this, [value](CAISoldier* soldier) {
    SetBit(soldier->flag_b, 8, value);
    return false;
  });
}

// Bit 15 is separate from bit 16, which SetMembersNoSelfPreservation writes. Neither setter
// touches the other's bit, so a caller that switches from one to the other has to clear the first
// itself.
void CAITeam::SetMembersSelfPreservation(bool value) {
  WalkMembers(this, [value](CAISoldier* soldier) {
    SetBit(soldier->flag_a, 15, value);
    return false;
  });
}

void CAITeam::SetMembersNoSelfPreservation(bool value) {
  WalkMembers(this, [value](CAISoldier* soldier) {
    SetBit(soldier->flag_a, 16, value);
    return false;
  });
}

void CAITeam::SetMembersNeedLineOfSight(bool value) {
  WalkMembers(this, [value](CAISoldier* soldier) {
    SetBit(soldier->flag_a, 27, value);
    return false;
  });
}

void CAITeam::ClearMembersFlagA10() {
  // Clears the flag for this team's own members and has no counterpart here that sets it. The
  // constant is turned into uint32_t before the complement, so the mask is a full unsigned word.
  ForEachMemberSoldier([](CAIActor* member) { static_cast<CAISoldier*>(member)->flag_a &= ~uint32_t{kSoldierScansWhileActing}; });
}

void CAITeam::SetMembersFovCosine(float cosine) {
  WalkMembers(this, [cosine](CAISoldier* soldier) {
    // Stored as given and without a range check, so callers pass a cosine, such as 0.5 for 60
    // degrees, and not an angle.
    soldier->view_cone = cosine;
    return false;
  });
}

void CAITeam::FaceMembers(const Vector3& direction) {
  WalkMembers(this, [&direction](CAISoldier* soldier) {
    soldier->AimAt(direction);
    return false;
  });
}

bool CAITeam::AllMembersFlagA26() {
  return !WalkMembers(this, [](CAISoldier* soldier) { return (soldier->flag_a & (1u << 26)) == 0; });
}

bool CAITeam::AreAllMembersInPose(int32_t pose) {
  return !WalkMembers(this, [pose](CAISoldier* soldier) {
    const auto* character = soldier->Character();
    // A member without a character cannot show the pose and so fails the test, unlike in
    // AreAllMembersIdle, where it passes.
    return character == nullptr || character->Pose() != pose;
  });
}

bool CAITeam::AreAllMembersIdle() {
  return !WalkMembers(this, [](CAISoldier* soldier) {
    const CAnimCommand* front = FrontCommand(soldier);
    // An empty queue or a missing character counts as idle; only a front command of another kind
    // makes the member busy. Commands queued behind the front one are not looked at.
    return front != nullptr && front->kind != anim_kind::kIdle;
  });
}

// Differs from IsIdleForSelfPreservation in asking for any active action instead of a foreground
// one. A member doing nothing also passes, so true does not prove that someone is preserving
// itself.
bool CAITeam::AreMembersSelfPreserving() {
  return !WalkMembers(this, [](CAISoldier* soldier) {
    const CAIAction* keep = soldier->FindSelfPreservationAction();
    return keep == nullptr && soldier->HasActiveAction();
  });
}

bool CAITeam::AreAllMembersCovered(bool lenient) {
  const CSideRelations& rules = CSideRelations::Get();
  return !WalkMembers(this, [&rules, lenient](CAISoldier* soldier) {
    const int32_t level = GetSoldierCoverLevel(rules, soldier, nullptr, nullptr, false);
    // Levels 1 and 2 fail in both modes, level 3 fails only in the strict one, and other values
    // pass. The lenient flag therefore matters for level 3 alone.
    return level == 1 || level == 2 || (level == 3 && !lenient);
  });
}

// Looks at the front command only and answers true for locomotion kinds, so a member playing a
// command of another kind does not count.
bool CAITeam::IsAnyMemberPlayingAction() {
  return WalkMembers(this, [](CAISoldier* soldier) {
    const CAnimCommand* front = FrontCommand(soldier);
    return front != nullptr && IsLocomotionKind(front->kind);
  });
}

bool CAITeam::IsAnyMemberFiring() {
  return WalkMembers(this, [](CAISoldier* soldier) { return soldier->FindFireAction() != nullptr; });
}

bool CAITeam::IsAnyMemberNotFiring() {
  return WalkMembers(this, [](CAISoldier* soldier) {
    const CAIAction* fire = soldier->FindFireAction();
    // A fire action with bit 18 set counts as not firing, though IsAnyMemberFiring still counts
    // it, so both queries can be true for one soldier.
    return fire == nullptr || fire->HasFlag(1u << 18);
  });
}

bool CAITeam::IsAnyMemberUsingFrontCone(bool include_buddy_teams) {
  const auto uses = [](CAISoldier* soldier) { return (soldier->threat_list.sensing_flags & kSenseFrontCone) != 0; };
  // WalkMembers takes in the buddy teams without a choice, so the narrower question needs its own
  // loop below.
  if (include_buddy_teams) return WalkMembers(this, uses);
  bool found = false;
  ForEachMemberSoldier([&](CAIActor* member) {
    if (!found && uses(static_cast<CAISoldier*>(member))) found = true;
  });
  return found;
}

bool CAITeam::HasMemberViewCone() {
  return WalkMembers(this, [](CAISoldier* soldier) { return (soldier->sight.flags & 0x1u) != 0; });
}

// Checks the action lists of this team and its buddy teams only. What single soldiers are doing is
// left to HasActiveActionAnywhere.
bool CAITeam::RunsTeamAction() const {
  if (HoldsRunningAction(this)) return true;
  for (const CAIBuddyTeam* buddy : buddy_teams)
    if (buddy != nullptr && HoldsRunningAction(buddy)) return true;
  return false;
}

bool CAITeam::AnyMemberActionKind4to7() const {
  bool walking = false;
  auto check = [&](const CAITeam* team) {
    if (team == nullptr) return;
    team->ForEachMemberSoldier([&](const CAIActor* member) {
      if (static_cast<const CAISoldier*>(member)->IsPlayingActionKind4to7()) walking = true;
    });
  };
  check(this);
  // The null check sits inside check, so empty buddy places can be passed straight in.
  for (const CAIBuddyTeam* buddy : buddy_teams) check(buddy);
  return walking;
}

bool CAITeam::HasActiveActionAnywhere() {
  if (RunsTeamAction()) return true;
  bool found = false;
  // The team lists above include those of the buddy teams, but soldiers are asked through this
  // team's own member walk only.
  ForEachMemberSoldier([&](CAIActor* member) {
    if (!found && static_cast<CAISoldier*>(member)->HasActiveAction()) found = true;
  });
  return found;
}

// Asks the squad leader first and then the soldiers collected from the fire team, so a call on a
// buddy team is answered through GetFireTeam. Units without a soldier AI are skipped.
bool CAITeam::IsAnyMemberSpeaking(float priority) {
  CAISquad* own_squad = GetSquad();
  if (own_squad != nullptr && own_squad->squad_leader != nullptr &&
      own_squad->squad_leader->voice.IsSpeaking(priority))
    return true;
  CList<CGameObject*> units;
  GetFireTeam()->CollectSoldierUnits(units, false);
  bool speaking = false;
  for (CGameObject* unit : units) {
    const CAISoldier* soldier = GetUnitAISoldier(unit);
    if (soldier != nullptr && soldier->voice.IsSpeaking(priority)) {
      speaking = true;
      // Leaves the loop instead of returning so that the list is cleared on both outcomes.
      break;
    }
  }
  units.Clear();
  return speaking;
}

// Returns the first member in walk order that fits, not the nearest one, or null. A null excluded
// leaves nobody out, and members with bit 8 of flag_a set are passed over.
CAISoldier* CAITeam::FindFreeMemberNearAndInFront(const CAISoldier* excluded, const Vector3& point,
                                                  const Vector3* direction, float radius) {
  CAISoldier* found = nullptr;
  ForEachMemberSoldier([&](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    if (found != nullptr || soldier == excluded || (soldier->flag_a & (1u << 8)) != 0) return;
    if (soldier->IsNearAndInFront(point, direction, radius)) found = soldier;
  });
  return found;
}

namespace {

// Appends the handles of the actor's unfinished actions of the kind.
void CollectActions(const CAIActor* actor, CAIAction* (CAIAction::*cast)(), CList<CAIActionHandle>& out) {
  CAIActionManager& table = CAIActionManager::Get();
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : actor->List(list)) {
      CAIAction* action = table.Find(handle);
      if (action != nullptr && !action->IsFinished() && (action->*cast)() != nullptr) out.PushBack(handle);
    }
  }
}

}  // namespace

void CAITeam::CollectCoverWindowActions(CList<CAIActionHandle>& out) const {
  CollectActions(this, &CAIAction::AsTeamCoverWindow, out);
}

void CAITeam::CollectCoverPortalActions(CList<CAIActionHandle>& out) const {
  CollectActions(this, &CAIAction::AsTeamCoverPortal, out);
}

bool CAITeam::IsAnyMemberScripted() {
  return WalkMembers(this, [](CAISoldier* soldier) {
    const CCore* core = soldier->core;
    // The script is asked for only when the core is under civilian or soldier control; with any
    // other control kind the member counts as not scripted.
    if (core == nullptr ||
        (core->control_kind != kCoreControlCivilian && core->control_kind != kCoreControlSoldier))
      return false;
    const CGroupMemberScript* script = core->GetGroupMemberScript();
    return script != nullptr && (script->IsBound() || script->IsPosse());
  });
}

// A negative amount lowers stress. The result is held between 0 and 100, so 90 plus 25 ends at 100
// and 10 minus 30 ends at 0. With the manager's switch off nothing changes.
void CAITeam::AddMembersStress(float amount) {
  if (!CAIManager::Get().stress_switch) return;
  WalkMembers(this, [amount](CAISoldier* soldier) {
    soldier->stress = std::fmin(std::fmax(soldier->stress + amount, 0.0f), 100.0f);
    return false;
  });
}

bool CAITeam::DoAllMembersHaveAmmo() {
  return !WalkMembers(this, [](CAISoldier* soldier) {
    const auto* character = soldier->SoldierCharacter();
    // A member without a soldier character counts as having no ammunition, so one such member
    // makes the whole answer false.
    return character == nullptr || character->IsOutOfAmmunition();
  });
}

namespace {

// The third of the weapon record's six flag bytes: the light machine guns.
bool CarriesFlaggedWeapon(const CAISoldier* soldier) {
  const CWeapon* weapon = soldier->GetCurrentWeapon();
  // A soldier may have no weapon in hand and a weapon may have no record, so both are tested
  // before the flag is read.
  return weapon != nullptr && weapon->record != nullptr && weapon->record->lightMgFlag != 0;
}

bool AnyOwnMemberCarriesFlaggedWeapon(CAITeam* team) {
  bool found = false;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    if (!found && CarriesFlaggedWeapon(static_cast<CAISoldier*>(member))) found = true;
  });
  return found;
}

}  // namespace

bool CAITeam::AnyMemberWeaponFlag(bool include_buddy_teams) {
  // The buddy teams' members are asked only if the caller wants them and the team is split;
  // otherwise the answer rests on this team's own members.
  if (include_buddy_teams && (team_flags & kTeamSplit) != 0) {
    for (CAIBuddyTeam* buddy : buddy_teams) {
      if (buddy == nullptr) return false;
      if (AnyOwnMemberCarriesFlaggedWeapon(buddy)) return true;
    }
  }
  return AnyOwnMemberCarriesFlaggedWeapon(this);
}
