/*
 * Carries one grenade throw over several updates. Start saves the look direction and sets a
 * kneeling pose; Update holds the throw back until the soldier is idle, off his path and facing
 * the right way. The two throw bits are the state: once either is set, Update no longer throws and
 * only calls Finish. Finish may answer false while the soldier turns back, so the ending can take
 * more than one update.
 */
#include "ai/actions/soldier_grenade_action.h"

#include "ai/actions/action_geometry.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"

int32_t CAISoldierGrenadeAction::ThrowVariant(int32_t throw_mode) {
  if (throw_mode == 0) return 1;
  if (throw_mode == -1) return 2;
  return 3;
}

bool CAISoldierGrenadeAction::Setup() {
  saved_look = Vector3{0.0f, 0.0f, 0.0f};
  throw_bits = 0;
  throw_accepted = false;
  return true;
}

CAISoldier* CAISoldierGrenadeAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

bool CAISoldierGrenadeAction::Start() {
  CAIAction::Start();
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return true;
  saved_look = soldier->GetLookDirection();
  // The target is used as a direction: its horizontal part is faced as it is, without subtracting
  // the soldier's position.
  soldier->TurnToDirection(AIHorizontalUnit(request_.target));
  const int32_t pose = soldier->IsCarrying() ? kPoseKneelCarry : kPoseKneel;
  if (CSoldier* body = soldier->SoldierCharacter()) {
    // The pose wanted so far has to be recorded before the next call replaces it.
    soldier->recorded_pose = body->WantedPose();
    body->SetWantedPose(pose);
  }
  return true;
}

bool CAISoldierGrenadeAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return true;
  // Thrown, or a finish asked for before the throw: the action ends once
  // the character is back at rest.
  if ((throw_bits & (kThrown | kFacingRestored)) != 0) {
    if (soldier->IsAnimationFrontIdle()) Finish(kFinishNormal);
    return true;
  }
  const Vector3 facing = soldier->GetFacing();
  const Vector3 look = soldier->GetLookDirection();
  // Each unmet condition leaves the throw bits untouched, so the same tests run again on the next
  // update.
  if (!soldier->IsAnimationFrontIdle()) return true;
  // A soldier with a path to walk still has moving clips to come: the
  // locomotion replaces whatever stands behind its current clip, so a throw
  // queued now would be dropped with the grenade never taken. The throw waits
  // until the soldier stands.
  if (soldier->IsWalkingPath()) return true;
  if (!AIFacingReached(facing, look)) return true;
  // a.
  if (CallsOut(request_.grenade_kind, soldier->IsTeamLeader())) {
    VOEventPayload payload;
    payload.event = kVOFragOut;
    payload.subject = CSerializable::GetId(owner_unit);
    PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
  }
  // b., c.
  const int32_t variant = ThrowVariant(request_.throw_mode);
  CSoldier* body = soldier->SoldierCharacter();
  // The thrown bit is set below whatever the answer is, so a refused throw, or a soldier without a
  // character, ends the action instead of trying again.
  throw_accepted =
      body != nullptr &&
      body->ThrowGrenade((request_.options & Request::kFirstPointGiven) != 0 ? &request_.first_point : nullptr,
                         request_.target,
                         (request_.options & Request::kSecondPointGiven) != 0 ? &request_.second_point : nullptr,
                         (request_.options & Request::kThrowFlag) != 0, variant, request_.grenade_kind);
  // d.
  throw_bits |= kThrown;
  LOG_DEBUG("ai", "grenade: unit %u throws (kind %d, variant %d, %s)", CSerializable::GetId(owner_unit),
            request_.grenade_kind, variant, throw_accepted ? "thrown" : "refused");
  return true;
}

bool CAISoldierGrenadeAction::Finish(int interrupted) {
  CAISoldier* soldier = Soldier();
  if (soldier != nullptr && !IsFinished() && (interrupted == 0 || interrupted == 2)) {
    if ((throw_bits & kFacingRestored) == 0) {
      soldier->TurnToDirection(saved_look);
      // The bit keeps repeated Finish calls from turning the soldier again. It also stops Update
      // from throwing when the end was asked for before the throw.
      throw_bits |= kFacingRestored;
    }
    if (!soldier->IsAnimationFrontIdle()) return false;
  }
  if (soldier != nullptr && !IsFinished()) {
    // Reached on a cut too: a corner fire action gets its hold-fire bit cleared whichever way the
    // throw ends.
    auto* fire = static_cast<CAISoldierFireAction*>(soldier->FindFireAction());
    if (fire != nullptr && fire->GetRequest().kind == CAISoldierFireActionRequest::kCorner)
      fire->GetRequest().options &= ~CAISoldierFireActionRequest::kHoldFire;
  }
  return CAIAction::Finish(interrupted);
}

bool CAISoldierGrenadeAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    WritePoint(stream, saved_look);
    stream.WriteBits(throw_bits, 32);
  } else if (pass == 5) {
    // Three coordinates and the bits make four 32-bit words. Both values are checked before either
    // field is assigned, so a refused stream leaves the fields as they were.
    if (StreamBitsLeft(stream) < 4 * 32) return false;
    const Vector3 look = ReadPoint(stream);
    const uint32_t bits = stream.ReadBits(32);
    if (!vec3::IsFinite(look) || (bits & ~kThrowBits) != 0) return false;
    saved_look = look;
    throw_bits = bits;
  }
  return true;
}
