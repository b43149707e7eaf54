#pragma once
// The animated game object: a game object with bones. It binds a model
// template (cloned below the object) and an animation set (the skeleton) to
// its hierarchy, keeps one translation and one rotation per bone and writes
// them into the bone nodes' local matrices. The animation of its kind fills
// the bone arrays; this class owns and applies them.
#include <cstdint>

#include "core/math/math_types.h"
#include "world/game_object.h"

struct AnimSet;

inline constexpr uint32_t kTypeCAnimObject = CrcStringConst("CAnimObject");

class CAnimObject : public CGameObject {
 public:
  CAnimObject() = default;
  ~CAnimObject() override;

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeCAnimObject || CGameObject::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeCAnimObject; }

  // Binds model and skeleton: an instance of the model template `modelHash`
  // below the object, the animation set `setHash` (or `modelHash` when 0)
  // from the loaded sets, the model and node names, then BuildBones. A
  // second call with another model binds that model instead (the old
  // model's nodes go).
  void Init(uint32_t nameHash, uint32_t modelHash, uint32_t setHash);
  // (Re)creates the bone arrays for the set: per bone the node of the
  // object's subtree with the bone's name (null when none), translation
  // (0, 0, 0) and rotation (0, 0, 0, 1).
  void BuildBones();
  // Writes each bone's rotation and translation into its node's local
  // matrix, then refreshes the world matrices of the whole subtree.
  void UpdateBones();
  // Gives the object the look of the model template `modelHash` while its
  // hierarchy stays: the first child takes the template root's name, every
  // template node is matched by name (added under its parent when missing,
  // moved under it when elsewhere) and takes the template's renderable;
  // nodes the template does not draw lose theirs, skins are bound again to
  // the object's nodes and the bones rebuilt. Nothing for an unknown
  // template or an object with no model below it.
  void ChangeModel(uint32_t modelHash);

  const AnimSet* GetAnimSet() const { return anim_set_; }
  int32_t BoneCount() const;
  Vector3* BonePositions() const { return bone_positions_; }
  Quaternion* BoneRotations() const { return bone_rotations_; }
  VornObject* BoneNode(int32_t i) const;
  // The index of the set's bone with that name hash, -1 when none.
  int32_t FindBone(uint32_t nameHash) const;
  // The model root cloned by Init (the first child), or null.
  VornObject* ModelRoot() const { return model_root_; }

 protected:
  void FreeBones();

 private:
  // One template node and, after it, its children matched into the object.
  void MatchTemplateNode(VornObject* node, VornObject* templateRoot);

  Vector3* bone_positions_ = nullptr;
  Quaternion* bone_rotations_ = nullptr;
  VornObject** bone_nodes_ = nullptr;
  const AnimSet* anim_set_ = nullptr;
  VornObject* model_root_ = nullptr;
};
