/*
 * Lets one team member lift a downed soldier, or put down the one he carries. Setup picks the
 * carrier and marks both men, Start plans the approach, and Update drives one of two chains of
 * states: send the team, approach, queue the clips and lift, or get ready, play the put-down and
 * let go. The planned formation and approach_side link the team's walk to the carrier's place and
 * the lift clip. OnFinish undoes the marks, guarded by marks_held, so every way out after Setup
 * must go through Finish. A local target only plans and ends within Setup.
 */
#include "ai/actions/team_pickup_action.h"

#include "ai/actions/carry_clips.h"
#include "ai/actions/casualty_marks.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_stream.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/carry_planning.h"
#include "ai/order_voice_events.h"
#include "audio/voice_over_events.h"
#include "audio/vo_manager.h"
#include "characters/soldier.h"
#include "render/scene_node.h"
#include "cinematics/cinematic_definition.h"
#include "core/debug/log.h"
#include "core/messages/message_dispatcher.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/script_messages.h"
#include "world/game_object.h"

namespace {

using PickupMoveRow = int32_t[CAITeamMoveFormationActionRequest::kOptions];
// The team's move to the ring: wait for the leader, option 0x1, quiet
// interrupt, team obstacles and keep clear; member order code -1.
constexpr PickupMoveRow kPickupMoveRow = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0};

constexpr uint32_t kPickupEvent = CrcStringConst("EVENT_Pickup");
constexpr uint32_t kCarryDropEvent = CrcStringConst("EVENT_CarryDrop");
// Indexed by approach_side, which is why the uses below first bring it into the range 0 to 3.
const char* kPickupSideNames[4] = {"N", "E", "S", "W"};

}  // namespace

void SendUnitPickedUpMessage(CGameObject* unit) {
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  // Before the dispatcher is ready the message is dropped, not kept for later.
  if (!dispatcher.IsInitialised()) return;
  CPickupEventMessage message;
  message.typeId = kPickupEventMessageType.Id();
  CAIManager& ai = CAIManager::Get();
  message.sender = ai.GetListenerId();
  message.receiver = ai.GetSecondListenerId();
  message.unit = unit;
  dispatcher.Dispatch(message);
}

// Looked up afresh on each call, so the result can turn null between updates. Update checks
// casualty and carrier before it runs a step, and the step methods rely on that.
CAISoldier* CAITeamPickupAction::Casualty() const { return GetUnitAISoldier(GetRequest().target.object); }

CAISoldier* CAITeamPickupAction::Carrier() const { return GetUnitAISoldier(carrier); }

// Index -1 stands for the owner team itself, 0 and 1 for the fire team's buddy teams. The chosen
// buddy team may be null, which Update treats as an interruption.
CAITeam* CAITeamPickupAction::MovingGroup() const {
  CAITeam* owner = GetOwnerAITeam();
  const int32_t index = GetRequest().target.index;
  if (owner == nullptr || index < 0) return owner;
  return index <= 1 ? owner->GetFireTeam()->buddy_teams[index] : nullptr;
}

// Writes formation and approach_side together, and StepApproach needs both from the same plan. If
// a participant is missing, the earlier values stay.
void CAITeamPickupAction::PlanApproach() {
  CAITeam* owner = GetOwnerAITeam();
  CAISoldier* casualty = Casualty();
  CAISoldier* carrier_soldier = Carrier();
  if (owner == nullptr || casualty == nullptr || carrier_soldier == nullptr) return;
  const CAITarget& target = GetRequest().target;
  AIPlanCarryFormation(owner, target.index, target.IsLocal(), target.point, formation, approach_side, casualty,
                       carrier_soldier);
}

// All refusals come before the first mark is set, so a refused pickup leaves nothing to undo on
// the carrier, the casualty or the team.
bool CAITeamPickupAction::Setup() {
  const CAITeamPickupActionRequest& request = GetRequest();
  const CAITarget& target = request.target;
  reserved = 0;
  approach_side = 0;
  elapsed = 0.0f;
  marks_held = false;
  state = request.IsDrop() ? kStateDropReady : kStateReady;
  CAITeam* owner = GetOwnerAITeam();
  if (owner == nullptr) return false;
  // The index comes with a peer's order: only the whole team and its two
  // buddy teams exist.
  if (target.index < -1 || target.index > 1) {
    LOG_DEBUG("ai", "pickup refused: buddy-team index %d", target.index);
    return false;
  }
  CAISoldier* casualty = Casualty();
  if (casualty == nullptr) return false;
  // A drop needs a carried casualty and a local plan changes nothing, so only a real pickup is
  // refused for this.
  if (!request.IsDrop() && !target.IsLocal() && (casualty->flag_a & kSoldierCarried) != 0) {
    LOG_DEBUG("ai", "pickup refused: the casualty is carried already");
    return false;
  }
  // A local plan searches the whole team for its carrier, whatever index the target names.
  carrier = owner->FindCarrier(target.IsLocal() ? -1 : target.index, request.IsDrop());
  if (carrier == nullptr) {
    LOG_DEBUG("ai", "pickup refused: team %08X has no member in slots 1 to 4 free to %s", owner->name_hash,
              request.IsDrop() ? "put a soldier down" : "carry");
    return false;
  }
  const CSoldier* body = casualty->SoldierCharacter();
  if (body == nullptr || !body->IsDownState()) {
    LOG_DEBUG("ai", "pickup refused: the casualty is not down");
    return false;
  }
  // Ends before any mark is taken; the result is the plan left in formation and approach_side.
  if (target.IsLocal()) {
    PlanApproach();
    Finish(kFinishNormal);
    return true;
  }
  // The flag, the raised count and the carried state belong together: marks_held, set after them,
  // tells OnFinish that there is something to release.
  Carrier()->flag_a |= kCarrierHeld;
  ++owner->running_count;
  // A soldier carried already (a drop) is not marked and counted again: his
  // kept health state would become the carried one.
  if ((casualty->flag_a & kSoldierCarried) == 0) casualty->BeginCarried();
  marks_held = true;
  LOG_INFO("ai", "pickup: team %08X picks carrier %u (slot %d) for casualty %u", owner->name_hash,
           CSerializable::GetId(carrier), Carrier()->fire_team_slot, CSerializable::GetId(target.object));
  return true;
}

bool CAITeamPickupAction::Start() {
  const bool first = IsFirstStart();
  CAIAction::Start();
  const CAITeamPickupActionRequest& request = GetRequest();
  // Planned on each start, not just the first, so a resumed pickup works from a new plan. A drop
  // needs no approach.
  if (!request.IsDrop()) PlanApproach();
  if (request.target.IsLocal() || !first) return true;
  if (CAISoldier* carrier_soldier = Carrier()) carrier_soldier->flag_a |= kCarrierStarted;
  // PlanApproach and the base Start have run by now; an action that is already finished does not
  // announce the order.
  if (!IsFinished()) {
    VOEventPayload payload;
    InitVOEventPayload(payload);
    payload.event = kVOOrderTaken;
    payload.actor = owner_team;
    PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
  }
  return true;
}

uint32_t CAITeamPickupAction::ClipSet() const { return AIClipEventSet(clip_event); }

// Polls three conditions in order: the carrier is free, he stands at his slot, and the clips are
// loaded. Only when none is open does the lift begin, all within one call. Until then each update
// comes back here and nothing is marked as lifted.
void CAITeamPickupAction::StepApproach() {
  CAISoldier* carrier_soldier = Carrier();
  CAISoldier* casualty = Casualty();
  // A missing carry event would hold the carrier at the casualty for good.
  if (!CCinematicHandle::IsValid(clip_event)) {
    LOG_WARN("ai", "pickup: no \"EVENT_Pickup\" event; the pickup is cut short");
    Finish(kFinishInterrupted);
    return;
  }
  // A slot number outside the formation falls back to slot 0, so the lookup stays inside the
  // arrays.
  const int k = carrier_soldier->order_word < CAIFormation::kSlots ? carrier_soldier->order_word : 0;
  const Vector3 goal = formation.SlotPoint(k);
  const Vector3 at = carrier_soldier->GetPosition();
  const int wait = !carrier_soldier->IsChannelFree(nullptr, kChannelKindCode) ? 1
                   : !AIIsWithinReach(at, goal, kApproachReach)               ? 2
                   : !AIClipEventLoaded(clip_event)                          ? 3
                                                                               : 0;
  // Logged only when the reason changes, otherwise each update of the wait would write a line.
  if (wait != waiting_for) {
    static const char* const kWaits[4] = {"nothing", "the carrier to be free", "the carrier at his place",
                                          "the carry clips"};
    LOG_DEBUG("ai", "pickup: waits for %s (carrier at (%.2f, %.2f, %.2f), his place (%.2f, %.2f, %.2f))", kWaits[wait],
              at.x, at.y, at.z, goal.x, goal.y, goal.z);
    waiting_for = wait;
  }
  // A carrier whose walk ended a step short of his place (the walk settles
  // within its own tolerance) steps onto it: he would wait there for good.
  if (wait == 2 && carrier_soldier->IsChannelFree(nullptr, kChannelKindCode) &&
      AIIsWithinReach(at, goal, kApproachStep)) {
    if (CSoldier* body = carrier_soldier->SoldierCharacter()) {
      const Vector3 facing = formation.facings[k];
      body->PlaceOnGround(goal, facing);
      LOG_DEBUG("ai", "pickup: carrier %u steps onto his place", CSerializable::GetId(carrier));
    }
    // The lift waits for a later update, which measures the carrier's new position again.
    return;
  }
  if (wait != 0) return;
  // Set only when the lift begins; during the walk this action does not raise the flag.
  flags |= kActionNoCancel;
  carrier_soldier->flag_a |= kCarrierLifts;
  // This link is what OnFinish compares with the target when it decides whether the carrier has to
  // let go.
  carrier_soldier->SetCarriedUnit(GetRequest().target.object);
  const uint32_t set = ClipSet();
  CSoldier* body = carrier_soldier->SoldierCharacter();
  const int32_t side = approach_side >= 0 && approach_side < 4 ? approach_side : 0;
  const bool flip = AICasualtyLiesFaceDown(casualty);
  // The result only changes the log text: the lift goes on even when the clips could not be
  // queued.
  const bool queued = AIQueueCarryLiftClips(body, set, side, flip, false, false);
  carrier_soldier->RefreshMoveState(kPoseKneelCarry, true);
  // Sent as the lift begins, not when it is complete.
  SendUnitPickedUpMessage(GetRequest().target.object);
  elapsed = 0.0f;
  carrier_soldier->flag_b &= ~kCarrierFreeB;
  state = kStateClipsQueued;
  LOG_INFO("ai", "pickup: carrier %u lifts casualty %u from side %s (sld1_std%s_toCarrySecure%s, then %s)",
           CSerializable::GetId(carrier), CSerializable::GetId(GetRequest().target.object), kPickupSideNames[side],
           kPickupSideNames[side], queued ? "" : " not in the clip sets", flip ? "flip" : "aid");
}

// Called on each update until the carrier's channel is free. Without the event the action ends as
// interrupted, and OnFinish then releases the casualty without a put-down clip.
void CAITeamPickupAction::StartDrop() {
  CAISoldier* carrier_soldier = Carrier();
  if (!carrier_soldier->IsChannelFree(nullptr, kChannelKindCode)) return;
  CSharedEvent::Acquire(clip_event, kCarryDropEvent);
  if (!CCinematicHandle::IsValid(clip_event)) {
    LOG_WARN("ai", "pickup: no \"EVENT_CarryDrop\" event; the drop is cut short");
    Finish(kFinishInterrupted);
    return;
  }
  const uint32_t set = ClipSet();
  AIQueueCarryPutDownClips(carrier_soldier->SoldierCharacter(), set, kCarryStandWestClip);
  carrier_soldier->RefreshMoveState(kPoseStand, false);
  state = kStateDropping;
  LOG_INFO("ai", "pickup: carrier %u puts his casualty down", CSerializable::GetId(carrier));
}

void CAITeamPickupAction::StepDrop() {
  CAISoldier* carrier_soldier = Carrier();
  // The casualty stays linked and marked until the carrier's put-down animation has run out.
  if (!carrier_soldier->IsAnimationFrontIdle()) return;
  CAISoldier* casualty = Casualty();
  // Cleared here because a normal finish does not call EndCarried in OnFinish. The flag goes only
  // from a casualty who has a team actor and is still out of action.
  if (casualty->GetTeamActor() != nullptr && casualty->IsOutOfAction()) casualty->flag_a &= ~kSoldierCarried;
  carrier_soldier->SetCarriedUnit(nullptr);
  Finish(kFinishNormal);
}

bool CAITeamPickupAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* carrier_soldier = Carrier();
  // Checked ahead of the state switch, since the steps use both soldiers without testing them
  // again.
  if (carrier_soldier == nullptr || carrier_soldier->IsOutOfAction() || Casualty() == nullptr) {
    Finish(kFinishInterrupted);
    return true;
  }
  switch (state) {
    case kStateReady:
      state = kStateSendTeam;
      break;
    case kStateSendTeam: {
      CAITeam* moving = MovingGroup();
      if (moving == nullptr) {
        Finish(kFinishInterrupted);
        break;
      }
      // The planned formation goes along with the request, so the team walks to the same slots
      // from which StepApproach later reads the carrier's place.
      CAITeamMoveFormationActionRequest move(moving, GetRequest().target, kFormationLine, kPickupMoveRow,
                                             &formation);
      move.goal.handle_slot = nullptr;
      const CAIActionHandle handle = CAITeamMoveFormationAction::Queue(move);
      moving->AddAction(handle, kChannelKindCode, nullptr, false);
      SetParentOf(handle);
      // Acquired as the team sets off, so the clips can load during the walk; StepApproach waits
      // for them if they are late.
      CSharedEvent::Acquire(clip_event, kPickupEvent);
      state = kStateApproach;
      LOG_DEBUG("ai", "pickup: team %08X moves to the casualty, carrier to side %s", moving->name_hash,
                kPickupSideNames[approach_side >= 0 && approach_side < 4 ? approach_side : 0]);
      break;
    }
    case kStateApproach:
      StepApproach();
      break;
    case kStateClipsQueued:
      elapsed += dt;
      // One update passes between queuing the clips and the first idle test, so a lift cannot
      // count as complete in the update right after it was queued.
      state = kStateLifting;
      break;
    case kStateLifting:
      if (carrier_soldier->IsAnimationFrontIdle()) {
        LOG_INFO("ai", "pickup: carrier %u carries casualty %u", CSerializable::GetId(carrier),
                 CSerializable::GetId(GetRequest().target.object));
        Finish(kFinishNormal);
      }
      break;
    case kStateDropReady:
      StartDrop();
      break;
    case kStateDropping:
      StepDrop();
      break;
    default:
      break;
  }
  return true;
}

void CAITeamPickupAction::OnChildFinished(CAIAction* child, int interrupted) {
  (void)child;
  // A broken-off walk ends the pickup only up to the approach; later the lift runs to its own end.
  // A normal end needs no action here, because StepApproach measures the carrier's position
  // itself.
  if (interrupted == kFinishInterrupted && state <= kStateApproach) Finish(kFinishInterrupted);
}

void CAITeamPickupAction::OnFinish(int interrupted) {
  // Clearing marks_held at once makes the release happen a single time, even if this is reached
  // again.
  if (IsLocal() || !marks_held) return;
  marks_held = false;
  CAISoldier* casualty = Casualty();
  CAISoldier* carrier_soldier = Carrier();
  // After a normal pickup this part is skipped, so the casualty stays carried and linked to his
  // carrier. The link is checked first, so a carrier who holds someone else keeps him.
  if (interrupted >= kFinishInterrupted && casualty != nullptr) {
    // The one who held him lets go too, so no two carriers hold one casualty.
    if (carrier_soldier != nullptr && carrier_soldier->linked_object == GetRequest().target.object)
      carrier_soldier->SetCarriedUnit(nullptr);
    if ((casualty->flag_a & kSoldierCarried) != 0) casualty->EndCarried();
  }
  AICasualtyMarks marks;
  marks.carrier = carrier_soldier;
  marks.carrier_flags_a = kCarrierMarks;
  marks.carrier_free_b = kCarrierFreeB;
  AIReleaseCasualtyMarks(GetOwnerAITeam(), marks);
  if (CCinematicHandle::IsValid(clip_event)) CCinematicHandle::Release(clip_event);
  // Leaves no handle to the released event behind, so it cannot be released twice.
  clip_event.id = -1;
  LOG_INFO("ai", "pickup %s", interrupted >= kFinishInterrupted ? "cut short: the casualty is let go" : "over");
}

bool CAITeamPickupAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!formation.Serialize(stream, pass)) return false;
  // The carrier travels as an object reference in passes 2 and 3, apart from the plain values in
  // passes 4 and 5.
  if (pass == 2) WriteObjectRef(stream, carrier);
  if (pass == 3) carrier = ReadObjectRefAs<CGameObject>(stream);
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(state), 32);
    stream.WriteBits(static_cast<uint32_t>(approach_side), 32);
    stream.WriteFloat(elapsed);
    stream.WriteBits(reserved, 32);
    stream.WriteBool(marks_held);
    CCinematicHandle::Write(clip_event, stream);
  }
  if (pass == 5) {
    // Four 32-bit words and marks_held take 129 of these 130 bits, which leaves one for the start
    // of clip_event.
    if (StreamBitsLeft(stream) < 4 * 32 + 2) return false;
    state = static_cast<int32_t>(stream.ReadBits(32));
    approach_side = static_cast<int32_t>(stream.ReadBits(32));
    elapsed = stream.ReadFloat();
    reserved = stream.ReadBits(32);
    marks_held = stream.ReadBool();
    CCinematicHandle::Read(clip_event, stream);
    // approach_side is held to the four sides, and state 2 is refused although it lies inside the
    // range. The fields are already overwritten when this returns false, so the caller must not go
    // on using the action.
    if (state < kStateReady || state > kStateDropping || state == 2 || approach_side < 0 || approach_side > 3)
      return false;
  }
  return true;
}
