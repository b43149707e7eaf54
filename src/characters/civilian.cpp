#include "characters/civilian.h"

#include "app/class_table.h"
#include "characters/animation/anim_set_list.h"

namespace {
int g_civilian_index = -1;
const CClassRegistrar g_civilian_registrar("CCivilian", &CCivilian::Create, g_civilian_index);
}  // namespace

CSerializable* CCivilian::Create() { return CreateClassTableObject<CCivilian>(); }
int CCivilian::ClassIndex() { return g_civilian_index; }

ClipHandle CCivilian::FindClip(uint32_t clipHash) {
  const AnimSet* set = GetAnimSet() != nullptr ? GetAnimSet() : FindAnimSet(CrcStringConst("civilian"));
  return ClipHandle{AnimSet::FindTrack(set, clipHash)};
}

void CCivilian::Update(float dt) {
  UpdateBodyPhysics(dt);
  UpdateBoundsFromBones();
  UpdateBodyDetail(dt, false);
}
