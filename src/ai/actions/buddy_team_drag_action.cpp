/*
 * Brings a casualty back to where the dragger's group stood: one soldier walks to the casualty,
 * takes hold and walks back. Setup vets the order, picks the dragger and marks both soldiers as
 * taken; Start records the way back and plans the approach; Update then advances by at most one
 * state a call. Each walk is a path action of its own in the action table, and OnFinish gives the
 * marks back. A local request is a plan: it works out the approach inside Setup and finishes
 * there, without marking anyone.
 */
#include "ai/actions/buddy_team_drag_action.h"

#include <cmath>

#include "ai/actions/casualty_marks.h"
#include "ai/actions/soldier_motion_requests.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/team_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/carry_planning.h"
#include "ai/nav/nav_world.h"
#include "audio/vo_manager.h"
#include "audio/voice_over_events.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/oriented_box.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"

AI_ACTION_REGISTER(CAIBuddyTeamDragAction)

namespace {

// The team's acknowledgement of the drag order.
constexpr uint32_t kDragAcknowledged = 0x5D8E2787u;
// Indexed by `state` in the log lines, so the names must stay in the order of the state codes.
const char* const kDragStateNames[5] = {"ready", "send the dragger", "approach", "take hold", "dragging"};

// y set to 0 and normalised; a null vector stays null.
Vector3 FlatUnit(const Vector3& v) {
  // Height is left out of the length, so a slope does not shorten the result: (3, 5, 4) has length
  // 5 and gives (0.6, 0, 0.8).
  const float length = std::sqrt(v.x * v.x + v.z * v.z);
  if (length <= 0.0f) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{v.x / length, 0.0f, v.z / length};
}

Vector4 PointOf(const Vector3& v) { return Vector4{v.x, v.y, v.z, 1.0f}; }

}  // namespace

CAIBuddyTeamDragActionRequest::CAIBuddyTeamDragActionRequest(const CAIActor* owner, const CAITarget& target)
    : CAIActionRequest(owner), target(target) {
  // The target's flag decides: a local target makes a local request, which Queue then puts in
  // slots 0 to 3 under id 1.
  if (target.IsLocal()) local = true;
}

bool CAIBuddyTeamDragActionRequest::Serialize(CBitStream& stream, int pass) {
  return CAIActionRequest::Serialize(stream, pass) && target.Serialize(stream, pass);
}

CAISoldier* CAIBuddyTeamDragAction::Casualty() const { return GetUnitAISoldier(GetRequest().target.object); }

CAISoldier* CAIBuddyTeamDragAction::Dragger() const { return GetUnitAISoldier(dragger); }

// The dragger's place in both formations, taken from his order word. A missing dragger or a word
// outside the formation gives 0, so the result can index the slot arrays without a further check.
int CAIBuddyTeamDragAction::DraggerSlot() const {
  const CAISoldier* soldier = Dragger();
  const int k = soldier != nullptr ? soldier->order_word : 0;
  return k >= 0 && k < CAIFormation::kSlots ? k : 0;
}

Vector3 CAIBuddyTeamDragAction::ApproachPoint() const { return approach.SlotPoint(DraggerSlot()); }

// The group whose places the drag returns to. With a split fire team, index 1 gives the second
// buddy team; index -1, a team that is not split or an absent buddy team gives the whole fire
// team. Null comes back only when the drag has no owner team.
CAITeam* CAIBuddyTeamDragAction::MovingGroup() const {
  CAITeam* owner = GetOwnerAITeam();
  if (owner == nullptr) return nullptr;
  CAITeam* fire_team = owner->GetFireTeam();
  const int32_t index = GetRequest().target.index;
  if ((fire_team->team_flags & kTeamSplit) != 0 && (index == 0 || index == 1) &&
      fire_team->buddy_teams[index] != nullptr)
    return fire_team->buddy_teams[index];
  return fire_team;
}

// Refusals all come before the first mark is set, so a refused drag has nothing to give back. The
// request edited here is the action's own copy, which means a changed index is also what gets
// saved.
bool CAIBuddyTeamDragAction::Setup() {
  CAIBuddyTeamDragActionRequest& request = GetRequest();
  CAITarget& target = request.target;
  drag_flags = 0;
  state = kStateReady;
  approach_side = 0;
  approach_path = CAIActionHandle::None();
  CAITeam* team = GetOwnerAITeam();
  if (team == nullptr) {
    LOG_DEBUG("ai", "drag refused: no owner team");
    return false;
  }
  // The index comes with a peer's order: only the whole team and its two
  // buddy teams exist.
  if (target.index < -1 || target.index > 1) {
    LOG_DEBUG("ai", "drag refused: buddy-team index %d", target.index);
    return false;
  }
  CAISoldier* casualty = Casualty();
  if (casualty == nullptr) {
    LOG_DEBUG("ai", "drag refused: the casualty is no AI soldier");
    return false;
  }
  // The bit is set while the casualty is free and cleared by the drag that takes him. A local plan
  // takes nobody, so it may look at a casualty who is already held.
  if (!target.IsLocal() && (casualty->flag_b & kCasualtyFreeToDrag) == 0) {
    LOG_DEBUG("ai", "drag refused: another drag holds casualty %u", CSerializable::GetId(target.object));
    return false;
  }
  // A split team's order is moved to buddy team 1 even if it named 0 or -1, unless
  // kTargetKeepBuddySplit is set. OnFinish tests the same flag before it merges the buddy teams.
  if ((target.flags & kTargetKeepBuddySplit) == 0 && (team->team_flags & kTeamSplit) != 0) target.index = 1;
  dragger = team->FindCarrier(target.index, false);
  if (dragger == nullptr || Dragger() == nullptr) {
    LOG_DEBUG("ai", "drag refused: team %08X has no member in slots 1 to 4 free to drag", team->name_hash);
    // The carrier found may have no AI soldier behind it; the field is emptied so that the refused
    // action keeps no dragger.
    dragger = nullptr;
    return false;
  }
  const CSoldier* body = casualty->SoldierCharacter();
  if (body == nullptr || !body->IsDownState()) {
    LOG_DEBUG("ai", "drag refused: the casualty is not down");
    return false;
  }
  // Needs the dragger chosen above, because the test runs from his position to the casualty's.
  if (CanApproachStraight()) drag_flags |= kDragStraight;
  if (target.IsLocal()) {
    // The plan is left in `approach` for the caller to read. kDragMarksHeld stays unset, so
    // finishing here releases nothing.
    PlanApproach();
    Finish(kFinishNormal);
    return true;
  }
  Dragger()->flag_a |= kDraggerHeld;
  ++team->running_count;
  casualty->flag_b &= ~kCasualtyFreeToDrag;
  // Records that the marks above are this drag's to release; OnFinish does so on the strength of
  // this bit, also after a load, since the bit is saved.
  drag_flags |= kDragMarksHeld;
  LOG_INFO("ai", "drag: team %08X picks dragger %u (slot %d) for casualty %u, %s approach", team->name_hash,
           CSerializable::GetId(dragger), Dragger()->fire_team_slot, CSerializable::GetId(target.object),
           (drag_flags & kDragStraight) != 0 ? "straight" : "pickup");
  return true;
}

// Three things rule out a straight approach: a blocked line between the two soldiers, a dragger
// already closer than kStraightMinimum, and a wall in the strip beside the casualty where the
// dragger will stand. The tests only read the world, so a local plan can run them too.
bool CAIBuddyTeamDragAction::CanApproachStraight() const {
  const CAISoldier* from = Dragger();
  const CAISoldier* to = Casualty();
  CNavWorld* world = CNavWorld::Get();
  if (from == nullptr || to == nullptr || world == nullptr) return false;
  const Vector3 d = from->GetBodyPosition();
  const Vector3 w = to->GetBodyPosition();
  const Vector4 d4 = PointOf(d);
  const Vector4 w4 = PointOf(w);
  CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &d4, nullptr, 2.0f);
  // A hit means that something blocks the line. Without a region at the dragger's position there
  // is nothing to trace from, and the decision falls to the later tests.
  if (region != nullptr &&
      world->TraceSegment(&d4, &w4, nullptr, false, nullptr, nullptr, nullptr, false, nullptr, nullptr, region))
    return false;
  if (AIIsWithinReach(d, w, kStraightMinimum)) return false;
  const Vector3 v = FlatUnit(Vector3{d.x - w.x, d.y - w.y, d.z - w.z});
  // One metre from the casualty toward the dragger, at the casualty's height because v is flat.
  const Vector3 centre{w.x + v.x, w.y + v.y, w.z + v.z};
  const Vector4 centre4 = PointOf(centre);
  CNavRegion* strip_region = CNavWorld::FindRegionAtPoint(world, &centre4, nullptr, 2.0f);
  if (strip_region == nullptr) return true;
  // A frame whose first axis points at the dragger, with up second and the sideways axis third;
  // the last row is the centre.
  Matrix44 frame{};
  frame.At(0, 0) = v.x;
  frame.At(0, 2) = v.z;
  frame.At(1, 1) = 1.0f;
  frame.At(2, 0) = -v.z;
  frame.At(2, 2) = v.x;
  frame.At(3, 0) = centre.x;
  frame.At(3, 1) = centre.y;
  frame.At(3, 2) = centre.z;
  frame.At(3, 3) = 1.0f;
  // Half sizes along those axes. With the casualty at (10, 0, 10) and the dragger at (10, 0, 20),
  // v is (0, 0, 1), the centre is (10, 0, 11), and the box runs from z 10 to 12 and from x 9.9 to
  // 10.1.
  const Vector3 half{1.0f, 0.1f, 0.1f};
  OrientedBox box{};
  OrientedBoxFromMatrix(&box, &frame, &half);
  CList<CNavCell*> walls;
  return !world->CollectWallsInBox(strip_region, &box, walls);
}

// Fills `approach` with the dragger's place at the casualty. The general carry plan runs first,
// and a straight drag then overwrites the anchor and the dragger's own slot, so the order of the
// two parts matters. If team, casualty or dragger is missing, the formation stays as it was.
bool CAIBuddyTeamDragAction::PlanApproach() {
  CAITeam* team = GetOwnerAITeam();
  CAISoldier* casualty = Casualty();
  CAISoldier* dragger_soldier = Dragger();
  if (team == nullptr || casualty == nullptr || dragger_soldier == nullptr) return true;
  const CAITarget& target = GetRequest().target;
  AIPlanCarryFormation(team, target.index, target.IsLocal(), target.point, approach, approach_side, casualty,
                       dragger_soldier);
  const int k = DraggerSlot();
  // The plan covers a whole formation but one soldier does the dragging, so his slot alone is left
  // active.
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) approach.active[slot] = 0;
  approach.active[k] = 1;
  if ((drag_flags & kDragStraight) != 0) {
    const Vector3 d = dragger_soldier->GetBodyPosition();
    const Vector3 w = casualty->GetBodyPosition();
    const Vector3 v = FlatUnit(Vector3{d.x - w.x, d.y - w.y, d.z - w.z});
    approach.anchor = target.point;
    // The offset points from the casualty toward the dragger and the facing is its reverse, so he
    // ends up looking back at the casualty.
    approach.offsets[k] = v;
    approach.facings[k] = Vector3{-v.x, -v.y, -v.z};
  }
  return true;
}

bool CAIBuddyTeamDragAction::Start() {
  // Read before the base Start runs, so that nothing done there can alter the answer.
  const bool first = IsFirstStart();
  CAIAction::Start();
  CAITeam* team = GetOwnerAITeam();
  if (team == nullptr) return true;
  CAITeam* fire_team = team->GetFireTeam();
  const CAITarget& target = GetRequest().target;
  // A resumed drag keeps the return point it took and says nothing again.
  if (!first) return true;
  if ((target.flags & kTargetKeepHold) == 0) fire_team->team_flags &= ~uint32_t{kTeamHold};
  // Taken before the dragger sets off, since these places are where the casualty will be brought.
  // Capturing them on a later start would record a spot halfway through the drag.
  if (CAITeam* group = MovingGroup()) return_formation.CaptureMemberPositions(CActorHandle::FromActor(group));
  PlanApproach();
  if (target.IsLocal()) return true;
  if (CAISoldier* dragger_soldier = Dragger()) dragger_soldier->flag_a |= kDraggerStarted;
  if (!IsFinished()) {
    VOEventPayload payload;
    InitVOEventPayload(payload);
    payload.event = kDragAcknowledged;
    payload.actor = owner_team;
    PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
  }
  const Vector3 back = return_formation.SlotPoint(DraggerSlot());
  LOG_INFO("ai", "drag: dragger %u will bring casualty %u back to (%.2f, %.2f, %.2f)", CSerializable::GetId(dragger),
           CSerializable::GetId(target.object), back.x, back.y, back.z);
  return true;
}

// Waits for the dragger to arrive. Arrival needs two things at once: he is within kApproachReach,
// and his channel is free, so merely passing close by while still walking does not count. Update
// has already made sure that there is a dragger.
void CAIBuddyTeamDragAction::StepApproach() {
  CAISoldier* dragger_soldier = Dragger();
  const Vector3 goal = ApproachPoint();
  const Vector3 at = dragger_soldier->GetPosition();
  const bool reach = AIIsWithinReach(at, goal, kApproachReach);
  if ((drag_flags & kDragStraight) != 0 && reach) {
    // A straight drag cannot be cancelled while he is this close; the lock is worked out anew on
    // each update and falls away if he moves off.
    flags |= kActionNoCancel;
  } else {
    flags &= ~uint32_t{kActionNoCancel};
  }
  const bool free = dragger_soldier->IsChannelFree(nullptr, kChannelKindCode);
  if (free && reach) {
    dragger_soldier->flag_a |= kDraggerAtCasualty;
    state = kStateTakeHold;
    LOG_INFO("ai", "drag: state %s: dragger %u at the casualty (%.2f, %.2f, %.2f)", kDragStateNames[state],
             CSerializable::GetId(dragger), at.x, at.y, at.z);
    return;
  }
  // A walk that is over (its handle no longer finds it) short of the
  // casualty would leave the drag waiting for good.
  if (free && CAIActionManager::Get().Find(approach_path) == nullptr) {
    LOG_INFO("ai", "drag: the dragger's approach ended %.2f m short of the casualty; the drag is cut short",
             std::sqrt((at.x - goal.x) * (at.x - goal.x) + (at.z - goal.z) * (at.z - goal.z)));
    Finish(kFinishInterrupted);
  }
}

void CAIBuddyTeamDragAction::StepTakeHold() {
  CAISoldier* dragger_soldier = Dragger();
  // The walk back is not queued until the front of his animation queue is idle; until then the
  // state stays the same and the next update asks again.
  if (!dragger_soldier->IsAnimationFrontIdle()) return;
  const int k = DraggerSlot();
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) return_formation.active[slot] = 1;
  const Vector3 back = return_formation.SlotPoint(k);
  CAISoldierPathActionRequest path(dragger_soldier, back, return_formation.facings[k], kDragLocomotion, kPoseStand,
                                   0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0.0f);
  const CAIActionHandle handle = CAISoldierPathAction::Queue(path);
  // The drag is passed as the parent here, unlike in the approach walk, which OnFinish has to stop
  // through its handle.
  dragger_soldier->AddAction(handle, kChannelKindCode, this, false);
  state = kStateDragging;
  LOG_INFO("ai", "drag: state %s: dragger %u drags casualty %u back to (%.2f, %.2f, %.2f)", kDragStateNames[state],
           CSerializable::GetId(dragger), CSerializable::GetId(GetRequest().target.object), back.x, back.y, back.z);
}

bool CAIBuddyTeamDragAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* dragger_soldier = Dragger();
  // Checked ahead of the states because their steps use the dragger without a null test of their
  // own.
  if (dragger_soldier == nullptr || dragger_soldier->IsOutOfAction()) {
    LOG_INFO("ai", "drag: the dragger is gone or out of action; the drag is cut short");
    Finish(kFinishInterrupted);
    return true;
  }
  switch (state) {
    case kStateReady:
      state = kStateSend;
      break;
    case kStateSend: {
      const bool straight = (drag_flags & kDragStraight) != 0;
      const Vector3 goal = ApproachPoint();
      // On a straight approach he already arrives in the drag pose; otherwise he arrives standing.
      CAISoldierPathActionRequest path(dragger_soldier, goal, approach.facings[DraggerSlot()], kRunLocomotion,
                                       straight ? kPoseDrag : kPoseStand, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0,
                                       nullptr, 0.0f);
      path.options |= CAISoldierPathActionRequest::kTeamObstacles;
      // The handle is kept because it is the drag's one link to this walk: StepApproach uses it to
      // see whether the walk has ended, and OnFinish to stop it.
      approach_path = CAISoldierPathAction::Queue(path);
      dragger_soldier->AddAction(approach_path, kChannelKindCode, nullptr, false);
      state = kStateApproach;
      const Vector3 at = dragger_soldier->GetPosition();
      LOG_INFO("ai", "drag: state %s: dragger %u runs from (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f), pose %d",
               kDragStateNames[state], CSerializable::GetId(dragger), at.x, at.y, at.z, goal.x, goal.y, goal.z,
               straight ? kPoseDrag : kPoseStand);
      break;
    }
    case kStateApproach:
      StepApproach();
      break;
    case kStateTakeHold:
      StepTakeHold();
      break;
    case kStateDragging:
      // Keeps the drag from being cancelled while he is still near the pickup point; farther along
      // the way back it can be cancelled again.
      if ((drag_flags & kDragStraight) != 0 &&
          AIIsWithinReach(dragger_soldier->GetPosition(), ApproachPoint(), kDragHoldReach)) {
        flags |= kActionNoCancel;
      } else {
        flags &= ~uint32_t{kActionNoCancel};
      }
      break;
    default:
      break;
  }
  // Comes after the switch because the states may have just cleared the flag; a dragger in the
  // drag pose sets it again, whatever the distance. A drag that has finished during this update is
  // left out.
  if (!IsFinished() && dragger_soldier->IsInDragPose()) flags |= kActionNoCancel;
  return true;
}

// Joins the casualty's body to the dragger that the action itself keeps; the argument plays no
// part.
void CAIBuddyTeamDragAction::AttachWounded(CGameObject* dragger_unit) {
  (void)dragger_unit;
  CAISoldier* casualty = Casualty();
  CSoldier* body = casualty != nullptr ? casualty->SoldierCharacter() : nullptr;
  CAISoldier* dragger_soldier = Dragger();
  if (body != nullptr && dragger_soldier != nullptr && dragger_soldier->core != nullptr) {
    body->AttachToDragger(dragger_soldier->core);
  }
  drag_flags |= kDragAttached;
  LOG_INFO("ai", "drag: dragger %u takes hold of casualty %u", CSerializable::GetId(dragger),
           CSerializable::GetId(GetRequest().target.object));
}

// Frees the body if the casualty still has one. The attached bit is cleared either way, so a
// casualty who is gone does not leave the drag counted as attached.
void CAIBuddyTeamDragAction::DetachWounded() {
  CAISoldier* casualty = Casualty();
  if (CSoldier* body = casualty != nullptr ? casualty->SoldierCharacter() : nullptr) body->DetachFromDragger();
  drag_flags &= ~kDragAttached;
  LOG_INFO("ai", "drag: dragger %u lets go of casualty %u", CSerializable::GetId(dragger),
           CSerializable::GetId(GetRequest().target.object));
}

// Undoes what the drag has set up, whether it ran to its end or was cut short. The approach walk
// is dealt with first, ahead of the early return, so that it is stopped even when there are no
// marks to release.
void CAIBuddyTeamDragAction::OnFinish(int interrupted) {
  // A cut-short drag stops the dragger's walk to the casualty too (it is
  // no child of the drag).
  if (interrupted >= kFinishInterrupted) {
    if (CAIAction* walk = CAIActionManager::Get().Find(approach_path); walk != nullptr && !walk->IsFinished())
      walk->Finish(interrupted);
  }
  approach_path = CAIActionHandle::None();
  if (IsLocal() || (drag_flags & kDragMarksHeld) == 0) return;
  // Cleared before the release, so a second call returns above and the marks are given back once.
  drag_flags &= ~kDragMarksHeld;
  CAITeam* team = GetOwnerAITeam();
  // Rejoins the buddy teams under the same flag that let Setup redirect the order.
  if (team != nullptr && (team->team_flags & kTeamSplit) != 0 &&
      (GetRequest().target.flags & kTargetKeepBuddySplit) == 0)
    team->MergeBuddyTeams();
  if (IsWoundedAttached()) DetachWounded();
  AICasualtyMarks marks;
  marks.carrier = Dragger();
  marks.carrier_flags_a = kDraggerMarks;
  marks.casualty = Casualty();
  marks.casualty_free_b = kCasualtyFreeToDrag;
  // The pose is reset only for a drag that was cut short.
  marks.reset_pose = interrupted >= kFinishInterrupted;
  AIReleaseCasualtyMarks(team, marks);
  LOG_INFO("ai", "drag %s%s", interrupted >= kFinishInterrupted ? "cut short: the casualty is let go" : "over",
           team == nullptr ? " (the team is gone)" : "");
}

// Both formations take part in every pass, ahead of the drag's own fields; the write and read
// branches below must keep the same order. The dragger goes as an object reference in passes 2 and
// 3, the remaining fields as plain values in 4 and 5.
bool CAIBuddyTeamDragAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!approach.Serialize(stream, pass) || !return_formation.Serialize(stream, pass)) return false;
  if (pass == 2) WriteObjectRef(stream, dragger);
  if (pass == 3) dragger = ReadObjectRefAs<CGameObject>(stream);
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(state), 32);
    stream.WriteBits(static_cast<uint32_t>(approach_side), 32);
    stream.WriteBits(drag_flags, 32);
    approach_path.Serialize(stream, pass);
  }
  if (pass == 5) {
    // 96 bits for state, side and flags; ReadChecked tests for the handle's 64 bits itself.
    if (StreamBitsLeft(stream) < 3 * 32) return false;
    state = static_cast<int32_t>(stream.ReadBits(32));
    approach_side = static_cast<int32_t>(stream.ReadBits(32));
    drag_flags = stream.ReadBits(32);
    if (!CAIActionHandle::ReadChecked(stream, approach_path)) return false;
    // Values from the stream are held to what the code can handle: `state` indexes the name table
    // and selects the step in Update, and unknown flag bits refuse the load.
    if (state < kStateReady || state > kStateDragging || approach_side < 0 || approach_side > 3 ||
        (drag_flags & ~kDragKnownFlags) != 0)
      return false;
  }
  return true;
}

// Finds the drag that a soldier may be part of, whichever team of his fire team holds it. The
// search goes from his own team to the fire team and then to the other buddy teams, and the first
// drag found is the answer. The casts rely on FindBuddyTeamDragAction answering with this class.
CAIBuddyTeamDragAction* FindSoldierDragAction(const CAIActor* soldier) {
  CAIActor* team = soldier != nullptr ? soldier->GetTeamActor() : nullptr;
  if (team == nullptr) return nullptr;
  if (CAIAction* own = team->FindBuddyTeamDragAction()) return static_cast<CAIBuddyTeamDragAction*>(own);
  auto* as_team = dynamic_cast<CAITeam*>(team);
  CAITeam* fire_team = as_team != nullptr ? as_team->GetFireTeam() : nullptr;
  if (fire_team == nullptr) return nullptr;
  // When his team is the fire team itself, it has already been asked above.
  if (fire_team != team) {
    if (CAIAction* action = fire_team->FindBuddyTeamDragAction()) return static_cast<CAIBuddyTeamDragAction*>(action);
  }
  for (CAITeam* buddy : fire_team->buddy_teams) {
    if (buddy == nullptr || buddy == team) continue;
    if (CAIAction* action = buddy->FindBuddyTeamDragAction()) return static_cast<CAIBuddyTeamDragAction*>(action);
  }
  return nullptr;
}
