#include "world/anim_object.h"

#include <vector>

#include "app/level/package_contents.h"
#include "characters/animation/anim_set_list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/math/quaternion_ops.h"
#include "core/memory/mem_alloc.h"
#include "render/vorn_mesh.h"

namespace {

// The node of the subtree below `root` (not `root` itself) named `hash`.
VornObject* FindBelow(VornObject* root, uint32_t hash) {
  for (VornBaseNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (!child->IsType(kTypeVornObject)) continue;
    if (VornObject* found = static_cast<VornObject*>(child)->FindInSubtree(hash)) return found;
  }
  return nullptr;
}

// The node and its descendants that are scene objects, in pre-order.
void CollectObjects(VornObject* node, std::vector<VornObject*>* out) {
  out->push_back(node);
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (child->IsType(kTypeVornObject)) CollectObjects(static_cast<VornObject*>(child), out);
}

bool IsSkin(const VornMesh* mesh) { return mesh != nullptr && mesh->IsType(kTypeVornSkinMesh); }

}  // namespace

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

void CAnimObject::MatchTemplateNode(VornObject* node, VornObject* templateRoot) {
  // a. The parent it belongs under; b. the object's node of that name.
  VornObject* wanted = this;
  if (node != templateRoot && node->Parent() != nullptr) {
    VornObject* named = FindBelow(this, node->Parent()->NameHash());
    if (named != nullptr) wanted = named;
  }
  VornObject* mine = FindBelow(this, node->NameHash());
  if (mine == nullptr) {
    // c. A copy of the node alone; its children follow through the walk.
    bool& deep = VornObject::CloneChildren();
    const bool saved = deep;
    deep = false;
    auto* copy = static_cast<VornObject*>(node->Clone());
    deep = saved;
    if (copy != nullptr) {
      copy->AttachTo(wanted);
      copy->Release();
    }
  } else {
    // d. Moved under the wanted parent, then the template's renderable.
    if (mine->Parent() != wanted && mine != wanted) {
      mine->AddRef();
      mine->Detach();
      mine->AttachTo(wanted);
      mine->Release();
    }
    VornMesh* theirs = node->Renderable();
    if (theirs == nullptr) {
      mine->SetRenderable(nullptr);
    } else if (mine->Renderable() != theirs) {
      VornUnknown* copy = theirs->Clone();
      mine->SetRenderable(copy);
      if (copy != nullptr) copy->Release();
    }
  }
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (child->IsType(kTypeVornObject)) MatchTemplateNode(static_cast<VornObject*>(child), templateRoot);
}

void CAnimObject::ChangeModel(uint32_t modelHash) {
  TraceCall("CAnimObject::ChangeModel");
  VornObject* root = FindPackageTemplate(modelHash);
  if (root == nullptr) return;
  // An object with no model below it has nothing to give the new look to.
  VornBaseNode* first = FirstChild();
  if (first == nullptr) {
    LOG_WARN("world", "object %08X: no model to change to %08X", NameHash(), modelHash);
    return;
  }
  // 2.-3. The first child takes the template root's name, then every
  //       template node finds or gets its node.
  first->SetNameHash(root->NameHash());
  MatchTemplateNode(root, root);
  std::vector<VornObject*> nodes;
  CollectObjects(this, &nodes);
  // 4. What the template does not draw, the object does not draw either.
  for (VornObject* node : nodes) {
    VornObject* match = node == this ? nullptr : root->FindInSubtree(node->NameHash());
    if (match == nullptr || match->Renderable() == nullptr) node->SetRenderable(nullptr);
  }
  // 5. Skins bound again, their bones found by name below the object.
  for (VornObject* node : nodes) {
    VornObject* match = node == this ? root : root->FindInSubtree(node->NameHash());
    if (match == nullptr || !IsSkin(match->Renderable()) || !IsSkin(node->Renderable())) continue;
    auto* skin = static_cast<VornSkinMesh*>(node->Renderable());
    const auto* source = static_cast<const VornSkinMesh*>(match->Renderable());
    skin->boneIndices = source->boneIndices;
    skin->bindMatrices = source->bindMatrices;
    skin->bones.assign(source->bones.size(), nullptr);
    for (size_t i = 0; i < source->bones.size(); ++i) {
      const VornObject* bone = source->bones[i];
      if (bone == nullptr) continue;
      skin->bones[i] = bone->NameHash() == NameHash() ? this : FindBelow(this, bone->NameHash());
    }
    skin->skinMatrices.assign(source->boneIndices.size(), *Mat4Identity());
  }
  if (first->IsType(kTypeVornObject)) model_root_ = static_cast<VornObject*>(first);
  // 6. The bones of the same set, on the nodes as they are now.
  BuildBones();
  UpdateWorldMatrix(true);
}
