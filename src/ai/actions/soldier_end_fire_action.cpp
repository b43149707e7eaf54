/*
 * Brings a soldier out of his firing stance at a corner and into a kneeling pose. Update steps
 * through three states: it waits until he is free to move and leaves the stance, waits for a pose
 * it can recover from, then waits for the animation to become idle. The parent fire action
 * supplies the corner and does the ducking. Where the corner spot does not fit, a child path
 * action walks him beside it, and OnChildFinished asks for the pose that the recovery state looks
 * for.
 */
#include "ai/actions/soldier_end_fire_action.h"

#include <cstring>

#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_tuning.h"
#include "ai/free_positions.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"

namespace {

// Idle poses the recovery looks for.
constexpr int32_t kEndFireKneelPose = 2;
constexpr int32_t kEndFireKneelSightPose = 3;
constexpr int32_t kEndFireRecoverPose = 22;
// The walk to the point beside the corner: run, arriving in the recover pose.
constexpr int32_t kEndFireRunLocomotion = 1;

}  // namespace

// Every action begins in the first state with no walk; a load then overwrites the state and the
// reserved word.
bool CAISoldierEndFireAction::Setup() {
  state = kLeaveStance;
  reserved = 0;
  corner_path = CAIActionHandle::None();
  return true;
}

CAISoldier* CAISoldierEndFireAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

// The parent is looked up by handle on each call, so a fire action that is gone gives null instead
// of a stale pointer. AsSoldierFire confirms the class before the cast.
CAISoldierFireAction* CAISoldierEndFireAction::FireAction() const {
  CAIAction* action = CAIActionManager::Get().Find(parent);
  return action != nullptr && action->AsSoldierFire() != nullptr ? static_cast<CAISoldierFireAction*>(action)
                                                                 : nullptr;
}

bool CAISoldierEndFireAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return true;
  CHuman* character = soldier->Character();
  switch (state) {
    case kLeaveStance:
      // a.
      if ((soldier->flag_a & kSoldierBusy) != 0 ||
          (character != nullptr && character->IsActionKind4to7()) || FindSoldierPathAction(soldier) != nullptr)
        return true;
      // This either ends the action or moves it to kRecover, so the stance is left only once.
      LeaveStance(soldier);
      break;
    case kRecover:
      // A soldier who already kneels needs no clip and goes straight to settling. From the recover
      // pose he is raised by a clip first. In any other pose the state stays and the test is
      // repeated on the next Update.
      if (soldier->IsFreeOrBoundTo(kEndFireKneelPose) || soldier->IsFreeOrBoundTo(kEndFireKneelSightPose)) {
        state = kSettle;
      } else if (soldier->IsFreeOrBoundTo(kEndFireRecoverPose)) {
        if (CSoldier* body = soldier->SoldierCharacter())
          body->PlayActionClip(kRecoverClip, 0, kEndFireRecoverPose, kEndFireKneelSightPose, false, false, nullptr);
        // The move state is asked for and the state advances even without a character to play the
        // clip.
        soldier->RefreshMoveState(kEndFireKneelSightPose, true);
        state = kSettle;
        LOG_DEBUG("ai", "end fire: unit %u rises from the recover pose", CSerializable::GetId(owner_unit));
      }
      break;
    case kSettle:
      // The action ends only when the animation is idle, so a rise begun in kRecover is not cut
      // short.
      if (soldier->IsAnimationFrontIdle()) {
        LOG_DEBUG("ai", "end fire: unit %u settles in pose %d", CSerializable::GetId(owner_unit),
                  soldier->CharacterPose());
        Finish(kFinishNormal);
      }
      break;
    default:
      break;
  }
  return true;
}

void CAISoldierEndFireAction::OnChildFinished(CAIAction* child, int interrupted) {
  // Only a walk that ended normally while the action is recovering counts. An interrupted one is
  // ignored, and no pose is asked for on its account.
  if (child == nullptr || IsFinished() || state != kRecover || interrupted != kFinishNormal) return;
  // The name is tested for null first because strcmp must not be given a null pointer. The
  // comparison is by text, so other kinds of child are passed over.
  if (child->GetClassName() == nullptr || std::strcmp(child->GetClassName(), CAISoldierPathAction::kClassName) != 0)
    return;
  children.Remove(child->GetHandle());
  // The walk stops in the pose of its gait; the recover pose it was to end
  // in is asked for here, so the soldier never waits beside the corner in
  // a pose the recovery does not look for.
  if (CAISoldier* soldier = Soldier()) soldier->RefreshMoveState(kEndFireRecoverPose, true);
  LOG_DEBUG("ai", "end fire: unit %u is beside the corner", CSerializable::GetId(owner_unit));
}

void CAISoldierEndFireAction::LeaveStance(CAISoldier* soldier) {
  // b.
  CAISoldierFireAction* fire = FireAction();
  // Without the parent fire action there is no corner to leave, so the action ends normally at
  // once.
  if (fire == nullptr) {
    Finish(kFinishNormal);
    return;
  }
  const CAISoldierFireActionRequest& request = fire->GetRequest();
  // c.
  if ((request.options & CAISoldierFireActionRequest::kStanding) == 0) {
    // A request without the standing option needs no test of the spot: the fire action ducks him
    // where he is.
    fire->DuckAtCorner();
    state = kRecover;
    LOG_DEBUG("ai", "end fire: unit %u ducks at the corner", CSerializable::GetId(owner_unit));
    return;
  }
  // d.
  const Vector3 corner = fire->GetCornerPoint();
  const float spacing = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
  // The corner is tested for this soldier with the wall clearance and the line spacing. The result
  // decides between ducking at the corner and walking to a point beside it.
  const bool fits = AIIsPositionFree(soldier->GetPosition(), soldier, corner, false, nullptr, nullptr, kWallClearance,
                                     false, true, false, spacing, true);
  // Past this branch corner_cell is known not to be null, which the facing computed below relies
  // on.
  if (fits || request.corner_cell == nullptr) {
    // A corner without a wall cell gives no place beside it: the soldier
    // ducks where it stands rather than wait in its stance for ever.
    fire->DuckAtCorner();
    state = kRecover;
    LOG_DEBUG("ai", "end fire: unit %u ducks at the corner (%s)", CSerializable::GetId(owner_unit),
              fits ? "a fit spot" : "no wall cell");
    return;
  }
  // Half a unit back against the edge direction: a corner at (10, 0, 4) with an edge direction of
  // (1, 0, 0) gives (9.5, 0, 4).
  const Vector3 beside = vec3::Sub(corner, vec3::Scale(fire->edge_direction, 0.5f));
  const Vector3 facing = vec3::Scale(SegmentSideDirection(request.corner_cell), -1.0f);
  CAISoldierPathActionRequest path(soldier, beside, facing, kEndFireRunLocomotion, kEndFireRecoverPose, 0, nullptr, nullptr, 0, 0, 0,
                                   0, 0, 0, nullptr, 0.0f);
  corner_path = CAISoldierPathAction::Queue(path);
  // Passing this action along ties the walk to it; OnChildFinished handles the end of that walk.
  soldier->AddAction(corner_path, kChannelKindCode, this, false);
  // OnChildFinished ignores a walk that ends in any other state, so the action has to be in
  // kRecover while the soldier is under way.
  state = kRecover;
  LOG_DEBUG("ai", "end fire: unit %u steps back beside the corner", CSerializable::GetId(owner_unit));
}

bool CAISoldierEndFireAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(state, 32);
    stream.WriteBits(reserved, 32);
  } else if (pass == 5) {
    // State and reserved word are two words, 64 bits, tested together before either is read.
    if (StreamBitsLeft(stream) < 2 * 32) return false;
    const uint32_t read_state = stream.ReadBits(32);
    const uint32_t read_reserved = stream.ReadBits(32);
    // A state above kSettle refuses the load. Both members are set only after this test, so a
    // refusal leaves them unchanged.
    if (read_state > kSettle) return false;
    state = read_state;
    reserved = read_reserved;
  }
  return true;
}
