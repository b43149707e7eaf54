#include "world/lod_object.h"

#include "app/level/package_format.h"
#include "render/level_render.h"
#include "render/renderer.h"

CList<CLODObject*>& CLODObject::FadeList() {
  static CList<CLODObject*> list;
  return list;
}
CList<CLODObject*>& CLODObject::SkyList() {
  static CList<CLODObject*> list;
  return list;
}
void CLODObject::ResetLists() {
  FadeList().Clear();
  SkyList().Clear();
}

CLODObject::CLODObject() {
  EnterLists();
  fadeWord_ = static_cast<uint16_t>(fadeWord_ | kFadeRegistrationPending);
}

CLODObject::~CLODObject() {
  if (companion_ != nullptr) CLevelRender::Get().RemoveObject(companion_);
  SetCompanion(nullptr);
  FadeList().Remove(this);
  SkyList().Remove(this);
}

void CLODObject::EnterLists() {
  fadeWord_ = static_cast<uint16_t>((fadeWord_ & 0xFFF9u) | 0x0FF9u);
  FadeList().PushFront(this);
  if ((flags & kNodeSkyObject) != 0 && SkyList().Count() < kSkyListCapacity) SkyList().PushBack(this);
}

void CLODObject::Register() {
  constexpr uint32_t kRenderFlagA = 0x80000u;
  constexpr uint32_t kRenderFlagB = 0x100000u;
  constexpr uint32_t kOwnEntry = 0x2000000u;
  constexpr uint32_t kKeepsFading = 0x400u;
  // 1. The companion takes the render flags and an entry of its own.
  if (companion_ != nullptr) {
    if ((flags & kRenderFlagA) != 0) {
      SetFlagsRecursive(kRenderFlagA, 0);
      companion_->SetFlagsRecursive(0, kRenderFlagA);
    }
    if ((flags & kRenderFlagB) != 0) companion_->SetFlagsRecursive(0, kRenderFlagB);
    companion_->flags |= kOwnEntry;
    CLevelRender::Get().AddObject(companion_, 16);
  }
  // 2. The render flags cover the whole subtree.
  if ((flags & kRenderFlagA) != 0) SetFlagsRecursive(0, kRenderFlagA);
  if ((flags & kRenderFlagB) != 0) SetFlagsRecursive(0, kRenderFlagB);
  // 3. Fading stays active for props, companions and flag 0x400.
  if (!((flags & kKeepsFading) != 0 || IsType(CrcStringConst("CProp")) || companion_ != nullptr))
    fadeWord_ = static_cast<uint16_t>(fadeWord_ & ~kFadeActive);
  // 4. Below another level-of-detail object?
  CGameObject* parent = Parent() != nullptr ? CGameObject::FromNode(Parent()) : nullptr;
  const bool parent_lod = parent != nullptr && parent->IsType(kTypeCLODObject);
  const bool own_entry = (fadeWord_ & kFadeActive) != 0 && parent_lod;
  fadeWord_ = static_cast<uint16_t>(own_entry ? (fadeWord_ | kFadeScratch) : (fadeWord_ & ~kFadeScratch));
  if (parent_lod) fadeWord_ = static_cast<uint16_t>(fadeWord_ | kFadeParentIsLod);
  // 5. An entry of its own, or done.
  if (own_entry) {
    flags |= kOwnEntry;
    CLevelRender::Get().AddObject(this, (fadeWord_ & kFadeParentIsLod) != 0 ? 20u : 6u);
  }
  fadeWord_ = static_cast<uint16_t>(fadeWord_ & ~(kFadeRegistrationPending | kFadeScratch));
}

void CLODObject::UpdateAll(bool run) {
  CList<CLODObject*>& list = FadeList();
  for (auto* node = list.Head(); node != nullptr;) {
    auto* next = node->next;
    CLODObject* object = node->value;
    if (!run) {
      object->flags &= ~0x8u;
    } else if ((object->fadeWord_ & kFadeRegistrationPending) != 0) {
      object->Register();
      // One that does not fade has nothing more to do in the fade list.
      if ((object->fadeWord_ & kFadeActive) == 0) list.RemoveNode(node);
    }
    node = next;
  }
}

void CLODObject::Render(uint32_t mode) {
  if ((mode & 0x10000u) == 0 && (flags & (0x1u | kFlagHidden | 0x8u | 0x100u)) != 0) return;
  CRenderer* renderer = GetRenderer();
  const int32_t level = FadeLevel();
  if (renderer != nullptr && (fadeWord_ & kFadeActive) != 0 && level != 0) {
    const uint32_t saved = renderer->TintColour();
    renderer->SetTintColour((saved & 0x00FFFFFFu) | (static_cast<uint32_t>(level) << 24));
    VornObject::Render(mode);
    renderer->SetTintColour(saved);
    return;
  }
  VornObject::Render(mode);
}

void CLODObject::SetCompanion(VornObject* node) {
  if (node == companion_) return;
  if (node != nullptr) node->AddRef();
  if (companion_ != nullptr) companion_->Release();
  companion_ = node;
}

bool CLODObject::ReadImage(const uint8_t* image, uint32_t length, VornObject* companion) {
  if (image == nullptr || length < kImageBytes) return false;
  if (!CGameObject::ReadImage(image, length)) return false;
  fadeWord_ = LoadLE16(image + 240);
  fadeDistance_ = static_cast<int16_t>(LoadLE16(image + 242));
  SetCompanion(companion);
  return true;
}
