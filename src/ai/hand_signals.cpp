/*
 * Plays a soldier's queued gestures one at a time through its character. Push appends an entry and
 * steps Update once; later Update calls carry the state from idle through starting and requested
 * to playing. The front entry stays in the list all that time and leaves when its clip is refused,
 * is lost or has ended. Serialize works in passes, references in 2 / 3 and values in 4 / 5, so the
 * list must be rebuilt in pass 3 before pass 5 fills it. The last two functions turn a move into a
 * directional signal and push it.
 */
#include "ai/hand_signals.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/game_object.h"

namespace {

CSoldier* CharacterOf(const CAISoldier* soldier) {
  return soldier != nullptr ? soldier->SoldierCharacter() : nullptr;
}

// -atan2(z, x) wrapped into [0, 2 pi).
float SignalHeading(const Vector3& v) { return WrapHeading(-Atan2f(v.z, v.x)); }

}  // namespace

bool CAIHandSignalEntry::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      CActorHandle::Write(stream, actor);
      return true;
    case 3:
      CActorHandle::Read(stream, actor);
      return true;
    case 4:
      stream.WriteBits(static_cast<uint32_t>(signal), 32);
      return true;
    case 5:
      if (StreamBitsLeft(stream) < 32) return false;
      signal = static_cast<int32_t>(stream.ReadBits(32));
      return true;
    default:
      return true;
  }
}

void CAIHandSignalQueue::Push(int32_t signal, uint32_t actor) {
  entries.PushBack(CAIHandSignalEntry{signal, actor});
  LOG_DEBUG("ai", "hand signal: unit %u signal %d", owner_ != nullptr ? CSerializable::GetId(owner_->GetUnit()) : 0u,
            signal);
  // From idle this step only reaches kStarting; the clip is asked for on the next Update.
  Update();
}

void CAIHandSignalQueue::Update() {
  CSoldier* character = CharacterOf(owner_);
  switch (state) {
    case kIdle:
      if (!entries.IsEmpty()) state = kStarting;
      return;
    case kStarting: {
      if (entries.IsEmpty()) {
        state = kIdle;
        return;
      }
      // Without a character the queue waits here and keeps its entries.
      if (character == nullptr) return;
      if (character->IsPlayingAction()) return;
      float length = 0.0f;
      if (character->PlayWeaponClip(entries.Head()->value.signal, &length)) {
        state = kRequested;
      } else {
        entries.RemoveNode(entries.Head());
        state = kIdle;
      }
      return;
    }
    case kRequested:
      if (character == nullptr) return;
      if (character->IsPlayingAction()) {
        state = kPlaying;
        return;
      }
      // The gesture never began: once the character's queue has moved past
      // it with no action clip playing, it is dropped so the queue goes on.
      if (!character->IsWeaponTransitionQueued(entries.IsEmpty() ? -1 : entries.Head()->value.signal)) {
        if (!entries.IsEmpty()) entries.RemoveNode(entries.Head());
        state = kIdle;
      }
      return;
    case kPlaying:
      if (character == nullptr || character->IsPlayingAction()) return;
      // With the clip over, the entry still waits until the character is in one of these two
      // conditions; otherwise the state stays kPlaying and the test repeats on the next step.
      if (character->IsActionKind4to7() || character->IsPlayingClip(character->Pose())) {
        if (!entries.IsEmpty()) entries.RemoveNode(entries.Head());
        state = kIdle;
      }
      return;
    default:
      state = kIdle;
      return;
  }
}

bool CAIHandSignalQueue::Serialize(CBitStream& stream, int pass) {
  if (pass == 2) {
    WriteObjectRef(stream, owner_ != nullptr ? owner_->GetUnit() : nullptr);
  } else if (pass == 3) {
    (void)ReadObjectRefAs<CGameObject>(stream);
  } else if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(state), 32);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 32) return false;
    const uint32_t read = stream.ReadBits(32);
    // Compared unsigned, so a negative saved state is refused as well.
    if (read > kPlaying) return false;
    state = static_cast<int32_t>(read);
  }
  if (pass == 2) stream.WriteBits(static_cast<uint32_t>(entries.Count()), 16);
  if (pass == 3) {
    if (StreamBitsLeft(stream) < 16) return false;
    const uint32_t count = stream.ReadBits(16);
    // Each entry needs at least its 32-bit signal later on.
    if (count > kMaxEntries) return false;
    entries.Clear();
    // Blank entries give the loop below something to read actors into now, and signals in pass 5.
    for (uint32_t i = 0; i < count; ++i) entries.PushBack(CAIHandSignalEntry{});
  }
  for (CAIHandSignalEntry& entry : entries)
    if (!entry.Serialize(stream, pass)) return false;
  return true;
}

uint32_t CAIHandSignalQueue::GetSyncChecksum() const {
  uint32_t sum = owner_ != nullptr ? owner_->name_hash : 0;
  for (const CAIHandSignalEntry& entry : entries) {
    const CAIActor* actor = CActorHandle::Resolve(entry.actor);
    // XOR makes the sum independent of the entries' order; an actor that no longer resolves adds
    // 0.
    sum ^= static_cast<uint32_t>(entry.signal) ^ (actor != nullptr ? actor->name_hash : 0u);
  }
  return sum;
}

void CAIHandSignalQueue::Reset() {
  entries.Clear();
  state = kIdle;
}

int32_t AIMoveHandSignalFor(const Vector3& facing, const Vector3& direction) {
  // The difference of two headings can be negative, so it is wrapped again. Facing (1,0,0) has
  // heading 0: a move along (0,0,-1) turns 90 degrees and gives 6, along (-1,0,0) 180 degrees and
  // 7, along (0,0,1) 270 degrees and 5.
  float turn = SignalHeading(direction) - SignalHeading(facing);
  turn = WrapHeading(turn);
  constexpr float kEighth = kPi / 4.0f;
  if (turn < kEighth || turn > 7.0f * kEighth) return CAIHandSignalQueue::kAhead;
  if (turn > kEighth && turn <= 3.0f * kEighth) return CAIHandSignalQueue::kQuarterTurnSide;
  if (turn > 3.0f * kEighth && turn < 5.0f * kEighth) return CAIHandSignalQueue::kBehind;
  return CAIHandSignalQueue::kOtherSide;
}

void AIGiveMoveHandSignal(CAIHandSignalQueue& queue, const Vector3& destination, uint32_t actor) {
  CAISoldier* soldier = queue.Owner();
  if (soldier == nullptr) return;
  const Vector3 at = soldier->GetPosition();
  const float dx = destination.x - at.x;
  const float dy = destination.y - at.y;
  const float dz = destination.z - at.z;
  // Height counts towards the distance but not towards the direction: an offset of (3,4,0) is 5
  // away, yet signalled as a move along x.
  if (std::sqrt(dx * dx + dy * dy + dz * dz) < CAITuning::Get().Float(kAITuningMoveFormationMinDistForHandSignal))
    return;
  if (soldier->IsOnItsWay()) return;
  CAITeam* team = soldier->GetTeam();
  if (team == nullptr || team->CountMembers(false) < 3) return;
  if (soldier->threat_list.GetPrimaryTarget() != nullptr) return;
  const Vector3 direction = AIHorizontalUnit(Vector3{dx, 0.0f, dz});
  queue.Push(AIMoveHandSignalFor(soldier->GetFacing(), direction), actor);
}
