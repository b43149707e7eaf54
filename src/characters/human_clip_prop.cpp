// The prop a clip puts in a character's left hand (a map, a radio, a
// camera): made from the level's attachment template when the clip's event
// asks for it, held with one reference of the character's own, and dropped
// by the clip's other event or when the character goes.
#include "app/level/package_contents.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "render/scene_node.h"

void CHuman::CreateClipProp(uint32_t templateHash) {
  if (clip_prop_ != nullptr) return;
  VornObject* hand = LeftGripNode();
  if (hand == nullptr) return;
  VornObject* prop = AttachNamedTemplate(nullptr, templateHash, false);
  if (prop == nullptr) {
    LOG_DEBUG("anim", "character 0x%08X: no hand prop template 0x%08X in the level", NameHash(), templateHash);
    return;
  }
  // A fresh instance (it has no parent yet) sits in the hand as modelled.
  Mat4Copy(&prop->Local(), Mat4Identity());
  prop->AttachTo(hand);
  prop->UpdateWorldMatrix(true);
  clip_prop_ = prop;
  LOG_DEBUG("anim", "character 0x%08X takes hand prop 0x%08X", NameHash(), templateHash);
}

void CHuman::DropClipProp() {
  if (clip_prop_ == nullptr) return;
  VornObject* prop = clip_prop_;
  clip_prop_ = nullptr;
  prop->Detach();
  prop->Release();
  LOG_DEBUG("anim", "character 0x%08X drops its hand prop", NameHash());
}
