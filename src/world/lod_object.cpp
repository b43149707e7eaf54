#include "world/lod_object.h"

#include "app/level/package_format.h"

CLODObject::CLODObject() = default;

CLODObject::~CLODObject() { SetCompanion(nullptr); }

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
