/*
 * Keeps a soldier in the map pose: every running update asks the character for the pose again, and
 * the finish asks for the kneel instead. These requests share one helper, which swaps in the
 * carrying kneel while a comrade is carried. A bit in map_bits records that the pose was asked
 * for, so the log line is not repeated each update, and it goes into saves.
 */
#include "ai/actions/soldier_map_action.h"

#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"

bool CAISoldierMapAction::Setup() {
  map_bits = 0;
  return true;
}

CAISoldier* CAISoldierMapAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

bool CAISoldierMapAction::Start() {
  CAIAction::Start();
  const CAISoldier* soldier = Soldier();
  return soldier == nullptr || soldier->IsAnimationFrontIdle();
}

void CAISoldierMapAction::AskForPose(int32_t pose) {
  CAISoldier* soldier = Soldier();
  CSoldier* body = soldier != nullptr ? soldier->SoldierCharacter() : nullptr;
  if (body == nullptr) return;
  const int32_t chosen = body->CarriedSoldier() != nullptr ? kPoseKneelCarry : pose;
  // The pose wanted until now is kept as the saved pose.
  soldier->recorded_pose = body->WantedPose();
  body->SetWantedPose(chosen);
}

bool CAISoldierMapAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  if ((map_bits & kPoseAsked) == 0) LOG_DEBUG("ai", "map: unit %u kneels with the map", CSerializable::GetId(owner_unit));
  AskForPose(kPoseMap);
  map_bits |= kPoseAsked;
  return true;
}

void CAISoldierMapAction::OnFinish(int) {
  CAISoldier* soldier = Soldier();
  const CSoldier* body = soldier != nullptr ? soldier->SoldierCharacter() : nullptr;
  // Only a pose still wanted as 36 is replaced; with a comrade carried the wanted pose is 23, so
  // this returns and leaves it.
  if (body == nullptr || body->WantedPose() != kPoseMap) return;
  AskForPose(kPoseKneel);
  map_bits &= ~kPoseAsked;
}

bool CAISoldierMapAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) stream.WriteBits(map_bits, 32);
  if (pass == 5) {
    if (StreamBitsLeft(stream) < 32) return false;
    const uint32_t bits = stream.ReadBits(32);
    // Bits other than 0x2 refuse the load before map_bits changes.
    if ((bits & ~kPoseAsked) != 0) return false;
    map_bits = bits;
  }
  return true;
}
