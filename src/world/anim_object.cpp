#include "world/anim_object.h"

#include "app/level/package_contents.h"
#include "characters/animation/anim_set_list.h"
#include "core/debug/call_trace.h"
#include "core/math/quaternion_ops.h"
#include "core/memory/mem_alloc.h"

CAnimObject::~CAnimObject() { FreeBones(); }

void CAnimObject::FreeBones() {
  MemFree(bone_positions_);
  MemFree(bone_rotations_);
  MemFree(bone_nodes_);
  bone_positions_ = nullptr;
  bone_rotations_ = nullptr;
  bone_nodes_ = nullptr;
}

int32_t CAnimObject::BoneCount() const { return anim_set_ != nullptr && bone_nodes_ != nullptr ? anim_set_->bone_count : 0; }

VornObject* CAnimObject::BoneNode(int32_t i) const {
  return i >= 0 && i < BoneCount() ? bone_nodes_[i] : nullptr;
}

int32_t CAnimObject::FindBone(uint32_t nameHash) const {
  if (anim_set_ == nullptr) return -1;
  for (int32_t i = 0; i < anim_set_->bone_count; ++i) {
    if (anim_set_->bones[i].name_hash == nameHash) return i;
  }
  return -1;
}

void CAnimObject::Init(uint32_t nameHash, uint32_t modelHash, uint32_t setHash) {
  TraceCall("CAnimObject::Init");
  const uint32_t setName = setHash != 0 ? setHash : modelHash;
  if (model_root_ != nullptr) {
    // A new model replaces the old one.
    FreeBones();
    model_root_->Detach();
    model_root_ = nullptr;
  }
  const VornBaseNode* before = FirstChild();
  while (before != nullptr && before->NextSibling() != nullptr) before = before->NextSibling();
  AttachNamedTemplate(this, modelHash, true);
  VornBaseNode* added = before != nullptr ? before->NextSibling() : FirstChild();
  model_root_ = added != nullptr && added->IsType(kTypeVornObject) ? static_cast<VornObject*>(added) : nullptr;
  anim_set_ = FindAnimSet(setName);
  SetModelHash(modelHash);
  SetNameHash(nameHash);
  BuildBones();
}

void CAnimObject::BuildBones() {
  FreeBones();
  if (anim_set_ == nullptr || anim_set_->bone_count <= 0) return;
  const auto n = static_cast<size_t>(anim_set_->bone_count);
  bone_positions_ = static_cast<Vector3*>(MemAlloc(sizeof(Vector3) * n));
  bone_rotations_ = static_cast<Quaternion*>(MemAlloc(sizeof(Quaternion) * n));
  bone_nodes_ = static_cast<VornObject**>(MemAlloc(sizeof(VornObject*) * n));
  if (bone_positions_ == nullptr || bone_rotations_ == nullptr || bone_nodes_ == nullptr) {
    FreeBones();
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    bone_nodes_[i] = FindInSubtree(anim_set_->bones[i].name_hash);
    bone_positions_[i] = Vector3{0.0f, 0.0f, 0.0f};
    bone_rotations_[i] = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
  }
}

void CAnimObject::UpdateBones() {
  const int32_t n = BoneCount();
  for (int32_t i = 0; i < n; ++i) {
    VornObject* node = bone_nodes_[i];
    if (node == nullptr || node == this) continue;
    const Vector4 t{bone_positions_[i].x, bone_positions_[i].y, bone_positions_[i].z, 1.0f};
    MatrixFromQuaternion(&node->Local(), &bone_rotations_[i], &t);
  }
  UpdateWorldMatrix(true);
}
