// Parts of the held weapon taken into a hand while a clip plays (a magazine
// pulled out, a bolt held): the part moves under the hand's grab bone where
// it stands, and goes back under its former parent with its former matrix
// when the hand lets go. The soldier holds a counted reference on each part
// it grips.
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "render/scene_node.h"
#include "world/weapon.h"

namespace {

constexpr uint32_t kGrabBone[2] = {CrcStringConst("Right_Grab_Bone"), CrcStringConst("Left_Grab_Bone")};

}  // namespace

VornObject* CSoldier::GrabBone(int hand) {
  // A skeleton without grab bones holds props at its hand nodes.
  VornObject* bone = FindInSubtree(kGrabBone[hand]);
  if (bone == nullptr) bone = bone_node_slots_[hand == kRightHand ? kBoneNodeRightHand : kBoneNodeLeftHandProp];
  return bone;
}

void CSoldier::AttachPropToHand(int hand, uint32_t partHash) {
  if (weapon == nullptr || partHash == 0) return;
  VornObject* bone = GrabBone(hand);
  if (bone == nullptr) return;
  VornObject* part = weapon->FindInSubtree(partHash);
  if (part == nullptr || part == bone || part->Parent() == nullptr) return;
  // A part already in this hand goes back first.
  ReleaseHandProp(hand);
  HandProp& grip = hand_props_[hand];
  grip.node = part;
  grip.parent = part->Parent();
  Mat4Copy(&grip.saved, &part->Local());
  // Where it stands now, in the grab bone's frame (world = local x parent).
  const Matrix44 partWorld = part->ComputeWorldMatrix();
  const Matrix44 boneWorld = bone->ComputeWorldMatrix();
  Matrix44 boneInverse;
  boneWorld.Inverse(&boneInverse);
  Matrix44 local;
  MatrixMultiply(&local, &partWorld, &boneInverse);
  part->AddRef();
  part->Detach();
  Mat4Copy(&part->Local(), &local);
  part->AttachTo(bone);
  part->UpdateWorldMatrix(true);
  LOG_DEBUG("anim", "soldier 0x%08X takes weapon part 0x%08X into the %s hand", NameHash(), partHash,
            hand == kRightHand ? "right" : "left");
}

void CSoldier::ReleaseHandProp(int hand) {
  HandProp& grip = hand_props_[hand];
  if (grip.node == nullptr) return;
  VornObject* part = grip.node;
  VornBaseNode* parent = grip.parent;
  grip.node = nullptr;
  grip.parent = nullptr;
  part->Detach();
  Mat4Copy(&part->Local(), &grip.saved);
  if (parent != nullptr) {
    part->AttachTo(parent);
    part->UpdateWorldMatrix(true);
  }
  part->Release();
}

void CSoldier::ReleaseHandProps() {
  ReleaseHandProp(kLeftHand);
  ReleaseHandProp(kRightHand);
}

void CSoldier::TakeSavedPartIntoHand(int hand, uint32_t partHash, const Matrix44& local) {
  if (weapon == nullptr || partHash == 0) return;
  VornObject* bone = GrabBone(hand);
  VornObject* part = weapon->FindInSubtree(partHash);
  if (bone == nullptr || part == nullptr || part == bone || part->Parent() == nullptr) return;
  ReleaseHandProp(hand);
  HandProp& grip = hand_props_[hand];
  grip.node = part;
  grip.parent = part->Parent();
  Mat4Copy(&grip.saved, &part->Local());
  part->AddRef();
  part->Detach();
  Mat4Copy(&part->Local(), &local);
  part->AttachTo(bone);
  part->UpdateWorldMatrix(true);
}
