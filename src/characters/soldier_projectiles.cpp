// The projectiles in the soldier's hands: the grenade taken into a hand for a
// throw and thrown at the clip's release, the round held in the grip and
// handed to a launcher, and a voice line sent from the soldier's neck. Each
// holds one counted reference on its projectile until it lets it go.
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "audio/voice_over_events.h"
#include "audio/vo_manager.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "render/scene_node.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/world_services.h"

namespace {


// Lets a held projectile go where it is and drops the holder's reference.
void LetGo(CProjectile*& held) {
  if (held == nullptr) return;
  CProjectile* projectile = held;
  held = nullptr;
  projectile->Throw(Vector3{0.0f, 0.0f, 0.0f}, nullptr, nullptr);
  projectile->Release();
}

}  // namespace

void CSoldier::PrepareProjectile(bool leftHand) {
  // A grenade already in hand falls where it is.
  LetGo(projectile_in_hand_);
  if (projectile_kind_ != 1 && projectile_kind_ != 2) return;
  VornObject* hand = bone_node_slots_[leftHand ? kBoneNodeLeftHand : kBoneNodeRightWrist];
  if (hand == nullptr) return;
  projectile_in_hand_ =
      CProjectile::CreateGrenadeInHand(hand, CProjectileManager::Get().live, this, projectile_kind_);
  projectile_in_hand_left_ = leftHand ? 1 : 0;
  LOG_DEBUG("anim", "soldier 0x%08X takes a grenade (kind %d) into the %s hand", NameHash(), projectile_kind_,
            leftHand ? "left" : "right");
}

void CSoldier::ThrowHeldProjectile() {
  if (projectile_in_hand_ == nullptr) return;
  CProjectile* projectile = projectile_in_hand_;
  projectile_in_hand_ = nullptr;
  projectile->Throw(launch_vector_, has_aim_point_ != 0 ? &aim_point_ : nullptr,
                    has_throw_target_ != 0 ? &throw_target_ : nullptr);
  LOG_DEBUG("anim", "soldier 0x%08X throws its grenade (%.2f, %.2f, %.2f)", NameHash(),
            static_cast<double>(launch_vector_.x), static_cast<double>(launch_vector_.y),
            static_cast<double>(launch_vector_.z));
  projectile->Release();
}

void CSoldier::TakeProjectileInGrip() {
  if (projectile_in_grip_ != nullptr || weapon == nullptr) return;
  // A skeleton without grab bones holds it in the left hand.
  VornObject* grip = LeftGripNode();
  if (grip == nullptr) return;
  CProjectile* projectile = weapon->LaunchProjectile(this);
  if (projectile == nullptr) return;
  projectile->SetAnchorNode(grip);
  projectile_in_grip_ = projectile;
  left_grab_follows_weapon_ = 0;
}

void CSoldier::LoadHeldProjectile() {
  left_grab_follows_weapon_ = 0;
  if (projectile_in_grip_ == nullptr) return;
  CProjectile* projectile = projectile_in_grip_;
  projectile_in_grip_ = nullptr;
  if (weapon != nullptr) {
    projectile->SetAnchorNode(nullptr);
    weapon->SetLoadedProjectile(projectile);
  } else {
    projectile->SetAnchorNode(nullptr);
    projectile->flags |= CProjectile::kFlagDiscard;
  }
  projectile->Release();
}

void CSoldier::LoadHeldWeapon() {
  if (weapon == nullptr || weapon->LoadedProjectile() != nullptr) return;
  if (CProjectile* projectile = weapon->LaunchProjectile(this)) {
    weapon->SetLoadedProjectile(projectile);
    projectile->Release();
  }
}

void CSoldier::SendVoiceEvent(uint32_t eventHash) {
  const CAISoldier* actor = AISoldierOfUnit();
  if (actor == nullptr) return;
  VOEventPayload payload;
  payload.event = eventHash;
  const Vector3 neck = GetNeckPosition();
  payload.position[0] = neck.x;
  payload.position[1] = neck.y;
  payload.position[2] = neck.z;
  payload.actor = actor->unique_id;
  PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
}

void CSoldier::HoldSavedProjectiles(CProjectile* inHand, bool inHandLeft, CProjectile* inGrip) {
  // Whatever the soldier held before the load is let go first.
  DiscardHeldProjectiles();
  if (inHand != nullptr && inHand == inGrip) inGrip = nullptr;
  if (inHand != nullptr) {
    VornObject* hand = bone_node_slots_[inHandLeft ? kBoneNodeLeftHand : kBoneNodeRightWrist];
    inHand->AddRef();
    inHand->SetAnchorNode(hand);
    projectile_in_hand_ = inHand;
    projectile_in_hand_left_ = inHandLeft ? 1 : 0;
  }
  if (inGrip != nullptr) {
    VornObject* grip = LeftGripNode();
    inGrip->AddRef();
    inGrip->SetAnchorNode(grip);
    projectile_in_grip_ = inGrip;
  }
}

void CSoldier::DiscardHeldProjectiles() {
  // The grenade in hand and the round in the grip lose their hand and are
  // left for the projectile list to discard.
  for (CProjectile** slot : {&projectile_in_hand_, &projectile_in_grip_}) {
    if (*slot == nullptr) continue;
    CProjectile* projectile = *slot;
    *slot = nullptr;
    projectile->SetAnchorNode(nullptr);
    projectile->flags |= CProjectile::kFlagDiscard;
    projectile->Release();
  }
}
