#include "render/simple_shadow.h"

#include "render/scene_node.h"

CSimpleShadow& CSimpleShadow::Get() {
  static CSimpleShadow shadow;
  return shadow;
}

void CSimpleShadow::AddRequest(const Vector3& position, float scale, float opacity) {
  if (count_ < 0 || count_ >= kMaxRequests) return;
  requests_[count_++] = ShadowRequest{position.x, position.y, position.z, scale, opacity};
}

void CSimpleShadow::SetResources(VornUnknown* material, VornUnknown* primitive) {
  material_ = material;
  primitive_ = primitive;
}

void CSimpleShadow::Release() {
  VornUnknown* material = material_;
  VornUnknown* primitive = primitive_;
  material_ = nullptr;
  primitive_ = nullptr;
  if (material) material->Release();
  if (primitive) primitive->Release();
}

void CSimpleShadow::Reset() {
  material_ = nullptr;
  primitive_ = nullptr;
}
