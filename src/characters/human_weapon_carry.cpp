// Where a character carries its weapon: in the hand (under the gun joint,
// or the hand node of a skeleton without one) or on the back, where the
// weapon's "spine_null" node meets the upper spine.
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "render/scene_node.h"
#include "world/weapon.h"

namespace {

constexpr uint32_t kGunJoint = CrcStringConst("sld1_ac_gun_joint");
constexpr uint32_t kRightGrabBone = CrcStringConst("Right_Grab_Bone");
constexpr uint32_t kUpperSpine = CrcStringConst("sld1_ct_thorA");
constexpr uint32_t kSpineNull = CrcStringConst("spine_null");

}  // namespace

VornObject* CHuman::WeaponHandNode() {
  VornObject* node = FindInSubtree(kGunJoint);
  if (node == nullptr) node = FindInSubtree(kRightGrabBone);
  if (node == nullptr) node = bone_node_slots_[kBoneNodeRightWrist];
  return node;
}

void CHuman::GetWeaponPosition(Vector3* out) const {
  if (out == nullptr) return;
  if (weapon != nullptr) {
    *out = Vector3{weapon->world.m[12], weapon->world.m[13], weapon->world.m[14]};
    return;
  }
  // Without a weapon: the chest, a metre above the character's position.
  constexpr float kChestHeight = 1.0f;
  *out = Vector3{position_.x, position_.y + kChestHeight, position_.z};
}

void CHuman::SetWeaponCarry(int32_t mode) {
  if (weapon == nullptr) return;
  if (weapon_carry_mode_ != 0) weapon->Detach();
  if (mode == kWeaponInHand) {
    VornObject* hand = WeaponHandNode();
    Mat4Copy(&weapon->Local(), Mat4Identity());
    weapon->AttachTo(hand != nullptr ? static_cast<VornBaseNode*>(hand) : this);
    weapon->UpdateWorldMatrix(true);
  } else if (mode == kWeaponOnBack) {
    VornObject* spine = FindInSubtree(kUpperSpine);
    const VornObject* point = weapon->FindInSubtree(kSpineNull);
    if (spine != nullptr) {
      // The weapon's spine point meets the bone.
      if (point != nullptr) {
        point->Local().Inverse(&weapon->Local());
      } else {
        Mat4Copy(&weapon->Local(), Mat4Identity());
      }
      weapon->AttachTo(spine);
      weapon->UpdateWorldMatrix(true);
    }
  }
  weapon_carry_mode_ = mode;
  LOG_DEBUG("anim", "character 0x%08X carries its weapon %s", NameHash(),
            mode == kWeaponInHand ? "in the hand" : mode == kWeaponOnBack ? "on the back" : "nowhere");
}
