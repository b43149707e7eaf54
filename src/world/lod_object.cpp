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
