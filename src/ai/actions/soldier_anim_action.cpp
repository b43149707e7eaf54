/*
 * Plays one clip on a soldier's character and ends when the character's animation queue is back to
 * idle. Start picks an action clip or a weapon clip and hands it to the character; Update then
 * orders the turn to the requested facing, waits until it is reached, and from there on watches
 * the queue. A missing character or a refused clip counts as a normal finish, so neither leaves
 * the action hanging.
 */
#include "ai/actions/soldier_anim_action.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "characters/animation/anim_command.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"

namespace {

// An empty queue counts as idle, so callers need no null check of their own.
int32_t FrontKind(const CSoldier* character) {
  const CAnimCommand* head = character->QueueHead();
  return head != nullptr ? head->kind : anim_kind::kIdle;
}

// The character plays nothing but its idle loop.
bool AtRest(const CSoldier* character) {
  const CAnimCommand* head = character->QueueHead();
  // An idle command with another one queued behind it is not rest, because the next clip has still
  // to play.
  return head == nullptr || (head->kind == anim_kind::kIdle && head->next == nullptr);
}

}  // namespace

CSoldier* CAISoldierAnimAction::Character() const { return dynamic_cast<CSoldier*>(owner_unit); }

bool CAISoldierAnimAction::Setup() {
  remaining = 0.0f;
  anim_bits = 0;
  return true;
}

// Returns false while a weapon clip has to wait, before anything is queued or cleared. In the
// other cases it returns true, even when the action has already finished because there is no
// character or the clip was refused.
bool CAISoldierAnimAction::Start() {
  CAIAction::Start();
  CSoldier* character = Character();
  if (character == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  const CAISoldierAnimActionRequest& request = GetRequest();
  const int32_t kind = FrontKind(character);
  // A weapon clip waits for a step or a walk to end.
  if (request.action_clip == 0 && IsLocomotionKind(kind)) return false;
  // A soldier whose unit stands ready (no scripted command holds it) drops
  // his idle or transition at once.
  const auto* soldier = static_cast<const CAISoldier*>(GetOwnerSoldier());
  if ((kind == anim_kind::kIdle || kind == anim_kind::kTransition) && soldier != nullptr && soldier->IsUnitReady()) {
    character->ClearAnimationQueue();
  }
  float length = 0.0f;
  bool ok = false;
  if (request.action_clip != 0) {
    ok = character->PlayActionClip(request.action_clip, request.anim_set, request.start_pose, request.end_pose,
                                   (request.options & CAISoldierAnimActionRequest::kBlendIn) != 0,
                                   (request.options & CAISoldierAnimActionRequest::kBlendOut) != 0, &length);
  } else {
    ok = character->PlayWeaponClip(request.weapon_clip, &length);
  }
  // A clip length of 2.0 with a time scale of 0.5 gives 1.0. The value is counted down and saved,
  // but it does not end the action; the state of the animation queue does.
  remaining = length * request.time_scale;
  LOG_DEBUG("ai", "anim: unit %u plays %s clip %08X (%s)", owner_unit != nullptr ? CSerializable::GetId(owner_unit) : 0u,
            request.action_clip != 0 ? "action" : "weapon",
            request.action_clip != 0 ? request.action_clip : static_cast<uint32_t>(request.weapon_clip),
            ok ? "playing" : "refused");
  if (!ok) Finish(kFinishNormal);
  return true;
}

bool CAISoldierAnimAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldierAnimActionRequest& request = GetRequest();
  auto* soldier = static_cast<CAISoldier*>(GetOwnerSoldier());
  CSoldier* character = Character();
  if ((request.options & CAISoldierAnimActionRequest::kNoTurn) == 0 && soldier != nullptr) {
    if ((anim_bits & kTurned) == 0) {
      // The bit makes the turn a one-time order; later updates just compare the facing.
      anim_bits |= kTurned;
      soldier->TurnToDirection(request.facing);
    }
    const Vector3 facing = soldier->GetFacing();
    // Until the facing is reached, neither the rest check nor the countdown below runs, so a clip
    // that ends during the turn does not finish the action yet.
    if (!AIFacingReached(facing, request.facing)) return true;
    // The flag is set in the action's own request, so later updates skip the whole turn block even
    // if the soldier's facing drifts again.
    request.options |= CAISoldierAnimActionRequest::kNoTurn;
  }
  // A character getting out of a vehicle while still seated in it plays its
  // get-out clip on: the action lasts.
  const bool leaving_seat = character != nullptr && character->IsExitingVehicle() && character->IsSeatedInVehicle();
  if (character == nullptr || (AtRest(character) && !leaving_seat)) {
    Finish(kFinishNormal);
    return true;
  }
  remaining -= dt;
  return true;
}

bool CAISoldierAnimAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteFloat(remaining);
    stream.WriteBits(anim_bits, 32);
  } else if (pass == 5) {
    // Two 32-bit values are expected; a shorter stream is refused before anything is read.
    if (StreamBitsLeft(stream) < 2 * 32) return false;
    const float time = stream.ReadFloat();
    const uint32_t bits = stream.ReadBits(32);
    if (!std::isfinite(time)) return false;
    remaining = time;
    // Unknown bits are dropped: a saved 0x3 is restored as 0x1.
    anim_bits = bits & kTurned;
  }
  return true;
}
