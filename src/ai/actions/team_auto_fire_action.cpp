/*
 * Carries out an automatic fire order in a single Start: it picks soldiers by the request's mode,
 * writes a position, direction and parameter into their fire slots, folds the options into one
 * flag word and queues a CAITeamFireAction on the team. Setup raises buddy flag 16 and OnFinish
 * lowers it again. The fire action is added without a parent, so it is no child of this one, which
 * finishes right after queuing it. A missing team or leader ends the order normally with nothing
 * queued.
 */
#include "ai/actions/team_auto_fire_action.h"

#include "ai/actions/action_geometry.h"
#include "ai/actions/ray_probe.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_fire_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/formation_placement.h"
#include "ai/nav/nav_region.h"
#include "core/debug/log.h"
#include "rules/side_relations.h"
#include "world/game_object.h"

namespace {

// Options of the request.
constexpr uint32_t kModeTwoAsked = CAITeamAutoFireActionRequest::kOption0;
constexpr uint32_t kPointGiven = CAITeamAutoFireActionRequest::kPointGiven;
// In the sector modes this option replaces the entry's parameter with range_ldr from the rules. In
// every mode it keeps kFireSecondKind out of the flag word.
constexpr uint32_t kRulesParameter = CAITeamAutoFireActionRequest::kOption2;
constexpr uint32_t kClearChosen = CAITeamAutoFireActionRequest::kOption3;

// Team-fire request bits that the flag word carries.
constexpr uint32_t kFireCornerAllowed = 0x4;
constexpr uint32_t kFireExposure = 0x100000;
constexpr uint32_t kFirePointBits = 0x8 | 0x20 | 0x4000;
constexpr uint32_t kFireSecondKind = 0x400;
constexpr uint32_t kFireAlways = 0x1000 | 0x200000;
constexpr uint32_t kFireSelfPreservation = 0x8000;
constexpr uint32_t kFireLeaveIdle = 0x10000;
constexpr uint32_t kFireTargeted = 0x20000 | 0x40000;

// The soldiers' marks of a team under an automatic fire order.
constexpr uint32_t kAutoFireMarks = 0x80 | 0x8000;


Vector3 EntryVector(const CAITeamAutoFireActionRequest::Member& entry, int first) {
  return Vector3{entry.values[first], entry.values[first + 1], entry.values[first + 2]};
}

// The slot of the soldier's fire-team slot (0 to 4), or null.
CAIPositionRecord* SlotOf(CAIPositionRecord (&slots)[CAITeamFireActionRequest::kRecords], const CAISoldier* s) {
  // The range check guards the array index. Callers pass over a soldier for whom this returns
  // null, so he gets no fire data.
  const int32_t slot = s->GetTeamSlot();
  return slot >= 0 && slot < CAITeamFireActionRequest::kRecords ? &slots[slot] : nullptr;
}

void FillSlot(CAIPositionRecord& slot, const Vector3& position, const Vector3& direction, float parameter,
              CGameObject* unit) {
  slot.flags |= kFireSlotData;
  slot.position = position;
  slot.facing = direction;
  slot.last = parameter;
  slot.object = unit;
}

// Every soldier of the team and of its buddy teams.
template <class Visit>
void ForEveryTeamSoldier(CAITeam* team, Visit visit) {
  team->ForEachMemberSoldier(visit);
  for (CAITeam* buddy : team->buddy_teams)
    if (buddy != nullptr) buddy->ForEachMemberSoldier(visit);
}

}  // namespace

bool CAITeamAutoFireAction::Setup() {
  queued_fire = CAIActionHandle::None();
  if (CAITeam* team = GetOwnerAITeam()) team->SetBuddyFlag16(true);
  return true;
}

void CAITeamAutoFireAction::OnFinish(int interrupted) {
  (void)interrupted;
  if (CAITeam* team = GetOwnerAITeam()) team->SetBuddyFlag16(false);
}

CAISoldier* CAITeamAutoFireAction::FindMemberNearProbe(const Vector3& start, const Vector3& direction) {
  CAITeam* team = GetOwnerAITeam();
  if (team == nullptr) return nullptr;
  // The probe must come back clear, and the distances are then measured from its end point, not
  // from its start. Only a strictly smaller distance replaces the best one, so the first of two
  // equally near soldiers is kept.
  bool clear = true;
  Vector3 end;
  CastRayAlongDirection(start, direction, kProbeLength, end, &clear, true, false);
  if (!clear) return nullptr;
  CAISoldier* best = nullptr;
  float best_distance = 1e36f;
  team->ForEachMemberSoldier([&](CAIActor* actor) {
    auto* soldier = static_cast<CAISoldier*>(actor);
    bool eligible = !soldier->HasActiveAction();
    if (!eligible) {
      // A busy soldier still qualifies when the head of one of his action lists is an unfinished
      // self-preservation action. One such head is enough and ends the loop.
      for (int list = 0; list < CAIActor::kListCount && !eligible; ++list) {
        CAIAction* head = CAIActionManager::Get().Find(soldier->GetListHead(list));
        eligible = head != nullptr && !head->IsFinished() && head->AsSoldierSelfPreservation() != nullptr;
      }
    }
    if (!eligible) return;
    const float d = AIDistance(soldier->GetPosition(), end);
    if (d < best_distance) {
      best_distance = d;
      best = soldier;
    }
  });
  return best;
}

bool CAITeamAutoFireAction::Start() {
  CAIAction::Start();
  CAITeam* team = GetOwnerAITeam();
  if (team == nullptr || team->IsIncapacitated()) {
    Finish(kFinishNormal);
    return true;
  }
  const CAITeamAutoFireActionRequest& request = GetRequest();
  const bool point_given = (request.options & kPointGiven) != 0;
  // With a point the formation is laid at the target first.
  CAIFormation fresh;
  if (point_given) {
    const int32_t kind = request.goal.kind;
    // Goal kinds 0 and 7 give formation 1, kinds 1 and 5 give 2, kind 3 gives 3, and the rest,
    // such as 2, give 4.
    const int32_t formation_kind = kind == 0 || kind == 7 ? 1 : kind == 1 || kind == 5 ? 2 : kind == 3 ? 3 : 4;
    fresh.kind = formation_kind;
    AIComputeFormationAtPoint(fresh, CActorHandle::FromActor(team), request.goal.point, nullptr, &formation_kind,
                              request.goal.cell, false);
  }
  CAIPositionRecord slots[CAITeamFireActionRequest::kRecords];
  CAISoldier* leader = GetUnitAISoldier(team->leader);
  if (leader == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  const bool aboard = leader->IsAboardVehicle();
  const CAITeamAutoFireActionRequest::Member& entry = request.members[0];
  const Vector3 entry_direction = EntryVector(entry, kAutoFireEntryDirection);
  const float entry_parameter = entry.values[kAutoFireEntryParameter];
  const uint32_t mode = request.value2;
  bool selection = false;
  bool targeted = false;

  if (mode <= kAutoFireSectorOne) {
    static constexpr int kWanted[3] = {4, 2, 1};
    CList<CAISoldier*> chosen;
    CList<CAISoldier*> left_out;
    // The group is chosen before any action is cleared, so a team that can't supply one keeps what
    // it was doing. Modes 0, 1 and 2 ask for 4, 2 and 1 soldiers. If the choice fails while the
    // leader is aboard a vehicle, he takes the order alone.
    const bool chose = team->ChooseFireGroup(entry_direction, EntryVector(entry, 0), point_given ? &fresh : nullptr,
                                             kWanted[mode], &chosen, &left_out, &selection, nullptr, nullptr);
    if (!chose) {
      if (!aboard) {
        Finish(kFinishNormal);
        return true;
      }
      chosen.Clear();
      chosen.PushBack(leader);
    }
    if (!team->ClearActions(true, this, point_given, 0, 1)) {
      Finish(kFinishNormal);
      return true;
    }
    const bool second_buddy = team->IsBuddyTeam() && team->GetFireTeam()->buddy_teams[1] == team;
    // When the choice reports a selection, the chosen soldiers lose their current actions. For the
    // second buddy team this also needs the request's clear option. Incapacitated members are left
    // as they are.
    const bool clear_chosen = selection && ((request.options & kClearChosen) != 0 || !second_buddy);
    const float parameter =
        (request.options & kRulesParameter) != 0 ? CSideRelations::Get().rules.range_ldr : entry_parameter;
    for (CAISoldier* member : chosen) {
      if (clear_chosen && !member->IsIncapacitated()) member->ClearActions(true, nullptr, false, 0, 1);
      CAIPositionRecord* slot = SlotOf(slots, member);
      if (slot == nullptr) continue;
      Vector3 direction = entry_direction;
      const bool keeps_height = member->nav_region != nullptr && member->nav_region->IsIndoor();
      // Outside an indoor region a downward direction is levelled: a y of -0.3 becomes 0, while
      // 0.3 stays. Indoors both are kept, so a soldier can be told to aim down there.
      if (direction.y <= 0.0f && !keeps_height) direction.y = 0.0f;
      const Vector3 eye = member->GetEyePoint(false);
      Vector3 position = eye;
      if (point_given) {
        // The formation supplies only x and z, looked up by the member's order word. The height
        // stays that of his own eye.
        const Vector3 place = fresh.SlotPoint(member->order_word);
        position = Vector3{place.x, eye.y, place.z};
      }
      FillSlot(*slot, position, direction, parameter, member->GetUnit());
    }
    for (CAISoldier* member : left_out) {
      if (CAIPositionRecord* slot = SlotOf(slots, member)) {
        slot->flags &= ~kFireSlotData;
        slot->object = nullptr;
      }
    }
    ForEveryTeamSoldier(team, [](CAIActor* actor) { static_cast<CAISoldier*>(actor)->flag_b |= kAutoFireMarks; });
  } else if (mode <= kAutoFireTargetSoldier) {
    CAISoldier* target = GetUnitAISoldier(entry.unit);
    CList<CAISoldier*> taken;
    if (target != nullptr) {
      CAITeam* target_team = target->GetTeam();
      bool whole_team = mode == kAutoFireTargetTeam;
      if (mode == kAutoFireTargetBuddies) {
        CAITeam* fire_team = team->GetFireTeam();
        // In this mode the whole target team is taken if the fire team is already split or splits
        // now, and the buddy teams are merged again at once. If neither holds and the target has a
        // team, nobody is taken and the fire is queued without the targeted bits.
        whole_team = (fire_team->team_flags & kTeamSplit) != 0 || fire_team->SplitIntoBuddyTeams(true);
        if (whole_team) fire_team->MergeBuddyTeams();
      }
      if (whole_team && target_team != nullptr) {
        target_team->ForEachMemberSoldier([&](CAIActor* actor) { taken.PushBack(static_cast<CAISoldier*>(actor)); });
      } else if (mode == kAutoFireTargetSoldier || target_team == nullptr) {
        taken.PushBack(target);
      }
    }
    for (CAISoldier* soldier : taken) {
      targeted = true;
      soldier->ClearActions(true, nullptr, false, 0, 1);
      if (CAIPositionRecord* slot = SlotOf(slots, soldier))
        FillSlot(*slot, soldier->GetPosition(), entry_direction, entry_parameter, soldier->GetUnit());
    }
  } else if (mode == kAutoFireNearestMember) {
    CAISoldier* member = FindMemberNearProbe(EntryVector(entry, 0), entry_direction);
    if (member == nullptr) {
      Finish(kFinishNormal);
      return true;
    }
    member->ClearActions(true, nullptr, false, 0, 1);
    if (CAIPositionRecord* slot = SlotOf(slots, member))
      FillSlot(*slot, member->GetPosition(), entry_direction, entry_parameter, member->GetUnit());
  } else if (mode == kAutoFireExplicit) {
    // Each entry brings its own direction and parameter here, where the other modes use the first
    // entry for all. Unlike them, this mode clears no actions. Entries whose unit is no AI soldier
    // are skipped.
    for (const CAITeamAutoFireActionRequest::Member& given : request.members) {
      CAISoldier* soldier = GetUnitAISoldier(given.unit);
      if (soldier == nullptr) continue;
      if (CAIPositionRecord* slot = SlotOf(slots, soldier))
        FillSlot(*slot, soldier->GetPosition(), EntryVector(given, kAutoFireEntryDirection),
                 given.values[kAutoFireEntryParameter], given.unit);
    }
  }

  // Example: mode 1 without a point, with kModeTwoAsked set, kRulesParameter clear, value1 not 1,
  // no selection and the leader on foot gives 0x201000 | 0x4 | 0x100000 | 0x400 | 0x8000 =
  // 0x309404.
  uint32_t bits = kFireAlways;
  const bool plain_region = leader->nav_region != nullptr && !leader->nav_region->IsIndoor();
  if (request.value1 == 1 && plain_region) bits |= kTeamFireModeTwo;
  if (mode != kAutoFireSectorWide) bits |= kFireCornerAllowed | kFireExposure;
  if (point_given) bits |= kFirePointBits;
  if ((request.options & kRulesParameter) == 0) bits |= kFireSecondKind;
  const bool sector_mode = mode == kAutoFireSectorPair || mode == kAutoFireSectorOne;
  if (!aboard && !selection && (request.options & kModeTwoAsked) != 0 && sector_mode) bits |= kFireSelfPreservation;
  if ((targeted && !aboard) || (point_given && selection)) bits |= kFireLeaveIdle;
  if (targeted) bits |= kFireTargeted;
  CAITeamFireActionRequest fire(team, request.goal, point_given ? &request.point : nullptr, nullptr,
                                point_given ? &fresh : nullptr, nullptr, 0, slots, bits);
  // Adds the point bits that the request's constructor has not set itself; bits already there stay
  // as they are.
  fire.options |= bits & kFirePointBits & ~fire.options;
  fire.target_object = request.target_object;
  queued_fire = CAITeamFireAction::Queue(fire);
  const int list = team->AddAction(queued_fire, kChannelKindCode, nullptr, false);
  LOG_DEBUG("ai", "team auto-fire of team %08X (mode %u): queued CAITeamFireAction in slot %d on list %d",
            team->name_hash, mode, queued_fire.slot, list);
  Finish(kFinishNormal);
  return true;
}
