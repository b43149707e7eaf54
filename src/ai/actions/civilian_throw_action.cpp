/*
 * Makes a civilian throw a rock at a soldier in three steps: turn to the target, start the clip
 * with the rock at the hand, let go after a delay. The target's position is copied at setup and
 * used for both the turn and the throw, so a target that moves is not followed. The projectile
 * manager keeps the rock, and this action looks it up by id on each use. The clip's animation set
 * comes from a shared event, acquired in the first step and released when the action finishes,
 * when a rock still held is dropped.
 */
#include "ai/actions/civilian_throw_action.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "characters/human.h"
#include "cinematics/cinematic_definition.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"
#include "world/projectile.h"
#include "world/world_services.h"


namespace {

CAISoldier* SoldierOfUnit(CGameObject* unit) {
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  actor = actor != nullptr ? actor->AsSoldier() : nullptr;
  return static_cast<CAISoldier*>(actor);
}

bool FrontIsIdle(const CHuman* character) {
  const CAnimCommand* head = character != nullptr ? character->QueueHead() : nullptr;
  return head == nullptr || head->kind == anim_kind::kIdle;
}

}  // namespace

// Beyond kFlatRange the aim is raised by 1 m for every 6 m of extra distance, so 9 m past it adds
// 1.5 m. The distance is taken before the raise, which therefore changes the direction but not the
// speed.
Vector3 CAICivilianThrowAction::ThrowVelocity(const Vector3& from, const Vector3& to) {
  Vector3 v{to.x - from.x, to.y - from.y, to.z - from.z};
  const float dist = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (dist > kFlatRange) v.y += (dist - kFlatRange) / 6.0f;
  const float speed = kBaseSpeed + kSpeedPerMetre * dist;
  const Vector3 unit = AIUnit(v);
  return Vector3{unit.x * speed, unit.y * speed, unit.z * speed};
}

CAISoldier* CAICivilianThrowAction::Thrower() const { return SoldierOfUnit(owner_unit); }
CAISoldier* CAICivilianThrowAction::Target() const { return SoldierOfUnit(request_.target); }

// An id of 0 means that there is no rock. Callers must test the result for null before using it.
CProjectile* CAICivilianThrowAction::HeldRock() const {
  return rock != 0 ? CProjectileManager::Get().FindById(rock) : nullptr;
}

bool CAICivilianThrowAction::Setup() {
  state = kFace;
  rock = 0;
  release_timer = 0.0f;
  const CAISoldier* target = Target();
  // Without a target there is no position to aim at, so the setup fails.
  if (target == nullptr) return false;
  target_position = target->GetPosition();
  return true;
}

bool CAICivilianThrowAction::EventReady() const {
  // An event without a definition in the common file never loads: the
  // throw goes on from the civilian's own set rather than wait for ever.
  if (!CCinematicHandle::IsValid(throw_event)) return true;
  const CCinematicEvent* event = CCinematicHandle::Resolve(throw_event);
  // Only a definition that exists and is not yet loaded holds the throw back; a handle that
  // resolves to nothing does not.
  return event == nullptr || event->definition == nullptr || event->definition->IsLoaded();
}

void CAICivilianThrowAction::ReleaseRock() {
  if (CProjectile* held = HeldRock()) {
    held->ReleaseHeld();
    LOG_DEBUG("ai", "civilian throw: unit %u lets the rock %08X go", CSerializable::GetId(owner_unit), rock);
  }
  // Forgetting the id keeps OnFinish from touching a rock that has already been let go.
  rock = 0;
}

bool CAICivilianThrowAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* thrower = Thrower();
  CAISoldier* target = Target();
  // This is tested on each update, so losing the target in mid-throw ends the action, and OnFinish
  // drops a rock still in the hand.
  if (thrower == nullptr || target == nullptr || target->IsOutOfAction()) {
    Finish(kFinishNormal);
    return true;
  }
  CHuman* character = thrower->Character();
  switch (state) {
    case kFace: {
      const Vector3 at = thrower->GetPosition();
      const Vector3 d = AIHorizontalUnit(Vector3{target_position.x - at.x, 0.0f, target_position.z - at.z});
      // The event is acquired only when none is held, which matches the single release in
      // OnFinish.
      if (!CCinematicHandle::IsValid(throw_event)) CSharedEvent::Acquire(throw_event, kThrowEvent);
      thrower->TurnToDirection(d);
      state = kWindUp;
      LOG_DEBUG("ai", "civilian throw: unit %u faces its target, state 1", CSerializable::GetId(owner_unit));
      return true;
    }
    case kWindUp: {
      // Either wait leaves the state as it is, so the test is repeated on the next update. A
      // missing character counts as idle and does not block.
      if (!EventReady() || !FrontIsIdle(character)) return true;
      uint32_t set = 0;
      const CCinematicEvent* event = CCinematicHandle::Resolve(throw_event);
      if (event != nullptr && event->definition != nullptr)
        set = thrower->SoldierCharacter() != nullptr ? event->definition->GetAnimSetA()->name_hash
                                                    : event->definition->GetAnimSetB()->name_hash;
      if (character != nullptr) character->PlayActionClip(kClips[kThrowClip], set, 0, 0, false, false, nullptr);
      release_timer = kReleaseDelay;
      const Vector3 velocity = ThrowVelocity(thrower->GetPosition(), target_position);
      if (character != nullptr) {
        // The rock gets its velocity now, at the wind-up, from the copied target position; it is
        // let go only when the delay has passed.
        CProjectile* thrown = CProjectile::ThrowRock(character->WeaponHandNode(), CProjectileManager::Get().live,
                                                     owner_unit, velocity);
        // The manager's list keeps the rock; the action knows it by its id.
        rock = thrown->id;
        // This must follow the reading of the id, because afterwards this method no longer holds a
        // reference to the rock.
        thrown->Release();
      }
      state = kThrow;
      LOG_DEBUG("ai", "civilian throw: unit %u winds up (speed %.2f), state 2", CSerializable::GetId(owner_unit),
                std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z));
      return true;
    }
    case kThrow:
    default:
      // The timer is positive only until the release, so ReleaseRock is called from here just once
      // per throw.
      if (release_timer > 0.0f) {
        release_timer -= dt;
        if (release_timer <= 0.0f) ReleaseRock();
      }
      // If the clip ends before the delay does, the finish lets the rock fall instead of throwing
      // it.
      if (FrontIsIdle(character)) Finish(kFinishNormal);
      return true;
  }
}

void CAICivilianThrowAction::OnFinish(int) {
  // The rock still in the hand falls from it without the throw's tumble.
  if (CProjectile* held = HeldRock()) held->SetAnchorNode(nullptr);
  rock = 0;
  if (CCinematicHandle::IsValid(throw_event)) CCinematicHandle::Release(throw_event);
  throw_event.id = -1;
}

bool CAICivilianThrowAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(state), 32);
    WritePoint(stream, target_position);
    CCinematicHandle::Write(throw_event, stream);
    stream.WriteFloat(release_timer);
    stream.WriteBool(rock != 0);
    if (rock != 0) stream.WriteBits(rock, 32);
  } else if (pass == 5) {
    // The 129 bits cover the state, the point and at least one bit of the handle; the timer and
    // the rock flag are checked after the handle has been read.
    if (StreamBitsLeft(stream) < 32 + 96 + 1) return false;
    const int32_t read_state = static_cast<int32_t>(stream.ReadBits(32));
    if (read_state < kFace || read_state > kThrow) return false;
    state = read_state;
    target_position = ReadPoint(stream);
    CCinematicHandle::Read(throw_event, stream);
    if (StreamBitsLeft(stream) < 33) return false;
    release_timer = stream.ReadFloat();
    // A rock takes 33 bits and no rock takes one. If the flag is set but the id is cut short, the
    // action loads without a rock instead of failing.
    rock = stream.ReadBool() ? (StreamBitsLeft(stream) >= 32 ? stream.ReadBits(32) : 0) : 0;
  }
  return true;
}
