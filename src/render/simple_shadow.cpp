/*
 * Collects shadow discs as requests in a fixed array and draws them with one shared quad and one
 * material, changing only the matrix and the tint between draws. Init builds both resources and
 * hands them to SetResources; without them Draw returns at once. A Draw with requests first
 * refills the quad's vertices through WriteQuad, then walks the array. Draw leaves the count
 * alone, so the same requests are drawn again unless ClearRequests runs before the next
 * collection.
 */
#include "render/simple_shadow.h"

#include <cstring>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_camera.h"

namespace {

constexpr uint32_t kMaterialFlags = 0x00010A34u;  // a translucent material, states 0x34
constexpr uint32_t kQuadFormat = 0x01000110u;     // position, diffuse, one pair of 16-bit coordinates
constexpr uint32_t kQuadPacking = 0x00050001u;
constexpr uint32_t kQuadColour = 0xFF000000u;     // opaque black
// In strip order the corners form triangles 0-1-2 and 1-2-3. They lie one unit from the centre on
// x and z, so a scale of 3 gives a disc 6 units wide.
constexpr float kQuadCorners[4][3] = {{-1, 0, 1}, {1, 0, 1}, {-1, 0, -1}, {1, 0, -1}};
constexpr uint16_t kQuadCoordinates[4][2] = {{0, 0}, {2047, 0}, {0, 2047}, {2047, 2047}};
constexpr float kTowardViewer = -0.05f;

void Put(const VertexCursor& cursor, uint32_t vertex, const void* value, size_t bytes) {
  if (cursor.address != nullptr) std::memcpy(cursor.address + size_t{cursor.stride} * vertex, value, bytes);
}

// Writes the unit quad's four vertices into fresh vertex memory. That memory
// is the renderer's per-frame memory, handed to other primitives of the same
// vertex size after the frame, so the quad is written again in each frame
// that draws it.
bool WriteQuad(CRenderPrimitive* quad) {
  RenderItem item;
  if (!quad->Lock(CRenderPrimitive::kLockNew, &item)) return false;
  for (uint32_t v = 0; v < 4; ++v) {
    Put(item.cursors[RenderItem::kPosition], v, kQuadCorners[v], sizeof kQuadCorners[v]);
    Put(item.cursors[RenderItem::kDiffuse], v, &kQuadColour, 4);
    Put(item.cursors[RenderItem::kTexture0], v, kQuadCoordinates[v], 4);
  }
  quad->Unlock();
  return true;
}

}  // namespace

CSimpleShadow& CSimpleShadow::Get() {
  static CSimpleShadow shadow;
  return shadow;
}

void CSimpleShadow::AddRequest(const Vector3& position, float scale, float opacity) {
  // Index 127 is the last slot; at a count of 128 the request is dropped without a message.
  if (count_ < 0 || count_ >= kMaxRequests) return;
  requests_[count_++] = ShadowRequest{position.x, position.y, position.z, scale, opacity};
}

void CSimpleShadow::Init() {
  // The old pair must go first, because SetResources overwrites the pointers without releasing
  // them.
  Release();
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  // 1.-2.
  CTexture* texture = renderer->FindTexture(CrcStringConst("simpleshadow"));
  if (texture == nullptr) LOG_WARN(logcat::kRender, "blob shadows: no texture \"simpleshadow\"; the discs draw untextured");
  MaterialDesc desc;
  CTexture* textures[1] = {texture};
  MakeDescriptor8(texture != nullptr ? 1 : 0, &desc, CrcStringConst("SimpleShadowMat"), kMaterialFlags, 0, textures);
  CMaterial* material = renderer->CreateMaterial(desc);
  if (texture != nullptr) texture->Release();  // the material's sets hold it
  // 3.
  auto* quad = new CRenderPrimitive;
  quad->formatWord = kQuadFormat;
  quad->packingWord = kQuadPacking;
  quad->type = CRenderPrimitive::kTriangleStrip;
  quad->indexCount = 0;
  quad->SetVertexCount(4);
  if (!WriteQuad(quad)) {
    LOG_ERROR(logcat::kRender, "blob shadows: the quad's vertices could not be written; no shadows are drawn");
    // A null quad makes Draw return early; the material is still kept until the next Release.
    quad->Release();
    quad = nullptr;
  }
  SetResources(material, quad);
}

void CSimpleShadow::Draw(const VornCamera* camera) {
  CRenderer* renderer = GetRenderer();
  auto* material = dynamic_cast<CMaterial*>(material_);
  auto* quad = dynamic_cast<CRenderPrimitive*>(primitive_);
  if (renderer == nullptr || camera == nullptr || material == nullptr || quad == nullptr) return;
  if (count_ > 0 && !WriteQuad(quad)) return;
  // 1.-2.
  const uint32_t saved = renderer->TintColour();
  const Vector3 offset{kTowardViewer * camera->world.m[0], kTowardViewer * camera->world.m[1],
                       kTowardViewer * camera->world.m[2]};
  // 3.
  for (int32_t i = 0; i < count_; ++i) {
    const ShadowRequest& r = requests_[i];
    // Opacity must stay within 0 to 1: 0.5 becomes 127 and 1 becomes 255, but 1.5 becomes 382,
    // which the mask wraps to 126 instead of clamping.
    const auto alpha = static_cast<uint32_t>(static_cast<int32_t>(r.opacity * 255.0f)) & 0xFFu;
    renderer->SetTintColour((saved & 0x00FFFFFFu) | alpha << 24);
    // The last row moves the quad. With scale 2 and a centre at x 10, z 5, corner (-1, 0, 1) lands
    // at x 8, z 7 before the offset.
    const Matrix44 world{{r.scale, 0, 0, 0, 0, 1, 0, 0, 0, 0, r.scale, 0, r.x + offset.x, r.y + offset.y,
                          r.z + offset.z, 1}};
    renderer->PushMatrixConstants(&world, 1);
    renderer->DrawPrimitive(*quad, material);
    ++draws_;
  }
  // 4.
  renderer->SetTintColour(saved);
}

void CSimpleShadow::SetResources(VornUnknown* material, VornUnknown* primitive) {
  material_ = material;
  primitive_ = primitive;
}

void CSimpleShadow::Release() {
  VornUnknown* material = material_;
  VornUnknown* primitive = primitive_;
  // Both members are null before either reference goes, so code run by a destruction finds no
  // half-released resource here.
  material_ = nullptr;
  primitive_ = nullptr;
  if (material) material->Release();
  if (primitive) primitive->Release();
}

void CSimpleShadow::Reset() {
  material_ = nullptr;
  primitive_ = nullptr;
}
