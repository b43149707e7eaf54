/*
 * Takes one carrier through lifting a casualty or putting him down, as a row of phases stepped by
 * Update. Setup picks the branch from bit 0 of the request mode, refuses unfit pairs and marks the
 * carrier; Start chooses the approach point that the walk phase uses. A pickup queues a path
 * action, waits for it, then plays the lift clips and ends when they settle; a drop plays the
 * put-down clips and may heal the casualty. The marks live in the carrier's flag words until
 * OnFinish clears them, and the lifting mark makes Finish refuse an interruption.
 */
#include "ai/actions/soldier_pickup_action.h"

#include "ai/actions/action_geometry.h"
#include "ai/actions/carry_clips.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_pickup_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/carry_planning.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/serializable.h"
#include "rules/rules_services.h"
#include "world/game_object.h"

int32_t AICarryLocomotion(const Vector3& from, const Vector3& to) {
  // The comparison is strict: a distance of exactly 2.5 still walks, 2.6 runs.
  return AIDistance(from, to) > kCarryRunDistance ? 1 : 0;
}

bool AIPickupRejoinsFireTeam(const Vector3& casualty, const Vector3& leader, uint32_t team_flags) {
  // The height difference does not count, so a leader on the floor above can be near; at exactly
  // 15 the casualty stays out.
  return (team_flags & kPickupRejoinClosedFlag) == 0 && AIHorizontalDistance(casualty, leader) < kPickupRejoinDistance;
}

CAISoldier* CAISoldierPickupAction::Carrier() const { return GetUnitAISoldier(owner_unit); }

// Looked up from the request at each call, so the object that Setup may put in the request holds
// for the later steps too, and the result can turn null while the action runs.
CAISoldier* CAISoldierPickupAction::Casualty() const { return GetUnitAISoldier(request_.object); }

bool CAISoldierPickupAction::Setup() {
  const bool drop = (request_.mode & 1u) != 0;
  phase = drop ? kPhaseDrop : kPhaseStart;
  approach_kind = 0;
  timer = 0.0f;
  approach_point = approach_direction = Vector3{0.0f, 0.0f, 0.0f};
  pickup_flags = 0;
  CAISoldier* carrier = Carrier();
  if (carrier == nullptr) return false;
  if (drop) {
    // What the carrier really holds wins over what was asked: a drop requested for one unit while
    // he carries another puts the carried one down. This has to come before the casualty is looked
    // up.
    if (carrier->IsCarrying() && request_.object != carrier->linked_object) request_.object = carrier->linked_object;
  }
  CAISoldier* casualty = Casualty();
  if (casualty == nullptr || casualty == carrier) {
    LOG_DEBUG("ai", "soldier pickup refused: no casualty");
    return false;
  }
  if (!drop) {
    const CSoldier* body = casualty->SoldierCharacter();
    // The carried mark keeps a second carrier from taking a casualty who is already in someone's
    // care.
    if (body == nullptr || (casualty->flag_a & kSoldierCarried) != 0 || !body->IsDownState()) {
      LOG_DEBUG("ai", "soldier pickup refused: casualty %u is not down or is cared for already",
                CSerializable::GetId(request_.object));
      return false;
    }
  }
  // The marks are set after the last refusal, so a refused Setup leaves neither soldier marked.
  carrier->flag_a |= kCarrierEngaged;
  // A carried soldier (a drop) is under care already: his kept health state
  // would become the carried one.
  if ((casualty->flag_a & kSoldierCarried) == 0) casualty->BeginCarried();
  return true;
}

void CAISoldierPickupAction::ChooseApproachPoint(const CAISoldier* carrier, const CAISoldier* casualty) {
  AIFindCarryApproachPoint(carrier, casualty, approach_point, approach_kind);
}

bool CAISoldierPickupAction::Start() {
  // Read ahead of the base Start, so that it tells of the time before this call. A later start
  // keeps the approach point chosen by the first.
  const bool first = IsFirstStart();
  CAIAction::Start();
  CAISoldier* carrier = Carrier();
  CAISoldier* casualty = Casualty();
  if (!first || carrier == nullptr) return true;
  if ((request_.mode & 1u) == 0 && casualty != nullptr) {
    ChooseApproachPoint(carrier, casualty);
    const Vector3 at = casualty->GetPosition();
    // Points from the approach point towards the casualty; the walk request takes it together with
    // the point.
    approach_direction = AIHorizontalUnit(vec3::Sub(at, approach_point));
  }
  carrier->flag_a |= kCarrierStarted;
  return true;
}

void CAISoldierPickupAction::StepArrive() {
  CAISoldier* carrier = Carrier();
  CAISoldier* casualty = Casualty();
  // The walk was added on this same channel, so the step is tried again at each update until the
  // walk has left it.
  if (!carrier->IsChannelFree(this, kChannelKindCode)) return;
  pickup_flags |= kClipsQueued;
  // From here until OnFinish clears the mark, Finish turns interruptions down.
  carrier->flag_a |= kCarrierLifting;
  carrier->SetCarriedUnit(request_.object);
  const bool face_down = AICasualtyLiesFaceDown(casualty);
  const bool queued = AIQueueCarryLiftClips(carrier->SoldierCharacter(), 0, approach_kind, face_down, true,
                                            casualty->IsDead());
  carrier->RefreshMoveState(kCarryPoseKneel, true);
  SendUnitPickedUpMessage(request_.object);
  timer = 0.0f;
  // The free bit stays off through the lift; OnFinish sets it again.
  carrier->flag_b &= ~kCarrierFreeB;
  phase = kPhaseClips;
  LOG_INFO("ai", "soldier pickup: %u lifts casualty %u (side %d, %s%s)", CSerializable::GetId(owner_unit),
           CSerializable::GetId(request_.object), approach_kind, face_down ? "flip" : "aid",
           queued ? "" : ", clips not in the set");
}

void CAISoldierPickupAction::StepDrop() {
  CAISoldier* carrier = Carrier();
  // As in StepArrive, nothing happens until the channel is free, and the phase stays kPhaseDrop
  // meanwhile.
  if (!carrier->IsChannelFree(this, kChannelKindCode)) return;
  AIQueueCarryPutDownClips(carrier->SoldierCharacter(), 0, kCarryStandWestClip);
  carrier->RefreshMoveState(kCarryPoseStand, false);
  phase = kPhaseDropClips;
  LOG_INFO("ai", "soldier pickup: %u puts casualty %u down", CSerializable::GetId(owner_unit),
           CSerializable::GetId(request_.object));
}

void CAISoldierPickupAction::HealAtDrop(CAISoldier* casualty) {
  CAITeam* team = casualty->GetTeam();
  // A casualty may have left his team when he went down; his former team then decides which
  // evacuation point counts and which fire team he may rejoin.
  if (team == nullptr && casualty->former_team_handle != 0) {
    team = CActorHandle::Resolve(casualty->former_team_handle);
  }
  const CCasevacDrop* drop = CCasevacManager::Get().FindDropAt(team, casualty->GetPosition());
  // Without an active point where he lies, or in health state 4, he is put down unhealed.
  if (drop == nullptr || drop->active == 0 || casualty->CharacterHealthState() == 4) return;
  casualty->SetHealthState(1, nullptr, false, 7);
  if (CSoldier* body = casualty->SoldierCharacter())
    body->PlayActionClip(kCarryAidedToStandClip, 0, -1, kCarryPoseStand, false, true, nullptr);
  casualty->RefreshMoveState(0);
  // With no present or former team he is healed but gets no rejoin mark.
  if (team == nullptr) return;
  CAITeam* fire_team = team->GetFireTeam();
  const CAISoldier* leader = fire_team != nullptr ? fire_team->GetLeaderSoldier() : nullptr;
  // A casualty who is himself the leader would be at distance 0 from himself, so he is kept out of
  // the distance test and takes the other branch.
  if (leader != nullptr && leader != casualty &&
      AIPickupRejoinsFireTeam(casualty->GetPosition(), leader->GetPosition(), fire_team->team_flags)) {
    CAIManager::Get().AddSoldierToTeam(casualty, fire_team->name_hash, true, false, false);
    LOG_INFO("ai", "soldier pickup: casualty %u healed at drop %u rejoins team %08X",
             CSerializable::GetId(request_.object), drop->id, fire_team->name_hash);
  } else {
    // Reached when there is no fire team or leader, when he leads it himself, when the leader is
    // too far off or when the team is closed.
    casualty->flag_a |= kSoldierRejoin;
    LOG_INFO("ai", "soldier pickup: casualty %u healed at drop %u stays out of his team",
             CSerializable::GetId(request_.object), drop->id);
  }
}

void CAISoldierPickupAction::StepDropClips() {
  CAISoldier* carrier = Carrier();
  if (!carrier->IsAnimationFrontIdle()) return;
  CAISoldier* casualty = Casualty();
  if (casualty->IsDownOrDead()) {
    // Care ends before the healing, so HealAtDrop changes the health state of a casualty who is no
    // longer carried.
    if ((casualty->flag_a & kSoldierCarried) != 0) casualty->EndCarried();
    HealAtDrop(casualty);
  }
  // The load is let go after the put-down clips have ended, not when they are queued.
  carrier->SetCarriedUnit(nullptr);
  Finish(kFinishNormal);
}

bool CAISoldierPickupAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* carrier = Carrier();
  if (carrier == nullptr || carrier->IsDownOrDead() || Casualty() == nullptr) {
    // While the lift clips run the finish is refused and the phases go on,
    // so the action still ends and the carrier's marks clear.
    if (Finish(kFinishInterrupted) || carrier == nullptr || Casualty() == nullptr) return true;
  }
  switch (phase) {
    case kPhaseStart:
      phase = kPhaseWalk;
      break;
    case kPhaseWalk: {
      // Chosen once from the distance at this moment: a carrier 4 away is sent running and does
      // not drop to a walk as he gets near.
      const int32_t locomotion = AICarryLocomotion(carrier->GetPosition(), approach_point);
      CAISoldierPathActionRequest walk(carrier, approach_point, approach_direction, locomotion, 0, 0, nullptr, nullptr,
                                       0, 0, 0, 0, 0, 0, nullptr, 0.0f);
      const CAIActionHandle handle = CAISoldierPathAction::Queue(walk);
      carrier->AddAction(handle, kChannelKindCode, nullptr, false);
      // Phase 2 does not exist, so the walk leads straight to 3, and SerializeOwn refuses a save
      // that holds 2.
      phase = kPhaseArrive;
      LOG_DEBUG("ai", "soldier pickup: %u %s to (%.2f, %.2f, %.2f), side %d", CSerializable::GetId(owner_unit),
                locomotion != 0 ? "runs" : "walks", approach_point.x, approach_point.y, approach_point.z,
                approach_kind);
      break;
    }
    case kPhaseArrive:
      StepArrive();
      break;
    case kPhaseClips:
      timer += dt;
      // The time must pass 11 and not just reach it: with updates of 0.5, the 22nd gives 11.0 and
      // stays, the 23rd gives 11.5 and moves on.
      if (timer > kLiftTime) phase = kPhaseSettle;
      break;
    case kPhaseSettle:
      if (carrier->IsAnimationFrontIdle()) {
        LOG_INFO("ai", "soldier pickup: %u carries casualty %u", CSerializable::GetId(owner_unit),
                 CSerializable::GetId(request_.object));
        Finish(kFinishNormal);
      }
      break;
    case kPhaseDrop:
      StepDrop();
      break;
    case kPhaseDropClips:
      StepDropClips();
      break;
    default:
      break;
  }
  return true;
}

bool CAISoldierPickupAction::Finish(int interrupted) {
  const CAISoldier* carrier = Carrier();
  // A normal finish passes at any time, which is how kPhaseSettle ends the lift; an interruption
  // during the walk passes too, as the mark is not yet set.
  if (interrupted >= kFinishInterrupted && carrier != nullptr && (carrier->flag_a & kCarrierLifting) != 0 &&
      !IsFinished()) {
    return false;
  }
  return CAIAction::Finish(interrupted);
}

void CAISoldierPickupAction::OnFinish(int interrupted) {
  CAISoldier* carrier = Carrier();
  CAISoldier* casualty = Casualty();
  if (interrupted >= kFinishInterrupted && casualty != nullptr && (casualty->flag_a & kSoldierCarried) != 0) {
    // A casualty still on the carrier's shoulders (a drop cut short) stays
    // in his care; one the carrier never lifted is let go.
    const bool carried = carrier != nullptr && carrier->linked_object == request_.object;
    if (!carried) casualty->EndCarried();
  }
  if (carrier != nullptr) {
    // Cleared whatever the result. The marks belong to the soldier and not to the action, so a
    // lifting mark left behind would make his next pickup refuse interruption from its beginning.
    carrier->flag_a &= ~(kCarrierLifting | kCarrierEngaged | kCarrierStarted);
    carrier->flag_b |= kCarrierFreeB;
  }
  LOG_INFO("ai", "soldier pickup %s", interrupted >= kFinishInterrupted ? "cut short" : "over");
}

bool CAISoldierPickupAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(phase, 32);
    stream.WriteBits(static_cast<uint32_t>(approach_kind), 32);
    stream.WriteFloat(timer);
    WritePoint(stream, approach_point);
    WritePoint(stream, approach_direction);
    stream.WriteBits(pickup_flags, 32);
  } else if (pass == 5) {
    // Ten words: phase, side and timer make three, the two points three each, the flags one.
    if (StreamBitsLeft(stream) < 10 * 32) return false;
    phase = stream.ReadBits(32);
    approach_kind = static_cast<int32_t>(stream.ReadBits(32));
    timer = stream.ReadFloat();
    approach_point = ReadPoint(stream);
    approach_direction = ReadPoint(stream);
    pickup_flags = stream.ReadBits(32);
    // Phase 2 and phases above 7 have no step to run, and the side must be 0 to 3.
    if (phase > kPhaseDropClips || phase == 2 || approach_kind < 0 || approach_kind > 3) {
      LOG_WARN("ai", "CAISoldierPickupAction: saved phase %u or side %d out of range", phase, approach_kind);
      return false;
    }
  }
  return true;
}
