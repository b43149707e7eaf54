/*
 * Makes a soldier react to danger by itself: it watches the threat list, takes cover, searches for
 * a line of sight and fires back. Each Update picks a threat, judges how well the soldier is
 * covered and passes both to Step, a state machine that queues child actions and polls them
 * through the handles take_cover, line_of_sight and fire. A recorded attacker outside multiplayer
 * starts a separate duck, wait and rise cycle that needs no threat. Engage decides how to fire,
 * and OrderFireTeam can pass the fight to the whole fire team once. OnFinish brings a soldier
 * still in cover back up.
 */
#include "ai/actions/soldier_self_preservation_action.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/soldier_get_los_action.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/actions/team_fire_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/leader_record.h"
#include "ai/threat_list.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "physics/vehicle.h"
#include "rules/combat_tuning.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "ui/ui_manager.h"
#include "world/game_object.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/world_services.h"

namespace {

// Poses: the watch pose, the pinned sights, the kneel while carrying.
constexpr int32_t kSelfPreservationWatchPose = 8;
constexpr int32_t kSelfPreservationPinPose = 14;
constexpr int32_t kSelfPreservationKneelPose = 2;
// The fire-team flag that skips the take-cover step.
constexpr uint32_t kSelfPreservationTeamSkipsCover = 0x8;
// The fire options of the engage step, besides the named ones: bits 24 and 26.
constexpr uint32_t kSelfPreservationEngageBits = (1u << 24) | (1u << 26);
// The team fire ordered for an idle fire team.
constexpr uint32_t kSelfPreservationTeamFire = 0x2000;
// The soldier's line-of-sight search: option 0x1, 0x40 both ways, 0x80
// cleared; value 12 and the float -1.5.
constexpr uint32_t kSelfPreservationLookOptions = 0x1 | 0x40;
constexpr uint32_t kSelfPreservationLookValue = 12;
constexpr float kSelfPreservationLookFloat = -1.5f;
constexpr float kSelfPreservationReach = 2.0f;
// The own flag of a soldier that has ordered its fire team to fire.
constexpr uint32_t kSelfPreservationTeamOrdered = 0x8;

// A vehicle target without a turret is no threat to the soldier.
bool IsHarmlessVehicleThreat(const CAIThreatEntry* threat) {
  // A threat with no target actor, or one that is no vehicle, counts as dangerous here.
  CAIActor* target = threat->TargetActor();
  if (target == nullptr || target->AsVehicle() == nullptr) return false;
  const auto* vehicle = dynamic_cast<const CVehicle*>(target->GetUnit());
  // A vehicle actor whose unit is not a CVehicle is treated as harmless too, as no turret can be
  // found on it.
  return vehicle == nullptr || !vehicle->HasTurretNode();
}

// Another unfinished soldier fire action than `own` in the soldier's lists:
// an order's fire, which the soldier's own firing back gives way to.
bool HasOrderedFire(const CAIActor* soldier, const CAIAction* own) {
  const CAIActionManager& table = CAIActionManager::Get();
  // Goes through the soldier's lists one by one, passing over handles whose action is gone or
  // finished, since those no longer fire.
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : soldier->List(list)) {
      CAIAction* action = table.Find(handle);
      if (action != nullptr && action != own && !action->IsFinished() && action->AsSoldierFire() != nullptr)
        return true;
    }
  }
  return false;
}

void PostSelfPreservationVoice(uint32_t event, const CGameObject* unit) {
  VOEventPayload payload;
  payload.event = event;
  payload.subject = unit != nullptr ? CSerializable::GetId(unit) : 0;
  PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
}

}  // namespace

// Class 1 gets the kneeling set with pose 2, any other class the standing set with pose 0. The
// idle, the way in and the way out belong together, so a change to one clip needs the matching
// change in the others.
CAISoldierSelfPreservationAction::CoverClips CAISoldierSelfPreservationAction::ClipsFor(int posture_class) {
  if (posture_class == 1)
    return CoverClips{CrcStringConst("sld1_knlCov_idle"), CrcStringConst("sld1_knl_toKnlCov"),
                      CrcStringConst("sld1_knlCov_toKnl"), 2};
  return CoverClips{CrcStringConst("sld1_stdCov_idle"), CrcStringConst("sld1_std_toStdCov"),
                    CrcStringConst("sld1_stdCov_toStd"), 0};
}

CAISoldier* CAISoldierSelfPreservationAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

bool CAISoldierSelfPreservationAction::Setup() {
  own_flags = 0;
  countdown = 0.0f;
  state = kWatch;
  cover_timer = 0.0f;
  take_cover = line_of_sight = fire = CAIActionHandle::None();
  CAISoldier* soldier = Soldier();
  // Succeeds even without a soldier; Update then returns before it touches any state.
  if (soldier == nullptr) return true;
  // At a mounted weapon the exposing-threat request is dropped, so Update goes by the primary
  // target, and other tests of that flag, such as the firing voice, fall away with it.
  if (soldier->IsOnMountedWeapon()) request_.flags &= ~Request::kExposingThreat;
  // An action set up with an attacker already recorded is marked against cancelling, because it is
  // about to run the cover cycle.
  if (soldier->recorded_attacker_id != 0 && !IsMultiplayerGame()) flags |= kActionNoCancel;
  return true;
}

bool CAISoldierSelfPreservationAction::Start() {
  CAIAction::Start();
  // A soldier told to keep its place ends the action at once, before any threat is looked at.
  if (request_.Has(Request::kKeepPlace)) {
    LOG_DEBUG("ai", "self-preservation: unit %u keeps its place", owner_unit != nullptr ? CSerializable::GetId(owner_unit) : 0u);
    Finish(kFinishNormal);
  }
  return true;
}

CAIAction* CAISoldierSelfPreservationAction::AsSoldierSelfPreservation() {
  // Code that finds this action through the cast misses it while it merely watches or ducks,
  // unless it was asked about exposing threats. The test relies on the numeric order of the
  // states, so moving a state across kLook changes who can see the action.
  return request_.Has(Request::kExposingThreat) || state >= kLook ? this : nullptr;
}

bool CAISoldierSelfPreservationAction::IsInCoverCycle() const {
  const CAISoldier* soldier = Soldier();
  // Watching with an attacker recorded already counts as the cycle, so that Update neither
  // finishes the action for want of a threat nor orders the fire team just before the duck.
  if (state == kWatch) return soldier != nullptr && soldier->recorded_attacker_id != 0;
  return state == kIntoCover || state == kInCover || state == kRecover;
}

bool CAISoldierSelfPreservationAction::IsDone(const CAIActionHandle& handle) {
  const CAIAction* child = CAIActionManager::Get().Find(handle);
  // A child that no longer exists counts as done; otherwise a waiting state would hang on an
  // action that has been removed.
  return child == nullptr || child->IsFinished();
}

bool CAISoldierSelfPreservationAction::HasClearLineOfFire(const Vector3& point) const {
  const CAISoldier* soldier = Soldier();
  // Both tests must pass: the point can be fired at, and no friend stands in the line.
  return soldier != nullptr && soldier->HasLineOfFire(point) &&
         soldier->IsFireLineClearOfFriends(point, nullptr, nullptr, true);
}

bool CAISoldierSelfPreservationAction::Update(float dt) {
  // 1.
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return true;
  // 2.
  CAIThreatEntry* threat = request_.Has(Request::kExposingThreat) ? soldier->threat_list.FindExposingThreat()
                                                                   : soldier->threat_list.GetPrimaryTarget();
  // From here on a harmless vehicle is the same as no threat at all.
  if (threat != nullptr && IsHarmlessVehicleThreat(threat)) threat = nullptr;
  // 3.
  const bool cycle = IsInCoverCycle();
  // Tested ahead of the countdown, so a quiet soldier can finish while the rest is still held
  // back. The cover cycle and the leader record's flag each keep the action going.
  if (!cycle && threat == nullptr && request_.Has(Request::kFinishWhenClear) &&
      !AILeaderRecordFlag1(soldier->GetLeaderRecord())) {
    Finish(kFinishNormal);
    return true;
  }
  // 4.
  countdown -= dt;
  // Everything below waits until the countdown has run out. Setup starts it at 0, so a fresh
  // action is not held back. Step gets the dt of this update alone, not the time spent waiting.
  if (countdown > 0.0f) return true;
  // 5.
  bool covered = true;
  // With no threat the soldier counts as covered; with a threat whose target actor is gone it
  // counts as uncovered, which makes kWatch choose the duck.
  if (threat != nullptr) {
    const CAIActor* target = threat->TargetActor();
    covered = target != nullptr &&
              EvaluateUnitCover(CSideRelations::Get(), soldier, target, nullptr, false, false) == kCoverFull;
  }
  // 6.
  if (request_.Has(Request::kExposingThreat) && request_.Has(Request::kVoiceWhenFiring) && state == kFiring)
    PostSelfPreservationVoice(kVOFiring, owner_unit);
  // 7. A threat gone while engaging sends the action back to watching
  // before any state that needs one runs.
  if (!cycle) {
    if (threat != nullptr) {
      OrderFireTeam(*threat);
    } else {
      // The cover cycle is left out of this reset, since its states run without a threat.
      state = kWatch;
    }
  }
  // 8.
  if ((own_flags & kCountdownCleared) == 0) {
    // This is the soldier's own countdown, not the action's. It is set to 0 once per action: at
    // once when no position was given, otherwise when the soldier is within 2.0 of that position
    // and not busy. Engage reads it before it lets a fire action finish when empty.
    CHuman* character = soldier->Character();
    const bool busy = character != nullptr && character->IsActionKind4to7();
    if (!request_.Has(Request::kPositionGiven) ||
        (!busy && AIIsWithinReach(soldier->GetPosition(), request_.position, kSelfPreservationReach))) {
      soldier->countdown = 0.0f;
      own_flags |= kCountdownCleared;
    }
  }
  // 9.
  bool can_animate = false;
  // Carrying, a linked object, anything to do with a vehicle and action kinds 9 to 11 rule out the
  // cover clips. Without a character the value stays false, and the cover cycle still runs, just
  // without clips.
  if (CHuman* character = soldier->Character()) {
    const CSoldier* body = soldier->SoldierCharacter();
    can_animate = !(body != nullptr && soldier->IsCarrying()) && soldier->linked_object == nullptr &&
                  !character->IsEnteringVehicle() && !character->IsExitingVehicle() &&
                  !character->IsSeatedInVehicle() && !character->IsActionKind9() && !character->IsActionKind10() &&
                  !character->IsActionKind11();
  }
  // 10.
  Step(dt, threat, covered, can_animate);
  return true;
}

void CAISoldierSelfPreservationAction::OrderFireTeam(const CAIThreatEntry& threat) {
  CAISoldier* soldier = Soldier();
  CAIActor* team_actor = soldier->GetTeamActor();
  CAITeam* team = team_actor != nullptr ? team_actor->AsTeam() : nullptr;
  // A soldier orders its fire team once, and not while the team already
  // fires as a team: the members' own fire and the team's would otherwise
  // cancel each other and be ordered anew every frame.
  if ((own_flags & kSelfPreservationTeamOrdered) != 0 || team == nullptr || team->FindTeamFireAction() != nullptr ||
      !team->IsIdleForSelfPreservation() || team->HasMemberWithoutFireAction() || team->HasNoCancelAction(true))
    return;
  // The mark is saved with the other flags, so a loaded soldier does not order its team a second
  // time.
  own_flags |= kSelfPreservationTeamOrdered;
  // Cancelling comes before the new order is added, so that the order is not cancelled along with
  // the rest.
  team->CancelActions(true, nullptr, false, 1, kFinishInterrupted);
  CAIPositionRecord records[CAITeamFireActionRequest::kRecords];
  const float sector = CSideRelations::Get().rules.firing_sectordot;
  team->ForEachMemberSoldier([&](CAIActor* actor) {
    auto* member = static_cast<CAISoldier*>(actor);
    // Only the five slots of a fire team have records; a member outside
    // them is left out.
    const int32_t slot = member->GetTeamSlot();
    if (slot < 0 || slot >= CAITeamFireActionRequest::kRecords) return;
    // Records go by team slot and not by visiting order: members in slots 0 and 3 fill records 0
    // and 3, and those between keep their defaults.
    CAIPositionRecord& record = records[slot];
    record.position = member->GetPosition();
    record.object = member->GetUnit();
    const Vector3 body = member->GetBodyPosition();
    // Each member faces the threat from its own body. With the body at (0, 0, 0) and the threat
    // last seen at (3, 0, 4), the facing is (0.6, 0, 0.8).
    record.facing = AIUnit(Vector3{threat.last_seen.x - body.x, threat.last_seen.y - body.y,
                                   threat.last_seen.z - body.z});
    record.flags |= kFireSlotData;
    record.first = sector;
  });
  CAITarget goal;
  const CAISoldier* leader = team->GetLeaderSoldier();
  // Without a leader the goal keeps its default point and has no cell.
  if (leader != nullptr) goal.point = leader->GetPosition();
  goal.cell = leader != nullptr ? leader->nav_cell : nullptr;
  CAITeamFireActionRequest order(team, goal, nullptr, nullptr, nullptr, nullptr, 0, records, 0);
  order.options |= kSelfPreservationTeamFire;
  const CAIActionHandle handle = CAITeamFireAction::Queue(order);
  team->AddAction(handle, kChannelKindCode, nullptr, false);
  LOG_DEBUG("ai", "self-preservation: unit %u has its fire team fire", CSerializable::GetId(owner_unit));
}

// The soldier fires from where it stands now. The fire handle is overwritten, so no earlier fire
// of this action may still be running; Engage makes sure of that by looking for a fire action
// first.
void CAISoldierSelfPreservationAction::QueueFire(const Vector3& threat_point, int32_t kind, float sector,
                                                 uint32_t options) {
  CAISoldier* soldier = Soldier();
  CAISoldierFireActionRequest request(soldier);
  request.kind = kind;
  request.aim_point = threat_point;
  request.stand_point = soldier->GetPosition();
  request.sector_dot = sector;
  request.shots_left = -1;
  request.steadiness = 1.0f;
  request.options = options;
  fire = CAISoldierFireAction::Queue(request);
  soldier->AddAction(fire, kChannelKindCode, nullptr, false);
  state = kFiring;
  LOG_DEBUG("ai", "self-preservation: unit %u fires back (mode %d)", CSerializable::GetId(owner_unit), kind);
}

// Turns a threat into an action: a lone soldier slips away, a well-placed one fires from its
// position, another fires if it has a line or some cover. Where it returns without changing the
// state, as when the soldier cannot take an order, the next update tries again from kEngage.
void CAISoldierSelfPreservationAction::Engage(CAIThreatEntry* threat) {
  CAISoldier* soldier = Soldier();
  // 1.
  CHuman* character = soldier->Character();
  // A fire action found here may be an order's and not this action's own; either way the soldier
  // goes back to watching rather than start a second one.
  if (soldier->FindFireAction() != nullptr || (character != nullptr && character->IsActionKind4to7())) {
    state = kWatch;
    return;
  }
  if (threat == nullptr) {
    state = kWatch;
    return;
  }
  const Vector3 threat_point = threat->last_seen;
  // 2. Alone: away from the threat, hidden from every enemy.
  CAIActor* team_actor = soldier->GetTeamActor();
  CAITeam* team = team_actor != nullptr ? team_actor->AsTeam() : nullptr;
  if (team != nullptr && team->CountMembers(true) == 1) {
    // A lone soldier with no primary target in range skips the escape and goes on to the firing
    // choices below.
    if (CAIThreatEntry* near = soldier->threat_list.GetPrimaryTargetInRange()) {
      const CAIActor* target = near->TargetActor();
      const Vector3 from = soldier->GetPosition();
      // The target's present body position is preferred; the last seen point stands in when there
      // is no target actor.
      const Vector3 away = target != nullptr ? target->GetBodyPosition() : near->last_seen;
      CAISoldierTakeCoverActionRequest request(soldier, CAISearchRegion::Circle(kAwayRadius), 0, &from, nullptr, 0,
                                               0, 0, 0, nullptr, nullptr, 0, 0, &away,
                                               CAISoldierTakeCoverActionRequest::kModeAway, 1, kAwayDistance, 0);
      take_cover = CAISoldierTakeCoverAction::Queue(request);
      // The state becomes kMovedAway even if the queued action cannot be found, and that state
      // finishes the action as soon as the soldier is not busy.
      if (CAIActionManager::Get().Find(take_cover) != nullptr)
        soldier->AddAction(take_cover, kChannelKindCode, nullptr, false);
      state = kMovedAway;
      LOG_DEBUG("ai", "self-preservation: unit %u slips away", CSerializable::GetId(owner_unit));
      return;
    }
  }
  // 3.
  if (!soldier->CanTakeOrder()) return;
  // Brought up to date before nav_cell is read in the next test, which would otherwise judge the
  // position by an old cell.
  soldier->UpdateNavRegion(true);
  const bool mounted = soldier->IsOnMountedWeapon();
  const CAIActor* target = threat->TargetActor();
  // A mounted weapon is good enough by itself. Anyone else needs a navigation cell, a target
  // actor, a cover value of at least 3 against it and no fire order flag.
  const bool good =
      mounted || (soldier->nav_cell != nullptr && target != nullptr &&
                  EvaluateUnitCover(CSideRelations::Get(), soldier, target, nullptr, false, false) >= 3 &&
                  !AIFireOrderFlag(soldier));
  const float rules_sector = CSideRelations::Get().rules.firing_sectordot;
  using Fire = CAISoldierFireActionRequest;
  if (good) {
    // A machine gunner fires in the plain mode even from a good position; the others use the
    // exposed mode. Just the mounted weapon swaps the rules' firing sector for its own.
    const int32_t kind = soldier->HasMachineGun() ? Fire::kPlain : Fire::kExposed;
    QueueFire(threat_point, kind, mounted ? kMountedSector : rules_sector,
              Fire::kRequirePosition | Fire::kKeepPose | Fire::kHoldFire | kSelfPreservationEngageBits);
    return;
  }
  // Either a clear line or any cover above exposed will do, so a covered soldier may start firing
  // without a clear line.
  if (HasClearLineOfFire(threat_point) ||
      GetSoldierCoverLevel(CSideRelations::Get(), soldier, nullptr, nullptr, false) != kCoverExposed) {
    uint32_t options = Fire::kRequirePosition | Fire::kKeepPose | kSelfPreservationEngageBits;
    // Finishing when empty needs both request flags and a soldier countdown that has run out.
    if (request_.Has(Request::kExposingThreat) && request_.Has(Request::kVoiceWhenFiring) &&
        soldier->countdown <= 0.0f)
      options |= Fire::kFinishWhenEmpty;
    QueueFire(threat_point, Fire::kPlain, rules_sector, options);
    return;
  }
  // Exposed and without a line: with kLookFirst the soldier waits for one, otherwise the state
  // stays kEngage and the choice is made again next update.
  if (request_.Has(Request::kLookFirst)) state = kWaitForLineOfFire;
}

// Runs one state per update, except that the end of kInCover goes on into kRecover. The threat may
// be null, so the states that use it test it first and fall back to kWatch.
void CAISoldierSelfPreservationAction::Step(float dt, CAIThreatEntry* threat, bool covered, bool can_animate) {
  CAISoldier* soldier = Soldier();
  CHuman* character = soldier->Character();
  const bool look_first = request_.Has(Request::kLookFirst);
  switch (state) {
    case kWatch: {
      // A recorded attacker comes before any threat on the list, but not in multiplayer, where the
      // duck is left out.
      if (soldier->recorded_attacker_id != 0 && !IsMultiplayerGame()) {
        // Each duck draws its wait anew.
        cover_timer = 0.0f;
        state = kIntoCover;
      } else if (threat != nullptr) {
        // A soldier at a mounted weapon engages even when uncovered, since ducking would take it
        // off the gun.
        state = soldier->IsOnMountedWeapon() || covered ? kEngage : kDuckInPlace;
      } else if (AILeaderRecordFlag1(soldier->GetLeaderRecord()) && soldier->IsAnimationFrontIdle() &&
                 soldier->CharacterPose() != kSelfPreservationWatchPose && soldier->FindFireAction() == nullptr) {
        // With nothing to react to, an idle soldier whose leader record has its flag set takes the
        // watch pose. The pose test keeps this from being asked for again at each update.
        soldier->RefreshMoveState(kSelfPreservationWatchPose, false);
      }
      break;
    }
    case kDuckInPlace: {
      CAIActor* team = soldier->GetTeamActor();
      const CAITeam* fire_team = team != nullptr ? team->AsTeam() : nullptr;
      // A fire team with this flag skips the cover search and goes straight to looking or
      // engaging.
      if (fire_team != nullptr && (fire_team->team_flags & kSelfPreservationTeamSkipsCover) != 0) {
        state = look_first ? kLook : kEngage;
        break;
      }
      CAISoldierTakeCoverActionRequest request(soldier, CAISearchRegion{}, 0, nullptr, nullptr, 0, 1, 0, 1, nullptr,
                                               nullptr, 0, 0, nullptr, 0, 0, 0.0f, 0);
      // Under a fire order, a fallback no longer counts as success for the cover search.
      if (AIFireOrderFlag(soldier)) request.flags &= ~CAISoldierTakeCoverActionRequest::kFallbackIsSuccess;
      take_cover = CAISoldierTakeCoverAction::Queue(request);
      soldier->AddAction(take_cover, kChannelKindCode, nullptr, false);
      PostSelfPreservationVoice(kVODuck, owner_unit);
      state = kWaitForCover;
      break;
    }
    case kWaitForCover:
      // Whether the search succeeded is not asked here; kLook reads the result from the cover
      // action when it is still there.
      if (IsDone(take_cover)) state = look_first ? kLook : kEngage;
      break;
    case kLook: {
      const auto* cover = static_cast<const CAISoldierTakeCoverAction*>(CAIActionManager::Get().Find(take_cover));
      // Cover already found makes the search for a line of sight needless. The cast holds because
      // take_cover is filled from the take-cover queue alone; if that action is gone, the search
      // goes ahead.
      if (cover != nullptr && (cover->state & CAISoldierTakeCoverAction::kCoverFound) != 0) {
        state = kEngage;
        break;
      }
      if (threat == nullptr) {
        state = kWatch;
        break;
      }
      const Vector3 point = threat->last_seen;
      CAISoldierGetLOSActionRequest request(soldier, point, nullptr, point, CAIActionHandle::None(),
                                            soldier->GetUnit(), 0.0f, nullptr, nullptr, kSelfPreservationLookValue, kSelfPreservationLookFloat,
                                            nullptr, 0);
      // Sets 0x1 and 0x40 and clears 0x80, leaving the other bits alone: 0x82 becomes 0xC3 and
      // then 0x43.
      request.options = (request.options | kSelfPreservationLookOptions) & ~0x80u;
      line_of_sight = CAISoldierGetLOSAction::Queue(request);
      soldier->AddAction(line_of_sight, kChannelKindCode, nullptr, false);
      state = kWaitForSight;
      break;
    }
    case kWaitForSight:
      if (IsDone(line_of_sight)) state = kEngage;
      break;
    case kWaitForLineOfFire:
      if (threat == nullptr) {
        state = kWatch;
      } else if (HasClearLineOfFire(threat->last_seen)) {
        state = kEngage;
      } else if (soldier->CharacterPose() != kSelfPreservationPinPose) {
        // Asked for when the soldier is not in the pinned pose yet, so the move state is not
        // refreshed at every update of the wait.
        soldier->RefreshMoveState(kSelfPreservationPinPose, false);
      }
      break;
    case kEngage:
      Engage(threat);
      break;
    case kFiring: {
      CAIAction* own = CAIActionManager::Get().Find(fire);
      if (own != nullptr && !own->IsFinished() && HasOrderedFire(soldier, own)) {
        // An order's fire has come: the soldier's own gives way to it.
        own->Finish(kFinishInterrupted);
        state = kWatch;
        break;
      }
      if (threat == nullptr) {
        state = kWatch;
        break;
      }
      // While the line stays clear the soldier keeps firing, and its cover is not looked at.
      if (HasClearLineOfFire(threat->last_seen)) break;
      const CAIActor* target = threat->TargetActor();
      const int32_t cover =
          target != nullptr ? EvaluateUnitCover(CSideRelations::Get(), soldier, target, nullptr, false, false) : 0;
      // Losing the line is not enough to stop: a soldier behind cover fires on, an exposed one
      // breaks off.
      if (cover == kCoverExposed) {
        // The running fire is ended first, because Engage goes back to kWatch as long as it finds
        // a fire action.
        if (CAIAction* running = CAIActionManager::Get().Find(fire)) running->Finish(kFinishInterrupted);
        state = look_first ? kWaitForLineOfFire : kEngage;
      }
      break;
    }
    case kIntoCover: {
      // Cleared for each duck, so that LeaveCover does not play a rising clip for an earlier one.
      own_flags &= ~kIntoCoverPlayed;
      CSoldier* body = soldier->SoldierCharacter();
      // A soldier in a cinematic, or one that cannot animate, goes through the same states without
      // the clips.
      if (can_animate && body != nullptr && !CCinematicManager::Get().IsUnitInCinematic(owner_unit)) {
        const CoverClips clips = ClipsFor(soldier->GetPostureClass());
        body->SetIdleClip(clips.idle);
        body->PlayActionClip(clips.into, 0, clips.pose, -1, false, false, nullptr);
        own_flags |= kIntoCoverPlayed;
      }
      LOG_DEBUG("ai", "self-preservation: unit %u ducks (%s)", CSerializable::GetId(owner_unit),
                (own_flags & kIntoCoverPlayed) != 0 ? "clip" : "no clip");
      state = kInCover;
      break;
    }
    case kInCover: {
      if (const CGameObject* attacker = soldier->RecordedAttacker()) {
        // As long as a projectile of the attacker is found that has not gone off, the soldier
        // stays down and the wait does not begin.
        const CProjectile* live = CProjectileManager::Get().FindByOwner(attacker);
        if (live != nullptr && !live->Has(CProjectile::kFlagDetonated)) break;
      }
      // Zero means that the wait has not been drawn. A random value of 0.25 gives 1.25, which
      // updates of 0.1 use up in 13 steps, this one included. The attacker is forgotten here, or
      // kWatch would send the soldier straight back into cover.
      if (cover_timer == 0.0f) {
        cover_timer = 1.0f + CGameRandom::Get().Generator(CGameRandom::kAI).NextSignedFloat();
        soldier->recorded_attacker_id = 0;
      }
      cover_timer -= dt;
      if (cover_timer > 0.0f) break;
      // The wait is over: the soldier rises whether or not its clips could
      // play.
      LeaveCover();
      // LeaveCover has just set kRecover, so the case below is the right one to run in this same
      // update.
      [[fallthrough]];
    }
    case kRecover:
      // A soldier without a character has no clip to wait for. Once the rise is over,
      // kFinishWhenClear ends the action, and otherwise the soldier goes back to watching.
      if (character == nullptr || soldier->IsAnimationFrontIdle()) {
        if (request_.Has(Request::kFinishWhenClear)) {
          Finish(kFinishNormal);
          break;
        }
        state = kWatch;
      }
      // Runs after the return to kWatch as well: a soldier that is not marked busy ends the action
      // here and does not watch on.
      if ((soldier->flag_a & kSoldierBusy) == 0) Finish(kFinishNormal);
      break;
    case kMovedAway:
      if ((soldier->flag_a & kSoldierBusy) == 0) Finish(kFinishNormal);
      break;
    default:
      state = kWatch;
      break;
  }
}

// Called at the end of the wait and from OnFinish, which has not tested the soldier at that point,
// hence the null test here.
void CAISoldierSelfPreservationAction::LeaveCover() {
  CAISoldier* soldier = Soldier();
  CSoldier* body = soldier != nullptr ? soldier->SoldierCharacter() : nullptr;
  if (body != nullptr) {
    // The rising clip is played if the ducking clip ran and the body is still in action kind 10; a
    // soldier that ducked without a clip has nothing to rise from.
    if ((own_flags & kIntoCoverPlayed) != 0 && body->IsActionKind10()) {
      const CoverClips clips = ClipsFor(soldier->GetPostureClass());
      body->PlayActionClip(clips.out, 0, -1, clips.pose, false, false, nullptr);
      LOG_DEBUG("ai", "self-preservation: unit %u rises", CSerializable::GetId(owner_unit));
    }
    // No cover idle is held behind a clip still playing.
    body->SetIdleClip(0);
  }
  state = kRecover;
}

void CAISoldierSelfPreservationAction::OnFinish(int) {
  // An action finished in mid-cover still has to rise, or the cover idle would stay set on the
  // body with nothing left to clear it.
  if (state == kInCover) LeaveCover();
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return;
  const int32_t pose = soldier->CharacterPose();
  // Poses 14 to 17 include the pinned pose of kWaitForLineOfFire, so with no target left a soldier
  // in pose 14 goes to the kneel, pose 2, while one in pose 13 is left as it is.
  if (pose >= 14 && pose <= 17 && soldier->threat_list.GetPrimaryTarget() == nullptr)
    soldier->RefreshMoveState(kSelfPreservationKneelPose, true);
}

bool CAISoldierSelfPreservationAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    // The handles are written in the order cover, sight, fire, and pass 5 gives them back in the
    // same order; the two must change together.
    for (CAIActionHandle* handle : {&take_cover, &line_of_sight, &fire}) handle->Serialize(stream, 4);
    stream.WriteFloat(countdown);
    stream.WriteBits(state, 32);
    stream.WriteFloat(cover_timer);
    stream.WriteBits(own_flags, 32);
  } else if (pass == 5) {
    // Three handles of two words each and four single words make ten.
    if (StreamBitsLeft(stream) < 10 * 32) return false;
    // Read into locals first, so that a refused save leaves the action's fields untouched.
    CAIActionHandle handles[3];
    for (CAIActionHandle& handle : handles)
      if (!CAIActionHandle::ReadChecked(stream, handle)) return false;
    const float read_countdown = stream.ReadFloat();
    const uint32_t read_state = stream.ReadBits(32);
    const float read_timer = stream.ReadFloat();
    const uint32_t read_flags = stream.ReadBits(32);
    // An infinite countdown would never run out, and a state beyond the last has no case of its
    // own. Unknown flag bits refuse the save instead of being masked off; the team-ordered bit is
    // named apart so that it is let through.
    if (!std::isfinite(read_countdown) || !std::isfinite(read_timer) || read_state >= kStateCount ||
        (read_flags & ~(kOwnFlags | kSelfPreservationTeamOrdered)) != 0)
      return false;
    take_cover = handles[0];
    line_of_sight = handles[1];
    fire = handles[2];
    countdown = read_countdown;
    state = read_state;
    cover_timer = read_timer;
    own_flags = read_flags;
  }
  return true;
}
