/*
 * Queues the clip chains for lifting a casualty and putting him down, and answers the questions
 * that go with them: how he lies, and whether a clip event's set is loaded. Only the two ends of a
 * chain name a pose; the clips between pass -1.
 */
#include "ai/actions/carry_clips.h"

#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/shared_event.h"
#include "render/scene_node.h"

bool AICasualtyLiesFaceDown(const CAISoldier* casualty) {
  const CSoldier* body = casualty != nullptr ? casualty->SoldierCharacter() : nullptr;
  const VornObject* neck = body != nullptr ? body->BoneNodeSlot(kBoneNodeUpperNeck) : nullptr;
  // A missing casualty, body or neck node counts as not face down, as does a value of exactly 0.
  return neck != nullptr && neck->world.Row(0)[1] > 0.0f;
}

bool AIQueueCarryLiftClips(CSoldier* carrier, uint32_t set, int32_t side, bool face_down, bool secure_clip,
                           bool casualty_dead) {
  if (carrier == nullptr) return false;
  // A side outside 0 to 3, such as -1, uses the north clip.
  const int32_t from = side >= 0 && side < 4 ? side : 0;
  const bool queued = carrier->PlayActionClip(kCarryLiftClips[from], set, kCarryPoseStand, -1, false, false, nullptr);
  // The rest of the chain is requested even when the first clip was refused, and the result tells
  // only of that first one.
  carrier->PlayActionClip(face_down ? kCarryFlipClip : kCarryToAidClip, set, -1, -1, false, false, nullptr);
  if (secure_clip)
    carrier->PlayActionClip(casualty_dead ? kCarryAidDeadClip : kCarryAidLivesClip, set, -1, -1, false, false, nullptr);
  carrier->PlayActionClip(kCarryAidToKneelClip, set, -1, kCarryPoseKneel, false, false, nullptr);
  return queued;
}

bool AIQueueCarryPutDownClips(CSoldier* carrier, uint32_t set, uint32_t stand_clip) {
  if (carrier == nullptr) return false;
  const bool queued = carrier->PlayActionClip(kCarryPutDownClip, set, kCarryPoseKneel, -1, false, false, nullptr);
  carrier->PlayActionClip(stand_clip, set, -1, kCarryPoseStand, false, false, nullptr);
  return queued;
}

bool AIClipEventLoaded(const CCinematicHandle& handle) {
  const CCinematicEvent* event = CCinematicHandle::Resolve(handle);
  return event != nullptr && event->definition != nullptr && event->definition->IsLoaded();
}

uint32_t AIClipEventSet(const CCinematicHandle& handle) {
  const CCinematicEvent* event = CCinematicHandle::Resolve(handle);
  const CCinematicDefinition* definition = event != nullptr ? event->definition : nullptr;
  return definition != nullptr ? definition->GetAnimSetA()->name_hash : 0;
}
