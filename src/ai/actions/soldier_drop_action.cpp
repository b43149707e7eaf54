/*
 * Plays the two put-down clips on a carrier and releases the carried soldier once they are over.
 * Setup notes who is carried, the first Update queues the clips, and later ones wait for the
 * animation to become idle before ReleaseCarried. The noted id serves the log and the saved
 * reference; the release itself acts on whatever the carrier holds at that moment.
 */
#include "ai/actions/soldier_drop_action.h"

#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/game_object.h"

namespace {

// The pose the first clip starts from (the kneeling carry).
constexpr int32_t kDropKneelCarryPose = 23;

}  // namespace

bool CAISoldierDropAction::Setup() {
  auto* soldier = static_cast<CAISoldier*>(GetOwnerSoldier());
  // linked_object is read only while the soldier is carrying; otherwise the id is 0, meaning
  // nobody.
  carried_id = soldier != nullptr && soldier->IsCarrying() ? CSerializable::GetId(soldier->linked_object) : 0;
  state = kClipsPending;
  return true;
}

bool CAISoldierDropAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  auto* soldier = static_cast<CAISoldier*>(GetOwnerSoldier());
  // A carrier who is down or dead lets go of nothing, and nothing more is
  // played on him.
  if (soldier == nullptr || soldier->IsDownOrDead()) {
    Finish(kFinishNormal);
    return true;
  }
  if (state == kClipsPending) {
    // Without a character no clip is queued, but the state still advances, so the release then
    // depends only on the idle test below.
    if (CSoldier* body = soldier->SoldierCharacter()) {
      body->PlayActionClip(kSecureClip, 0, kDropKneelCarryPose, -1, false, false, nullptr);
      body->PlayActionClip(kStandClip, 0, -1, 0, false, false, nullptr);
    }
    soldier->RefreshMoveState(0);
    // Returning after this change puts the first idle test in a later Update, not in the one that
    // queued the clips.
    state = kClipsQueued;
    LOG_DEBUG("ai", "drop: soldier %u puts down unit %u", soldier->unique_id, carried_id);
    return true;
  }
  if (!soldier->IsAnimationFrontIdle()) return true;
  soldier->ReleaseCarried();
  LOG_DEBUG("ai", "drop: soldier %u let go of unit %u", soldier->unique_id, carried_id);
  Finish(kFinishNormal);
  return true;
}

bool CAISoldierDropAction::SerializeOwn(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      WriteObjectRef(stream, CSerializable::FindById(carried_id));
      break;
    case 3: {
      CSerializable* carried = ReadObjectRef(stream);
      // Object ids are taken afresh from the loaded object, and a reference that leads to nothing
      // gives 0.
      carried_id = carried != nullptr ? CSerializable::GetId(carried) : 0;
      break;
    }
    case 4:
      stream.WriteBits(state, 32);
      break;
    case 5: {
      if (StreamBitsLeft(stream) < 32) return false;
      const uint32_t read = stream.ReadBits(32);
      // Only 0 and 1 are states; a value such as 2 refuses the load and leaves state unchanged.
      if (read > kClipsQueued) return false;
      state = read;
      break;
    }
    default:
      break;
  }
  return true;
}
